// The child windows of the answer sheet window: the answer edit of a
// fill-in row, the picture button of a choice option and the separator
// line of a uniform choice row.
//
// Where the sheet window takes messages from them (the choice click 0x8840,
// the fill-in focus loss 0x8880, each with the sender), they call the
// owner's handler directly with themselves as the sender.
#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

#include "client/examscreen/widgets/button_st.h"

namespace pernock {

// The sheet colour RGB(235, 245, 251), painted behind everything.
inline QColor SheetColour() { return QColor(235, 245, 251); }
// The messages of the children, by their window-message numbers.
inline constexpr uint32_t WM_ANSWER_CHOICE_CLICKED = 0x8840;
inline constexpr uint32_t WM_ANSWER_FILL_CHANGED = 0x8880;

class CAnswerFillEdit : public QPlainTextEdit {
 public:
  // acceptsEnter: Enter makes a line break (uniform rows); otherwise it
  // goes to the window (per-row rows).
  CAnswerFillEdit(QWidget* parent, bool acceptsEnter, std::function<void(CAnswerFillEdit*)> onFocusLost);

 protected:
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool acceptsEnter_;
  std::function<void(CAnswerFillEdit*)> onFocusLost_;
};

class CAnswerChoiceButton : public examscreen::CButtonST {
 public:
  CAnswerChoiceButton(QWidget* parent, std::function<void(CAnswerChoiceButton*)> onClicked);
  // The picture with magenta shown transparent.
  static QPixmap MaskedPicture(const QImage& picture);
  void SetPicture(const QPixmap& picture);
};

class CAnswerSeparator : public QWidget {
 public:
  explicit CAnswerSeparator(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A read-only edit without a border: labels and right-hand texts.
class CAnswerLabelEdit : public QPlainTextEdit {
 public:
  // transparent: the uniform rows' control colour (transparent background,
  // black text on the sheet colour).
  CAnswerLabelEdit(QWidget* parent, const QString& text, bool transparent);
};

}  // namespace pernock
