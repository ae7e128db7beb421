// The main dialog on the offscreen platform: child results and exit codes,
// the tray menu, the display mode by desktop size, the machine layers, the
// keys and close command it ignores, and the start modes it acts on.
#include "client/app/client_main_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>

#include "client/app/exam_end_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/server_address_file.h"
#include "client/app/single_instance.h"
#include "client/app/workstation_setup.h"
#include "client/examscreen/screen/hosts_block.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "tests/testkit/held_port.h"
#include "tests/testkit/program_folder.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class MainDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    // The server's address names this machine, and the port is one this
    // test holds closed: whatever listens elsewhere on the machine, every
    // connection the dialog tries is refused.
    program_.emplace(root_.root() / "program",
                     std::set<std::string>{kServerAddressFile, "CurrVer.dll", "HLVMVer.dat", kEnvironmentMarkerFile});
    velmora::test::WriteFile(program_->folder() / kServerAddressFile, "<IP>127.0.0.1</IP>");
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    platform::process::SetCommandLine("Velmora.exe");
    dialog_ = std::make_unique<CClientMainDlg>();
    UseOwnPorts(*dialog_);
    dialog_->SetDisplay(&display_);
    dialog_->SetPower(&power_);
    dialog_->SetExitFunction([this](int code) { exits_.push_back(code); });
    dialog_->SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
  }
  void TearDown() override {
    dialog_.reset();
    platform::ui::SetTimerSource(previousTimers_);
    platform::time::SetClock(nullptr);
    program_.reset();
  }
  void UseOwnPorts(CClientMainDlg& dialog) {
    dialog.SetServerPort(serverPort_.text());
    dialog.SetDiscoveryPorts(std::to_string(velmora::test::FreeUdpPort()),
                             std::to_string(velmora::test::FreeUdpPort()));
  }
  // Answers the next message box by letting its countdown run out; its text.
  // Expires the next modal box once it is up, from whatever event loop runs
  // then (polling, so nothing blocks inside a callback while the box waits).
  std::shared_ptr<std::string> ExpireNextBox() {
    auto text = std::make_shared<std::string>();
    poll_.disconnect();
    QObject::connect(&poll_, &QTimer::timeout, [this, text] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (auto* box = dynamic_cast<CMessageBoxDlg*>(modal)) *text = box->logic().text();
      modalTitle_ = modal->windowTitle().toStdString();
      poll_.stop();
      timers_.Advance(60000);
    });
    poll_.start(10);
    return text;
  }

  velmora::test::TempRoot root_;
  std::optional<velmora::test::OwnProgramFolder> program_;
  velmora::test::HeldTcpPort serverPort_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  QTimer poll_;
  platform::ui::TimerSource* previousTimers_ = nullptr;
  RecordingDisplay display_{1366, 768};
  RecordingPower power_;
  std::vector<int> exits_;
  std::string modalTitle_;
  std::unique_ptr<CClientMainDlg> dialog_;
};

TEST_F(MainDlgTest, ExamModeStartsHiddenWithTheTrayIcon) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->startMode(), 100);
  EXPECT_EQ(dialog_->windowTitle(), "VelmoraV5.0");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(exits_.empty());
  ASSERT_FALSE(dialog_->tray().calls().empty());
  EXPECT_EQ(dialog_->tray().calls().front().kind, platform::ui::Tray::Call::kAdd);
  EXPECT_EQ(dialog_->tray().calls().front().tip, "VelmoraClient V5.0");
  EXPECT_EQ(dialog_->trayIconId(), 200);
  EXPECT_EQ(dialog_->programFolder().back(), '\\');
}

// A hosts block left from an earlier run goes at start-up, and the exam's
// block at the exit.
TEST_F(MainDlgTest, HostsBlockIsRemovedAtStartAndExit) {
  const std::filesystem::path hosts = root_.root() / "hosts";
  const std::string plain = "127.0.0.1 localhost\r\n";
  const std::string blocked =
      velmora::examscreen::AddHostsBlockText(plain, velmora::examscreen::HostsBlockBody("127.0.0.1=>FTP.EXAM.TEST"), "1001");
  ASSERT_NE(blocked.find("FTP.EXAM.TEST"), std::string::npos);
  velmora::examscreen::SetHostsFilePath(hosts);
  velmora::test::WriteFile(hosts, blocked);
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(velmora::test::ReadFile(hosts).find("FTP.EXAM.TEST"), std::string::npos);
  velmora::test::WriteFile(hosts, blocked);
  dialog_->ExitClient(0);
  EXPECT_EQ(exits_, std::vector<int>{0});
  EXPECT_EQ(velmora::test::ReadFile(hosts).find("FTP.EXAM.TEST"), std::string::npos);
  velmora::examscreen::SetHostsFilePath({});
}

// Another process holding this root's main window, until Release.
class OtherMainWindow {
 public:
  OtherMainWindow() {
    if (pipe(toChild_) != 0 || pipe(fromChild_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild_[1]);
      close(fromChild_[0]);
      char held = platform::fs::AcquireNamedLock(kMainWindowLockName) ? '1' : '0';
      if (write(fromChild_[1], &held, 1) != 1) _exit(1);
      while (read(toChild_[0], &held, 1) > 0) {
      }
      _exit(0);
    }
    close(fromChild_[1]);
    close(toChild_[0]);
    char held = 0;
    holds_ = pid_ > 0 && read(fromChild_[0], &held, 1) == 1 && held == '1';
  }
  ~OtherMainWindow() { Release(); }
  bool holds() const { return holds_; }
  void Release() {
    if (pid_ <= 0) return;
    close(toChild_[1]);
    close(fromChild_[0]);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  int toChild_[2] = {-1, -1};
  int fromChild_[2] = {-1, -1};
  pid_t pid_ = 0;
  bool holds_ = false;
};

TEST_F(MainDlgTest, ASecondMainWindowForTheSameRootEndsItsProcess) {
  {
    OtherMainWindow other;
    ASSERT_TRUE(other.holds());
    dialog_->OnInitDialog();
    ASSERT_FALSE(exits_.empty());
    EXPECT_EQ(exits_.front(), 0);
  }
  // Once that one has ended the next copy keeps its window.
  EXPECT_TRUE(platform::fs::AcquireNamedLock(kMainWindowLockName));
  platform::fs::ReleaseNamedLock(kMainWindowLockName);
  // A copy for another system root is not a duplicate.
  velmora::test::TempRoot otherRoot;
  platform::fs::SetSystemRoot(otherRoot.root());
  OtherMainWindow elsewhere;
  ASSERT_TRUE(elsewhere.holds());
  platform::fs::SetSystemRoot(root_.root());
  exits_.clear();
  CClientMainDlg dialog;
  UseOwnPorts(dialog);
  dialog.SetDisplay(&display_);
  dialog.SetPower(&power_);
  dialog.SetExitFunction([this](int code) { exits_.push_back(code); });
  dialog.SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MainDlgTest, StartModesOtherThanExamEndTheClient) {
  // Refused practice: ends at once with 0. (The review and practice starts
  // have their own tests.)
  for (const char* line : {"Velmora.exe [HLX]1,x[HLY]"}) {
    exits_.clear();
    platform::process::SetCommandLine(line);
    CClientMainDlg dialog;
    UseOwnPorts(dialog);
    dialog.SetDisplay(&display_);
    dialog.SetPower(&power_);
    dialog.SetExitFunction([this](int code) { exits_.push_back(code); });
    dialog.SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
    dialog.OnInitDialog();
    ASSERT_FALSE(exits_.empty()) << line;
    EXPECT_EQ(exits_.front(), 0) << line;
  }
}

TEST_F(MainDlgTest, ChildResultCodes) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  struct {
    uintptr_t code;
    std::vector<int> exits;
    intptr_t result;
  } cases[] = {
      {0, {}, 0}, {101, {}, 0}, {200, {0}, 0}, {300000, {300000}, 0}, {312345, {312345}, 0},
      {7, {}, 1},  // unlisted in exam mode: dialogs closed, the client stays
  };
  for (const auto& c : cases) {
    exits_.clear();
    EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, c.code, 0), c.result) << c.code;
    EXPECT_EQ(exits_, c.exits) << c.code;
  }
  // 100: the exam-end notice runs its countdown, then every dialog closes.
  QPointer<QDialog> login = new QDialog(dialog_.get());
  dialog_->SetOpenDialogsForTest(login, nullptr);
  dialog_->SetLoginShown(true);
  exits_.clear();
  ExpireNextBox();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, 100, 0), 0);
  EXPECT_EQ(modalTitle_, "HLVM_EXAMEND");
  EXPECT_TRUE(exits_.empty());
  EXPECT_FALSE(dialog_->loginShown());
  EXPECT_TRUE(login.isNull());
  // 400: the mismatch message, then 0.
  exits_.clear();
  auto text = ExpireNextBox();
  dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, 400, 0);
  EXPECT_EQ(*text, "客户端版本与服务器版本不一致，请安装相匹配的客户端软件和服务器软件。软件即将退出。");
  EXPECT_EQ(exits_, std::vector<int>{0});
  // Unlisted outside the exam mode ends with 1.
  exits_.clear();
  platform::process::SetCommandLine("Velmora.exe [HLS]x[HLE]");
  dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, 7, 0);
  EXPECT_EQ(exits_, std::vector<int>{1});
}

TEST_F(MainDlgTest, TrayMenuIsGreyedWhileTheLoginIsShown) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  const std::vector<std::pair<int, bool>> open = {{32774, true}, {0, false}, {32771, true},
                                                  {32773, true}, {0, false}, {32772, true}};
  auto items = dialog_->TrayMenuItems();
  ASSERT_EQ(items.size(), open.size());
  for (size_t i = 0; i < items.size(); ++i) {
    if (open[i].first) {
      EXPECT_EQ(items[i], open[i]) << i;
    }
  }
  dialog_->SetLoginShown(true);
  for (auto& [id, enabled] : dialog_->TrayMenuItems()) {
    if (id) {
      EXPECT_FALSE(enabled) << id;
    }
  }
  // "退出" from a greyed menu does nothing; from an open one it exits with 0.
  dialog_->tray().ScriptChoice(kCmdTrayExit);
  dialog_->OnMessage(WM_CLIENT_TRAY_NOTIFY, 0, platform::ui::WM_RBUTTONUP);
  EXPECT_TRUE(exits_.empty());
  dialog_->SetLoginShown(false);
  dialog_->tray().ScriptChoice(kCmdTrayExit);
  dialog_->OnMessage(WM_CLIENT_TRAY_NOTIFY, 0, platform::ui::WM_MOUSEMOVE);  // ignored, choice stays
  EXPECT_TRUE(exits_.empty());
  dialog_->OnMessage(WM_CLIENT_TRAY_NOTIFY, 0, platform::ui::WM_LBUTTONUP);
  EXPECT_EQ(exits_, std::vector<int>{0});
  // The exit removed the tray icon.
  EXPECT_EQ(dialog_->tray().calls().back().kind, platform::ui::Tray::Call::kRemove);
}

TEST_F(MainDlgTest, TrayStates) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  const struct {
    int state, icon;
  } cases[] = {{2, 200}, {4, 286}, {5, 296}, {6, 390}, {3, 390}, {7, 390}};
  for (const auto& c : cases) {
    dialog_->SetTrayIcon(c.state);
    EXPECT_EQ(dialog_->trayIconId(), c.icon) << c.state;
  }
}

TEST_F(MainDlgTest, DisplayModeByDesktopSize) {
  const struct {
    int w, h, targetW, targetH, tmpl;
  } cases[] = {
      {1366, 768, 1024, 768, 354}, {1920, 1080, 1440, 900, 422}, {1280, 1024, 1280, 1024, 421},
      {1440, 900, 1440, 900, 422}, {1024, 768, 1024, 768, 354},  {800, 600, 1024, 768, 354},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(CClientMainDlg::ExamDisplaySize(c.w, c.h), std::make_pair(c.targetW, c.targetH));
    EXPECT_EQ(CClientMainDlg::ExamScreenTemplate(c.w, c.h), c.tmpl);
    RecordingDisplay display(c.w, c.h);
    CClientMainDlg dialog;
    UseOwnPorts(dialog);
    dialog.SetDisplay(&display);
    dialog.SetExitFunction([](int) {});
    dialog.SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
    dialog.OnInitDialog();
    dialog.SetExamDisplayMode();
    const bool changes = c.w != c.targetW || c.h != c.targetH;
    EXPECT_EQ(display.applied().size(), changes ? 1u : 0u);
    EXPECT_EQ(display.broadcasts(), changes ? 1 : 0);
    EXPECT_EQ(display.Width(), c.targetW);
    // A second login opened meanwhile keeps the site's own mode for the way back.
    dialog.SetExamDisplayMode();
    EXPECT_EQ(display.applied().size(), changes ? 1u : 0u);
    dialog.RestoreDisplayMode();
    EXPECT_EQ(display.Width(), c.w);
    EXPECT_EQ(display.Height(), c.h);
    EXPECT_EQ(display.broadcasts(), changes ? 2 : 0);
  }
  // A display that refuses the mode still gets the broadcast.
  RecordingDisplay refusing(1920, 1080);
  refusing.refuse = true;
  CClientMainDlg dialog;
  UseOwnPorts(dialog);
  dialog.SetDisplay(&refusing);
  dialog.SetExitFunction([](int) {});
  dialog.SetControlRegistrar([](const std::string&) { return true; });  // the tool has its own test
  dialog.OnInitDialog();
  dialog.SetExamDisplayMode();
  EXPECT_EQ(refusing.Width(), 1920);
  EXPECT_EQ(refusing.broadcasts(), 1);
}

TEST_F(MainDlgTest, RebootAndPowerOffAreOnlyRecorded) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  platform::ui::MessageBus::Post(dialog_->handle(), WM_CLIENT_REBOOT);
  platform::ui::MessageBus::Post(dialog_->handle(), WM_CLIENT_SHUT_DOWN);
  ASSERT_TRUE(QTest::qWaitFor([&] { return power_.requests().size() == 2; }, 30000));
  EXPECT_EQ(power_.requests()[0], PowerControl::kReboot);
  EXPECT_EQ(power_.requests()[1], PowerControl::kPowerOff);
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MainDlgTest, CloseCommandAndEscDoNotCloseIt) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  dialog_->show();  // shown here only to receive the events
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  EXPECT_FALSE(dialog_->close());
  QTest::keyClick(dialog_.get(), Qt::Key_Escape);
  QTest::keyClick(dialog_.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog_->isVisible());
  dialog_->OnCommand(kCmdOk);
  dialog_->OnCommand(kCmdCancel);
  dialog_->OnCommand(1000);
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MainDlgTest, OpenLoginDuringAnUpdateOnlyTellsSo) {
  ASSERT_TRUE(dialog_->OnInitDialog());
  dialog_->SetUpdateRunning(true);
  auto text = ExpireNextBox();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 1, 0), 0);
  EXPECT_EQ(*text, "客户端正在更新过程中，请耐心等待。");
  EXPECT_TRUE(exits_.empty());
}

TEST_F(MainDlgTest, OpenLoginWithoutADatabaseEndsWithOne) {
  platform::time::SetClock(&clock_);  // the wait for the database name
  ASSERT_TRUE(dialog_->OnInitDialog());
  // The version request of the wait needs the installed version file;
  // without it every repeat of the request opens a box of its own.
  velmora::test::WriteFile(*platform::fs::ToNative(dialog_->programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
  auto text = ExpireNextBox();
  EXPECT_EQ(dialog_->OnMessage(WM_CLIENT_OPEN_LOGIN, 0, 0), 0);
  EXPECT_EQ(*text, "无法连接到考试数据库。请检测网络。重新启动。");
  EXPECT_EQ(exits_, std::vector<int>{1});
}

}  // namespace
}  // namespace client
