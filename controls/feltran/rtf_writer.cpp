#include "controls/feltran/rtf_writer.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/feltran/rtf_code_page.h"
#include "controls/feltran/rtf_reader.h"

namespace feltran::rtf {
namespace {

constexpr char kDefaultFont[] = "Times New Roman";
constexpr char kHex[] = "0123456789abcdef";
// Tables nested deeper than this are written at this level (the reader's
// limit).
constexpr int kMaxTableLevel = 16;

int Twips(double pixels) { return int(std::lround(pixels * kTwipsPerPixel)); }

void AppendHexByte(std::string& out, unsigned char b) {
  out += "\\'";
  out.push_back(kHex[b >> 4]);
  out.push_back(kHex[b & 15]);
}

class Writer {
 public:
  explicit Writer(const QTextDocument& document) : doc_(document) {}

  std::string Run() {
    WriteFrame(doc_.rootFrame());
    std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
    for (size_t i = 0; i < fonts_.size(); ++i) {
      out += "{\\f" + std::to_string(i) + (fonts_[i] == "Symbol" ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset134 ");
      for (char16_t u : fonts_[i].toStdU16String()) {
        if (u >= 0x20 && u < 0x7F && u != '\\' && u != '{' && u != '}' && u != ';') {
          out.push_back(char(u));
        } else {
          for (unsigned char b : EncodeUtf16Unit(u, 936)) AppendHexByte(out, b);
        }
      }
      out += ";}";
    }
    out += "}\r\n";
    if (!colours_.empty()) {
      out += "{\\colortbl ;";
      for (const QColor& c : colours_)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
               std::to_string(c.blue()) + ";";
      out += "}\r\n";
    }
    out += "\\viewkind4\\uc1 ";
    out += body_;
    out += "}\r\n";
    return out;
  }

 private:
  int FontIndex(const QString& name) {
    for (size_t i = 0; i < fonts_.size(); ++i)
      if (fonts_[i] == name) return int(i);
    fonts_.push_back(name);
    return int(fonts_.size()) - 1;
  }

  int ColourIndex(const QColor& colour) {
    const QColor c = colour.toRgb();
    for (size_t i = 0; i < colours_.size(); ++i)
      if (colours_[i].rgb() == c.rgb()) return int(i) + 1;
    colours_.push_back(c);
    return int(colours_.size());
  }

  void WriteFrame(const QTextFrame* frame) {
    // The font table starts with the default font, as \deff0 says.
    FontIndex(kDefaultFont);
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      if (const QTextFrame* child = it.currentFrame()) {
        if (const auto* table = qobject_cast<const QTextTable*>(child)) WriteTable(table, 1);
        else WriteNestedFrame(child);
      } else {
        const QTextBlock block = it.currentBlock();
        WriteParagraphHead(block, 0);
        WriteRuns(block);
        // Also before a table: readers such as LibreOffice otherwise take
        // the paragraph into the table's first cell.
        if (block != doc_.lastBlock()) body_ += "\\par\r\n";
      }
    }
  }

  void WriteNestedFrame(const QTextFrame* frame) {
    for (auto it = frame->begin(); !it.atEnd(); ++it)
      if (!it.currentFrame()) {
        WriteParagraphHead(it.currentBlock(), 0);
        WriteRuns(it.currentBlock());
        body_ += "\\par\r\n";
      }
  }

  // A table at a nesting level (1 in the body, 2 in a cell of a level-1
  // table, ...). Merged cells as Word writes them: a cell over several
  // columns is one wide cell, one over several rows starts with \clvmgf and
  // goes on in the rows below as empty \clvmrg cells. A nested table's
  // rows are its cells' paragraphs at \itapN, each cell ending with
  // \nestcell, then the row's definition in {\*\nesttableprops ...
  // \nestrow} and {\nonesttables\par} for readers without nested tables.
  void WriteTable(const QTextTable* table, int level) {
    const int columns = table->columns();
    std::vector<long long> edges;
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    long long x = 0;
    for (int c = 0; c < columns; ++c) {
      const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
      x += fixed ? std::clamp(Twips(widths[c].rawValue()), 1, kMaxTableTwips) : 8748 / columns;
      edges.push_back(x);
    }
    for (int r = 0; r < table->rows(); ++r) {
      std::string definition =
          "\\trowd\\trgaph108\\trleft8\\trbrdrl\\brdrs\\brdrw10 \\trbrdrt\\brdrs\\brdrw10 \\trbrdrr\\brdrs\\brdrw10 "
          "\\trbrdrb\\brdrs\\brdrw10 \\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3\r\n";
      std::vector<QTextTableCell> cells;
      for (int c = 0; c < columns; ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        if (cell.column() != c) continue;
        cells.push_back(cell);
        const int last = std::min(columns, c + std::max(1, cell.columnSpan())) - 1;
        definition += "\\clbrdrl\\brdrw10\\brdrs\\clbrdrt\\brdrw10\\brdrs\\clbrdrr\\brdrw10\\brdrs\\clbrdrb\\brdrw10\\brdrs";
        if (cell.row() < r) definition += "\\clvmrg";
        else if (cell.rowSpan() > 1) definition += "\\clvmgf";
        definition += "\\cellx" + std::to_string(edges[size_t(last)]);
      }
      if (level == 1) body_ += definition;
      for (const QTextTableCell& cell : cells) {
        bool holdsTable = false;
        if (cell.row() == r) holdsTable = WriteCellContent(cell.begin(), level);
        else WriteEmptyParagraph(level);
        body_ += level == 1 ? "\\cell " : "\\nestcell ";
        // After a cell that held a table the row is defined again, as
        // LibreOffice writes it: its reader otherwise keeps the inner
        // table's definition for the rest of the row.
        if (holdsTable && level == 1) body_ += definition;
      }
      if (level == 1) body_ += "\\row\r\n";
      else body_ += "{\\*\\nesttableprops " + definition + "\\nestrow}{\\nonesttables\\par}\r\n";
    }
    if (level == 1) body_ += "\\pard ";
  }

  // The paragraph head of a paragraph in a cell of a table at the level.
  void WriteEmptyParagraph(int level) {
    body_ += "\\pard\\intbl";
    if (level > 1) body_ += "\\itap" + std::to_string(level);
    body_ += ' ';
  }

  // The paragraphs and tables of a cell of a table at the level; true when
  // the cell holds a table. A cell's last paragraph ends with the cell's
  // mark, the others with \par; the empty paragraph before a table at the
  // cell's start is left out (the table starts the cell).
  bool WriteCellContent(QTextFrame::iterator it, int level) {
    bool open = false, holdsTable = false;
    WriteCellItems(it, level, open, holdsTable);
    if (!open) WriteEmptyParagraph(level);
    return holdsTable;
  }

  // open: a paragraph is written and not ended yet.
  void WriteCellItems(QTextFrame::iterator it, int level, bool& open, bool& holdsTable) {
    for (; !it.atEnd(); ++it) {
      if (const QTextFrame* child = it.currentFrame()) {
        if (const auto* inner = qobject_cast<const QTextTable*>(child)) {
          if (open) body_ += "\\par\r\n";
          open = false;
          WriteTable(inner, std::min(level + 1, kMaxTableLevel));
          holdsTable = true;
        } else {
          WriteCellItems(child->begin(), level, open, holdsTable);
        }
        continue;
      }
      const QTextBlock block = it.currentBlock();
      QTextFrame::iterator next = it;
      ++next;
      if (!holdsTable && !open && block.length() <= 1 && !next.atEnd() && next.currentFrame()) continue;
      if (open) body_ += "\\par\r\n";
      WriteParagraphHead(block, level);
      WriteRuns(block);
      open = true;
    }
  }

  // level: 0 in the body, else the nesting level of the paragraph's cell.
  void WriteParagraphHead(const QTextBlock& block, int level) {
    const QTextBlockFormat f = block.blockFormat();
    body_ += "\\pard";
    if (level > 0) body_ += "\\intbl";
    if (level > 1) body_ += "\\itap" + std::to_string(level);
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter) body_ += "\\qc";
    else if (a & Qt::AlignRight) body_ += "\\qr";
    else if (a & Qt::AlignJustify) body_ += "\\qj";
    const auto twips = [&](const char* word, double pixels) {
      const int t = Twips(pixels);
      if (t != 0) body_ += std::string("\\") + word + std::to_string(t);
    };
    twips("li", f.leftMargin());
    twips("fi", f.textIndent());
    twips("ri", f.rightMargin());
    twips("sb", f.topMargin());
    twips("sa", f.bottomMargin());
    for (const QTextOption::Tab& tab : f.tabPositions()) body_ += "\\tx" + std::to_string(Twips(tab.position));
    if (block.textList()) {
      const int symbol = FontIndex("Symbol");
      body_ += "{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(symbol) + "\\pnindent0{\\pntxtb\\'b7}}";
      body_ += "{\\pntext\\f" + std::to_string(symbol) + "\\'b7\\tab}";
    } else {
      body_ += ' ';
    }
  }

  void WriteCharFormat(const QTextCharFormat& f) {
    // (fontFamily() of this Qt fails on a format without families.)
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() || families.first().isEmpty() ? QString(kDefaultFont) : families.first();
    // The font and its emphasis also as the double-byte (\dbch) font, which
    // readers such as Word and LibreOffice use for Chinese text.
    const std::string font = std::to_string(FontIndex(family));
    body_ += "\\plain\\dbch\\af" + font;
    if (f.fontWeight() >= QFont::Bold) body_ += "\\ab";
    if (f.fontItalic()) body_ += "\\ai";
    body_ += "\\loch\\f" + font;
    const double points = f.fontPointSize();
    body_ += "\\fs" + std::to_string(points > 0 ? int(std::lround(points * 2)) : 24);
    if (f.fontWeight() >= QFont::Bold) body_ += "\\b";
    if (f.fontItalic()) body_ += "\\i";
    if (f.fontUnderline()) body_ += "\\ul";
    if (f.fontStrikeOut()) body_ += "\\strike";
    if (f.foreground().style() != Qt::NoBrush) body_ += "\\cf" + std::to_string(ColourIndex(f.foreground().color()));
    if (f.background().style() != Qt::NoBrush)
      body_ += "\\highlight" + std::to_string(ColourIndex(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) body_ += "\\super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) body_ += "\\sub";
    const int offset = int(std::lround(f.intProperty(kOffsetProperty) / 10.0));  // half points
    if (offset > 0) body_ += "\\up" + std::to_string(offset);
    if (offset < 0) body_ += "\\dn" + std::to_string(-offset);
    body_ += ' ';
  }

  void WriteRuns(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat f = fragment.charFormat();
      // Each run in a group of its own: LibreOffice loses the rest of the
      // paragraph when a raised run is followed by \plain in the same group.
      body_ += '{';
      WriteCharFormat(f);
      const QString text = fragment.text();
      for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QChar::ObjectReplacementCharacter && f.isImageFormat()) {
          WritePicture(f.toImageFormat());
        } else {
          WriteChar(ch.unicode());
        }
      }
      body_ += '}';
    }
  }

  void WriteChar(char16_t u) {
    switch (u) {
      case '\\':
        body_ += "\\\\";
        return;
      case '{':
        body_ += "\\{";
        return;
      case '}':
        body_ += "\\}";
        return;
      case '\t':
        body_ += "\\tab ";
        return;
      case 0x2028:
      case 0x2029:
        body_ += "\\line ";
        return;
      case 0x00A0:
        body_ += "\\~";
        return;
      default:
        break;
    }
    if (u < 0x20) return;
    if (u < 0x7F) {
      body_.push_back(char(u));
      return;
    }
    // Every other character as \uN with the fallback written as \'3f, as
    // LibreOffice writes it: unrtf takes a literal "?" and the letters after
    // it for one word and skips them all, and shows \'hh bytes outside the
    // run's formats.
    body_ += "\\u" + std::to_string(u > 0x7FFF ? int(u) - 65536 : int(u)) + "\\'3f";
  }

  void WritePicture(const QTextImageFormat& f) {
    const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage image;
    if (resource.canConvert<QImage>()) image = resource.value<QImage>();
    if (image.isNull() && resource.canConvert<QPixmap>()) image = resource.value<QPixmap>().toImage();
    if (image.isNull() && resource.canConvert<QByteArray>()) image.loadFromData(resource.toByteArray());
    if (image.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const double width = f.width() > 0 ? f.width() : image.width();
    const double height = f.height() > 0 ? f.height() : image.height();
    body_ += "{\\pict\\pngblip\\picw" + std::to_string(image.width()) + "\\pich" + std::to_string(image.height()) +
             "\\picwgoal" + std::to_string(Twips(width)) + "\\pichgoal" + std::to_string(Twips(height)) + "\r\n";
    for (qsizetype i = 0; i < png.size(); ++i) {
      const unsigned char b = uint8_t(png[i]);
      body_.push_back(kHex[b >> 4]);
      body_.push_back(kHex[b & 15]);
      if (i % 64 == 63) body_ += "\r\n";
    }
    body_ += "}";
  }

  const QTextDocument& doc_;
  std::vector<QString> fonts_;
  std::vector<QColor> colours_;
  std::string body_;
};

}  // namespace

std::string Write(const QTextDocument& document) { return Writer(document).Run(); }

}  // namespace feltran::rtf
