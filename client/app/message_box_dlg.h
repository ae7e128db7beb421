// CMessageBoxDlg: the client's modal message box (template 261): the text
// on the painted background, CONFIRM, and BACK when the mode is not 0, an
// optional confirmation-code box, and a countdown that ends it as BACK.
// The state lives in MessageBoxLogic; this is the window. The system close
// command is ignored.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <memory>
#include <string_view>

#include "client/app/message_box_logic.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "platform/qt/window_timer.h"

namespace client {

class CMessageBoxDlg : public QDialog {
 public:
  // owner: the window the box is centred on (none: the screen).
  explicit CMessageBoxDlg(QWidget* owner = nullptr);
  ~CMessageBoxDlg() override;

  // Texts are GBK. Runs the box modally: 1 confirmed, 2 otherwise.
  int Show(std::string_view text, int mode, int seconds, std::string_view code);
  // Sets the box up as Show does, without running it (screenshots).
  void Prepare(std::string_view text, int mode, int seconds, std::string_view code);

  const MessageBoxLogic& logic() const { return logic_; }
  examscreen::CTransparentEdit* messageBox() { return message_; }
  examscreen::CTransparentEdit* codeLabel() { return label_; }
  QLineEdit* codeBox() { return codeBox_; }
  examscreen::CHLBtnST* confirmButton() { return confirm_; }
  examscreen::CHLBtnST* backButton() { return back_; }

  void done(int result) override;
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();
  void OnTimer();
  void OnConfirm();
  void CentreOn(const QRect& area);

  MessageBoxLogic logic_;
  QWidget* owner_;
  examscreen::CHLBtnST* back_;
  examscreen::CHLBtnST* confirm_;
  examscreen::CTransparentEdit* message_;
  QLineEdit* codeBox_;
  examscreen::CTransparentEdit* label_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
  bool ending_ = false;
};

}  // namespace client
