/*
 * Supplies the small widgets from which the sheet's rows are made. The edit and the button report
 * to their owner through a callback given at construction, which may be empty; the separator and
 * the label only display. A picture is masked once by MaskedPicture() and then handed to
 * SetPicture(), which recognises a pixmap it already shows.
 */
#include "controls/pernock/answer_sheet_children.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>

namespace pernock {

CAnswerFillEdit::CAnswerFillEdit(QWidget* parent, bool acceptsEnter, std::function<void(CAnswerFillEdit*)> onFocusLost)
    : QPlainTextEdit(parent), acceptsEnter_(acceptsEnter), onFocusLost_(std::move(onFocusLost)) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);
}

// Qt also sends this when the window is deactivated or a popup opens, so the owner's handler can
// run several times for an unchanged text.
void CAnswerFillEdit::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (onFocusLost_) onFocusLost_(this);
}

void CAnswerFillEdit::keyPressEvent(QKeyEvent* event) {
  if (!acceptsEnter_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // An ignored key event travels on to the parent widget instead of being swallowed here.
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

CAnswerChoiceButton::CAnswerChoiceButton(QWidget* parent, std::function<void(CAnswerChoiceButton*)> onClicked)
    : CButtonST(parent) {
  // The sheet shows around the picture's transparent parts.
  DrawTransparent(true);
  DrawBorder(false);
  connect(this, &QAbstractButton::clicked, this, [this, onClicked = std::move(onClicked)] {
    if (onClicked) onClicked(this);
  });
}

QPixmap CAnswerChoiceButton::MaskedPicture(const QImage& picture) {
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Only exact magenta is masked out; (254, 0, 255) stays visible. A null picture is returned as a
  // null pixmap.
  if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
  return pixmap;
}

void CAnswerChoiceButton::SetPicture(const QPixmap& picture) {
  // Cache keys compare identity, not pixels: copies of one pixmap match, while two separate
  // results of MaskedPicture() for the same image do not.
  if (picture.cacheKey() == CurrentIcon().cacheKey()) return;
  SetIcon(picture);
}

CAnswerSeparator::CAnswerSeparator(QWidget* parent) : QWidget(parent) {}

void CAnswerSeparator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), SheetColour());
}

CAnswerLabelEdit::CAnswerLabelEdit(QWidget* parent, const QString& text, bool transparent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Labels are left out of the focus order, so Tab goes past them.
  setFocusPolicy(Qt::NoFocus);
  setPlainText(text);
  document()->setDocumentMargin(0);
  QPalette p = palette();
  if (transparent) {
    p.setColor(QPalette::Base, SheetColour());
    p.setColor(QPalette::Text, Qt::black);
  }
  setPalette(p);
}

}  // namespace pernock
