/*
 * Runs the client from a main window that stays hidden: it picks the start mode, keeps the tray
 * icon and answers messages from the server links, the tray and the child dialogs. OnInitDialog
 * takes the instance lock first, then wires up the links and starts the exam, review or practice
 * path. After that, work arrives through OnMessage, and a request for the login passes through
 * OnOpenLogin, which reconnects the database and checks settings, updates and environment in turn.
 * CloseAllDialogs returns the client to its waiting state, while ExitClient undoes what was set up
 * and ends the process.
 */
#include "client/app/client_main_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hosts_block.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "client/app/exam_end_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/single_instance.h"
#include "client/app/start_mode.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"

namespace client {

namespace ui = platform::ui;

namespace {

// The tray pictures by resource number: one colour each, drawn here.
QIcon TrayIcon(int id) {
  // The numbers are those handed out by SetTrayIcon: 286 while connecting, 296 when registered,
  // 390 after a failure. Any other number, such as 200, gets the blue dot.
  QColor colour = id == 286 ? QColor(230, 180, 0) : id == 296 ? QColor(0, 160, 60) : id == 390 ? QColor(200, 0, 0)
                                                                                               : QColor(0, 90, 200);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setBrush(colour);
  p.setPen(Qt::NoPen);
  p.drawEllipse(1, 1, 14, 14);
  return QIcon(pixmap);
}

// An id of 0 stands for a separator and has no text, so readers of the table must test the id
// before using text.
struct TrayItem {
  int id;
  const char* text;
};
const TrayItem kTrayMenu[] = {
    {kCmdTrayOpenLogin, "打开登录界面"}, {0, nullptr}, {kCmdTraySetServerAddress, "设置服务器地址"},
    {kCmdTrayCheckEnvironment, "检测答题环境"}, {0, nullptr}, {kCmdTrayExit, "退出"},
};

}  // namespace

CClientMainDlg::CClientMainDlg(QWidget* parent) : QDialog(parent) {
  // The exam screen shows its owner (so that Min takes both away): a window
  // manager must neither frame it into something a person sees nor give it
  // the keyboard.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  tray_ = std::make_unique<ui::Tray>();
  // The timer repeats, so it is stopped before the call to make it fire once. Stopping it
  // afterwards would cancel a new start made inside ConnectToServer.
  connectTimer_ = ui::MakeWindowTimer([this] {
    connectTimer_->Stop();
    ConnectToServer();
  });
  reconnectTimer_ = ui::MakeWindowTimer([this] {
    reconnectTimer_->Stop();
    ReconnectToServer();
  });
  linkWatch_ = ui::MakeWindowTimer([this] { WatchLinkAttempt(0); });
  handle_ = ui::MessageBus::Attach(this, [this](uint32_t id, ui::WParam w, ui::LParam l) { return OnMessage(id, w, l); });
}

CClientMainDlg::~CClientMainDlg() {
  // The links post to this window from their own work, so they are stopped before the members they
  // use go away.
  serverLink_.Stop();
  for (CServerLink& link : discoveryLinks_) link.Stop();
}

// The launch block is read through a callable, so StartModeOf can decide whether it needs it. A
// missing block counts as an empty text. Nothing is cached: OnChildClosed works the mode out
// again.
int CClientMainDlg::GetStartMode() const {
  return StartModeOf(platform::process::CommandLine(),
                     [] { return platform::shm::ReadText(kLaunchShareName).value_or(std::string()); });
}

bool CClientMainDlg::OnInitDialog() {
  // Display, power control and exit are filled in only where nothing was set before, so a caller
  // can supply its own ahead of this call.
  if (!display_) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) defaultDisplay_.SetSize(screen->size().width(), screen->size().height());
    display_ = &defaultDisplay_;
  }
  if (!power_) power_ = &defaultPower_;
  // _Exit skips destructors and does not flush stdio, so the buffers are written out first.
  // Whatever must be undone has to be done before exit_ is called.
  if (!exit_) exit_ = [](int code) {
    std::fflush(nullptr);
    std::_Exit(code);
  };
  // This has to come before ListenAsMainWindow, which removes the socket file and would cut off a
  // running first copy.
  EndDuplicateInstance();
  setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  hiddenOnce_ = false;
  setGeometry(0, 0, 1, 1);
  hide();  // never shown: the window exists for its messages
  ListenAsMainWindow();
  updateRunning_ = false;
  newVersion_.clear();
  savedWidth_ = savedHeight_ = 0;
  programFolder_ = platform::fs::WithSeparator(platform::fs::FromNative(platform::fs::ProgramFolder()));
  lastError_.clear();
  databaseConnected_ = false;
  loginShown_ = false;
  startMode_ = GetStartMode();
  // The links post to this window while it is there.
  const ui::WindowHandle self = handle_;
  // The handle is captured by value and not this, so a link that posts late never touches the
  // object itself.
  auto poster = [self](uint32_t id, uintptr_t w, intptr_t l) { return ui::MessageBus::Post(self, id, w, l); };
  auto exists = [self] { return ui::MessageBus::IsWindow(self); };
  serverLink_.SetOwner(poster, exists);
  for (CServerLink& link : discoveryLinks_) link.SetOwner(poster, exists);
  // Without a prepared workstation neither the tray icon nor a start mode follows.
  if (!PrepareWorkstation()) return true;
  SetTrayIcon(kTrayAdd);
  switch (startMode_) {
    case kModeExam:
      RemoveHostsBlock();
      OnStartDiscovery();
      ConnectToServer();
      break;
    case kModeReview:
    case kModePractice:
      RemoveHostsBlock();
      // Review and practice have no server to wait for, so a failed start ends the client. Exam
      // mode stays up and keeps trying through its timers and links.
      if (!(startMode_ == kModeReview ? StartReview() : StartPractice())) ExitClient(0);
      break;
    default:
      EndProcess();
      break;
  }
  return true;
}

void CClientMainDlg::EndDuplicateInstance() {
  // A second main window for this user and system root ends its process
  // (the first copy keeps the window). The lock lives under the root in
  // effect, so copies for other roots never see each other, and of two
  // copies started together exactly one wins.
  if (platform::fs::AcquireNamedLock(kMainWindowLockName)) return;
  // Only a lock held by another copy ends the process. If the lock fails for another reason, this
  // copy carries on without it.
  if (platform::fs::LastError() == platform::fs::kErrorAlreadyExists) exit_(0);
}

void CClientMainDlg::ListenAsMainWindow() {
  const std::string path = MainWindowSocketPath();
  if (path.empty()) return;
  // Only the holder of the instance lock gets this far; a leftover socket
  // of an ended copy is stale.
  QLocalServer::removeServer(QString::fromStdString(path));
  windowName_ = new QLocalServer(this);
  // Limits the socket to the same user, matching the lock, which is also kept per user.
  windowName_->setSocketOptions(QLocalServer::UserAccessOption);
  // If listening fails the client still runs, but a second copy cannot hand its request over.
  if (!windowName_->listen(QString::fromStdString(path))) return;
  connect(windowName_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = windowName_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        // Data may arrive in parts. An unfinished line stays in the socket's buffer until the next
        // readyRead brings its end.
        while (peer->canReadLine()) {
          HandOver h;
          // Of the messages a peer can name, only the login request is passed on. Many others
          // carry pointers in wParam, which mean nothing when they come from another process.
          if (ParseHandOver(peer->readLine().toStdString(), h) && h.id == WM_CLIENT_OPEN_LOGIN)
            ui::MessageBus::Post(handle_, h.id, h.wParam, h.lParam);
        }
      });
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    }
  });
}

void CClientMainDlg::LogMessage(uint32_t id, ui::WParam wParam, ui::LParam lParam) {
  // A trace of the handled messages for whoever watches the program from
  // outside (VELMORA_MESSAGE_LOG names the file).
  const char* path = std::getenv("VELMORA_MESSAGE_LOG");
  if (!path || !*path) return;
  // The file is opened and closed for each message, so a reader sees each line at once. Id 0x10
  // with parameters 1 and 0 is written as "0x10 1 0".
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%#x %lu %ld\n", id, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
    std::fclose(f);
  }
}

// Runs on the window's thread for posted and sent messages alike. Messages that carry text pass a
// pointer in wParam, which must still be valid when the message is handled. Ids without a case go
// to OnServerMessage.
ui::LParam CClientMainDlg::OnMessage(uint32_t id, ui::WParam wParam, ui::LParam lParam) {
  LogMessage(id, wParam, lParam);
  switch (id) {
    case WM_CLIENT_OPEN_EXAM_SCREEN: OnOpenExamScreen(); return 1;
    case WM_CLIENT_CLOSE_ALL:
      loginShown_ = false;
      CloseAllDialogs();
      return 1;
    case WM_CLIENT_RESTART_LOGIN:
      // While a connection attempt is under way the request is put off and 0 is returned. The same
      // id and wParam are handed over so that it can be repeated later.
      if (PutOffDuringConnect(id, wParam)) return 0;
      // Passing 0 makes this count as the server's order, so the checks for a request from this
      // computer are skipped.
      return OnOpenLogin(0);
    case WM_CLIENT_OPEN_LOGIN:
      if (PutOffDuringConnect(id, wParam)) return 0;
      // The server's order waits for a hand-in under way; the tray's finds
      // the exam screen open and does nothing.
      if (wParam == 0 && PutOffDuringHandIn(id, wParam, nullptr)) return 0;
      return OnOpenLogin(wParam);
    case WM_CLIENT_STOP_EXAM: CloseAllDialogs(); return 1;
    case WM_CLIENT_REBOOT: power_->Request(PowerControl::kReboot); return 1;
    case WM_CLIENT_SHUT_DOWN: power_->Request(PowerControl::kPowerOff); return 1;
    case WM_CLIENT_TRAY_NOTIFY: OnTrayNotify(lParam); return 1;
    case WM_CLIENT_CHILD_CLOSED: return OnChildClosed(wParam);
    case WM_CLIENT_VERSION_REPLY: return OnVersionReply(reinterpret_cast<const char*>(wParam));
    case WM_CLIENT_REQUEST_PAPER:
    case WM_CLIENT_REQUEST_PHOTO:
    case WM_CLIENT_REQUEST_SAVED_PAPER: return OnRequestFile(id, wParam, lParam) ? 1 : 0;
    case WM_CLIENT_HAND_UP: return OnHandUp(reinterpret_cast<const char*>(wParam)) ? 1 : 0;
    case WM_CLIENT_MISSING_FILE: OnMissingFile(reinterpret_cast<const char*>(wParam)); return 1;
    case WM_CLIENT_REQUEST_CHECK_MARK: {
      const char* text = reinterpret_cast<const char*>(wParam);
      // A null pointer becomes an empty text, so the command is still sent, with length 0.
      const std::string mark = text ? text : "";
      serverLink_.SendCommand(mark.size(), mark.c_str(), "1304");
      return 0;
    }
    default: return OnServerMessage(id, wParam, lParam);
  }
}

void CClientMainDlg::OnCommand(int id) {
  switch (id) {
    case kCmdSearchServer: OnSearchServer(); break;
    case kCmdStartDiscovery: OnStartDiscovery(); break;
    // The 1 in wParam marks a request made at this computer. It goes through OnMessage so that it
    // is logged and put off like the others.
    case kCmdTrayOpenLogin: ui::MessageBus::Send(handle_, WM_CLIENT_OPEN_LOGIN, 1, 0); break;
    case kCmdTraySetServerAddress: OnTraySetServerAddress(); break;
    case kCmdTrayCheckEnvironment: OnTrayCheckEnvironment(); break;
    case kCmdTrayExit: ExitClient(0); break;
    default: break;  // OK, Cancel and the hidden buttons do nothing
  }
}

// The close command is refused, so the window that receives all messages lives until ExitClient or
// EndProcess.
void CClientMainDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

// QDialog would reject on Escape and press a default button on Return, so these keys are swallowed
// here.
void CClientMainDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

int CClientMainDlg::ShowMessage(const std::string& text, int mode, int seconds) {
  CMessageBoxDlg box;
  return box.Show(text, mode, seconds, "");
}

std::unique_ptr<QMenu> CClientMainDlg::BuildTrayMenu() const {
  auto menu = std::make_unique<QMenu>();
  for (const TrayItem& item : kTrayMenu) {
    if (!item.id) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    action->setData(item.id);
    // While the login is shown the whole menu is greyed, the exit item included.
    action->setEnabled(!loginShown_);
  }
  return menu;
}

std::vector<std::pair<int, bool>> CClientMainDlg::TrayMenuItems() const {
  std::vector<std::pair<int, bool>> items;
  auto menu = BuildTrayMenu();
  for (QAction* a : menu->actions()) items.emplace_back(a->isSeparator() ? 0 : a->data().toInt(), a->isEnabled());
  return items;
}

void CClientMainDlg::OnTrayNotify(ui::LParam mouseMessage) {
  // Reacts to the release of a button only. A click sends several mouse messages, and one menu is
  // wanted for each click.
  if (mouseMessage != ui::WM_LBUTTONUP && mouseMessage != ui::WM_RBUTTONUP) return;
  auto menu = BuildTrayMenu();
  const int chosen = tray_->Popup(*menu);
  // A greyed item cannot be chosen.
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->data().toInt() == chosen && a->isEnabled()) OnCommand(chosen);
}

void CClientMainDlg::SetTrayIcon(int state) {
  const QString tip = QString::fromUtf8(kTrayTip);
  auto iconFor = [](int s) { return s == kTrayConnecting ? 286 : s == kTrayRegistered ? 296 : s == kTrayFailed ? 390 : 200; };
  switch (state) {
    case kTrayAdd:
      trayIconId_ = 200;
      // The callback only posts, so the menu opens from the message loop and not inside the tray's
      // own handler.
      tray_->SetCallback([this](uint32_t mouse) { ui::MessageBus::Post(handle_, WM_CLIENT_TRAY_NOTIFY, 0, mouse); });
      tray_->Add(TrayIcon(200), tip);
      break;
    case kTrayRemove:
      tray_->Remove();
      trayIconId_ = 0;
      break;
    case kTrayNoServer:
    case kTrayConnecting:
    case kTrayRegistered:
    case kTrayFailed:
      trayIconId_ = iconFor(state);
      // The history records changes of the picture. Adding and removing the icon leaves it alone.
      trayIconHistory_.push_back(trayIconId_);
      tray_->Modify(TrayIcon(trayIconId_), tip);
      break;
    default: break;
  }
}

// Tells whether a login dialog or an exam screen is already open. Only the login dialog is brought
// to the front; an exam screen is merely reported.
bool CClientMainDlg::ActivateOpenDialog() {
  if (loginDialog_) {
    loginDialog_->activateWindow();  // this hidden window never: see ShowLoginDialog
    return true;
  }
  return !examScreen_.isNull();
}

// Clears away what the last session left and opens the database afresh, so the settings read next
// are current ones. On success the database stays connected for the login.
bool CClientMainDlg::PrepareLogin() {
  CloseLogin();
  CloseExamScreenWindow();
  lastError_.clear();
  loginShown_ = false;
  if (databaseConnected_) CloseDatabase();
  if (!ConnectDatabase(serverAddress_)) {
    ShowMessage("无法连接到考试数据库。请检测网络。重新启动。", 0, 10);
    return false;
  }
  if (!LoadTestSettings()) {
    ShowMessage("无法获取考试环境信息。请检测网络。重新启动。(MAIN)", 0, 10);
    return false;
  }
  return true;
}

bool CClientMainDlg::CheckEnvironmentAndShowLogin() {
  if (!IsEnvironmentMarked()) {
    ShowMessage("发现本机未通过答题环境检测。\r\n\r\n点击“确定”按钮执行答题环境检测\r\n或10秒后自动进行检测。", 0, 10);
    OnTrayCheckEnvironment();
    // The mark is read a second time because the check just run may have set it. If it is still
    // missing, no login is shown.
    if (!IsEnvironmentMarked()) return false;
  }
  if (loginWanted_) {
    // A previous candidate's applications go before the next one logs in.
    velmora::examscreen::CExamScreenDlg::CloseQuestionApps();
    // The mode is switched before the dialog appears, so the login is laid out for the final
    // screen size.
    SetExamDisplayMode();
    ShowLoginDialog();
  } else if (databaseConnected_)
    CloseDatabase();
  return true;
}

// Each step may end the request with 0: a running update, a dialog already open, a failed
// connection, the site's setting, a needed update and the environment check. wParam 1 means the
// request came from this computer.
ui::LParam CClientMainDlg::OnOpenLogin(ui::WParam wParam) {
  if (updateRunning_) {
    ShowMessage("客户端正在更新过程中，请耐心等待。", 0, 20);
    return 0;
  }
  if (wParam == 1 && ActivateOpenDialog()) return 0;
  if (!PrepareLogin()) {
    // Without database or settings no login is possible, so the client ends with code 1 after the
    // message.
    ExitClient(1);
    return 0;
  }
  // From this computer only where the site allows it (fifth setting '3').
  if (wParam == 1 && testSettings_.TestSets[4] != '3') return 0;
  std::string version;
  if (IsUpdateNeeded(&version)) {
    StartUpdate(UpdateCaller::kOpenLogin);
    return 0;
  }
  // IsUpdateNeeded also returns false when the version could not be read, and then says so through
  // this text. Without the check a failed query would pass for an up-to-date client.
  if (version == "ERR") {
    ShowMessage("无法获取客户端软件更新信息。不允许启动登录界面。请检查网络连接和服务器数据完好，并重试。", 0, 10);
    return 0;
  }
  // Set only after the checks above, because CheckEnvironmentAndShowLogin opens the dialog on it
  // and otherwise closes the database.
  loginWanted_ = true;
  return CheckEnvironmentAndShowLogin() ? 1 : 0;
}

void CClientMainDlg::OnOpenExamScreen() {
  CloseLogin();
  OpenExamScreen(ExamScreenTemplate(display_->Width(), display_->Height()));
}

// Both sides must reach the limit, tested from the largest down: 1920 x 1080 gives 422, 1280 x
// 1024 gives 421, and 1366 x 768 falls through to 354.
int CClientMainDlg::ExamScreenTemplate(int width, int height) {
  if (width >= 1440 && height >= 900) return 422;
  if (width >= 1280 && height >= 1024) return 421;
  return 354;
}

// The limits must stay the same as in ExamScreenTemplate. 1920 x 1080 is switched to 1440 x 900,
// and that size still selects template 422.
std::pair<int, int> CClientMainDlg::ExamDisplaySize(int width, int height) {
  if (width >= 1440 && height >= 900) return {1440, 900};
  if (width >= 1280 && height >= 1024) return {1280, 1024};
  return {1024, 768};
}

void CClientMainDlg::SetExamDisplayMode() {
  const int width = display_->Width(), height = display_->Height();
  auto [w, h] = ExamDisplaySize(width, height);
  // Only the site's own mode is remembered: a second call while the exam
  // mode is set would otherwise keep the exam mode for the way back.
  if (w == width && h == height) return;
  savedWidth_ = width;
  savedHeight_ = height;
  // If the display refuses the mode it keeps its own. The saved size then equals the current one,
  // and RestoreDisplayMode does nothing.
  if (display_->TestMode(w, h)) display_->ApplyMode(w, h);
  display_->BroadcastSettingsChanged();
}

void CClientMainDlg::RestoreDisplayMode() {
  // Zero means the mode was never changed since OnInitDialog, so there is nothing to go back to.
  if (savedWidth_ <= 0 || savedHeight_ <= 0) return;
  if (display_->Width() == savedWidth_ && display_->Height() == savedHeight_) return;
  if (display_->TestMode(savedWidth_, savedHeight_)) display_->ApplyMode(savedWidth_, savedHeight_);
  display_->BroadcastSettingsChanged();
}

// Ends the session but keeps the server link and the tray icon, so a later order can open the
// login again.
void CClientMainDlg::CloseAllDialogs() {
  if (databaseConnected_) CloseDatabase();
  loginShown_ = false;
  CloseExamScreenWindow();
  CloseLogin();
  CloseUpdateNotice();
  RestoreDisplayMode();
  hide();
}

ui::LParam CClientMainDlg::OnChildClosed(ui::WParam code) {
  switch (code) {
    case 0: return 0;
    case 100: {
      CExamEndDlg notice(this);
      // exec blocks until the notice's countdown has run out, so the exam screen stays behind it
      // until then.
      notice.exec();
      CloseAllDialogs();
      return 0;
    }
    case 101: CloseAllDialogs(); return 0;
    case 200: ExitClient(0); return 0;
    case 400:
      ShowMessage("客户端版本与服务器版本不一致，请安装相匹配的客户端软件和服务器软件。软件即将退出。", 0, 10);
      ExitClient(0);
      return 0;
    default:
      // Such codes are passed on unchanged as the exit code of the process.
      if (code >= 300000) {
        ExitClient(static_cast<int>(code));
        return 0;
      }
      CloseAllDialogs();
      // In exam mode the client waits for the next order. In the other modes nothing more can
      // come, so it ends with code 1.
      if (GetStartMode() != kModeExam) ExitClient(1);
      return 1;
  }
}

void CClientMainDlg::DisconnectFromServer() {
  // An attempt under way ends with the link.
  linkWatch_->Stop();
  linkSequence_ = LinkSequence::kNone;
  serverLink_.Stop();
  serverConnected_ = false;
  linkUp_ = false;
}

// The icon, the display mode and the hosts block outlive the process if left as they are, and the
// default exit_ runs no destructors. The clean-up is therefore done here, with exit_ as the last
// step.
void CClientMainDlg::ExitClient(int code) {
  RemoveHostsBlock();
  CloseDatabase();
  DisconnectFromServer();
  CloseExamScreenWindow();
  CloseLogin();
  CloseUpdateNotice();
  SetTrayIcon(kTrayRemove);
  RestoreDisplayMode();
  exit_(code);
}

// The full name is needed: inside this member the bare name would find the member again and call
// itself without end.
void CClientMainDlg::RemoveHostsBlock() { velmora::examscreen::RemoveHostsBlock(); }

// Skips the clean-up of ExitClient. OnInitDialog uses it when the start mode is none of the three
// known ones.
void CClientMainDlg::EndProcess() { exit_(0); }

}  // namespace client
