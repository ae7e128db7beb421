// CClientMainDlg: the server link's requests and answers, and the
// exam-site database connection.
#include <QCoreApplication>

#include <sys/socket.h>

#include <cstring>
#include <optional>

#include "client/app/client_main_dlg.h"
#include "client/db/exam_site_db.h"
#include "client/db/sql_format.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/qt/message_bus.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace client {

namespace ui = platform::ui;

bool CClientMainDlg::OpenServerLink() {
  if (!BeginServerLink()) return false;
  CSocketChannel::ConnectProgress progress;
  do progress = serverLink_.PollConnect(100);
  while (progress == CSocketChannel::ConnectProgress::kUnderWay);
  return progress == CSocketChannel::ConnectProgress::kConnected && FinishServerLink();
}

bool CClientMainDlg::BeginServerLink() {
  serverSide_ = 0;
  serverLink_.SetServer(false);
  serverLink_.SetSmartAddressing(false);
  DisconnectFromServer();
  // The requests of an earlier connection are not answered on this one.
  serverLink_.ClearReceiveGrants();
  return serverLink_.BeginConnect(serverAddress_.c_str(), serverPort_.c_str(), AF_INET, SOCK_STREAM);
}

bool CClientMainDlg::FinishServerLink() {
  if (!serverLink_.StartWithKeepAlive()) return false;
  linkUp_ = true;
  serverSocketAddress_ = CSocketAddress{};
  serverLink_.GetPeerName(serverSocketAddress_);
  return true;
}

void CClientMainDlg::RequestVersion() {
  const std::string path = programFolder_ + "HLVMVer.dat";
  if (!platform::fs::Exists(path)) {
    ShowMessage("无法获取当前软件版本信息，请重新安装软件并重试(A)。点击确定退出软件。", 0, 10);
    ExitClient(1);
    return;
  }
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) {
    ShowMessage("无法获取当前软件版本信息，请重新安装软件并重试(B)。点击确定退出软件。", 0, 10);
    ExitClient(1);
    return;
  }
  data.resize(std::min<size_t>(259, std::strlen(data.substr(0, 259).c_str())));
  const std::string version = platform::text::UpperAscii(db::TrimBlanks(data));
  serverLink_.SendCommand(version.size(), version.c_str(), "1501");
}

int CClientMainDlg::OnVersionReply(const char* text) {
  auto reply = ParseVersionReply(text ? text : "");
  if (!reply) {
    ShowMessage("发现客户端与服务器版本不配套。请安装最新版软件（或补丁包）。并给服务器和客户端安装最新补丁包。点击确定退出软件。",
                0, 10);
    ExitClient(1);
    return 0;
  }
  paperKey_ = reply->paperKey;
  databaseName_ = reply->database.substr(0, 259);
  return 1;
}

bool CClientMainDlg::ConnectDatabase(const std::string& address) {
  auto fail = [this](std::string error) {
    lastError_ = std::move(error);
    SetTrayIcon(kTrayFailed);
    return false;
  };
  // The name comes with the version reply, which this wait lets in.
  for (int waits = 0; databaseName_.empty();) {
    if (waits >= 300) return fail("数据库连接字获取失败。");
    platform::time::Sleep(100);
    // Window messages only: the reply comes as one; timers and input wait.
    QCoreApplication::sendPostedEvents(nullptr, ui::WindowMessageEvent::EventType());
    ++waits;
    if (waits > 30 && waits % 30 == 1) RequestVersion();
  }
  std::string error;
  if (databaseConnected_) return fail("数据库已连接!Can't Connect");
  if (!database_.Open(address, databaseName_, databaseAccount_, &error)) return fail(error);
  databaseConnected_ = true;
  return true;
}

bool CClientMainDlg::CloseDatabase() {
  if (databaseConnected_) {
    database_.Close();
    databaseConnected_ = false;
  }
  return true;
}

bool CClientMainDlg::LoadTestSettings() {
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  const bool ok = site.LoadTestEnvSet(&testSettings_);
  if (!ok) lastError_ = site.GetLastErrorText();
  return ok;
}

namespace {

// Where a request's answer may land, as the client will use it: the paper
// archive and the update pack are the one file the request names; the
// photo is the candidate's picture in the exam folder; the saved paper of a
// moved candidate is the exam folder's files as his first computer left
// them (paper files and every question's work, in folders of any depth).
// None when the request cannot name a place.
std::optional<CSocketChannel::ReceiveGrant> RequestedPlace(const FileRequest& request) {
  CSocketChannel::ReceiveGrant grant{request.kind};
  switch (request.kind) {
    case kFilePaper: grant.target = request.target; break;
    case kFilePhoto:
      if (!IsPlainCandidateId(request.source)) return std::nullopt;
      grant.target = platform::fs::JoinPath(request.target, request.source + ".JPG");
      break;
    case kFileSavedPaper:
      if (!platform::fs::EndsWithSeparator(request.target)) return std::nullopt;
      grant.target = request.target;
      grant.below = true;
      break;
    case kFileUpdatePack: grant.target = platform::fs::JoinPath(request.target, request.source); break;
    default: return std::nullopt;
  }
  return grant;
}

bool IsLoginKind(int kind) { return kind == kFilePaper || kind == kFilePhoto || kind == kFileSavedPaper; }

}  // namespace

bool CClientMainDlg::SendFileRequest(const FileRequest& request) {
  const std::string text = FileRequestText(request);
  std::optional<CSocketChannel::ReceiveGrant> grant = RequestedPlace(request);
  if (text.empty() || !grant) return false;
  // The answer may only be what the request names, a file once, and only
  // while the request stands. The login asks for one thing at a time: its
  // next request ends the one before, and so does its end. A file of the
  // login comes into a freshly emptied exam folder and replaces nothing
  // there, except the moved candidate's saved files, which replace the new
  // paper's (never a folder nor a read-only file). Nothing comes into the
  // program folder but the update pack (checked whole before anything of
  // it is installed). The saved paper comes as a run of files with no end
  // mark: the login hears of it once no frame of it has come for a while,
  // and its files still land until the login ends; one that comes later is
  // told (OnLateFile).
  if (IsLoginKind(request.kind)) EndLoginFileRequests();
  grant->run = request.kind == kFileSavedPaper;
  grant->replace = request.kind == kFileSavedPaper || request.kind == kFileUpdatePack;
  grant->keptOutToo = request.kind == kFileUpdatePack;
  serverLink_.SetKeptOutFolders({programFolder_});
  serverLink_.AllowReceive(std::move(*grant));
  if (serverLink_.SendCommand(text.size(), text.data(), "1303")) return true;
  serverLink_.WithdrawReceive(request.kind);
  return false;
}

void CClientMainDlg::EndLoginFileRequests() {
  for (int kind : {kFilePaper, kFilePhoto, kFileSavedPaper}) serverLink_.WithdrawReceive(kind);
}

void CClientMainDlg::EndUpdateFileRequest() { serverLink_.WithdrawReceive(kFileUpdatePack); }

bool CClientMainDlg::OnRequestFile(uint32_t id, ui::WParam wParam, ui::LParam lParam) {
  const char* idText = reinterpret_cast<const char*>(wParam);
  bool sent = false;
  uintptr_t failure = 0x402;
  switch (id) {
    case WM_CLIENT_REQUEST_PAPER:
      sent = SendFileRequest(PaperRequest(testSettings_, static_cast<int>(wParam), static_cast<int>(lParam)));
      break;
    case WM_CLIENT_REQUEST_PHOTO:
      sent = idText && SendFileRequest(PhotoRequest(testSettings_, idText));
      break;
    case WM_CLIENT_REQUEST_SAVED_PAPER:
      failure = 0x405;
      sent = idText && SendFileRequest(SavedPaperRequest(testSettings_, idText));
      break;
    default: break;
  }
  // The login dialog hears of a request that did not go out.
  if (!sent && loginDialog_) ui::MessageBus::Post(ui::MessageBus::HandleOf(loginDialog_.data()), failure, 0, 0);
  return sent;
}

void CClientMainDlg::OnLateFile(int kind) {
  if (kind != kFileSavedPaper || !examScreen_) return;
  CloseExamScreenWindow();
  ShowMessage(kMsgSavedPaperLate, 0, 10);
  // At once, not posted: a login the server opened meanwhile stays, and no
  // login is replaced while a box of it is up.
  if (!loginDialog_) OnOpenLogin(0);
}

bool CClientMainDlg::OnHandUp(const char* examineeId) {
  const std::string id = examineeId ? examineeId : "";
  return serverLink_.SendCommand(id.size(), id.c_str(), "1301");
}

void CClientMainDlg::OnMissingFile(const char* text) {
  const std::string upper = platform::text::UpperAscii(text ? text : "");
  // The server has not got the file: that request has ended.
  if (upper.find("FILE_PHOT_ERROR") != std::string::npos) serverLink_.WithdrawReceive(kFilePhoto);
  else if (upper.find("FILE_TEST_ERROR") != std::string::npos) serverLink_.WithdrawReceive(kFilePaper);
  else if (upper.find("FILE_ANWS_ERROR") != std::string::npos) serverLink_.WithdrawReceive(kFileSavedPaper);
  if (upper.find("FILE_PHOT_ERROR") != std::string::npos) {
    if (loginDialog_) ui::MessageBus::Post(ui::MessageBus::HandleOf(loginDialog_.data()), 0x40e, 1, 0);
  } else if (upper.find("FILE_TEST_ERROR") != std::string::npos) {
    ShowMessage("请检查考生试卷是否存在。或是否已给考生分配试卷号（非随机试卷情况下）。重新登录。", 0, 10);
  } else if (upper.find("FILE_ANWS_ERROR") != std::string::npos) {
    ShowMessage("请检查考生备份试卷是否存在。重新登录。", 0, 10);
    // The login waits for the saved paper no more.
    PostTo(loginDialog_, 0x405, 0);
  }
}

}  // namespace client
