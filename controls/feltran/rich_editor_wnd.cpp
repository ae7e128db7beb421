/*
 * Runs a rich text editor window on Qt: a formatting toolbar, a ruler and a QTextEdit whose
 * document holds the text. CreateEditor builds these children and wires their callbacks; before
 * that the methods store flags or do nothing. Toolbar buttons and the mark menu send a number to
 * OnCommand, whose format handlers look at the selection's formats and merge the changed
 * properties into the edit, while caret moves and mouse events bring the buttons back in line
 * through UpdateToolbarButtons. Ruler drags rewrite a tab stop of the caret's paragraph, and tabs_
 * mirrors those stops in screen pixels. New whole texts, GBK or RTF, go in after the document is
 * cleared and given its defaults.
 */
#include "controls/feltran/rich_editor_wnd.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "controls/feltran/editor_dialogs.h"
#include "controls/feltran/editor_ruler.h"
#include "controls/feltran/format_toolbar.h"
#include "controls/feltran/plain_text_file.h"
#include "controls/feltran/rtf_reader.h"
#include "controls/feltran/rtf_text.h"
#include "controls/feltran/rtf_writer.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"

namespace feltran {
namespace {

using platform::ui::FromGbk;
using platform::ui::ToGbk;

constexpr char kDefaultFace[] = "Times New Roman";
constexpr char kPictureFilter[] =
    "All image file|*.bmp;*.jpg;*.gif|Bitmap Files (*.bmp)|*.bmp|JPEG Files (*.jpg)|*.jpg|GIF Files (*.gif)|*.gif|";

// Rounds to the nearest twip instead of cutting off, so that a tiny floating-point error in a
// document position does not cost a twip on the way back.
int TwipsOf(double documentPixels) { return int(std::lround(documentPixels * rtf::kTwipsPerPixel)); }
double DocumentPixels(int twips) { return twips / rtf::kTwipsPerPixel; }

// The formats over the selection (the one at the cursor when nothing is
// selected).
std::vector<QTextCharFormat> SelectionFormats(const QTextCursor& cursor) {
  // The result holds at least one format on every path, which lets callers take front() without a
  // check.
  if (!cursor.hasSelection()) return {cursor.charFormat()};
  std::vector<QTextCharFormat> formats;
  const int start = cursor.selectionStart(), end = cursor.selectionEnd();
  // Blocks that start exactly at the end of the selection hold none of its characters and are left
  // out.
  for (QTextBlock b = cursor.document()->findBlock(start); b.isValid() && b.position() < end; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // Ranges are half-open: for a selection from 5 to 10 a fragment covering 0 to 5 fails (5 > 5
      // is false), while one covering 4 to 6 counts although it is only partly selected.
      if (f.position() + f.length() > start && f.position() < end) formats.push_back(f.charFormat());
    }
  // A selection of empty paragraphs has no text fragments, so the cursor's own format stands in
  // for them.
  if (formats.empty()) formats.push_back(cursor.charFormat());
  return formats;
}

// Compares what value() yields for each format with what it yields for the first; an empty list
// counts as uniform because the loop never runs.
template <typename F>
bool Uniform(const std::vector<QTextCharFormat>& formats, F value) {
  for (const QTextCharFormat& f : formats)
    if (!(value(f) == value(formats.front()))) return false;
  return true;
}

// Gives an empty name when the format sets no family, which CmdFont passes on as an empty face.
QString FirstFamily(const QTextCharFormat& f) {
  const QStringList families = f.fontFamilies().toStringList();
  return families.isEmpty() ? QString() : families.first();
}

// Start indent and the second lines' offset as RichEdit keeps them.
int StartIndentTwips(const QTextBlockFormat& f) { return TwipsOf(f.leftMargin() + f.textIndent()); }
// The left margin places the later lines and the negative text indent pulls the first one back.
// For 360 twips the margin is 720 and the indent -360, so the first line starts at 360 and the
// others at 720; StartIndentTwips reads 720 - 360 = 360 back.
void SetIndentAndOffset(QTextBlockFormat& f, int twips) {
  f.setLeftMargin(DocumentPixels(2 * twips));
  f.setTextIndent(DocumentPixels(-twips));
}

// The alignment button that shows a paragraph's alignment (0: none).
int AlignmentCommand(Qt::Alignment a) {
  // Justified text has no button. The 0 it yields matches no command, so CmdAlign sees such a
  // paragraph as still to be changed and UpdateToolbarButtons releases all three buttons.
  if (a & Qt::AlignHCenter) return CRichEditorWnd::kCmdAlignCenter;
  if (a & Qt::AlignRight) return CRichEditorWnd::kCmdAlignRight;
  if (a & Qt::AlignJustify) return 0;
  return CRichEditorWnd::kCmdAlignLeft;
}

// The width of a table inserted at the cursor: the page's text width in
// the body; in a table's cell the cell's width less the gap RTF keeps on
// either side of a cell's text, so that the new table fits in its cell
// instead of widening the table around it past the edit's edge.
int InsertedTableTwips(const QTextCursor& cursor, int columns) {
  constexpr int kPageTwips = 8748, kCellGapTwips = 108;
  QTextTable* table = cursor.currentTable();
  if (!table) return kPageTwips;
  const QTextTableCell cell = table->cellAt(cursor);
  const QList<QTextLength> widths = table->format().columnWidthConstraints();
  double pixels = 0;
  // A merged cell spans several columns, so their widths are added up.
  for (int c = cell.column(); c < cell.column() + cell.columnSpan(); ++c) {
    if (c < widths.size() && widths[c].type() == QTextLength::FixedLength) {
      pixels += widths[c].rawValue();
    } else if (QAbstractTextDocumentLayout* layout = cursor.document()->documentLayout()) {
      // A column without a fixed width is taken as an equal share of the table's laid-out width;
      // max keeps the divisor from being zero.
      pixels += layout->frameBoundingRect(table).width() / std::max(1, table->columns());
    }
  }
  // A cell 3000 twips wide leaves 3000 - 216 = 2784 for the new table. In a very narrow cell the
  // difference could reach zero or less, so about one pixel per column is the floor.
  return std::max(TwipsOf(pixels) - 2 * kCellGapTwips, columns * int(rtf::kTwipsPerPixel));
}

}  // namespace

// The edit shows no context menu of its own, as the window opens the mark menu from the mouse
// press. Tab is typed into the text rather than moving the focus. The horizontal bar is hidden,
// but its value still tells the ruler how far the text is scrolled.
CEditorRichEdit::CEditorRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  setContextMenuPolicy(Qt::NoContextMenu);
  setTabChangesFocus(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

CRichEditorWnd::CRichEditorWnd(QWidget* parent) : QWidget(parent) {}

// A second call changes nothing, not even the geometry. The edit is made first because created()
// and most methods test edit_ to see whether the window is ready.
bool CRichEditorWnd::CreateEditor(const QRect& rect) {
  if (edit_) return true;
  setGeometry(rect);
  pixelsPerInch_ = logicalDpiX();
  edit_ = new CEditorRichEdit(this);
  edit_->setGeometry(0, CFormatToolBar::kHeight + CEditorRuler::kHeight, width(),
                     std::max(0, height() - CFormatToolBar::kHeight - CEditorRuler::kHeight));
  // QTextEdit gets its mouse events on the viewport, so a filter on the edit itself would miss
  // them.
  edit_->viewport()->installEventFilter(this);
  connect(edit_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (ruler_) ruler_->update();
  });
  toolbar_ = new CFormatToolBar(this);
  toolbar_->setGeometry(0, 0, width(), CFormatToolBar::kHeight);
  toolbar_->onCommand = [this](int command) { OnCommand(command); };
  toolbar_->onFontSize = [this](int points) { SetFontSize(points); };
  toolbar_->onFontColour = [this](QColor colour) { SetFontColour(colour); };
  // The buttons follow the caret wherever it goes: keys, clicks, new text.
  connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] { UpdateToolbarButtons(); });
  ruler_ = new CEditorRuler(this);
  ruler_->setGeometry(0, CFormatToolBar::kHeight, width(), CEditorRuler::kHeight);
  ruler_->onTrack = [this](int action, QPoint p) { OnRulerTrack(action, p); };
  ruler_->scrollPosition = [this] { return HorizontalScroll(); };
  // The line shown while a tab stop is dragged. It lets mouse events through to whatever lies
  // under it and stays hidden until OnRulerTrack places it.
  guide_ = new QWidget(this);
  guide_->setAttribute(Qt::WA_TransparentForMouseEvents);
  guide_->setAutoFillBackground(true);
  guide_->setPalette(QPalette(Qt::black));
  guide_->hide();
  // From here on the children must all exist: ApplyDefaults sends a size to the toolbar and tab
  // stops to the ruler, and the two Show calls apply flags that may have been set before creation.
  ApplyDefaults();
  UpdateEditRect();
  ShowToolbar(toolbarShown_);
  ShowRuler(rulerShown_);
  UpdateToolbarButtons();
  return true;
}

// Runs at creation and again after each clear() in SetRtfText and SetPlainText, so that new
// content starts from the same margins, tab stops and character format.
void CRichEditorWnd::ApplyDefaults() {
  QTextDocument* doc = edit_->document();
  doc->setDefaultFont(QFont(kDefaultFace, 12));
  QTextFrameFormat root = doc->rootFrame()->frameFormat();
  // UpdateEditRect adds the same 8 pixels to find where the text begins under the ruler; change
  // both together.
  root.setLeftMargin(8);
  root.setRightMargin(8);
  root.setTopMargin(4);
  root.setBottomMargin(0);
  doc->rootFrame()->setFrameFormat(root);
  QTextCharFormat chars;
  chars.setFontFamilies(QStringList{kDefaultFace});
  chars.setFontPointSize(12);
  chars.setFontWeight(QFont::Normal);
  chars.setFontItalic(false);
  chars.setFontUnderline(false);
  chars.setVerticalAlignment(QTextCharFormat::AlignNormal);
  chars.setProperty(rtf::kOffsetProperty, 0);
  // The paragraph format is set only while the document is empty, so existing paragraphs keep
  // theirs. Paragraphs split off later by typing inherit it, tab stops included.
  if (doc->isEmpty()) {
    QTextCursor c(doc);
    QTextBlockFormat block = c.blockFormat();
    QList<QTextOption::Tab> tabs;
    for (int t : ruler::DefaultTabsTwips()) tabs.append(QTextOption::Tab(DocumentPixels(t), QTextOption::LeftTab));
    block.setTabPositions(tabs);
    c.setBlockFormat(block);
    // An empty paragraph has no text to carry a format, so the block's character format holds it;
    // setCurrentCharFormat below covers what is typed next.
    c.setBlockCharFormat(chars);
  }
  edit_->setCurrentCharFormat(chars);
  // Keeps the toolbar at the 12 points just given to the text, since ScriptToggle scales from the
  // size the toolbar reports.
  toolbar_ ? toolbar_->SetCurrentSize(12) : void();
  SetTabStops(ruler::DefaultTabsTwips());
  edit_->setReadOnly(readOnly_);
}

void CRichEditorWnd::UpdateEditRect() {
  // The distance from the window's left edge to the text: the edit's frame plus the root frame's
  // left margin, so a frame of 1 pixel gives 9. The ruler and the tab drag both measure from it.
  margin_ = edit_->frameWidth() + 8;
  if (ruler_) ruler_->SetMargin(margin_);
}

// A hidden bar counts as height 0 and the parts below move up. With both bars shown (28 + 26 = 54)
// a window 40 pixels high gives the edit 0 pixels instead of -14.
void CRichEditorWnd::Layout(int w, int h) {
  const int toolbarH = toolbarShown_ ? CFormatToolBar::kHeight : 0;
  const int rulerH = rulerShown_ ? CEditorRuler::kHeight : 0;
  if (toolbar_) toolbar_->setGeometry(0, 0, w, toolbarH);
  if (ruler_) ruler_->setGeometry(0, toolbarH, w, rulerH);
  if (edit_) edit_->setGeometry(0, toolbarH + rulerH, w, std::max(0, h - toolbarH - rulerH));
}

// The flag is stored before the check, so a call made ahead of creation takes effect when
// CreateEditor repeats it.
void CRichEditorWnd::ShowToolbar(bool show) {
  toolbarShown_ = show;
  if (!toolbar_) return;
  toolbar_->setVisible(show);
  Layout(width(), height());
  UpdateToolbarButtons();  // the state of the text it now shows
}

void CRichEditorWnd::ShowRuler(bool show) {
  rulerShown_ = show;
  if (!ruler_) return;
  ruler_->setVisible(show);
  Layout(width(), height());
}

void CRichEditorWnd::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (edit_) edit_->setReadOnly(readOnly);
}

void CRichEditorWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (edit_) Layout(width(), height());
}

void CRichEditorWnd::focusInEvent(QFocusEvent*) {
  if (edit_) edit_->setFocus();
}

// Painting is also the moment when tabs_ and the ruler are brought in line with the paragraph the
// caret is in.
void CRichEditorWnd::paintEvent(QPaintEvent*) {
  if (edit_) RefreshTabStops();
}

// --- Text operations ---------------------------------------------------------

std::string CRichEditorWnd::GetRtfText() const { return edit_ ? rtf::Write(*edit_->document()) : std::string(); }

// The order matters: ApplyDefaults formats the first paragraph only in an empty document, so it
// comes after clear() and before Read. The tab stops are read last because they belong to the
// caret's paragraph, and the caret has just moved to the start.
void CRichEditorWnd::SetRtfText(std::string_view rtf) {
  if (!edit_) return;
  edit_->document()->clear();
  ApplyDefaults();
  QTextCursor cursor(edit_->document());
  rtf::Read(rtf, cursor);
  edit_->moveCursor(QTextCursor::Start);
  RefreshTabStops();
}

std::string CRichEditorWnd::GetPlainText() const {
  if (!edit_) return {};
  QString text = edit_->document()->toPlainText();
  // Qt gives a line feed for line breaks inside a paragraph as well as for paragraph ends, so both
  // come out as CR LF.
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return ToGbk(text);
}

void CRichEditorWnd::SetPlainText(std::string_view text) {
  if (!edit_) return;
  edit_->document()->clear();
  ApplyDefaults();
  QString t = FromGbk(text);
  // Pairs go first. If single CRs were replaced before them, "a\r\nb" would become "a\n\nb" and
  // gain an empty paragraph.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QTextCursor cursor(edit_->document());
  cursor.insertText(t, edit_->currentCharFormat());
}

// Going through SetPlainText also brings the default formats back.
void CRichEditorWnd::ClearText() { SetPlainText(""); }

void CRichEditorWnd::ReplaceSelection(std::string_view text) {
  if (!edit_) return;
  QString t = FromGbk(text);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // The text takes the place of the selection; an empty text simply deletes it.
  edit_->textCursor().insertText(t);  // one undo step
}

void CRichEditorWnd::SelectRange(int start, int end) {
  if (!edit_) return;
  QTextCursor cursor = edit_->textCursor();
  // characterCount includes the final paragraph end, so "abc" counts 4 and its last caret position
  // is 3.
  const int length = edit_->document()->characterCount() - 1;
  if (start == 0 && end == -1) {
    cursor.select(QTextCursor::Document);
  } else if (start < 0) {
    cursor.movePosition(QTextCursor::End);  // no selection, the caret at the end
  } else {
    // Both ends are clamped because setPosition refuses a place beyond the text. In a text of
    // length 3, (1, 99) selects 1 to 3 and (2, -1) selects 2 to 3. The anchor stays at start and
    // the caret goes to end.
    if (end < 0 || end > length) end = length;
    start = std::min(start, length);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
  }
  edit_->setTextCursor(cursor);
}

// Selects the whole text as a side effect, whether or not the mark is found. The search uses a
// cursor of its own, starts at the beginning and ignores case; the position it returns counts
// document characters, as SelectRange does.
int CRichEditorWnd::FindMark(std::string_view text) {
  if (!edit_) return -1;
  SelectRange(0, -1);
  const QString needle = FromGbk(text);
  if (needle.isEmpty()) return -1;
  const QTextCursor found = edit_->document()->find(needle, 0);
  return found.isNull() ? -1 : found.selectionStart();
}

std::string CRichEditorWnd::GetSelectedText() {
  if (!edit_ || !edit_->textCursor().hasSelection()) return {};
  // The text travels through the system clipboard, so a call with a selection replaces what the
  // clipboard held. Without a selection the clipboard is left alone.
  edit_->copy();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return {};
  QString text = clipboard->text();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return ToGbk(text);
}

int CRichEditorWnd::CountBlanks() const { return CountBlank(GetPlainText()); }

std::string CRichEditorWnd::MergeRtf(std::string_view drtf, std::string_view srtf) { return AppendRtf(drtf, srtf); }

void CRichEditorWnd::SetBackground(const QColor& colour) {
  if (!edit_) return;
  QPalette palette = edit_->palette();
  palette.setColor(QPalette::Base, colour);
  edit_->setPalette(palette);
}

// --- Commands ----------------------------------------------------------------

void CRichEditorWnd::OnCommand(int command) {
  // Read-only is not checked here: the insert commands test it themselves, while marking has to
  // work in a read-only editor. Unknown numbers are ignored.
  switch (command) {
    case kCmdFont: CmdFont(); break;
    case kCmdTextColor: CmdTextColor(); break;
    case kCmdBold: CmdBold(); break;
    case kCmdItalic: CmdItalic(); break;
    case kCmdUnderline: CmdUnderline(); break;
    case kCmdAlignLeft:
    case kCmdAlignCenter:
    case kCmdAlignRight: CmdAlign(command); break;
    case kCmdIndent: CmdIndent(); break;
    case kCmdOutdent: CmdOutdent(); break;
    case kCmdBullets: CmdBullets(); break;
    case kCmdInsertPicture: CmdInsertPicture(); break;
    case kCmdInsertObject: CmdInsertObject(); break;
    case kCmdInsertEquation: CmdInsertEquation(); break;
    case kCmdInsertTable: CmdInsertTable(); break;
    case kCmdUndo: CmdUndo(); break;
    case kCmdRedo: CmdRedo(); break;
    case kCmdSuperscript: CmdSuperscript(); break;
    case kCmdSubscript: CmdSubscript(); break;
    case kCmdInsertPaintPicture: CmdInsertPaintPicture(); break;
    case kCmdMark: MarkSelection(); break;
    case kCmdUnmark: UnmarkSelection(); break;
    default: break;
  }
}

// Commands end with this, so that typing continues in the text after a toolbar click or a dialog,
// even a cancelled one.
void CRichEditorWnd::FocusEdit() {
  if (edit_) edit_->setFocus();
}

// Merging changes just the properties set in the format and leaves the rest of the selected text's
// look alone. Without a selection it applies to what is typed next.
void CRichEditorWnd::MergeFormat(const QTextCharFormat& format) {
  if (!edit_) return;
  edit_->mergeCurrentCharFormat(format);
}

void CRichEditorWnd::CmdFont() {
  if (!edit_) return;
  const auto formats = SelectionFormats(edit_->textCursor());
  const QTextCharFormat& first = formats.front();
  FontChoice initial;
  // Face and size are passed to the dialog only when the whole selection agrees on them; weight,
  // italic and underline come from its first format.
  if (Uniform(formats, FirstFamily)) initial.face = FirstFamily(first);
  if (Uniform(formats, [](const QTextCharFormat& f) { return f.fontPointSize(); }))
    initial.pointSizeTenths = int(std::lround(first.fontPointSize() * 10));
  initial.weight = first.fontWeight() >= QFont::Bold ? 700 : 400;
  initial.italic = first.fontItalic();
  initial.underline = first.fontUnderline();
  const auto chosen = CurrentEditorDialogs().AskFont(initial);
  if (chosen) {
    QTextCharFormat f;
    // Half points survive because the division is in floating point: 105 tenths are 210 twips, and
    // 210 / 20.0 is 10.5 points.
    f.setFontPointSize(chosen->pointSizeTenths * 2 / 20.0);  // tenths × 2 twips
    if (!chosen->face.isEmpty()) f.setFontFamilies(QStringList{chosen->face});
    if (chosen->weight == 700) f.setFontWeight(QFont::Bold);  // effects not chosen stay
    if (chosen->italic) f.setFontItalic(true);
    if (chosen->underline) f.setFontUnderline(true);
    MergeFormat(f);
  }
  FocusEdit();
}

void CRichEditorWnd::CmdTextColor() {
  if (!edit_) return;
  const auto formats = SelectionFormats(edit_->textCursor());
  // Text without a colour of its own counts as black, so a mix of unset and explicitly black text
  // is still uniform.
  const auto colourOf = [](const QTextCharFormat& f) {
    return f.foreground().style() == Qt::NoBrush ? QColor(Qt::black).rgb() : f.foreground().color().rgb();
  };
  const QColor initial = Uniform(formats, colourOf) ? QColor(colourOf(formats.front())) : QColor(Qt::black);
  if (const auto colour = CurrentEditorDialogs().AskColour(initial)) SetFontColour(*colour);
  FocusEdit();
}

// Every effect command turns the effect on unless the whole selection has
// it already. The button follows the text, whatever state a click gave it.
void CRichEditorWnd::ToggleEffect(int command) {
  if (!edit_) return;
  const auto formats = SelectionFormats(edit_->textCursor());
  const auto has = [command](const QTextCharFormat& f) {
    return command == kCmdBold ? f.fontWeight() >= QFont::Bold
           : command == kCmdItalic ? f.fontItalic()
                                   : f.fontUnderline();
  };
  // In a selection that is partly bold the first click makes all of it bold, and the next finds it
  // all bold and turns it off. Weights above Bold count as bold too.
  const bool on = !std::all_of(formats.begin(), formats.end(), has);
  if (toolbar_) toolbar_->SetPressed(command, on);
  QTextCharFormat f;
  if (command == kCmdBold) f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  if (command == kCmdItalic) f.setFontItalic(on);
  if (command == kCmdUnderline) f.setFontUnderline(on);
  MergeFormat(f);
  FocusEdit();
}

// Nothing changes when every paragraph of the selection has the alignment
// already (the button's own state is no guide: a click has flipped it).
void CRichEditorWnd::CmdAlign(int command) {
  if (!edit_) return;
  // AlignAbsolute keeps left and right physical; without it Qt swaps them in right-to-left
  // paragraphs.
  const Qt::Alignment align = command == kCmdAlignCenter  ? Qt::AlignHCenter
                              : command == kCmdAlignRight ? (Qt::AlignRight | Qt::AlignAbsolute)
                                                          : (Qt::AlignLeft | Qt::AlignAbsolute);
  const QTextCursor cursor = edit_->textCursor();
  bool already = true;
  // The end is inclusive so that the caret's paragraph is tested when nothing is selected and
  // start equals end, even if that paragraph is empty.
  for (QTextBlock b = edit_->document()->findBlock(cursor.selectionStart());
       b.isValid() && b.position() <= cursor.selectionEnd(); b = b.next())
    if (AlignmentCommand(b.blockFormat().alignment()) != command) already = false;
  if (!already) edit_->setAlignment(align);
  // The click has already flipped the button, so its state is set again from the text even when
  // nothing changed.
  UpdateToolbarButtons();
  FocusEdit();
}

std::vector<int> CRichEditorWnd::ParagraphTabsTwips() const {
  std::vector<int> twips;
  if (!edit_) return twips;
  for (const QTextOption::Tab& tab : edit_->textCursor().blockFormat().tabPositions())
    twips.push_back(TwipsOf(tab.position));
  return twips;
}

void CRichEditorWnd::CmdIndent() {
  if (!edit_) return;
  QTextCursor cursor = edit_->textCursor();
  QTextBlockFormat f = cursor.blockFormat();
  const int indent = StartIndentTwips(f);
  const std::vector<int> tabs = ParagraphTabsTwips();
  int next = indent;
  // Walks the stops from last to first and keeps overwriting, which leaves the nearest one beyond
  // the indent as long as they ascend. With stops 420, 840, 1260 and an indent of 420 it takes
  // 1260, then 840. Past the last stop the paragraph stays as it is.
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it)
    if (*it > indent) next = *it;
  if (next != indent) {
    SetIndentAndOffset(f, next);
    cursor.setBlockFormat(f);
  }
  FocusEdit();
}

void CRichEditorWnd::CmdOutdent() {
  if (!edit_) return;
  QTextCursor cursor = edit_->textCursor();
  QTextBlockFormat f = cursor.blockFormat();
  const int indent = StartIndentTwips(f);
  // Takes the largest stop below the indent in whatever order they come: with stops 420 and 840 an
  // indent of 1260 goes to 840. At or before the first stop it falls back to 0.
  int previous = 0;
  for (int t : ParagraphTabsTwips())
    if (t < indent) previous = std::max(previous, t);
  SetIndentAndOffset(f, previous);
  cursor.setBlockFormat(f);
  FocusEdit();
}

void CRichEditorWnd::CmdBullets() {
  if (!edit_) return;
  QTextCursor cursor = edit_->textCursor();
  // The caret's paragraph alone decides whether bullets go on or off for the whole selection.
  const bool on = !cursor.currentList();
  if (toolbar_) toolbar_->SetPressed(kCmdBullets, on);
  if (on && !cursor.currentList()) {
    QTextListFormat lf;
    lf.setStyle(QTextListFormat::ListDisc);
    cursor.createList(lf);
  } else if (!on && cursor.currentList()) {
    // The selected paragraphs may belong to different lists, so each is taken out of its own;
    // those without a list are passed over.
    for (QTextBlock b = edit_->document()->findBlock(cursor.selectionStart());
         b.isValid() && b.position() <= cursor.selectionEnd(); b = b.next())
      if (QTextList* list = b.textList()) list->remove(b);
  }
  FocusEdit();
}

void CRichEditorWnd::ScriptToggle(int command) {
  if (!edit_ || !toolbar_) return;
  const int other = command == kCmdSuperscript ? kCmdSubscript : kCmdSuperscript;
  const auto wanted = command == kCmdSuperscript ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript;
  const auto formats = SelectionFormats(edit_->textCursor());
  const bool on = !std::all_of(formats.begin(), formats.end(),
                               [wanted](const QTextCharFormat& f) { return f.verticalAlignment() == wanted; });
  toolbar_->SetPressed(command, on);
  // Superscript and subscript exclude each other, so the other button is released; the single
  // vertical alignment set below replaces the other effect in the text.
  toolbar_->SetPressed(other, false);
  const int s = toolbar_->currentSize();
  QTextCharFormat f;
  // Offset and height are in twips, 20 to a point. At size 12 a superscript is raised 96 and is
  // 180 high (9 points), a subscript is lowered 24 and is also 9 points, and switching off gives
  // offset 0 and 240 (12 points).
  int offset = 0, height = s * 20;
  if (on && command == kCmdSuperscript) offset = s * 8, height = s * 15;
  if (on && command == kCmdSubscript) offset = -(s * 2), height = s * 15;
  f.setProperty(rtf::kOffsetProperty, offset);
  f.setFontPointSize(height / 20.0);
  f.setVerticalAlignment(!on                           ? QTextCharFormat::AlignNormal
                         : command == kCmdSuperscript ? QTextCharFormat::AlignSuperScript
                                                      : QTextCharFormat::AlignSubScript);
  MergeFormat(f);
  FocusEdit();
}

void CRichEditorWnd::CmdUndo() {
  if (edit_) edit_->undo();
  FocusEdit();
}

void CRichEditorWnd::CmdRedo() {
  if (edit_) edit_->redo();
  FocusEdit();
}

// Works in a read-only editor too, because that setting stops the user's typing and not changes
// made by the program.
void CRichEditorWnd::MarkSelection() {
  QTextCharFormat f;
  f.setFontUnderline(true);
  f.setForeground(QColor(255, 0, 0));
  MergeFormat(f);
  FocusEdit();
}

// Sets black and no underline outright, so a colour or underline the text had before it was marked
// does not come back.
void CRichEditorWnd::UnmarkSelection() {
  QTextCharFormat f;
  f.setFontUnderline(false);
  f.setForeground(QColor(0, 0, 0));
  MergeFormat(f);
  FocusEdit();
}

void CRichEditorWnd::SetFontSize(int points) {
  QTextCharFormat f;
  f.setFontPointSize(points);  // points × 20 twips
  MergeFormat(f);
}

void CRichEditorWnd::SetFontColour(const QColor& colour) {
  QTextCharFormat f;
  // An invalid colour is taken as black.
  f.setForeground(colour.isValid() ? colour : QColor(Qt::black));
  MergeFormat(f);
}

void CRichEditorWnd::UpdateToolbarButtons() {
  // A hidden toolbar is not kept up to date; ShowToolbar calls this again when it appears.
  if (!toolbar_ || !toolbarShown_ || !edit_) return;
  const QTextCursor cursor = edit_->textCursor();
  const auto formats = SelectionFormats(cursor);
  // Effects and scripts show the first format of the selection. Size and colour are shown only
  // when uniform; otherwise the toolbar keeps what it showed before.
  const QTextCharFormat& f = formats.front();
  toolbar_->SetPressed(kCmdBold, f.fontWeight() >= QFont::Bold);
  toolbar_->SetPressed(kCmdItalic, f.fontItalic());
  toolbar_->SetPressed(kCmdUnderline, f.fontUnderline());
  const int align = AlignmentCommand(cursor.blockFormat().alignment());
  for (int c : {kCmdAlignLeft, kCmdAlignCenter, kCmdAlignRight}) toolbar_->SetPressed(c, c == align);
  toolbar_->SetPressed(kCmdBullets, cursor.currentList() != nullptr);
  toolbar_->SetPressed(kCmdSuperscript, f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
  toolbar_->SetPressed(kCmdSubscript, f.verticalAlignment() == QTextCharFormat::AlignSubScript);
  // A size of 0 means the format sets none. The toolbar shows whole points, so 10.5 appears as 11.
  if (Uniform(formats, [](const QTextCharFormat& x) { return x.fontPointSize(); }) && f.fontPointSize() > 0)
    toolbar_->ShowSize(int(std::lround(f.fontPointSize())));
  const auto colourOf = [](const QTextCharFormat& x) {
    return x.foreground().style() == Qt::NoBrush ? QColor(Qt::black).rgb() : x.foreground().color().rgb();
  };
  if (Uniform(formats, colourOf)) toolbar_->ShowColour(QColor(colourOf(f)));
}

// tabs_ holds screen pixels, converted with the screen's resolution, whereas tab positions in the
// document use the fixed ratio of DocumentPixels. The two must not be mixed; twips are the common
// unit between them.
void CRichEditorWnd::SetTabStops(const std::vector<int>& twips) {
  tabs_.clear();
  for (int t : twips) tabs_.push_back(ruler::TwipsToPixels(t, pixelsPerInch_));
  if (ruler_) ruler_->SetTabStops(tabs_);
}

void CRichEditorWnd::RefreshTabStops() { SetTabStops(ParagraphTabsTwips()); }

int CRichEditorWnd::HorizontalScroll() const { return edit_ ? edit_->horizontalScrollBar()->value() : 0; }

void CRichEditorWnd::OnRulerTrack(int action, QPoint position) {
  const int scroll = HorizontalScroll();
  // The guide starts 3 pixels below the ruler's top edge: 28 + 3 = 31 with the toolbar, 3 without
  // it.
  const int top = toolbarShown_ ? 31 : 3;
  // Action 1 is the press, 2 the move and 0 the release. The stops are reloaded first so that an
  // index into tabs_ names the same stop in the paragraph when the release stores it.
  if (action == 1) {
    RefreshTabStops();
    if (drag_.Press(tabs_, margin_, scroll, position.x(), position.y())) {
      guide_->setGeometry(drag_.guideX(), top, 1, std::max(0, height() - top));
      guide_->show();
      guide_->raise();
    }
  } else if (action == 2 && drag_.active()) {
    drag_.Move(tabs_, margin_, scroll, width(), position.x());
    guide_->move(drag_.guideX(), top);
  } else if (action == 0 && drag_.active()) {
    // The index is taken while the drag is still active.
    const int index = drag_.index();
    const int pixels = drag_.Release(margin_, scroll);
    guide_->hide();
    if (index < int(tabs_.size())) tabs_[index] = pixels;
    QTextCursor cursor = edit_->textCursor();
    QTextBlockFormat f = cursor.blockFormat();
    QList<QTextOption::Tab> tabs = f.tabPositions();
    if (index < tabs.size()) {
      // Goes from screen pixels to twips and then to document pixels, as the two pixel units
      // differ.
      tabs[index].position = DocumentPixels(ruler::PixelsToTwips(pixels, pixelsPerInch_));
      f.setTabPositions(tabs);
      cursor.setBlockFormat(f);
    }
    // Reads the stored stops back, so the ruler shows where the tab landed after rounding.
    RefreshTabStops();
    if (ruler_) ruler_->update();
    edit_->viewport()->update();
    FocusEdit();
  }
}

void CRichEditorWnd::ShowMarkMenu(QPoint globalPosition) {
  // popup() returns at once, so the menu has to outlive this call; the previous one is deleted
  // when the next is opened.
  delete lastMenu_;
  lastMenu_ = new QMenu(this);
  lastMenu_->addAction("Mark", this, [this] { OnCommand(kCmdMark); });
  lastMenu_->addAction("Remove Mark", this, [this] { OnCommand(kCmdUnmark); });
  lastMenu_->popup(globalPosition);
}

// Only watches: the event goes on to the edit through the base class. The filter runs before the
// edit handles the mouse, so a caret move caused by this click reaches the buttons through
// cursorPositionChanged instead.
bool CRichEditorWnd::eventFilter(QObject* watched, QEvent* event) {
  if (edit_ && watched == edit_->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton && readOnly_)
          ShowMarkMenu(mouse->globalPosition().toPoint());
        UpdateToolbarButtons();
        if (ruler_) ruler_->update();
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Pictures, objects, tables and files -------------------------------------

void CRichEditorWnd::CmdInsertPicture() {
  if (readOnly_ || !edit_) return;
  const auto file = CurrentEditorDialogs().AskPictureFile(kPictureFilter);
  if (!file) return;
  InsertPictureFile(*file);
}

bool CRichEditorWnd::InsertPictureFile(std::string_view fileName) {
  if (readOnly_ || !edit_) return false;
  std::string bytes;
  QImage picture;
  // A file that cannot be read and one that holds no known picture format end in the same message,
  // and the document stays unchanged.
  if (!platform::fs::ReadWholeFile(fileName, bytes) ||
      !picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()))) {
    platform::ui::MessageBox("Could not load image.", "", platform::ui::MB_OK);
    return false;
  }
  // Drawn on black, as the picture is rendered into a fresh bitmap.
  QImage bitmap(picture.size(), QImage::Format_RGB32);
  bitmap.fill(Qt::black);
  // The temporary painter ends with this statement, so the bitmap is finished before the document
  // takes it as a resource.
  QPainter(&bitmap).drawImage(0, 0, picture);
  // Shared by all editors in the process, it gives each picture a name of its own; a repeated name
  // would make an earlier picture show the later bitmap.
  static std::atomic<int> serial{0};
  const QString name = QStringLiteral("feltran-picture:%1").arg(++serial);
  edit_->document()->addResource(QTextDocument::ImageResource, QUrl(name), bitmap);
  QTextImageFormat f;
  // The text format goes in first so that the name and size set below are not overwritten by it.
  f.merge(edit_->currentCharFormat());
  f.setName(name);
  f.setWidth(bitmap.width());
  f.setHeight(bitmap.height());
  edit_->textCursor().insertImage(f);
  return true;
}

void CRichEditorWnd::CmdInsertObject() {
  // No insertable object classes exist here: the dialog would offer none,
  // so the candidate is told so, as by the paint and equation commands.
  if (readOnly_ || !edit_) return;
  platform::ui::MessageBox("未找到对象编辑器！", "", platform::ui::MB_OK);
}

void CRichEditorWnd::CmdInsertPaintPicture() {
  if (readOnly_ || !edit_) return;
  platform::ui::MessageBox("未找到图画编辑器！", "", platform::ui::MB_OK);
}

void CRichEditorWnd::CmdInsertEquation() {
  if (readOnly_ || !edit_) return;
  platform::ui::MessageBox("未找到公式编辑器！", "", platform::ui::MB_OK);
}

void CRichEditorWnd::InsertObjectByProgId(std::string_view progId) {
  if (readOnly_ || !edit_) return;
  platform::ui::MessageBox("未找到:" + std::string(progId) + "!", "", platform::ui::MB_OK);
}

void CRichEditorWnd::CmdInsertTable() {
  if (readOnly_ || !edit_) return;
  const auto size = CurrentEditorDialogs().AskTableSize(3, 2);
  // Cancelling, or a column or row count outside 1 to 200, inserts nothing.
  if (!size || size->first < 1 || size->first > 200 || size->second < 1 || size->second > 200) return;
  QTextCursor cursor = edit_->textCursor();
  // The table is built as RTF and read in at the cursor, the same way as loaded text. Its width is
  // worked out before reading changes the document around the cursor.
  rtf::Read(TableRtf(size->first, size->second, InsertedTableTwips(cursor, size->first)), cursor);
  edit_->setTextCursor(cursor);
}

bool CRichEditorWnd::SaveRtfFile(std::string& fileName) {
  CPlainTextFile file("rtf", "\r\n");
  return file.WriteWhole(fileName, GetRtfText());
}

bool CRichEditorWnd::LoadRtfFile(std::string& fileName) {
  // Override cursors stack, so each one set needs its restore; an early return in between would
  // leave the wait cursor on. When reading fails the current document is kept.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  CPlainTextFile file("rtf", "\r\n");
  std::string text;
  const bool read = file.ReadWhole(fileName, text);
  if (read) SetRtfText(text);
  QApplication::restoreOverrideCursor();
  return read;
}

}  // namespace feltran
