/*
 * Turns a QTextEdit into a see-through edit box with a logical font, GBK texts and optional
 * character filters. Typed keys, committed input-method text and pasted text come in through
 * separate handlers, which all ask Passes(). Since the box paints no background, changes of text,
 * font and focus, as well as keys and clicks, ask the parent to repaint the area beneath. Font and
 * line height belong together: whatever replaces the font or the whole text must apply the line
 * height again.
 */
#include "client/examscreen/widgets/transparent_edit.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>

#include "platform/qt/fonts.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/qt_text.h"

namespace examscreen {

namespace {

// The character code a key press types, 0 when it types none: the text's
// first character, or the control code of Ctrl+letter (Ctrl+V is 22).
uint32_t TypedCode(const QKeyEvent* event) {
  const int key = event->key();
  // Tested before the text so that the result is 8 whatever the platform puts into the event's
  // text.
  if (key == Qt::Key_Backspace) return 8;
  if ((event->modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
    return static_cast<uint32_t>(key - Qt::Key_A + 1);
  const QString text = event->text();
  if (text.isEmpty()) return 0;
  return text.at(0).unicode();
}

}  // namespace

CTransparentEdit::CTransparentEdit(QWidget* parent, bool multiLine)
    : QTextEdit(parent), face_(QStringLiteral("宋体")), multiLine_(multiLine) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(multiLine ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  setAcceptRichText(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  // Tab moves to the next control instead of being typed into the text.
  setTabChangesFocus(true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  document()->setDocumentMargin(1);
  QPalette p = palette();
  // Both roles are cleared along with the automatic fill, otherwise the palette's base colour
  // would cover the parent's picture.
  p.setColor(QPalette::Base, Qt::transparent);
  p.setColor(QPalette::Window, Qt::transparent);
  p.setColor(QPalette::Text, ToQColor(colour_));
  setPalette(p);
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (!fontApplied_) ApplyFont();
    RedrawParentUnder();
  });
  ApplyFont();
}

void CTransparentEdit::ApplyFont() {
  setFont(platform::ui::LogicalFont(fontHeight_, fontWidth_, fontWeight_, face_));
  // Set before the line height is applied: merging a block format can itself emit textChanged, and
  // the connected handler would call ApplyFont() again while the flag is still false.
  fontApplied_ = true;
  ApplyLineHeight();
}

void CTransparentEdit::ApplyLineHeight() {
  // Lines are one font cell apart, as the description's height says, so
  // that a text fills the box the way the dialogs were laid out for; never
  // closer than the font's own cell, which would cut off the first line's
  // top (a negative height is the em, smaller than the cell).
  if (!multiLine_) return;
  QTextBlockFormat format;
  // With the default height of 22 and a font cell of, say, 25 pixels, lines are 25 apart; with a
  // cell of 18 they are 22 apart.
  format.setLineHeight(std::max(std::abs(fontHeight_), QFontMetrics(font()).height()), QTextBlockFormat::FixedHeight);
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.mergeBlockFormat(format);
}

void CTransparentEdit::RedrawParentUnder() {
  if (parentWidget()) parentWidget()->update(geometry());
}

void CTransparentEdit::SetTextColour(COLORREF colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Text, ToQColor(colour));
  setPalette(p);
  viewport()->update();
}

void CTransparentEdit::SetEditFont(int weight, int height, int width, std::string_view face) {
  fontWeight_ = weight, fontHeight_ = height, fontWidth_ = width;
  face_ = platform::ui::FromGbk(face);
  ApplyFont();
  RedrawParentUnder();
}

// The policy stops focus by mouse and Tab but not a setFocus() call; for that, focusInEvent()
// checks the flag.
void CTransparentEdit::DisableFocus() {
  refuseFocus_ = true;
  setFocusPolicy(Qt::NoFocus);
  if (hasFocus()) clearFocus();
}

void CTransparentEdit::EnableFocus() {
  refuseFocus_ = false;
  setFocusPolicy(Qt::StrongFocus);
}

// Replaces the text without consulting the filters; they apply to user input only.
void CTransparentEdit::SetText(std::string_view gbk) {
  // The dialogs break lines with "\r\n".
  QString text = platform::ui::FromGbk(gbk);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setPlainText(text);
  // setPlainText() builds new blocks with the default format, which loses the fixed line height.
  ApplyLineHeight();
}

// The reverse of SetText(): a multi-line box gives its line breaks back as "\r\n".
std::string CTransparentEdit::Text() const {
  QString text = toPlainText();
  if (multiLine_) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return platform::ui::ToGbk(text);
}

void CTransparentEdit::PumpMessagesFor(uint32_t ms) { platform::ui::MessageBus::PumpFor(ms); }

// With both filters set, digits only wins, because it is decided first. Code 16 is what
// TypedCode() gives for Ctrl+P, while Ctrl+V (22) is refused under either filter.
bool CTransparentEdit::Passes(uint32_t code) const {
  if (!digitsOnly_ && !lettersAndDigits_) return true;
  const bool digit = code >= '0' && code <= '9';
  const bool control = code == 8 || code == 16;
  if (digitsOnly_) return digit || control;
  const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
  return digit || control || letter || code >= 128;
}

// Works on UTF-16 units. Both halves of a surrogate pair are above 128, so a pair is kept whole by
// the letters filter and dropped whole by the digits filter.
QString CTransparentEdit::Filtered(const QString& text) const {
  QString kept;
  for (QChar c : text)
    if (Passes(c.unicode())) kept += c;
  return kept;
}

void CTransparentEdit::keyPressEvent(QKeyEvent* event) {
  RedrawParentUnder();
  if (!multiLine_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // An ignored key event travels on to the parent widget, where a dialog can act on it.
    event->ignore();  // the dialog's default button
    return;
  }
  const uint32_t code = TypedCode(event);
  // Code 0 means the key typed nothing, so it goes to the base class unfiltered. A refused key is
  // accepted, which keeps it from travelling on to the parent.
  if (code && !Passes(code)) {
    event->accept();  // swallowed
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void CTransparentEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Committed input-method text arrives as characters too.
  if ((digitsOnly_ || lettersAndDigits_) && !event->commitString().isEmpty()) {
    // The event is rebuilt with only the commit string changed. The preedit text stays unfiltered
    // so that the composition remains visible, and the replacement range still refers to the same
    // text.
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(Filtered(event->commitString()), event->replacementStart(),
                             event->replacementLength());
    QTextEdit::inputMethodEvent(&filtered);
    return;
  }
  QTextEdit::inputMethodEvent(event);
}

void CTransparentEdit::insertFromMimeData(const QMimeData* source) {
  if (!digitsOnly_ && !lettersAndDigits_) return QTextEdit::insertFromMimeData(source);
  // Only plain text is taken over while a filter is on; other formats insert nothing.
  if (source && source->hasText()) insertPlainText(Filtered(source->text()));
}

void CTransparentEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) RedrawParentUnder();
  QTextEdit::mousePressEvent(event);
}

void CTransparentEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return;  // no context menu
  if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) RedrawParentUnder();
  QTextEdit::mouseReleaseEvent(event);
}

void CTransparentEdit::focusInEvent(QFocusEvent* event) {
  if (refuseFocus_) {
    // Gives the focus back before the base class can show a caret.
    clearFocus();
    return;
  }
  QTextEdit::focusInEvent(event);
}

void CTransparentEdit::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  RedrawParentUnder();
}

}  // namespace examscreen
