// CClientDialog: the pattern most small dialogs of the client share: a
// template size in dialog units, an optional "HLJPG" picture stretched over
// the client area, an optional ignored system close command and optional
// swallowed Enter and Esc key-downs. OnInitDialog runs once per run, from
// exec() or Prepare() (screenshots, tests). Esc ends with 2 (IDCANCEL).
//
// The shared routines of the client's dialogs live here too.
#pragma once

#include <QDialog>
#include <QRect>

#include <string>

#include "client/examscreen/widgets/hl_btn_st.h"

namespace client {

class CClientDialog : public QDialog {
 public:
  struct Look {
    int widthDu, heightDu;
    bool caption;      // a framed window with a caption; else frameless
    int picture;       // "HLJPG" resource id, 0 for none
    bool ignoreClose;  // the system close command does nothing
    bool swallowKeys;  // Enter and Esc key-downs never reach the dialog
  };
  CClientDialog(QWidget* owner, const Look& look);

  int exec() override;
  // Runs OnInitDialog as the opening of a run does, without running.
  void Prepare();
  void done(int result) override;
  void reject() override { done(2); }

 protected:
  virtual void OnInitDialog() {}
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // Places a child in dialog units of the client's templates.
  void Place(QWidget* child, const QRect& du);
  // A skinned button: icons for pointer over, otherwise and pressed.
  examscreen::CHLBtnST* IconButton(const QRect& du, int over, int normal, int pressed);
  // Changes the background picture.
  void SetPicture(int picture) {
    look_.picture = picture;
    update();
  }
  // Centres the dialog on its owner (on the screen without one).
  void CentreOnOwner();
  // Places the dialog at (0,0) with the size of the desktop.
  void CoverDesktop();

 private:
  Look look_;
  bool ending_ = false;
};

// Ends the dialog as by OK, posts WM_CLIENT_CHILD_CLOSED (wparam = code) to
// its parent window, and destroys the window; nothing when it has none.
void CloseAndNotifyParent(QDialog* dialog, int code);
// Ends a modeless dialog as by OK and destroys its window, if it has one.
void CloseModelessDialog(QDialog* dialog);
// A countdown as the clocks show it: "%02d:%02d" (minutes, seconds), or
// "%02d:%02d:%02d" from an hour on; the exam screen's clock text, so that
// every clock of the client counts down alike.
std::string CountdownText(int seconds);
// The OnOK / OnCancel that does nothing.
inline void IgnoreCommand() {}

}  // namespace client
