// CTransparentEdit: an edit box without background (the dialog's picture
// shows through), with its own font and colour and optional input filters.
//
// Filters act on typed characters as the system delivers them: digits
// only lets "0"-"9", backspace (8) and code 16 through; letters and digits
// also "A"-"Z", "a"-"z" and every code of 128 and above, so a Chinese
// (double-byte) character passes. Keys that type nothing (arrows, Delete)
// are not filtered. Pasted text goes through the same filter. Texts are GBK.
#pragma once

#include <QTextEdit>

#include <string>
#include <string_view>

#include "client/examscreen/widgets/colorref.h"

namespace examscreen {

class CTransparentEdit : public QTextEdit {
 public:
  // multiLine: Enter starts a new line and long lines wrap; otherwise one
  // line, and Enter goes to the dialog.
  explicit CTransparentEdit(QWidget* parent = nullptr, bool multiLine = false);

  void SetTextColour(COLORREF colour);
  COLORREF textColour() const { return colour_; }
  // Replaces the font (weight, cell height, average width, face).
  void SetEditFont(int weight, int height, int width, std::string_view face);
  void SetDigitsOnly(bool on) { digitsOnly_ = on; }
  void SetLettersAndDigitsOnly(bool on) { lettersAndDigits_ = on; }
  void DisableFocus();
  void EnableFocus();
  bool refusesFocus() const { return refuseFocus_; }

  void SetText(std::string_view gbk);
  std::string Text() const;

  // Lets the thread's window messages run for ms milliseconds.
  static void PumpMessagesFor(uint32_t ms);

  // Whether a typed character code passes the filters now set.
  bool Passes(uint32_t code) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ApplyFont();
  void ApplyLineHeight();
  void RedrawParentUnder();
  QString Filtered(const QString& text) const;

  // The font description: height 22, width 10, weight 400, "宋体".
  int fontHeight_ = 22, fontWidth_ = 10, fontWeight_ = 400;
  QString face_;
  bool fontApplied_ = false;
  bool digitsOnly_ = false, lettersAndDigits_ = false, refuseFocus_ = false;
  bool multiLine_;
  COLORREF colour_ = 0;
};

}  // namespace examscreen
