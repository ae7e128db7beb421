// CClientMainDlg: finding and keeping the exam server (connect and
// reconnect sequences, discovery, address announcements), the link events,
// the state report and the small answers that go on to the exam screen.
#include <sys/socket.h>

#include <utility>

#include "client/app/client_main_dlg.h"
#include "client/app/server_address_file.h"
#include "client/db/exam_site_db.h"
#include "client/db/sql_format.h"
#include "client/link/client_messages.h"
#include "client/link/socket_channel.h"
#include "platform/qt/message_bus.h"
#include "platform/text/text.h"

namespace client {

namespace ui = platform::ui;

namespace {
constexpr const char* kAddressFileBroken =
    "服务器IP地址配置文件被破坏，已初始化服务器IP地址为0.0.0.0，软件即将退出。请重启软件，设置正确的服务器IP。";
constexpr uint32_t kFirstRetryMs = 20000, kLostRetryMs = 10000;
// How long the window waits for an attempt to get through before it leaves
// it to the timer, and how often the timer looks.
constexpr uint32_t kFirstLookMs = 250, kLookAgainMs = 100;
}  // namespace

void CClientMainDlg::PostTo(const QPointer<QDialog>& dialog, uint32_t id, ui::WParam wParam) {
  if (dialog) ui::MessageBus::Post(ui::MessageBus::HandleOf(dialog.data()), id, wParam, 0);
}

void CClientMainDlg::BroadcastWho() {
  if (discoveryLinkInUse_) discoveryLinkInUse_->BroadcastCommand("WHO", "9999");
}

void CClientMainDlg::RegisterComputer(int state) {
  std::string address, host;
  GetLocalHostAddress(&address, &host);
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  if (site.SetComputerInfo(address, host, state)) {
    SetTrayIcon(kTrayRegistered);
  } else {
    lastError_ = site.GetLastErrorText();
    SetTrayIcon(kTrayFailed);
  }
}

// The start both connections share: the server's address from the address
// file (a broken file is reset and ends the client), the link, and the
// version request. Without a server the retry timer runs and "WHO" goes out.
// The window goes on answering while an attempt waits for a server that
// does not answer (its cable pulled, rebooting): a server on the network
// answers within the first look, else a timer looks again until the
// attempt gets through or passes the channel's connect limit.
void CClientMainDlg::OpenLinkThen(LinkSequence sequence) {
  RetryTimer(sequence).Stop();
  DisconnectFromServer();
  std::string address;
  if (!ReadServerAddress(programFolder_, &address)) {
    ResetServerAddressFile(programFolder_);
    ShowMessage(kAddressFileBroken, 0, 10);
    ExitClient(1);
    return;
  }
  serverAddress_ = address;
  SetTrayIcon(kTrayConnecting);
  if (!BeginServerLink()) {
    LinkNotOpened(sequence);
    return;
  }
  linkSequence_ = sequence;
  WatchLinkAttempt(kFirstLookMs);
}

void CClientMainDlg::WatchLinkAttempt(uint32_t waitMs) {
  const LinkSequence sequence = linkSequence_;
  if (sequence == LinkSequence::kNone) return;
  const CSocketChannel::ConnectProgress progress = serverLink_.PollConnect(waitMs);
  if (progress == CSocketChannel::ConnectProgress::kUnderWay) {
    if (!linkWatch_->active()) linkWatch_->Start(kLookAgainMs);
    return;
  }
  linkWatch_->Stop();
  linkSequence_ = LinkSequence::kNone;
  if (progress != CSocketChannel::ConnectProgress::kConnected || !FinishServerLink()) {
    LinkNotOpened(sequence);
    return;
  }
  serverConnected_ = true;
  RequestVersion();
  // The rest may dispatch window messages while it waits for the version
  // reply: a login asked for meanwhile comes once the rest is over, so
  // that it finds the database as the sequence leaves it.
  const bool outer = std::exchange(inConnectSequence_, true);
  if (sequence == LinkSequence::kConnect && !CandidateAtWork())
    ConnectedToServer();
  else
    ReconnectedToServer();
  inConnectSequence_ = outer;
  if (!outer)
    for (const auto& [id, wParam] : std::exchange(putOffLogins_, {})) ui::MessageBus::Post(handle_, id, wParam, 0);
}

void CClientMainDlg::LinkNotOpened(LinkSequence sequence) {
  SetTrayIcon(kTrayNoServer);
  DisconnectFromServer();
  RetryTimer(sequence).Start(sequence == LinkSequence::kConnect ? kFirstRetryMs : kLostRetryMs);
  BroadcastWho();
}

ui::WindowTimer& CClientMainDlg::RetryTimer(LinkSequence sequence) {
  return sequence == LinkSequence::kConnect ? *connectTimer_ : *reconnectTimer_;
}

bool CClientMainDlg::PutOffDuringConnect(uint32_t id, ui::WParam wParam) {
  if (!inConnectSequence_) return false;
  putOffLogins_.emplace_back(id, wParam);
  return true;
}

// A link regained while a candidate logs in or works is a reconnection,
// whatever brought the server's address (a "WHO" answered, an
// announcement, the tray): the first connection's start would mark this
// computer free and close the database under the open window.
void CClientMainDlg::ConnectToServer() {
  OpenLinkThen(CandidateAtWork() ? LinkSequence::kReconnect : LinkSequence::kConnect);
}

void CClientMainDlg::ConnectedToServer() {
  if (!databaseConnected_) ConnectDatabase(serverAddress_);
  if (databaseConnected_) RegisterComputer(0);
  db::CExamSiteDb site;
  site.AttachConnection(database_.handle());
  if (databaseConnected_ && site.CheckTestEnvSet()) {
    LoadTestSettings();
    std::string version;
    if (IsUpdateNeeded(&version)) {
      StartUpdate(UpdateCaller::kConnect);
      return;  // the database stays open for the update
    }
    if (version == "ERR")
      ShowMessage("无法获取客户端软件更新信息。不允许启动登录界面。请检查网络连接和服务器数据完好，并重试。", 0, 10);
  }
  if (!IsEnvironmentMarked()) OnTrayCheckEnvironment();
  if (databaseConnected_) CloseDatabase();
}

void CClientMainDlg::ReconnectToServer() { OpenLinkThen(LinkSequence::kReconnect); }

void CClientMainDlg::ReconnectedToServer() {
  SetTrayIcon(kTrayRegistered);
  CloseDatabase();
  ConnectDatabase(serverAddress_);
}

void CClientMainDlg::OnStartDiscovery() {
  CServerLink& link = discoveryLinks_[0];
  link.SetServer(true);
  discoveryLinkInUse_ = link.IsOpen() ? nullptr : &link;
  if (!discoveryLinkInUse_) return;
  link.SetBroadcastService(broadcastPort_);
  if (link.CreateServerSocket(discoveryPort_.c_str(), AF_INET, SOCK_DGRAM, kSocketReuseAddress | kSocketBroadcast))
    link.StartWatch();
}

void CClientMainDlg::OnSearchServer() { BroadcastWho(); }

void CClientMainDlg::OnServerAddress(const char* text) {
  const std::string address = db::TrimBlanks(text ? text : "");
  if (address == serverAddress_ && serverConnected_) return;
  // An announcement that is no address would break the address file and
  // end the client at the reconnection: it is ignored.
  if (!IsServerAddress(address)) return;
  connectTimer_->Stop();
  reconnectTimer_->Stop();
  SaveServerAddress(programFolder_, address);
  ConnectToServer();
}

ui::LParam CClientMainDlg::OnLinkEvent(ui::WParam event, ui::LParam value) {
  if (serverSide_ != 0) return 1;
  switch (event) {
    case 1:
    case 2:
      DisconnectFromServer();
      ReconnectToServer();
      break;
    case 7:
      // PBM_SETPOS to the progress bars of the open dialogs.
      // The login's bar has a window of its own: 0x402 to the dialog itself
      // would read as its paper-received message.
      if (loginDialog_)
        if (QWidget* bar = loginDialog_->findChild<QWidget*>("progress"))
          ui::MessageBus::Post(ui::MessageBus::HandleOf(bar), 0x402, static_cast<ui::WParam>(value), 0);
      PostTo(examScreen_, 0x402, static_cast<ui::WParam>(value));
      break;
    case 8:
      switch (value) {
        case kFilePaper: PostTo(loginDialog_, 0x402, 1); break;
        case kFilePhoto: PostTo(loginDialog_, 0x40e, 1); break;
        case kFileSavedPaper: PostTo(loginDialog_, 0x405, 1); break;
        case kFileUpdatePack: StartUpdateUnpack(); break;
        default: break;
      }
      break;
    case 9:
      if (value == 7001) PostTo(examScreen_, 0x407, 1);
      break;
    case 10:
      // A request that ended without its file: a saved paper without a file
      // of it or past its bounds, or any request the link lost on the way.
      switch (value) {
        case kFilePaper: PostTo(loginDialog_, 0x402, 0); break;
        case kFilePhoto: PostTo(loginDialog_, 0x40e, 0); break;
        case kFileSavedPaper: PostTo(loginDialog_, 0x405, 0); break;
        default: break;
      }
      break;
    case 11:
      // Question files ("QUIZ") the link could not send.
      if (value == 7002) OnQuestionFilesNotSent();
      break;
    case 12: OnLateFile(static_cast<int>(value)); break;
    default: break;
  }
  return 1;
}

ui::LParam CClientMainDlg::OnReportState() {
  const int state = CandidateAtWork() ? 1 : 0;
  if (databaseConnected_) {
    RegisterComputer(state);
    return 1;
  }
  if (!ConnectDatabase(serverAddress_)) return 0;
  RegisterComputer(state);
  CloseDatabase();
  return 1;
}

ui::LParam CClientMainDlg::OnServerMessage(uint32_t id, ui::WParam wParam, ui::LParam lParam) {
  const char* text = reinterpret_cast<const char*>(wParam);
  switch (id) {
    case WM_CLIENT_LINK_EVENT: return OnLinkEvent(wParam, lParam);
    case WM_CLIENT_SERVER_ADDRESS: OnServerAddress(text); return 1;
    case WM_CLIENT_REPORT_STATE: return OnReportState();
    case WM_CLIENT_HAND_UP_ACK: PostTo(examScreen_, 0x410, 1); return 1;
    case WM_CLIENT_MARK_CONFIRMED: PostTo(examScreen_, 0x415, wParam == 1 ? 1 : 0); return 0;
    case WM_CLIENT_COLLECT_ANSWERS: PostTo(examScreen_, 0x408, 0); return 1;
    case WM_CLIENT_REFRESH_TIME_LIMIT: OnRefreshTimeLimit(); return 1;
    case WM_CLIENT_UPLOAD_ANSWERS: return OnUploadAnswers(text) ? 1 : 0;
    case WM_CLIENT_RECOLLECT_ANSWERS:
      // Once the hand-in's own archive is whole: it is what is sent then.
      if (PutOffDuringHandIn(id, wParam, text)) return 1;
      return OnRecollectAnswers(text) ? 1 : 0;
    case WM_CLIENT_UPLOAD_PAPER_FILES:
      return OnUploadPaperFiles(text, reinterpret_cast<const char*>(static_cast<uintptr_t>(lParam))) ? 1 : 0;
    case WM_CLIENT_UPDATE_UNPACKED: return OnUpdateUnpacked(static_cast<int>(wParam));
    default: return 1;
  }
}

}  // namespace client
