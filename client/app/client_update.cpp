// CClientMainDlg: the client update. When the site's patch version is
// newer than CurrVer.dll's, the pack "HLP<version>.HLC" is fetched from the
// server. Nothing of it reaches the program folder unchecked: the whole
// pack's SHA-256 must equal the site's "UpdatePackSha256" before a worker
// thread unpacks it (Squale) into a staging folder, and the pack's updater
// HLUPDATE.EXE the site's "UpdaterSha256". Only then are the files moved
// into the program folder, each by a rename, and the version recorded,
// under a journal that a failed step or the next start undoes or
// completes (update_install.h), so the folder stays whole either way.
#include <filesystem>
#include <thread>

#include "client/app/client_main_dlg.h"
#include "client/app/client_update_files.h"
#include "client/app/update_install.h"
#include "client/app/update_download_dlg.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/site_settings.h"
#include "client/link/client_messages.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "platform/qt/message_bus.h"

namespace client {

namespace ui = platform::ui;

namespace {

// Whether a process of this machine runs the updater (Linux lets a running
// program's file be deleted, so the delete alone cannot tell).
bool IsRunning(const std::filesystem::path& program) {
  std::error_code ec;
  for (const auto& p : platform::process::List()) {
    if (std::filesystem::equivalent(p.exePath, program, ec)) return true;
    for (const std::string& arg : p.commandLine)
      if (arg == program.string()) return true;
  }
  return false;
}

// Codes of the unpack worker beyond the unpack's own (1 no library, 2 no
// entry, 3 unpack failed): the pack's digest is not configured or differs.
constexpr int kPackDigestMissing = 4, kPackDigestDiffers = 5;
constexpr const char* kMsgDigestMissing =
    "更新失败，考点未配置更新程序的SHA-256校验值，不能启动未经校验的更新程序。请配置后重试。";
constexpr const char* kMsgDigestDiffers = "更新失败，更新程序的SHA-256校验值与考点配置不符，已拒绝启动。请检查服务器上的更新包。";

// The pack is checked before a byte of it is unpacked; it lands in the
// staging folder only.
void UnpackUpdate(ui::WindowHandle owner, std::string programFolder, std::string version, std::string packDigest) {
  auto report = [owner](int code) { ui::MessageBus::Post(owner, WM_CLIENT_UPDATE_UNPACKED, code, 0); };
  // Held until the install or the refusal ends: a copy of the client
  // started meanwhile must not take the staging folder for a leftover.
  if (!platform::fs::AcquireNamedLock(kUpdateLock)) return report(3);
  platform::fs::SetCurrentDirectory(programFolder);
  platform::module::Library squale("Squale.dll");
  if (!squale.IsLoaded()) return report(1);
  auto uncompress = squale.Function<HlUnCompressFunction>("HlUnCompress");
  if (!uncompress) return report(2);
  const std::string archive = programFolder + "HLP" + version + ".HLC";
  if (!platform::fs::Exists(archive)) return report(3);
  if (packDigest.empty()) return report(kPackDigestMissing);
  if (!DigestMatches(archive, packDigest)) return report(kPackDigestDiffers);
  const std::string staging = programFolder + kUpdateStagingFolder + "\\";
  platform::fs::RemoveTree(staging);
  const bool ok = platform::fs::CreateDirectories(staging) && uncompress(archive.c_str(), staging.c_str(), 1);
  squale.Free();
  report(ok ? 0 : 3);
}

}  // namespace

bool CClientMainDlg::IsUpdateNeeded(std::string* version) {
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  std::string siteVersion;
  if (!site.GetServerPatchVersion(db::FieldText(testSettings_.ExamID), &siteVersion)) {
    lastError_ = site.GetLastErrorText();
    *version = "ERR";
    return false;
  }
  // The version names the pack's file ("HLP" + version + ".HLC") in the
  // program folder: one that could lead elsewhere is refused as unreadable.
  if (!IsPlainCandidateId(siteVersion)) {
    lastError_ = "GetServerPatchVersion:" + siteVersion;
    *version = "ERR";
    return false;
  }
  *version = siteVersion;
  if (!IsNewerVersion(ReadCurrentVersion(programFolder_), siteVersion)) return false;
  newVersion_ = siteVersion;
  return true;
}

bool CClientMainDlg::StartUpdate(UpdateCaller caller) {
  const std::string updater = programFolder_ + kUpdaterProgram;
  if (platform::fs::Exists(updater)) {
    const auto native = platform::fs::ToNative(updater);
    if (!native || IsRunning(*native) || !platform::fs::DeleteFile(updater)) {
      ShowMessage(caller == UpdateCaller::kConnect ? "客户端需下载更新，请先退出客户端附加更新程序。"
                                                   : "客户端需下载更新，请先退出客户端更新程序。",
                  0, 10);
      return false;
    }
  }
  ShowMessage("检测到客户端软件需要更新。10秒钟后自动启动更新程序。请等待更新完毕后，重新尝试登录。", 0, 10);
  updateRunning_ = true;
  loginWanted_ = caller == UpdateCaller::kOpenLogin;
  if (!RequestUpdatePack(newVersion_)) {
    ShowMessage("无法发送获取软件更新包的请求。不允许启动登录界面。请检查网络连接，确保服务器端开启，并重试。", 0, 10);
    updateRunning_ = loginWanted_ = false;
    return false;
  }
  return true;
}

bool CClientMainDlg::RequestUpdatePack(const std::string& version) {
  // The download notice stays up, topmost, until the pack is unpacked (or
  // the dialogs are closed); the request does not wait for it.
  if (updateNotice_) delete updateNotice_.data();
  auto* notice = new CUpdateDownloadDlg(this);
  notice->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  notice->Open();
  updateNotice_ = notice;
  return SendFileRequest(UpdatePackRequest(programFolder_, version));
}

void CClientMainDlg::CloseUpdateNotice() {
  EndUpdateFileRequest();
  if (auto* notice = dynamic_cast<CUpdateDownloadDlg*>(updateNotice_.data())) notice->Close();
  if (updateNotice_) delete updateNotice_.data();
}

void CClientMainDlg::StartUpdateUnpack() {
  // The worker reads only copies; it reports by the posted message alone.
  const std::string packDigest =
      packDigest_.empty() ? velmora::examscreen::SiteSetting("UpdatePackSha256", "") : packDigest_;
  std::thread(UnpackUpdate, handle_, programFolder_, newVersion_, packDigest).detach();
}

ui::LParam CClientMainDlg::OnUpdateUnpacked(int code) {
  CloseUpdateNotice();
  updateRunning_ = false;
  const std::string stagingFolder = programFolder_ + kUpdateStagingFolder;
  const std::string backupFolder = stagingFolder + ".OLD";
  auto refuse = [&](const std::string& text) {
    platform::fs::RemoveTree(stagingFolder);
    platform::fs::RemoveTree(backupFolder);
    platform::fs::ReleaseNamedLock(kUpdateLock);
    ShowMessage(text, 0, 10);
    return 0;
  };
  if (code == kPackDigestMissing) return refuse(kMsgDigestMissing);
  if (code == kPackDigestDiffers) return refuse(kMsgDigestDiffers);
  if (code != 0) return refuse("更新失败，解压更新包失败，请重试。错误码=" + std::to_string(code));
  const std::string digest = updaterDigest_.empty() ? velmora::examscreen::SiteSetting("UpdaterSha256", "") : updaterDigest_;
  if (digest.empty()) return refuse(kMsgDigestMissing);
  if (!DigestMatches(stagingFolder + "\\" + kUpdaterProgram, digest)) return refuse(kMsgDigestDiffers);
  switch (InstallUpdate(programFolder_, newVersion_)) {
    case InstallResult::kNotMoved:
      return refuse("更新失败，无法替换程序文件，原有文件已保留。请重新启动计算机并重试。");
    case InstallResult::kVersionNotRecorded:
      return refuse("更新失败，无法记录更新后的版本信息，请重新启动计算机并重试。");
    case InstallResult::kInstalled:
      break;
  }
  const std::string updater = programFolder_ + kUpdaterProgram;
  ShowMessage("更新完成，请重新启动考试或打开登录界面。", 0, 10);
  // Archives carry no mode bits: the checked updater is made runnable.
  if (auto native = platform::fs::ToNative(updater)) {
    std::error_code ec;
    std::filesystem::permissions(*native, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, ec);
    platform::process::Start({native->string()});
  }
  CheckEnvironmentAndShowLogin();
  return 0;
}

}  // namespace client
