// CClientMainDlg: the workstation set-up of every start (controls, browser
// lockdown, system folder and Flash script), the tray's server address
// dialog and the environment check with its marker.
#include "client/app/client_main_dlg.h"
#include "client/app/server_address_file.h"
#include "client/app/server_ip_dlg.h"
#include "client/app/workstation_setup.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/exam_clock.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "platform/ui/ui.h"

namespace client {

// Stops at the first path the registrar set on the dialog refuses, so later controls are not
// tried; without a registrar the whole list goes to client::RegisterControls. File names are
// appended directly, so programFolder_ must already end in a separator.
bool CClientMainDlg::RegisterControls() {
  std::vector<std::string> paths;
  for (const char* file : kControlFiles) paths.push_back(programFolder_ + file);
  if (!registerControl_) return client::RegisterControls(paths);
  for (const std::string& path : paths)
    if (!registerControl_(path)) return false;
  return true;
}

// Start-up steps after the mode is known: controls, browser, system
// folder. False when the process is to end (the exit has been asked for).
bool CClientMainDlg::PrepareWorkstation() {
  if (!RegisterControls()) {
    EndProcess();
    return false;
  }
  SetBrowserLockdownOff();
  // Only kReady continues the start. The other two statuses show their message and fall out of the
  // switch to the shared exit with code 0. The exit function may return, as a recording one does,
  // so false must still tell the caller to stop.
  switch (PrepareSystemFolder(programFolder_)) {
    case SystemFolderStatus::kReady: return true;
    case SystemFolderStatus::kNotWritable:
      platform::ui::MessageBox(kSystemFolderNotWritable, "警告", platform::ui::MB_OK);
      break;
    case SystemFolderStatus::kScriptNotCopied: platform::ui::MessageBox(kScriptNotCopied); break;
  }
  exit_(0);
  return false;
}

// Two marks must agree: the marker in the program folder and a flag of exactly 1 in the site
// database for this address and host. Without a database connection the query is skipped and the
// answer is false.
bool CClientMainDlg::IsEnvironmentMarked() {
  if (!HasEnvironmentMarker(programFolder_)) return false;
  std::string address, host;
  GetLocalHostAddress(&address, &host);
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  int flag = 0;
  return databaseConnected_ && site.GetComputerQuesseled(address, host, &flag) && flag == 1;
}

void CClientMainDlg::OnTraySetServerAddress() {
  std::string address;
  if (!ReadServerAddress(programFolder_, &address)) address = "0,0,0,0";
  // exec() runs its own event loop, in which both timers could still fire while the address is
  // being edited.
  connectTimer_->Stop();
  reconnectTimer_->Stop();
  CServerIpDlg dialog(this);
  dialog.SetAddressText(&address);
  if (dialog.exec() != 1) return;  // the timers stay stopped
  SaveServerAddress(programFolder_, address);
  ConnectToServer();
}

// Success needs four steps in order: a database connection, the check itself, the local marker,
// then the flag in the site database. IsEnvironmentMarked later reads the last two.
void CClientMainDlg::OnTrayCheckEnvironment() {
  const bool wasConnected = databaseConnected_;
  if (!wasConnected && !ConnectDatabase(serverAddress_)) {
    ShowMessage("无法连接到考点服务器数据库。检测答题环境前，请确保考点服务器软件已开启，并确保连通。", 0, 10);
    return;
  }
  // A connection that was already open before the check is left alone.
  auto closeUnlessOpenBefore = [&] {
    if (!wasConnected) CloseDatabase();
  };
  const EnvironmentCheckResult check = RunEnvironmentCheck(programFolder_);
  if (check.status == EnvironmentCheckResult::kNoLibrary) {
    ShowMessage("无法启动答卷环境检测。请重新安装本软件。", 0, 10);
    return;
  }
  if (check.status == EnvironmentCheckResult::kCheckFailed) {
    ShowMessage("答卷环境检测程序异常。请重新安装本软件。（或尝试使用具有管理员权限的用户登录系统重试）", 0, 10);
    return;
  }
  if (check.passed != 1) {
    platform::ui::MessageBox(check.report, "答卷环境异常报告", platform::ui::MB_ICONWARNING);
    closeUnlessOpenBefore();
    return;
  }
  if (!WriteEnvironmentMarker(programFolder_)) {
    ShowMessage("本地环境正常，但无法将此情况标记于本地软件，本次检测无效。", 0, 10);
    closeUnlessOpenBefore();
    return;
  }
  std::string address, host;
  GetLocalHostAddress(&address, &host);
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  // If this fails, the marker written above stays, but it does not count by itself:
  // IsEnvironmentMarked also wants the site's flag.
  if (site.SetComputerQuesseled(address, host, 1)) {
    ShowMessage("恭喜！答卷环境良好！", 0, 10);  // the database stays open
  } else {
    // Copied before the connection may be closed below.
    lastError_ = site.GetLastErrorText();
    ShowMessage("本地环境正常，但无法将此情况注册于考点服务器，本次检测无效。", 0, 10);
    closeUnlessOpenBefore();
  }
}

void CClientMainDlg::OnRefreshTimeLimit() {
  auto* screen = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(examScreen_.data());
  // The cast gives null both for no exam screen and for a dialog of another type.
  if (!screen || screen->windowGone() || !screen->examClock()) return;
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  std::string now;
  int countdown = 0;
  // If the server time or the new limit cannot be had, the running countdown stays as it is.
  if (site.GetServerTime(&now) && velmora::examscreen::ComputeTimeLimit(now, screen->candidate(), &countdown))
    screen->examClock()->SetCountdown(countdown);
}

}  // namespace client
