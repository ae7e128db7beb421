/*
 * Fills the callbacks through which an exam screen's hand-in reaches the client's dialogs, key
 * lock and station address. The password and score dialogs live for one call and run modally, so
 * their callbacks return only once the dialog closes. The finish picture stays between calls, and
 * its three callbacks work on the same dialog.
 */
#include "client/app/exam_screen_hand_in_ui.h"

#include <QPointer>

#include <memory>

#include "client/app/finish_picture_dlg.h"
#include "client/app/keyboard_lock.h"
#include "client/app/mark_result_dlg.h"
#include "client/app/review_password_dlg.h"
#include "client/app/server_address_file.h"
#include "client/examscreen/screen/exam_screen_dlg.h"

namespace client {
namespace {

using velmora::examscreen::CExamScreenDlg;

// The main dialog's lock object: the client's CTamsorLL, whose state lies
// in the block every running client shares.
class TamsorKeyLock : public CExamScreenDlg::KeyboardLock {
 public:
  int InstallHook() override { return CTamsorLL::InstallHook(); }
  int UnInstallHook() override { return CTamsorLL::UnInstallHook(); }
  int DisableEscapeKey(int disable, int beep) override { return CTamsorLL::DisableEscapeKey(disable, beep); }
  int DisableAllKeys(int disable, int beep) override { return CTamsorLL::DisableAllKeys(disable, beep); }
  int HideDesktopIcons(int hide) override { return CTamsorLL::HideDesktopIcons(hide); }
};

}  // namespace

void ConnectHandInUi(CExamScreenDlg& screen) {
  // Static, so the address given to the screen stays valid after this function returns.
  static TamsorKeyLock lock;
  screen.SetKeyboardHook(&lock);
  CExamScreenDlg* owner = &screen;
  // Each callback copies the shared pointer, so all see one dialog; the QPointer turns null when
  // that dialog is deleted, and the next show builds another.
  auto finish = std::make_shared<QPointer<CFinishPictureDlg>>();
  auto& ui = screen.handInUi;
  ui.reviewPassword = [owner](const std::string& folder) {
    CReviewPasswordDlg dialog(owner);
    dialog.SetFolder(folder);
    dialog.exec();
  };
  ui.finishPicture = [owner, finish](bool show, const StudentInfoRecord& candidate) {
    if (!*finish) {
      // A hide before the first show creates nothing.
      if (!show) return;
      *finish = new CFinishPictureDlg(owner);
    }
    (*finish)->SetStudentInfo(candidate);
    (*finish)->ShowFullSize(show);
  };
  ui.finishStep = [finish](const std::string& step) {
    if (*finish) (*finish)->SetText(step);
  };
  ui.finishHeading = [finish](const std::string& heading) {
    if (*finish) (*finish)->SetHeading(heading);
  };
  ui.scoreDialog = [owner](const std::string& report, const std::string& heading) {
    CMarkResultDlg dialog(owner);
    dialog.SetTexts(report, heading);
    dialog.exec();
  };
  ui.stationAddress = [owner](std::string* address, std::string* host) {
    // Outside exam mode the fixed pair is the answer and no lookup can fail.
    if (!owner->IsExamMode()) {
      *address = "127.0.0.1";
      *host = "MyPC";
      return true;
    }
    return GetLocalHostAddress(address, host);
  };
}

}  // namespace client
