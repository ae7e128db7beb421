// CClientMainDlg: the hidden main window of Velmora. It lives from start to
// end of the process, owns the server links, the tray icon and the machine
// layers, and answers the client's window messages (WM_CLIENT_…) on the
// message bus: every dialog talks to it only by messages.
//
// It is never seen: a 1 x 1 window without a frame that takes no keyboard
// focus, which the exam screen shows as its owner and otherwise stays
// hidden. Its title "VelmoraV5.0" is also the name under which
// a second copy finds it (a local socket in the system root's run folder):
// the second copy hands it WM_CLIENT_OPEN_LOGIN with wParam 1.
//
// The process ends only through ExitClient (or EndProcess), which calls the
// exit function (std::_Exit by default; tests replace it).
//
// The server connection, transfers, database and client update live in
// client_main_dlg_server.cpp, _connect.cpp, _upload.cpp and
// client_update.cpp; the practice and review start in
// client_main_dlg_practice.cpp and the workstation set-up (controls, tray
// address dialog, environment check) in client_main_dlg_workstation.cpp.
#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/machine_layers.h"
#include "client/app/server_requests.h"
#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_records.h"
#include "client/link/server_link.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/tray.h"
#include "platform/qt/window_timer.h"

class QLocalServer;
class QMenu;

namespace velmora::examscreen {
class CExamScreenDlg;
}

namespace client {

inline constexpr const char* kMainWindowTitle = "VelmoraV5.0";
inline constexpr const char* kTrayTip = "VelmoraClient V5.0";

// Tray icon states of SetTrayIcon.
enum TrayState { kTrayAdd = 0, kTrayRemove = 1, kTrayNoServer = 2, kTrayConnecting = 4, kTrayRegistered = 5,
                 kTrayFailed = 6 };

// Commands of the main dialog (buttons and the tray menu).
enum : int {
  kCmdOk = 1,
  kCmdCancel = 2,
  kCmdSearchServer = 1001,
  kCmdStartDiscovery = 1039,
  kCmdTrayOpenLogin = 32774,
  kCmdTraySetServerAddress = 32771,
  kCmdTrayCheckEnvironment = 32773,
  kCmdTrayExit = 32772,
};

class CClientMainDlg : public QDialog {
 public:
  using ExitFunction = std::function<void(int code)>;

  explicit CClientMainDlg(QWidget* parent = nullptr);
  ~CClientMainDlg() override;

  // Layers and the exit (before OnInitDialog; null keeps the defaults).
  void SetDisplay(DisplayModes* display) { display_ = display; }
  void SetPower(PowerControl* power) { power_ = power; }
  void SetExitFunction(ExitFunction exit) { exit_ = std::move(exit); }
  // The tray records instead of showing (tests).
  platform::ui::Tray& tray() { return *tray_; }

  // The start-up; true.
  bool OnInitDialog();
  platform::ui::WindowHandle handle() const { return handle_; }

  // Every message of the table (what the bus delivers).
  platform::ui::LParam OnMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  void OnCommand(int id);

  // Public operations other dialogs use.
  int GetStartMode() const;
  int ShowMessage(const std::string& text, int mode, int seconds);
  void ExitClient(int code);
  void EndProcess();
  void CloseAllDialogs();
  void SetTrayIcon(int state);
  void SetExamDisplayMode();
  void RestoreDisplayMode();
  bool IsDatabaseConnected() const { return databaseConnected_; }
  // The exam-site account: the site's setting when the dialog is made
  // (db::ExamSiteAccountSetting); tests point it elsewhere.
  void SetDatabaseAccount(const db::ExamSiteAccount& account) { databaseAccount_ = account; }
  MYSQL* databaseHandle() const { return database_.handle(); }
  const db::ExamSiteConnection& database() const { return database_; }
  const EnvRuleInfo& testSettings() const { return testSettings_; }
  const std::string& databaseName() const { return databaseName_; }
  int paperKey() const { return paperKey_; }
  const std::string& lastError() const { return lastError_; }
  void SetServerAddress(const std::string& address) { serverAddress_ = address; }
  // The server's TCP port is "2012"; tests point it elsewhere.
  void SetServerPort(const std::string& port) { serverPort_ = port; }

  // Server requests and the database (see server_requests.h for the texts).
  bool OpenServerLink();
  void RequestVersion();
  int OnVersionReply(const char* text);
  // Waits (dispatching messages) for the database name, then connects.
  bool ConnectDatabase(const std::string& address);
  bool CloseDatabase();
  bool LoadTestSettings();
  bool IsServerConnected() const { return serverConnected_; }

  // Connection, discovery, link events and uploads
  // (client_main_dlg_connect.cpp, client_main_dlg_upload.cpp).
  void ConnectToServer();
  void ReconnectToServer();
  void OnStartDiscovery();
  void OnSearchServer();
  // The messages of the connection, uploads and update; 1 for others.
  platform::ui::LParam OnServerMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  // Discovery port ("2014") and the port "WHO" goes to ("2013"); tests.
  void SetDiscoveryPorts(const std::string& listen, const std::string& broadcast) {
    discoveryPort_ = listen, broadcastPort_ = broadcast;
  }
  bool serverLinkUp() const { return linkUp_; }

  // The client update (client_update.cpp).
  enum class UpdateCaller { kConnect, kOpenLogin };
  bool IsUpdateNeeded(std::string* version);
  // The update start; false when nothing was requested.
  bool StartUpdate(UpdateCaller caller);
  bool RequestUpdatePack(const std::string& version);
  void StartUpdateUnpack();
  platform::ui::LParam OnUpdateUnpacked(int code);
  // The SHA-256 (hex) the updater must have; empty: the registry setting
  // HKLM\SOFTWARE\Velmora\Client "UpdaterSha256" is read when needed.
  void SetUpdaterDigest(const std::string& hex) { updaterDigest_ = hex; }
  // The same for the whole pack ("UpdatePackSha256").
  void SetUpdatePackDigest(const std::string& hex) { packDigest_ = hex; }
  bool updateRunning() const { return updateRunning_; }
  bool loginWanted() const { return loginWanted_; }
  const std::string& newVersion() const { return newVersion_; }
  // The version found due (tests that skip the database's check).
  void SetNewVersion(const std::string& version) { newVersion_ = version; }
  // The test settings (tests that skip the database's).
  void SetTestSettings(const EnvRuleInfo& settings) { testSettings_ = settings; }
  // Tests stand in for the login dialog and the exam screen.
  void SetOpenDialogsForTest(QDialog* login, QDialog* examScreen) { loginDialog_ = login, examScreen_ = examScreen; }
  // The exam screen object, made on first use: the login hands it the exam
  // context before it posts WM_CLIENT_OPEN_EXAM_SCREEN.
  velmora::examscreen::CExamScreenDlg& ExamScreen();

  // Exam screen template for a desktop size (422, 421 or 354).
  static int ExamScreenTemplate(int width, int height);
  // Target of the exam display mode for a screen size.
  static std::pair<int, int> ExamDisplaySize(int width, int height);

  // State the tests look at.
  int startMode() const { return startMode_; }
  bool loginShown() const { return loginShown_; }
  void SetLoginShown(bool shown) { loginShown_ = shown; }
  void SetUpdateRunning(bool running) { updateRunning_ = running; }
  int trayIconId() const { return trayIconId_; }
  // Every icon the tray showed, in order (resource numbers).
  const std::vector<int>& trayIconHistory() const { return trayIconHistory_; }
  // The tray menu as built now: (command id, enabled) in order, 0 = separator.
  std::vector<std::pair<int, bool>> TrayMenuItems() const;
  const std::string& programFolder() const { return programFolder_; }
  CServerLink& serverLink() { return serverLink_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void accept() override {}  // OnOK
  void reject() override {}  // OnCancel

 private:
  platform::ui::LParam OnOpenLogin(platform::ui::WParam wParam);
  platform::ui::LParam OnChildClosed(platform::ui::WParam code);
  void OnTrayNotify(platform::ui::LParam mouseMessage);
  bool ActivateOpenDialog();
  bool PrepareLogin();
  bool CheckEnvironmentAndShowLogin();
  void ShowLoginDialog();  // client_main_dlg_login.cpp
  // Close the window as its own close does (the login reports code 0; the
  // exam screen turns the key lock off, ends the question's servers and
  // hosts block and hands the typing control in), then delete the object.
  void CloseLogin();             // client_main_dlg_login.cpp
  void CloseExamScreenWindow();  // client_main_dlg_exam.cpp
  // A server command that would pack the answers again or close the exam
  // screen while its hand-in still works on them (its pack or backup on a
  // worker, the screen covered meanwhile) is put off: asked again once that
  // hand-in is over. True when it was put off. client_main_dlg_exam.cpp
  bool PutOffDuringHandIn(uint32_t id, platform::ui::WParam wParam, const char* text);
  void OnOpenExamScreen();
  void OpenExamScreen(int templateId);
  void EndDuplicateInstance();
  void ListenAsMainWindow();
  void LogMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  std::unique_ptr<QMenu> BuildTrayMenu() const;

  bool SendFileRequest(const FileRequest& request);
  // The file requests end with the login, and the update's with its notice.
  void EndLoginFileRequests();
  void EndUpdateFileRequest();
  bool OnRequestFile(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  bool OnHandUp(const char* examineeId);
  void OnMissingFile(const char* text);
  // A file of the saved paper came after the exam screen opened on part of
  // it: the screen closes, the candidate is told, and the login starts
  // again unless one is open (the link now waits out such pauses).
  void OnLateFile(int kind);
  void DisconnectFromServer();
  void BroadcastWho();
  // The connection and reconnection sequences: the link opened without
  // holding the window (an attempt that does not get through at once is
  // watched by a timer), then the sequence's own rest. A login asked for
  // while that rest waits for the version reply is put off until it ends.
  enum class LinkSequence { kNone, kConnect, kReconnect };
  void OpenLinkThen(LinkSequence sequence);
  void WatchLinkAttempt(uint32_t waitMs);
  void LinkNotOpened(LinkSequence sequence);
  platform::ui::WindowTimer& RetryTimer(LinkSequence sequence);
  void ConnectedToServer();    // the rest of ConnectToServer
  void ReconnectedToServer();  // the rest of ReconnectToServer
  bool PutOffDuringConnect(uint32_t id, platform::ui::WParam wParam);
  // OpenServerLink's steps: the link stopped and the attempt begun; the
  // threads started once it got through.
  bool BeginServerLink();
  bool FinishServerLink();
  void RegisterComputer(int state);
  platform::ui::LParam OnLinkEvent(platform::ui::WParam event, platform::ui::LParam value);
  void OnServerAddress(const char* text);
  platform::ui::LParam OnReportState();
  bool OnUploadAnswers(const char* examineeId);
  bool OnRecollectAnswers(const char* text);  // a candidate id or his archive's path
  bool OnUploadPaperFiles(const char* examineeId, const char* fileName);
  // Question files the link could not send (a path too long for a frame,
  // a link gone): the candidate is told once (client_main_dlg_upload.cpp);
  // the log has a line for each question.
  void OnQuestionFilesNotSent();
  // A candidate is logging in or at the exam: the database is in use.
  bool CandidateAtWork() const { return loginDialog_ || examScreen_; }
  bool LinkBusy() const { return serverLink_.IsSendingFile() || serverLink_.IsReceivingFile(); }
  void PostTo(const QPointer<QDialog>& dialog, uint32_t id, platform::ui::WParam wParam);
  // A hosts block left from an earlier run or the exam goes (start-up, exit).
  void RemoveHostsBlock();

  platform::ui::WindowHandle handle_ = 0;
  std::unique_ptr<platform::ui::Tray> tray_;
  std::unique_ptr<platform::ui::WindowTimer> connectTimer_, reconnectTimer_, linkWatch_;
  LinkSequence linkSequence_ = LinkSequence::kNone;
  bool inConnectSequence_ = false;
  std::vector<std::pair<uint32_t, platform::ui::WParam>> putOffLogins_;
  QLocalServer* windowName_ = nullptr;
  ServerDisplay defaultDisplay_{1024, 768};
  RecordingPower defaultPower_;
  DisplayModes* display_ = nullptr;
  PowerControl* power_ = nullptr;
  ExitFunction exit_;

  CServerLink serverLink_;
  CServerLink discoveryLinks_[1];
  CServerLink* discoveryLinkInUse_ = nullptr;

  // The dialogs the main dialog opens (none until their parts land).
  QPointer<QDialog> loginDialog_, examScreen_, updateNotice_;

  int savedWidth_ = 0, savedHeight_ = 0;
  bool hiddenOnce_ = false;
  bool updateRunning_ = false;
  bool loginWanted_ = false;
  bool loginShown_ = false;
  bool databaseConnected_ = false;
  bool serverConnected_ = false;
  bool linkUp_ = false;
  int serverSide_ = 0;
  int startMode_ = 0;
  int trayIconId_ = 0;
  std::vector<int> trayIconHistory_;
  std::string programFolder_, serverAddress_, newVersion_, lastError_;
  std::string serverPort_ = "2012";
  std::string discoveryPort_ = "2014", broadcastPort_ = "2013";
  std::string updaterDigest_, packDigest_;
  db::ExamSiteAccount databaseAccount_ = db::ExamSiteAccountSetting();
  db::ExamSiteConnection database_;
  EnvRuleInfo testSettings_{};
  std::string databaseName_;
  int paperKey_ = 0;
  // The candidate whose question files went last, and the one told that
  // some did not reach the server.
  std::string questionFilesOf_, toldFilesNotSent_;

  // --- Practice and review start, workstation set-up -----------------------
 public:
  // Start modes 200 and 300: the exam screen opened on the start data;
  // false (after the message) when the data cannot be read.
  bool StartReview();
  bool StartPractice();
  // Quessel.dll holds the marker and the site database has this computer's
  // check flag at 1.
  bool IsEnvironmentMarked();
  void OnTraySetServerAddress();
  void OnTrayCheckEnvironment();
  // The exam screen's time limit again (WM_CLIENT_REFRESH_TIME_LIMIT).
  void OnRefreshTimeLimit();
  // Registers one control file; the registration tool by default (tests
  // that do not look at it replace it).
  using ControlRegistrar = std::function<bool(const std::string& path)>;
  void SetControlRegistrar(ControlRegistrar registrar) { registerControl_ = std::move(registrar); }
  // The server's address as the link reported it after connecting.
  const CSocketAddress& serverSocketAddress() const { return serverSocketAddress_; }
  const StudentInfoRecord& candidate() const { return candidate_; }

 private:
  bool StartWithoutServer(bool review);
  bool RegisterControls();
  bool PrepareWorkstation();
  void CloseUpdateNotice();  // client_update.cpp
  ControlRegistrar registerControl_;
  StudentInfoRecord candidate_{};
  EnvRuleEntry slot_{};
  CSocketAddress serverSocketAddress_{};
};

}  // namespace client
