// The end of an exam as the candidate sees it, on a wide exam computer:
// Xorg's dummy driver with a 1366 x 768 screen that also offers 1024 x 768
// (qt_app.h, kWideXorg) and pcmanfm's desktop on it, the client's own
// display object (RandR), the program's own boxes and marking window, the
// main dialog linked to the exam-server emulator and a real MariaDB. The
// login's exam mode is set (1024 x 768), the exam screen opens, and the
// candidate hands in with the mouse: 交卷 and the three confirmations,
// clicked through the X server. The real Quillon marks, Squale packs, the
// emulator receives the archive, the answers are backed up (an answer of a
// few megabytes that does not compress makes that take a while). A watcher
// on an X connection of its own (tests/testkit/x_screen_watch.h) logs every
// window mapped and unmapped and samples the screen meanwhile.
//
// What a person must see: from the click until the end notice
// "HLVM_EXAMEND" is up, a window of the client covers the whole screen at
// every moment (the finish picture goes only once the notice is mapped over
// it; the desktop does not count); while the answers are uploaded and
// backed up the client keeps serving its messages, so that the finish
// picture stays painted: no stall over 1.5 s, where the backup on the
// user-interface thread held it for over 4 s; once the hand-in ends (the
// exam screen closes) the notice is on the screen and painted within 2 s, a
// bound far above the tenth of a second it takes even on two cores and far
// below the ten seconds and more that were seen; after the notice the
// screen has the site's 1366 x 768 again and shows the desktop, drawn anew.
// The pictures are left in the build folder (exam_end_notice_*.png).
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/app/client_main_dlg.h"
#include "client/app/login_testutil.h"
#include "client/app/main_dlg_testutil.h"
#include "client/app/message_box_dlg.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_testutil.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/qt_message_sink.h"
#include "platform/text/text.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/program_folder.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/x_screen_watch.h"
#include "tests/testkit/xvfb.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kWideXorg);

using velmora::examscreen::test::HandInPaper;
using velmora::test::ExamServerPeer;
using velmora::test::ScreenFrame;
using velmora::test::ScreenWatcher;
using velmora::test::ServerEvent;
using velmora::test::WindowChange;

constexpr const char kNotice[] = "HLVM_EXAMEND";
constexpr const char kDesktop[] = "pcmanfm";
// The bounds the test claims (see the head of the file).
constexpr int kNoticeWithinMs = 2000;
constexpr int kLongestStallMs = 1500;
// An answer that does not compress, so that its backup takes a while.
constexpr int kAnswerBytes = 4 << 20;

QPoint Centre(const QWidget* widget) { return widget->mapToGlobal(widget->rect().center()); }

std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

class ExamEndNoticeScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_handin_notice", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    program_.emplace(paper_.root().root() / "program", std::set<std::string>{"HLVMVer.dat"});
    ASSERT_TRUE(paper_.Write(&why)) << why;
    paper_.AnswerQuestions();
    std::string noise;
    ASSERT_EQ(velmora::test::Run({"head", "-c", std::to_string(kAnswerBytes), "/dev/urandom"}, &noise), 0);
    velmora::test::WriteFile(paper_.Native(std::string(HandInPaper::kFolder) + "\\WEB1\\video.bin"), noise);
    ASSERT_TRUE(site_.Sql(HandInPaper::SiteRows()));
    ASSERT_TRUE(peer_.running());
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
    // As the program runs: its own boxes and marking window, and the
    // client's own display object, whose modes are the X server's.
    platform::ui::InstallQtUi();
    ASSERT_NO_FATAL_FAILURE(test::SetUpWithoutConnecting(main_, nullptr, &power_, &exits_));
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
    main_.SetDatabaseAccount(test::SiteAccount(site_));
    ASSERT_NO_FATAL_FAILURE(test::LinkToEmulator(
        main_, peer_, site_.database() + ",," + std::to_string(HandInPaper::kKey + kPaperKeyOffset)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main_.paperKey() == HandInPaper::kKey; }, velmora::test::kEventWaitMs));
    ASSERT_TRUE(main_.ConnectDatabase("127.0.0.1")) << main_.lastError();
    ASSERT_TRUE(main_.LoadTestSettings());

    // The login sets the exam mode and hands over the candidate; then the
    // main dialog opens the screen.
    ASSERT_EQ(velmora::test::XrandrCurrentSize(), "1366x768");
    main_.SetExamDisplayMode();
    ASSERT_EQ(velmora::test::XrandrCurrentSize(), "1024x768");
    db::CExamSiteDb db;
    db.AttachConnection(main_.databaseHandle());
    StudentInfoRecord candidate{};
    ASSERT_TRUE(db.GetStudentInfo(HandInPaper::kFlag, "0001", &candidate)) << db.GetLastErrorText();
    screen_ = &main_.ExamScreen();
    screen_->SetExamContext(main_.testSettings(), candidate, EnvRuleEntry{}, {});
    platform::ui::MessageBus::Send(main_.handle(), WM_CLIENT_OPEN_EXAM_SCREEN);
    ASSERT_FALSE(screen_->windowGone());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_, 20000));
  }
  void TearDown() override {
    platform::ui::UninstallQtUi();
    program_.reset();
    if (desktop_) {
      desktop_->Terminate();
      desktop_->Wait(velmora::test::kEventWaitMs);
    }
  }

  // The computer's own desktop, as pcmanfm draws it: one coloured window
  // over the screen with an icon, the windows of another program.
  void StartDesktop() {
    const std::filesystem::path home = paper_.root().root() / "home";
    velmora::test::WriteFile(home / "Desktop" / "notes.txt", "notes\n");
    velmora::test::WriteFile(home / ".config" / "pcmanfm" / "default" / "desktop-items-0.conf",
                             "[*]\nwallpaper_mode=color\ndesktop_bg=#3a6ea5\ndesktop_fg=#ffffff\ndesktop_shadow=#000000\n");
    platform::process::StartOptions options;
    options.extraEnv = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                        "XDG_CACHE_HOME=" + (home / ".cache").string(),
                        "XDG_DATA_HOME=" + (home / ".local/share").string(),
                        "XDG_DESKTOP_DIR=" + (home / "Desktop").string()};
    options.containTree = true;
    options.nullStdin = true;
    options.stdoutPath = options.stderrPath = "NUL";
    desktop_ = platform::process::Start({"pcmanfm", "--desktop"}, options);
    ASSERT_TRUE(desktop_.has_value()) << "pcmanfm is not installed";
    ASSERT_TRUE(velmora::test::PumpUntil([&] {
      const std::vector<ScreenFrame> frames = watcher_.Frames();
      return !frames.empty() && frames.back().Shows(kDesktop) && frames.back().lit > 0.9;
    })) << "pcmanfm showed no desktop";
  }

  void HandInAndWatch(const std::function<void()>& duringBackup, bool deskAfter);

  velmora::test::ExamSiteTestDb site_;
  HandInPaper paper_;
  std::optional<velmora::test::OwnProgramFolder> program_;
  ExamServerPeer peer_;
  RecordingPower power_;
  std::vector<int> exits_;
  CClientMainDlg main_;
  velmora::examscreen::CExamScreenDlg* screen_ = nullptr;
  // The desktop's windows show the computer's desktop, not the client.
  ScreenWatcher watcher_{100, {kDesktop}};
  std::optional<platform::process::Process> desktop_;
};

// The hand-in clicked as a person does, watched to the end notice; what the
// test claims of it (see the head of the file). duringBackup runs once the
// server has the answers, while they are backed up. With deskAfter, the
// screen shows the computer's desktop alone after the notice.
void ExamEndNoticeScreenTest::HandInAndWatch(const std::function<void()>& duringBackup, bool deskAfter) {
  ScreenWatcher& watcher = watcher_;
  ASSERT_TRUE(watcher.ok());
  QPointer<velmora::examscreen::CExamScreenDlg> screen(screen_);

  // The steps the finish picture shows, and when.
  std::vector<std::pair<int, std::string>> steps;
  auto step = screen_->handInUi.finishStep;
  screen_->handInUi.finishStep = [&, step](const std::string& text) {
    steps.emplace_back(watcher.Now(), text);
    if (step) step(text);
  };
  // The user-interface thread's pulse: the longest pause from the upload's
  // request to the backup's end (the step after it) is the stall a person
  // would meet. The close that follows (the key lock's release, the
  // question's programs and folders) runs on the thread, under the finish
  // picture, which the check of the windows below holds.
  int uploadAt = -1, backedUpAt = -1, closedAt = -1, lastBeat = watcher.Now(), longestStall = 0, stallAt = 0;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    const int now = watcher.Now();
    for (const auto& [at, text] : steps) {
      if (uploadAt < 0 && text == "正在上传考生答卷") uploadAt = at;
      if (backedUpAt < 0 && text == "正在清理环境") backedUpAt = at;
    }
    const int until = backedUpAt >= 0 ? backedUpAt : now;
    if (uploadAt >= 0 && closedAt < 0 && until - lastBeat > longestStall)
      longestStall = until - lastBeat, stallAt = lastBeat;
    if (closedAt < 0 && (screen.isNull() || screen->windowGone())) closedAt = now;
    lastBeat = now;
  });
  beat.start(20);
  // The server's orders, once it has the answers: the backup runs then.
  bool ordered = false;
  QTimer server;
  QObject::connect(&server, &QTimer::timeout, [&] {
    if (ordered || !duringBackup || !peer_.FindEvent("file", [](const ServerEvent& e) { return e.Field("type") == "SCRL"; }))
      return;
    ordered = true;
    duringBackup();
  });
  server.start(20);
  // The confirmations clicked as a person does, once the server shows them.
  std::vector<std::string> asked;
  QPointer<CMessageBoxDlg> answered;
  QTimer boxes;
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
    // A click before the server shows the box would go to the screen.
    if (!box || box == answered || !box->isVisible() || !QTest::qWaitForWindowExposed(box, 5000)) return;
    answered = box;
    asked.push_back(box->logic().text());
    // The hand comes from outside the button: the next box's button lies
    // where this one's was.
    velmora::test::Xdo({"mousemove", "--sync", "1", "1"});
    velmora::test::ClickAt(Centre(box->confirmButton()));
  });
  boxes.start(20);

  velmora::examscreen::CHLBtnST* handIn = screen_->button(velmora::examscreen::IDC_SCROLL);
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return handIn->isEnabled() && handIn->isVisible(); }));
  const size_t from = peer_.EventCount();
  const int clicked = watcher.Now();
  ASSERT_TRUE(velmora::test::ClickAt(Centre(handIn)));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return screen.isNull(); })) << Utf8(asked.empty() ? "" : asked.back());
  // The screen goes once the notice has run its time: the site's mode is
  // back (a login the server ordered meanwhile sets the exam's again).
  if (deskAfter) EXPECT_EQ(velmora::test::XrandrCurrentSize(), "1366x768");
  const int ended = watcher.Now();
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return watcher.Frames().back().ms > ended; }));
  watcher.Stop();
  beat.stop();
  boxes.stop();
  server.stop();

  const std::vector<ScreenFrame> frames = watcher.Frames();
  const std::vector<WindowChange> changes = watcher.Changes();
  std::string story = "steps (ms after the click):\n";
  for (const auto& [at, text] : steps) story += "  " + std::to_string(at - clicked) + " " + Utf8(text) + "\n";
  story += "closed " + std::to_string(closedAt - clicked) + "; windows:\n" + velmora::test::ChangeLog(changes, clicked) +
           "screen:\n" + velmora::test::Timeline(frames, clicked);
  int shot = 0;
  for (const ScreenFrame& f : frames) {
    if (f.ms < clicked || f.picture.isNull()) continue;
    char name[64];
    std::snprintf(name, sizeof name, "exam_end_notice_%02d_%dms.png", shot++, f.ms - clicked);
    f.picture.save(QString::fromStdString((velmora::test::BinDir() / name).string()));
  }

  asked.resize(std::min<size_t>(asked.size(), 3));  // a login ordered meanwhile asks its own after
  EXPECT_EQ(asked, (std::vector<std::string>{"首次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题",
                                             "再次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题",
                                             "最终确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题"}));
  EXPECT_TRUE(peer_.FindEvent("file", [](const ServerEvent& e) {
    return e.Field("type") == "SCRL" && e.Bytes("target") == "Answers\\0001\\0001.HLC";
  }, from));
  EXPECT_TRUE(platform::fs::Exists(velmora::examscreen::BackupArchivePath(HandInPaper::kFolder, "0001")));
  EXPECT_TRUE(exits_.empty());

  // Covered from the click to the notice, by the server's own order of events.
  const auto notice = std::find_if(changes.begin(), changes.end(), [](const WindowChange& c) {
    return c.mapped && c.name == kNotice;
  });
  ASSERT_NE(notice, changes.end()) << story;
  for (auto c = changes.begin(); c != notice; ++c)
    if (c->ms >= clicked) EXPECT_TRUE(c->covered) << "uncovered at " << c->ms - clicked << " ms\n" << story;
  EXPECT_TRUE(notice->covered) << story;

  // Not frozen while the answers go up and are backed up.
  ASSERT_GE(uploadAt, 0) << story;
  EXPECT_LE(longestStall, kLongestStallMs) << "from " << stallAt - clicked << " ms\n" << story;

  // Shown and painted within the bound from the close.
  ASSERT_GE(closedAt, 0) << story;
  const std::optional<ScreenFrame> painted = velmora::test::FirstFrame(frames, closedAt, [](const ScreenFrame& f) {
    return !f.windows.empty() && f.windows.back() == kNotice && f.lit > 0.5;
  });
  ASSERT_TRUE(painted) << story;
  EXPECT_LE(painted->ms - closedAt, kNoticeWithinMs) << story;
  // After the notice: the site's mode, nothing of the exam left on it, the
  // computer's desktop drawn again (the key lock had taken it away).
  if (!deskAfter) return;
  EXPECT_EQ(frames.back().width, 1366) << story;
  EXPECT_EQ(frames.back().height, 768) << story;
  EXPECT_EQ(frames.back().windows, std::vector<std::string>{kDesktop}) << story;
  EXPECT_GT(frames.back().lit, 0.9) << story;
}

TEST_F(ExamEndNoticeScreenTest, FromTheHandInsEndTheNoticeCoversTheScreenAndTheSiteModeComesBack) {
  HandInAndWatch({}, true);
}

// The server asks for the answers again (1210) and opens the login (1204)
// while they are being backed up: both wait for the hand-in. The screen
// stays covered to the notice, nothing is packed on the user-interface
// thread, and the archive the hand-in made is what goes up again.
TEST_F(ExamEndNoticeScreenTest, ServerOrdersDuringTheBackupWaitForTheHandIn) {
  const size_t from = peer_.EventCount();
  HandInAndWatch(
      [&] {
        ASSERT_TRUE(peer_.Command("comm client=last code=1210 text=" + ExamServerPeer::Hex("0001")));
        ASSERT_TRUE(peer_.Command("comm client=last code=1204"));
      },
      false);
  auto scrl = [](const ServerEvent& e) {
    return e.Field("type") == "SCRL" && e.Bytes("target") == "Answers\\0001\\0001.HLC";
  };
  auto first = peer_.FindEvent("file", scrl, from);
  ASSERT_TRUE(first);
  ASSERT_TRUE(velmora::test::PumpUntil([&] {
    auto all = peer_.Events();
    return std::count_if(all.begin() + static_cast<long>(from), all.end(),
                         [&](const ServerEvent& e) { return e.kind == "file" && scrl(e); }) >= 2;
  }));
  std::vector<ServerEvent> sent;
  for (const ServerEvent& e : peer_.Events()) if (e.kind == "file" && scrl(e)) sent.push_back(e);
  EXPECT_EQ(sent.back().Field("sha256"), first->Field("sha256"));
}

}  // namespace
}  // namespace client
