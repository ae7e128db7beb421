#include "controls/feltran/rtf_reader.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "controls/feltran/rtf_code_page.h"

namespace feltran::rtf {
namespace {

// Groups nested deeper than this share the state of the deepest one; RTF
// from real writers stays far below it.
constexpr size_t kMaxDepth = 1000;
constexpr size_t kMaxTabs = 64;
constexpr int kRowBatch = 512;
constexpr int kMaxColumns = 63;
// Tables inside tables deeper than this share the deepest level.
constexpr int kMaxNesting = 16;
// Cell edges of different rows closer than a pixel are one grid line
// (writers round the same edge differently from row to row).
constexpr int kEdgeSlack = 15;

struct CharState {
  int font = -1;
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false, hidden = false;
  int colour = 0, highlight = 0;
  int vertical = 0;  // 1 super, 2 sub
  int offset = 0;    // twips, + up
  bool dbch = false;  // the text is double-byte: \ab, \ai, \af and \afs apply
  // The font and size of double-byte characters (\dbch\af, \dbch\afs);
  // -1 and 0: the same as the others'.
  int dbFont = -1, dbHalfPoints = 0;
  bool operator==(const CharState&) const = default;
};

struct ParaState {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int li = 0, fi = 0, ri = 0, sb = 0, sa = 0;
  std::vector<int> tabs;
  int depth = 0;  // table nesting: 0 the body, 1 a table cell, 2 a cell of a table in a cell ...
  bool bullet = false;
};

enum class Dest { kText, kSkip, kFontTable, kColourTable, kPict, kPn };

struct Group {
  CharState ch;
  ParaState para;
  Dest dest = Dest::kText;
  int uc = 1;
  bool nestProps = false;  // inside \nesttableprops: row definitions are of a nested table
};

// One cell of a row definition: its right edge and how it is merged.
struct CellDef {
  int edge = 0;
  bool mergedLeft = false;  // \clmrg: continues the cell before it
  bool mergedUp = false;    // \clvmrg: continues the cell above it
};

// A grid column range of a table, first to last.
struct Span {
  int first = 0, last = 0;
  bool operator==(const Span&) const = default;
};

// A table being read and where in it the reader is.
struct TableLevel {
  QTextTable* table = nullptr;
  std::vector<int> edges;    // right edges of the grid's columns, ascending
  bool provisional = false;  // grid made before any row definition was known
  int definedEdge = INT32_MIN;  // the rightmost edge a definition gave: columns past it stand in for cells
  int row = 0;
  int cell = 0;  // the row's current cell
  bool cellPlaced = false, rowEnded = false;
  bool nextRowDefined = false;   // (outermost table) a definition came after the row's end
  std::vector<CellDef> placedBy;  // the definition the row's cells were placed by
  std::vector<Span> placed;       // the grid columns of the row's cells so far
  std::vector<CellDef> lastRow;   // the definition of the row before
  // Cells merged down, over the rows top to bottom so far. Qt's merge goes
  // over every row it covers and moves every cell after the ones it takes
  // out: the rows of a run are merged in pieces while they are the table's
  // last (from piece on), and the pieces into one when the run ends, so
  // that a tall merge stays linear.
  struct Down {
    Span columns;
    int top = 0, bottom = 0;
    int piece = 0;  // the first row not merged into a piece yet
  };
  std::vector<Down> down;
};

struct FontEntry {
  QString name;
  int codePage = 0;  // 0: the document's
};

struct Picture {
  enum Kind { kNone, kPng, kJpeg, kDib, kOther } kind = kNone;
  std::string bytes;
  int nibble = -1;
  int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters that RTF writers treat as double-byte (CJK, full-width forms).
bool IsDoubleByte(QChar ch) {
  const char16_t u = ch.unicode();
  return (u >= 0x2E80 && u < 0xD800) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
         (u >= 0xFF00 && u <= 0xFFEF);
}

// A DIB as stored in \dibitmap (header and bits) made into a BMP file.
std::string BmpFromDib(const std::string& dib) {
  if (dib.size() < 40) return {};
  const auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(dib[at])) | uint32_t(uint8_t(dib[at + 1])) << 8 | uint32_t(uint8_t(dib[at + 2])) << 16 |
           uint32_t(uint8_t(dib[at + 3])) << 24;
  };
  const uint32_t headerSize = u32(0);
  if (headerSize < 12 || headerSize > dib.size()) return {};
  uint32_t bitCount = 0, colours = 0, compression = 0;
  if (headerSize == 12) {
    bitCount = uint8_t(dib[10]) | uint8_t(dib[11]) << 8;
  } else {
    bitCount = uint8_t(dib[14]) | uint8_t(dib[15]) << 8;
    compression = u32(16);
    colours = u32(32);
  }
  if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
  if (colours > 256) colours = 256;
  uint32_t paletteBytes = colours * (headerSize == 12 ? 3 : 4);
  if (compression == 3 && headerSize == 40) paletteBytes += 12;
  const uint32_t offset = 14 + headerSize + paletteBytes;
  const uint32_t size = 14 + uint32_t(dib.size());
  std::string bmp = "BM";
  for (uint32_t v : {size, 0u, offset})
    for (int i = 0; i < 4; ++i) bmp.push_back(char((v >> (8 * i)) & 0xFF));
  return bmp + dib;
}

QImage Placeholder(int width, int height) {
  QImage image(std::clamp(width, 8, 2000), std::clamp(height, 8, 2000), QImage::Format_RGB32);
  image.fill(QColor(0xC0, 0xC0, 0xC0));
  QPainter painter(&image);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
  painter.drawLine(0, 0, image.width() - 1, image.height() - 1);
  painter.drawLine(0, image.height() - 1, image.width() - 1, 0);
  return image;
}

class Reader {
 public:
  Reader(std::string_view in, QTextCursor& cursor) : in_(in), cursor_(cursor) {}

  ReadResult Run() {
    ReadResult result;
    if (!in_.starts_with("{\\rtf")) {
      result.wasRtf = false;
      QString text = QString::fromUtf8(DecodeBytes(std::string(in_), 936));
      text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
      text.replace(QLatin1Char('\n'), QChar::ParagraphSeparator);
      cursor_.insertText(text);
      return result;
    }
    cursor_.beginEditBlock();
    Parse();
    FlushBytes();
    FlushText();
    LeaveTables(0);
    OpenPendingBlock();
    ApplyBlockFormat();
    cursor_.endEditBlock();
    result.warning = warning_;
    result.mergeRows = mergeRows_;
    return result;
  }

 private:
  Group& Top() { return stack_.back(); }

  void Warn(const std::string& text) {
    if (warning_.empty()) warning_ = text;
  }

  void Parse() {
    size_t depth = 0;  // real depth, including groups past kMaxDepth
    bool started = false;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        FlushBytes();
        ++depth;
        if (!started) {
          started = true;
          stack_.push_back(Group{});
        } else if (stack_.size() < kMaxDepth) {
          stack_.push_back(Top());
          if (Top().dest == Dest::kPict) Top().dest = Dest::kSkip;  // nothing nests inside a picture
        } else {
          Warn("groups nested too deeply");
        }
        starPending_ = false;
        skipChars_ = 0;
      } else if (c == '}') {
        ++pos_;
        FlushBytes();
        if (depth == 0) break;
        if (depth <= stack_.size()) PopGroup();
        --depth;
        skipChars_ = 0;
        if (depth == 0) {
          if (pos_ < in_.size() && in_.find_first_not_of(" \t\r\n\0", pos_) != std::string_view::npos)
            Warn("text after the end of the document");
          return;
        }
      } else if (c == '\\') {
        ++pos_;
        ControlWord();
      } else if (c == '\r' || c == '\n') {
        ++pos_;
      } else if (c == '\t') {
        ++pos_;
        if (Skipping()) continue;
        FlushBytes();
        AppendText(QString(QLatin1Char('\t')));
      } else {
        ++pos_;
        Byte(c);
      }
    }
    if (depth > 0) Warn("unbalanced braces: the document ends inside a group");
  }

  void PopGroup() {
    if (stack_.empty()) return;
    const Group leaving = stack_.back();
    if (stack_.size() == 1) return;  // the document group's state ends with the document
    stack_.pop_back();
    if (leaving.dest == Dest::kPict && Top().dest != Dest::kPict) InsertPicture();
    if (leaving.dest == Dest::kFontTable && Top().dest != Dest::kFontTable) EndFontName();
  }

  bool Skipping() {
    if (Top().dest == Dest::kSkip) return true;
    if (skipChars_ > 0) {
      --skipChars_;
      return true;
    }
    return false;
  }

  // One byte of text (literal or \'hh) in the destination.
  void Byte(char c) {
    switch (Top().dest) {
      case Dest::kSkip:
      case Dest::kPn:
        return;
      case Dest::kPict: {
        const int v = HexValue(c);
        if (v < 0) return;
        if (picture_.nibble < 0) {
          picture_.nibble = v;
        } else {
          picture_.bytes.push_back(char(picture_.nibble << 4 | v));
          picture_.nibble = -1;
        }
        return;
      }
      case Dest::kFontTable:
        if (c == ';') {
          EndFontName();
        } else {
          fontName_.push_back(c);
        }
        return;
      case Dest::kColourTable:
        if (c == ';') {
          colours_.push_back(colourSet_ ? QColor(red_, green_, blue_) : QColor());
          red_ = green_ = blue_ = 0;
          colourSet_ = false;
        }
        return;
      case Dest::kText:
        if (skipChars_ > 0) {
          --skipChars_;
          return;
        }
        if (Top().ch.hidden) return;
        bytes_.push_back(c);
        return;
    }
  }

  void EndFontName() {
    if (fontNumber_ < 0) return;
    std::string name = fontName_;
    while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    FontEntry& entry = fonts_[fontNumber_];
    entry.codePage = fontCodePage_;
    entry.name = QString::fromUtf8(DecodeBytes(name, fontCodePage_ ? fontCodePage_ : codePage_));
    fontName_.clear();
    fontNumber_ = -1;
  }

  int CurrentCodePage() {
    const int font = Top().ch.font >= 0 ? Top().ch.font : defaultFont_;
    const auto it = fonts_.find(font);
    if (it != fonts_.end() && it->second.codePage) return it->second.codePage;
    return codePage_;
  }

  void FlushBytes() {
    if (bytes_.empty()) return;
    const std::string utf8 = DecodeBytes(bytes_, CurrentCodePage());
    bytes_.clear();
    AppendText(QString::fromUtf8(utf8));
  }

  void AppendText(const QString& text) {
    if (Top().dest != Dest::kText || Top().ch.hidden) return;
    EnterText();
    if (!(pendingState_ == Top().ch)) FlushText();
    if (pending_.isEmpty()) pendingState_ = Top().ch;
    pending_ += text;
  }

  // Places the cursor for content of the current paragraph: into the
  // right table cell, or out of a table that has ended.
  void EnterText() {
    int depth = Top().para.depth;
    // After a row of the outermost table only a new row definition
    // continues it; rows of a nested table are defined at their ends.
    if (!levels_.empty() && levels_[0].rowEnded && !levels_[0].nextRowDefined) depth = 0;
    if (int(levels_.size()) > depth) {
      FlushText();
      LeaveTables(depth);
    }
    for (int level = 1; level <= depth; ++level) EnsureCell(level);
  }

  QTextCharFormat CharFormat(const CharState& s) {
    QTextCharFormat f;
    const int font = s.font >= 0 ? s.font : defaultFont_;
    const auto it = fonts_.find(font);
    if (it != fonts_.end() && !it->second.name.isEmpty()) f.setFontFamilies(QStringList{it->second.name});
    f.setFontPointSize(std::clamp(s.halfPoints, 2, 3276) / 2.0);
    f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(s.italic);
    f.setFontUnderline(s.underline);
    f.setFontStrikeOut(s.strike);
    if (s.colour > 0 && s.colour < int(colours_.size()) && colours_[s.colour].isValid())
      f.setForeground(colours_[s.colour]);
    if (s.highlight > 0 && s.highlight < int(colours_.size()) && colours_[s.highlight].isValid())
      f.setBackground(colours_[s.highlight]);
    // A raised or lowered run without \super or \sub (LibreOffice writes
    // \up and \dn alone) is shown raised or lowered all the same.
    if (s.vertical == 1 || (s.vertical == 0 && s.offset > 0))
      f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (s.vertical == 2 || (s.vertical == 0 && s.offset < 0))
      f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.offset != 0) f.setProperty(kOffsetProperty, s.offset);
    return f;
  }

  void FlushText() {
    if (pending_.isEmpty()) return;
    OpenPendingBlock();
    const CharState& s = pendingState_;
    CharState db = s;
    if (s.dbFont >= 0) db.font = s.dbFont;
    if (s.dbHalfPoints > 0) db.halfPoints = s.dbHalfPoints;
    if (db == s) {
      cursor_.insertText(pending_, CharFormat(s));
    } else {
      // Double-byte characters in their own font and size.
      for (qsizetype start = 0; start < pending_.size();) {
        const bool wide = IsDoubleByte(pending_[start]);
        qsizetype end = start + 1;
        while (end < pending_.size() && IsDoubleByte(pending_[end]) == wide) ++end;
        cursor_.insertText(pending_.mid(start, end - start), CharFormat(wide ? db : s));
        start = end;
      }
    }
    pending_.clear();
    blockHasContent_ = true;
  }

  // A paragraph mark opens the next paragraph only when something goes into
  // it: a table right after the mark follows the paragraph the mark ended
  // (as Word and LibreOffice write it), with no empty paragraph between.
  void OpenPendingBlock() {
    if (!blockPending_) return;
    blockPending_ = false;
    cursor_.insertBlock();
    // The new paragraph takes its own properties when it ends, not the
    // ones Qt copies from the paragraph before.
    if (QTextList* list = cursor_.currentList()) list->remove(cursor_.block());
    cursor_.setBlockFormat(QTextBlockFormat());
    blockHasContent_ = false;
  }

  QTextBlockFormat BlockFormat(const ParaState& p) {
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                               Qt::AlignRight | Qt::AlignAbsolute, Qt::AlignJustify};
    f.setAlignment(kAlign[p.align]);
    f.setLeftMargin(p.li / kTwipsPerPixel);
    f.setTextIndent(p.fi / kTwipsPerPixel);
    f.setRightMargin(p.ri / kTwipsPerPixel);
    f.setTopMargin(p.sb / kTwipsPerPixel);
    f.setBottomMargin(p.sa / kTwipsPerPixel);
    QList<QTextOption::Tab> tabs;
    for (int t : p.tabs) tabs.append(QTextOption::Tab(t / kTwipsPerPixel, QTextOption::LeftTab));
    f.setTabPositions(tabs);
    return f;
  }

  // The paragraph properties in force at the paragraph's end format it.
  void ApplyBlockFormat() {
    const ParaState& p = Top().para;
    cursor_.setBlockFormat(BlockFormat(p));
    if (p.bullet) {
      const QTextBlock block = cursor_.block();
      if (list_ && listBlock_ >= 0 && block.previous().isValid() && block.previous().blockNumber() == listBlock_ &&
          block.previous().textList() == list_) {
        list_->add(block);
      } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::ListDisc);
        list_ = cursor_.createList(lf);
      }
      listBlock_ = block.blockNumber();
    }
  }

  void EndParagraph() {
    FlushBytes();
    EnterText();
    FlushText();
    OpenPendingBlock();
    ApplyBlockFormat();
    blockPending_ = true;
  }

  // The row definition a table level reads into: \nesttableprops groups
  // define the rows of the nested table of their paragraph's level.
  int DefinitionLevel() {
    return Top().nestProps ? std::clamp(Top().para.depth, 2, kMaxNesting) : 1;
  }

  void Merge(QTextTable* table, int row, int column, int rows, int columns) {
    mergeRows_ += rows;
    table->mergeCells(row, column, rows, columns);
  }

  // Qt puts the cells of a column added after the last one before, not
  // after, a cell of the last column that spans rows: such cells are split
  // for the insertion and merged again.
  void InsertColumns(QTextTable* table, int position, int count) {
    struct Tall {
      int row, column, rows, columns;
    };
    std::vector<Tall> tall;
    if (position >= table->columns()) {
      const int last = table->columns() - 1;
      for (int r = 0; r < table->rows(); ++r) {
        const QTextTableCell cell = table->cellAt(r, last);
        if (cell.row() != r || cell.rowSpan() < 2) continue;
        tall.push_back({r, cell.column(), cell.rowSpan(), cell.columnSpan()});
        r += cell.rowSpan() - 1;
      }
    }
    for (const Tall& t : tall) table->splitCell(t.row, t.column, 1, t.columns);
    table->insertColumns(position, count);
    for (const Tall& t : tall) Merge(table, t.row, t.column, t.rows, t.columns);
  }

  // Merges the rows of runs merged down not yet merged into a piece.
  void MergePieces(QTextTable* table, std::span<TableLevel::Down> runs) {
    for (TableLevel::Down& d : runs) {
      if (d.bottom > d.piece) Merge(table, d.piece, d.columns.first, d.bottom - d.piece + 1, Width(d.columns));
      d.piece = d.bottom + 1;
    }
  }

  // Merges runs merged down over all the rows they have so far (a run may
  // go on below and be merged again).
  void MergeDown(QTextTable* table, std::span<TableLevel::Down> runs) {
    MergePieces(table, runs);
    for (const TableLevel::Down& d : runs)
      if (table->cellAt(d.top, d.columns.first).rowSpan() < d.bottom - d.top + 1)
        Merge(table, d.top, d.columns.first, d.bottom - d.top + 1, Width(d.columns));
  }

  static int Width(const Span& span) { return span.last - span.first + 1; }

  // Places the cursor in the current cell of the table at level (1 the
  // outermost), making the table or starting its next row as needed.
  void EnsureCell(int level) {
    level = std::min(level, kMaxNesting);
    if (int(levels_.size()) < level) {
      FlushText();
      blockPending_ = false;  // the table follows the paragraph before it
      QTextTableFormat tf;
      tf.setBorder(1);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setCellPadding(2);
      tf.setCellSpacing(0);
      tf.setBorderCollapse(true);
      TableLevel lv;
      lv.placedBy = defs_[level];
      lv.edges = GridEdges(lv.placedBy);
      lv.provisional = lv.edges.empty();
      if (lv.provisional) lv.edges.push_back(0);
      lv.table = cursor_.insertTable(1, int(lv.edges.size()), tf);
      levels_.push_back(std::move(lv));
    }
    TableLevel& lv = levels_[level - 1];
    if (lv.rowEnded) {
      // Every change of the table's rows makes Qt index all of its cells
      // again: rows are added in batches that double up to kRowBatch (the
      // spare ones go when the table ends; Qt's removal is quadratic in the
      // rows removed at once), so that loading stays linear in the rows.
      ++lv.row;
      if (lv.row >= lv.table->rows()) {
        MergePieces(lv.table, lv.down);
        lv.table->appendRows(std::clamp(lv.table->rows(), 1, kRowBatch));
      }
      lv.cell = 0;
      lv.placed.clear();
      lv.rowEnded = lv.cellPlaced = lv.nextRowDefined = false;
      // A nested row is defined at its end: until then it is taken to be
      // like the row before.
      lv.placedBy = !defs_[level].empty() ? defs_[level] : lv.lastRow;
      AddEdges(lv, lv.placedBy);
    }
    if (!lv.cellPlaced) {
      const Span span = ColumnsOf(lv, lv.cell, lv.placed);
      lv.placed.resize(size_t(lv.cell) + 1, Span{-1, -1});
      lv.placed[size_t(lv.cell)] = span;
      cursor_ = lv.table->cellAt(lv.row, span.first).firstCursorPosition();
      lv.cellPlaced = true;
    }
  }

  // The grid columns of cell i of the level's current row: by its edges in
  // the definition, else the column after the cell before it in before (a
  // new column at the end when the grid has none).
  Span ColumnsOf(TableLevel& lv, int i, const std::vector<Span>& before) {
    const int columns = int(lv.edges.size());
    if (size_t(i) < lv.placedBy.size() && !lv.provisional) {
      const int right = lv.placedBy[size_t(i)].edge;
      int first = 0;
      if (i > 0) {
        const int left = lv.placedBy[size_t(i) - 1].edge;
        while (first < columns && lv.edges[size_t(first)] <= left + kEdgeSlack) ++first;
      }
      // (A cell whose edge is not right of the one before gets a column of
      // its own below.)
      if (first < columns) {
        int last = first;
        while (last + 1 < columns && lv.edges[size_t(last) + 1] <= right + kEdgeSlack) ++last;
        return {first, last};
      }
    }
    int first = 0;
    for (int j = std::min(i, int(before.size())) - 1; j >= 0; --j)
      if (before[size_t(j)].last >= 0) {
        first = before[size_t(j)].last + 1;
        break;
      }
    if (first >= columns) {
      if (columns >= kMaxColumns) return {columns - 1, columns - 1};
      InsertColumns(lv.table, columns, first - columns + 1);
      while (int(lv.edges.size()) <= first) lv.edges.push_back(lv.edges.back() + 1440);
    }
    return {first, first};
  }

  // The grid lines of a table's first row: its edges left to right (an
  // edge not right of the one before makes none).
  static std::vector<int> GridEdges(const std::vector<CellDef>& def) {
    std::vector<int> edges;
    for (const CellDef& c : def)
      if (edges.size() < size_t(kMaxColumns) && (edges.empty() || c.edge > edges.back() + kEdgeSlack))
        edges.push_back(c.edge);
    return edges;
  }

  // Makes every edge of the definition a grid line of the level's table.
  void AddEdges(TableLevel& lv, const std::vector<CellDef>& def) {
    if (def.empty()) return;
    for (const CellDef& c : def) lv.definedEdge = std::max(lv.definedEdge, c.edge);
    if (lv.provisional) {
      // The first definition of a table whose first row came before it:
      // its edges replace the stand-ins, column for column.
      lv.provisional = false;
      const size_t columns = lv.edges.size();
      lv.edges = GridEdges(def);
      if (lv.edges.size() > columns) InsertColumns(lv.table, int(columns), int(lv.edges.size() - columns));
      while (lv.edges.size() < columns) lv.edges.push_back(lv.edges.back() + 1440);
      return;
    }
    for (const CellDef& c : def) {
      size_t k = 0;
      while (k < lv.edges.size() && lv.edges[k] < c.edge - kEdgeSlack) ++k;
      if (k < lv.edges.size() && lv.edges[k] <= c.edge + kEdgeSlack) continue;  // a grid line already
      if (lv.edges.size() >= size_t(kMaxColumns)) return;
      if (k == lv.edges.size()) {
        lv.edges.push_back(c.edge);
        InsertColumns(lv.table, lv.table->columns(), 1);
        continue;
      }
      // Column k is split at the new edge: its right part becomes column
      // k + 1, and every cell of the rows before that ended in column k
      // now takes both parts.
      const int column = int(k);
      lv.edges.insert(lv.edges.begin() + column, c.edge);
      MergeDown(lv.table, lv.down);
      InsertColumns(lv.table, column + 1, 1);
      for (int r = 0; r < lv.row; ++r) {
        const QTextTableCell cell = lv.table->cellAt(r, column);
        if (cell.row() == r && cell.column() + cell.columnSpan() - 1 == column)
          Merge(lv.table, r, cell.column(), cell.rowSpan(), cell.columnSpan() + 1);
      }
      const auto widen = [column](Span& span) {
        if (span.last < 0) return;
        if (span.first > column) ++span.first, ++span.last;
        else if (span.last >= column) ++span.last;
      };
      for (Span& span : lv.placed) widen(span);
      for (TableLevel::Down& d : lv.down) widen(d.columns);
    }
  }

  void EndCell(int level) {
    FlushBytes();
    FlushText();
    level = std::min(level, kMaxNesting);
    if (int(levels_.size()) > level) LeaveTables(level);
    // Cells past the row's definition that hold nothing are no cells
    // (LibreOffice writes such after a nested table).
    if (int(levels_.size()) == level) {
      TableLevel& lv = levels_[size_t(level) - 1];
      if (!lv.rowEnded && !lv.cellPlaced && !lv.provisional && size_t(lv.cell) >= lv.placedBy.size() &&
          !lv.placedBy.empty()) {
        ++lv.cell;
        return;
      }
    }
    for (int l = 1; l <= level; ++l) EnsureCell(l);
    blockPending_ = false;  // the cell's end also ends its last paragraph
    cursor_.setBlockFormat(BlockFormat(Top().para));
    TableLevel& lv = levels_[size_t(level) - 1];
    ++lv.cell;
    lv.cellPlaced = false;
  }

  // The text of a cell, taken out of it.
  static QTextDocumentFragment TakeContent(const QTextTableCell& cell) {
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    const QTextDocumentFragment content = c.selection();
    c.removeSelectedText();
    return content;
  }

  static bool IsEmpty(const QTextTableCell& cell) {
    return cell.firstCursorPosition().position() == cell.lastCursorPosition().position();
  }

  void EndRow(int level) {
    FlushBytes();
    FlushText();
    level = std::min(level, kMaxNesting);
    if (int(levels_.size()) < level) return;
    if (int(levels_.size()) > level) LeaveTables(level);
    blockPending_ = false;
    TableLevel& lv = levels_[size_t(level) - 1];
    if (lv.rowEnded) return;
    QTextTable* table = lv.table;
    const std::vector<CellDef> def = defs_[level];
    // A row defined only now (nested rows are) whose cells were placed
    // otherwise: its cells move to the columns the definition gives.
    if (!def.empty()) {
      AddEdges(lv, def);
      lv.placedBy = def;
      std::vector<Span> wanted;
      for (size_t i = 0; i < lv.placed.size(); ++i)
        wanted.push_back(lv.placed[i].last < 0 ? Span{-1, -1} : ColumnsOf(lv, int(i), wanted));
      if (wanted != lv.placed) {
        std::vector<QTextDocumentFragment> contents;
        for (const Span& span : lv.placed)
          contents.push_back(span.last < 0 ? QTextDocumentFragment() : TakeContent(table->cellAt(lv.row, span.first)));
        for (size_t i = 0; i < wanted.size(); ++i) {
          if (wanted[i].last < 0 || contents[i].isEmpty()) continue;
          QTextCursor c = table->cellAt(lv.row, wanted[i].first).lastCursorPosition();
          c.insertFragment(contents[i]);
        }
        lv.placed = wanted;
        DropStandInColumns(lv);
      }
    }
    // Merged cells: a cell continuing the one before takes its columns
    // into it; one continuing the cell above joins that cell's rows.
    std::vector<Span> cells;
    std::vector<bool> up;
    for (size_t i = 0; i < lv.placed.size(); ++i) {
      const Span span = lv.placed[i];
      if (span.last < 0) continue;
      const CellDef d = i < lv.placedBy.size() ? lv.placedBy[i] : CellDef{};
      if (d.mergedLeft && !cells.empty() && span.first > cells.back().last) {
        MoveContent(table->cellAt(lv.row, span.first), table->cellAt(lv.row, cells.back().first));
        cells.back().last = span.last;
        continue;
      }
      cells.push_back(span);
      up.push_back(d.mergedUp);
    }
    for (size_t i = 0; i < cells.size(); ++i) {
      const Span span = cells[i];
      if (span.last > span.first) Merge(table, lv.row, span.first, 1, span.last - span.first + 1);
      if (!up[i] || lv.row == 0) continue;
      const auto run = std::find_if(lv.down.begin(), lv.down.end(), [&](const TableLevel::Down& d) {
        return d.columns == span && d.bottom == lv.row - 1;
      });
      if (run != lv.down.end()) {
        MoveContent(table->cellAt(lv.row, span.first), table->cellAt(run->top, span.first));
        run->bottom = lv.row;
        continue;
      }
      const QTextTableCell above = table->cellAt(lv.row - 1, span.first);
      if (above.column() != span.first || above.columnSpan() != span.last - span.first + 1) continue;
      MoveContent(table->cellAt(lv.row, span.first), above);
      lv.down.push_back({span, above.row(), lv.row, above.row()});
    }
    // Runs that this row does not continue are over.
    const auto over = std::partition(lv.down.begin(), lv.down.end(),
                                     [&](const TableLevel::Down& d) { return d.bottom == lv.row; });
    MergeDown(table, {over, lv.down.end()});
    lv.down.erase(over, lv.down.end());
    lv.lastRow = lv.placedBy;
    SetWidths(lv);
    lv.rowEnded = true;
  }

  // Columns made for cells past a definition that the definition, once
  // known, placed elsewhere go when no row holds anything in them.
  void DropStandInColumns(TableLevel& lv) {
    while (lv.edges.size() > 1 && lv.edges.back() > lv.definedEdge + kEdgeSlack) {
      const int column = int(lv.edges.size()) - 1;
      for (const Span& span : lv.placed)
        if (span.last >= column) return;
      for (int r = lv.row; r >= 0; --r) {
        const QTextTableCell cell = lv.table->cellAt(r, column);
        if (cell.column() != column || cell.columnSpan() != 1 || !IsEmpty(cell)) return;
      }
      lv.table->removeColumns(column, 1);
      lv.edges.pop_back();
    }
  }

  // Text in a cell that merges into another goes to that cell's end.
  void MoveContent(const QTextTableCell& from, const QTextTableCell& to) {
    if (IsEmpty(from)) return;
    const QTextDocumentFragment content = TakeContent(from);
    QTextCursor c = to.lastCursorPosition();
    if (!IsEmpty(to)) c.insertBlock();
    c.insertFragment(content);
  }

  void SetWidths(const TableLevel& lv) {
    if (lv.provisional) return;
    QTextTableFormat tf = lv.table->format();
    QList<QTextLength> widths;
    int left = 0;
    for (int x : lv.edges) {
      widths.append(QTextLength(QTextLength::FixedLength, std::clamp(x - left, 1, kMaxTableTwips) / kTwipsPerPixel));
      left = x;
    }
    widths.resize(lv.table->columns());
    if (widths != tf.columnWidthConstraints()) {
      tf.setColumnWidthConstraints(widths);
      lv.table->setFormat(tf);
    }
  }

  // Ends the tables at levels deeper than keep (0: all of them); the
  // cursor goes after the outermost one ended.
  void LeaveTables(int keep) {
    if (int(levels_.size()) <= keep) return;
    while (int(levels_.size()) > keep) {
      TableLevel& lv = levels_.back();
      QTextTable* table = lv.table;
      MergeDown(table, lv.down);
      if (table->rows() > lv.row + 1) table->removeRows(lv.row + 1, table->rows() - lv.row - 1);
      cursor_ = table->lastCursorPosition();
      cursor_.movePosition(QTextCursor::NextBlock);
      defs_[levels_.size()].clear();
      levels_.pop_back();
    }
    blockPending_ = false;
  }

  void InsertPicture() {
    Picture pic = std::move(picture_);
    picture_ = Picture{};
    QImage image;
    const QByteArray data(pic.bytes.data(), qsizetype(pic.bytes.size()));
    if (pic.kind == Picture::kPng) image.loadFromData(data, "PNG");
    if (pic.kind == Picture::kJpeg) image.loadFromData(data, "JPEG");
    if (pic.kind == Picture::kDib) {
      const std::string bmp = BmpFromDib(pic.bytes);
      image.loadFromData(QByteArray(bmp.data(), qsizetype(bmp.size())), "BMP");
    }
    double width = pic.goalw > 0 ? pic.goalw / kTwipsPerPixel : 0;
    double height = pic.goalh > 0 ? pic.goalh / kTwipsPerPixel : 0;
    if (image.isNull()) {
      if (width <= 0) width = pic.picw > 0 && pic.picw < 4000 ? pic.picw : 32;
      if (height <= 0) height = pic.pich > 0 && pic.pich < 4000 ? pic.pich : 32;
      image = Placeholder(int(width), int(height));
      if (pic.kind != Picture::kOther) Warn("a picture could not be read");
    }
    if (width <= 0) width = image.width();
    if (height <= 0) height = image.height();
    width = width * std::clamp(pic.scalex, 1, 1000) / 100.0;
    height = height * std::clamp(pic.scaley, 1, 1000) / 100.0;
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("feltran-pict:%1").arg(++serial);
    cursor_.document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.merge(CharFormat(Top().ch));
    f.setName(name);
    f.setWidth(width);
    f.setHeight(height);
    EnterText();
    FlushText();
    OpenPendingBlock();
    cursor_.insertImage(f);
    blockHasContent_ = true;
  }

  // Reads a control word or symbol after its backslash.
  void ControlWord() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      Symbol(c);
      return;
    }
    const size_t start = pos_;
    while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32) ++pos_;
    const std::string_view word = in_.substr(start, pos_ - start);
    bool hasParam = false;
    long long param = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
      negative = true;
      ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
      if (digits < 10) param = param * 10 + (in_[pos_] - '0');
      ++digits;
      ++pos_;
      hasParam = true;
    }
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    const int p = int(std::clamp<long long>(param, INT32_MIN, INT32_MAX));
    Word(word, hasParam, p);
  }

  void Symbol(char c) {
    switch (c) {
      case '\'': {
        if (pos_ + 2 > in_.size()) {
          pos_ = in_.size();
          Warn("a \\' escape is cut at the end");
          return;
        }
        const int hi = HexValue(in_[pos_]), lo = HexValue(in_[pos_ + 1]);
        pos_ += 2;
        if (hi < 0 || lo < 0) {
          Warn("a \\' escape without two hex digits");
          return;
        }
        Byte(char(hi << 4 | lo));
        return;
      }
      case '*':
        starPending_ = true;
        return;
      case '\\':
      case '{':
      case '}':
        Byte(c);
        return;
      case '~':
        TextChar(QChar(0x00A0));
        return;
      case '_':
        TextChar(QChar(0x2011));
        return;
      case '-':
        return;  // optional hyphen
      case '\r':
      case '\n':
        Paragraph();
        return;
      case '\t':
        TextChar(QChar('\t'));
        return;
      default:
        return;
    }
  }

  void TextChar(QChar ch) {
    FlushBytes();
    if (Skipping() || Top().dest != Dest::kText) return;
    AppendText(QString(ch));
  }

  void Paragraph() {
    FlushBytes();
    if (Top().dest != Dest::kText) return;
    skipChars_ = 0;
    EndParagraph();
  }

  // Destinations that hold no text of the document.
  static bool IsSkippedDestination(std::string_view w) {
    static constexpr std::string_view kSkipped[] = {
        "info", "stylesheet", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "pntext", "nonshppict", "listtable", "listoverridetable", "revtbl", "rsidtbl",
        "xmlnstbl", "fldinst", "themedata", "colorschememapping", "latentstyles", "datastore", "generator",
        "object", "objdata", "shpinst", "template", "filetbl", "private", "txe", "bkmkstart", "bkmkend",
        "pgdsctbl", "listtext", "author", "title", "subject", "operator", "keywords", "comment", "doccomm",
        "fchars", "lchars", "mmathPr", "userprops", "xe", "tc", "atnid", "atnauthor", "pnseclvl"};
    return std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped);
  }

  void Word(std::string_view w, bool hasParam, int p) {
    const bool star = starPending_;
    starPending_ = false;
    if (w != "bin") FlushBytes();
    Group& g = Top();
    if (g.dest == Dest::kSkip) {
      if (w == "bin" && hasParam) SkipBinary(p, nullptr);
      return;
    }

    // Destinations first: they decide what the rest of the group is.
    // A table met again (joined texts carry one per part) replaces the one
    // before: the text read so far takes its fonts and colours first.
    if (w == "fonttbl") {
      FlushText();
      g.dest = Dest::kFontTable;
      return;
    }
    if (w == "colortbl") {
      FlushText();
      g.dest = Dest::kColourTable;
      colours_.clear();
      red_ = green_ = blue_ = 0;
      colourSet_ = false;
      return;
    }
    if (w == "pict") {
      g.dest = Dest::kPict;
      picture_ = Picture{};
      return;
    }
    if (w == "shppict" || w == "shprslt" || w == "fldrslt" || w == "field") return;  // read on
    if (w == "pn") {
      g.dest = Dest::kPn;
      return;
    }
    // Nested tables: their rows' definitions are read, the text written
    // for readers without nested tables is not.
    if (w == "nesttableprops") {
      g.nestProps = true;
      return;
    }
    if (w == "nonesttables") {
      g.dest = Dest::kSkip;
      return;
    }
    if (IsSkippedDestination(w) || (star && g.dest != Dest::kPn)) {
      g.dest = Dest::kSkip;
      return;
    }

    if (g.dest == Dest::kFontTable) {
      if (w == "f") {
        if (fontNumber_ >= 0) EndFontName();
        fontNumber_ = p;
        fontCodePage_ = 0;
        fontName_.clear();
      } else if (w == "fcharset") {
        fontCodePage_ = CodePageOfCharset(p, codePage_);
      } else if (w == "cpg") {
        fontCodePage_ = p;
      } else if (w == "u") {
        fontName_ += EncodeUtf16Unit(p, fontCodePage_ ? fontCodePage_ : codePage_);
      }
      return;
    }
    if (g.dest == Dest::kColourTable) {
      if (w == "red") red_ = std::clamp(p, 0, 255), colourSet_ = true;
      if (w == "green") green_ = std::clamp(p, 0, 255), colourSet_ = true;
      if (w == "blue") blue_ = std::clamp(p, 0, 255), colourSet_ = true;
      return;
    }
    if (g.dest == Dest::kPict) {
      if (w == "pngblip") picture_.kind = Picture::kPng;
      else if (w == "jpegblip") picture_.kind = Picture::kJpeg;
      else if (w == "dibitmap") picture_.kind = Picture::kDib;
      else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "wbitmap" || w == "pmmetafile")
        picture_.kind = Picture::kOther;
      else if (w == "picw") picture_.picw = p;
      else if (w == "pich") picture_.pich = p;
      else if (w == "picwgoal") picture_.goalw = p;
      else if (w == "pichgoal") picture_.goalh = p;
      else if (w == "picscalex") picture_.scalex = p;
      else if (w == "picscaley") picture_.scaley = p;
      else if (w == "bin" && hasParam) SkipBinary(p, &picture_.bytes);
      return;
    }
    if (g.dest == Dest::kPn) {
      if (w == "pnlvlblt") g.para.bullet = true, ParentPara().bullet = true;
      return;
    }

    // Text destination.
    if (w == "u") {
      if (skipChars_ > 0) --skipChars_;
      else AppendUnit(p);
      skipChars_ = g.uc;
      return;
    }
    if (skipChars_ > 0) {
      --skipChars_;
      if (w == "bin" && hasParam) SkipBinary(p, nullptr);
      return;
    }
    CharState& ch = g.ch;
    ParaState& pa = g.para;
    const bool on = !hasParam || p != 0;
    if (w == "par" || w == "sect" || w == "page") Paragraph();
    else if (w == "line") TextChar(QChar::LineSeparator);
    else if (w == "tab") TextChar(QChar('\t'));
    else if (w == "cell" || w == "nestcell") {
      if (pa.depth == 0) TextChar(QChar('\t'));
      else EndCell(w == "cell" ? 1 : std::max(2, pa.depth));
    } else if (w == "row") EndRow(1);
    else if (w == "nestrow") EndRow(std::max(2, pa.depth));
    else if (w == "emdash") TextChar(QChar(0x2014));
    else if (w == "endash") TextChar(QChar(0x2013));
    else if (w == "bullet") TextChar(QChar(0x2022));
    else if (w == "lquote") TextChar(QChar(0x2018));
    else if (w == "rquote") TextChar(QChar(0x2019));
    else if (w == "ldblquote") TextChar(QChar(0x201C));
    else if (w == "rdblquote") TextChar(QChar(0x201D));
    else if (w == "uc") g.uc = std::clamp(p, 0, 16);
    else if (w == "ansicpg") codePage_ = p > 0 ? p : 1252;
    else if (w == "deff") defaultFont_ = p;
    else if (w == "plain") ch = CharState{};
    else if (w == "f") ch.font = p;
    else if (w == "fs") ch.halfPoints = hasParam && p > 0 ? p : 24;
    else if (w == "b") ch.bold = on;
    else if (w == "dbch") ch.dbch = true;
    else if (w == "loch" || w == "hich" || w == "rtlch" || w == "ltrch") ch.dbch = false;
    else if (w == "af") {
      if (ch.dbch) ch.dbFont = p;
    } else if (w == "afs") {
      if (ch.dbch) ch.dbHalfPoints = hasParam && p > 0 ? p : 0;
    } else if (w == "ab") {
      if (ch.dbch) ch.bold = on;
    } else if (w == "ai") {
      if (ch.dbch) ch.italic = on;
    }
    else if (w == "i") ch.italic = on;
    else if (w == "ul") ch.underline = on;
    else if (w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth" || w == "ulwave") ch.underline = on;
    else if (w == "ulnone") ch.underline = false;
    else if (w == "strike") ch.strike = on;
    else if (w == "v") ch.hidden = on;
    else if (w == "cf") ch.colour = p;
    else if (w == "highlight" || w == "cb" || w == "chcbpat") ch.highlight = p;
    else if (w == "super") ch.vertical = 1;
    else if (w == "sub") ch.vertical = 2;
    else if (w == "nosupersub") ch.vertical = 0;
    else if (w == "up") ch.offset = std::clamp(hasParam ? p : 6, -32767, 32767) * 10;
    else if (w == "dn") ch.offset = -std::clamp(hasParam ? p : 6, -32767, 32767) * 10;
    else if (w == "pard") pa = ParaState{};
    else if (w == "ql") pa.align = 0;
    else if (w == "qc") pa.align = 1;
    else if (w == "qr") pa.align = 2;
    else if (w == "qj") pa.align = 3;
    else if (w == "li") pa.li = p;
    else if (w == "fi") pa.fi = p;
    else if (w == "ri") pa.ri = p;
    else if (w == "sb") pa.sb = p;
    else if (w == "sa") pa.sa = p;
    else if (w == "tx") {
      if (pa.tabs.size() < kMaxTabs) pa.tabs.push_back(p);
    } else if (w == "intbl") pa.depth = std::max(pa.depth, 1);
    else if (w == "itap") pa.depth = std::clamp(p, 0, kMaxNesting);
    else if (w == "ls") pa.bullet = p > 0;
    else if (w == "trowd") {
      FlushText();
      const int level = DefinitionLevel();
      defs_[level].clear();
      cellMerge_ = CellDef{};
      if (level == 1 && !levels_.empty() && levels_[0].rowEnded) levels_[0].nextRowDefined = true;
    } else if (w == "clmrg") cellMerge_.mergedLeft = true;
    else if (w == "clvmrg") cellMerge_.mergedUp = true;
    else if (w == "cellx") {
      std::vector<CellDef>& def = defs_[DefinitionLevel()];
      cellMerge_.edge = std::clamp(p, -kMaxTableTwips, kMaxTableTwips);
      if (def.size() < size_t(kMaxColumns)) def.push_back(cellMerge_);
      cellMerge_ = CellDef{};
    } else if (w == "bin" && hasParam) SkipBinary(p, nullptr);
  }

  ParaState& ParentPara() { return stack_.size() >= 2 ? stack_[stack_.size() - 2].para : Top().para; }

  void AppendUnit(int value) {
    const char16_t unit = char16_t(value < 0 ? value + 65536 : value);
    AppendText(QString(QChar(unit)));
  }

  void SkipBinary(int count, std::string* into) {
    size_t n = count < 0 ? 0 : size_t(count);
    if (n > in_.size() - pos_) {
      Warn("a \\bin runs past the end");
      n = in_.size() - pos_;
    }
    if (into) into->append(in_.substr(pos_, n));
    pos_ += n;
  }

  std::string_view in_;
  size_t pos_ = 0;
  QTextCursor& cursor_;
  std::vector<Group> stack_;
  std::map<int, FontEntry> fonts_;
  std::vector<QColor> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colourSet_ = false;
  int codePage_ = 1252, defaultFont_ = 0;
  int fontNumber_ = -1, fontCodePage_ = 0;
  std::string fontName_;
  bool starPending_ = false;
  int skipChars_ = 0;
  std::string bytes_;
  QString pending_;
  CharState pendingState_;
  bool blockHasContent_ = false;
  QTextList* list_ = nullptr;
  int listBlock_ = -1;
  std::vector<TableLevel> levels_;  // the tables the text is in, outermost first
  // Row definitions by table level (1 the outermost).
  std::vector<std::vector<CellDef>> defs_ = std::vector<std::vector<CellDef>>(kMaxNesting + 1);
  CellDef cellMerge_;  // merge flags of the cell definition being read
  bool blockPending_ = false;
  Picture picture_;
  std::string warning_;
  long long mergeRows_ = 0;
};

}  // namespace

ReadResult Read(std::string_view rtf, QTextCursor& cursor) {
  if (cursor.hasSelection()) cursor.removeSelectedText();
  return Reader(rtf, cursor).Run();
}

}  // namespace feltran::rtf
