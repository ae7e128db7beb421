// The work panel, the play and record panels and the gap fill, offscreen:
// layouts on a fake desktop with a fake application window, the input
// methods from the registry store, the panel clock on fake timers, and the
// gap text that an outside writer leaves in shared memory (written here
// with the shared codec), filled in by the panel and marked by the real
// Quillon with the real Windows-operation grader.
#include <QApplication>
#include <QLabel>
#include <QMoveEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/gap_fill.h"
#include "client/examscreen/screen/input_methods.h"
#include "client/examscreen/screen/media_panels.h"
#include "client/examscreen/screen/panel_layout.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "foundation/share/share_text.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/shm/shm.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;
// The initialiser makes the call before the tests run, because Qt widgets need an application
// object first.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// The sizes below follow from this desktop, and MakePanel gives the same one to the panels, so the
// numbers in the layout tests and the panel tests agree.
constexpr QSize kDesktop(1024, 768);

TEST(PanelLayoutTest, CornerAndBarPlaces) {
  // The corner panel is 400 by 250 and stops 30 pixels above the desktop's bottom: x = 1024 - 400
  // = 624, y = 768 - 30 - 250 = 488. The application gets the full width and the height 768 - 30 =
  // 738, so the panel lies over its lower right part.
  const PanelGeometry corner = CornerLayout(kDesktop, QSize(150, 24));
  EXPECT_EQ(corner.panel, QRect(624, 488, 400, 250));
  EXPECT_EQ(corner.app, QRect(0, 0, 1024, 738));
  EXPECT_EQ(corner.clock, QRect(314, 5, 76, 31));
  EXPECT_EQ(corner.toMain, QRect(314, 188, 76, 31));
  EXPECT_EQ(corner.combo, QPoint(10, 5));
  EXPECT_TRUE(corner.editorShown);
  // The bar takes 60 pixels at the top and leaves the application 768 - 30 - 60 = 678. Its items
  // run from the right, 10 pixels from the edge: 1024 - 10 - 76 = 938, then steps of 76 + 40 = 116
  // to 822, 706 and 590. The combo box keeps the same gap of 40: it starts at 400 and ends at 550.
  const PanelGeometry bar = BarLayout(kDesktop, QSize(150, 24));
  EXPECT_EQ(bar.panel, QRect(0, 0, 1024, 60));
  EXPECT_EQ(bar.app, QRect(0, 60, 1024, 678));
  EXPECT_EQ(bar.clock, QRect(938, 5, 76, 31));
  EXPECT_EQ(bar.toMain, QRect(822, 5, 76, 31));
  EXPECT_EQ(bar.toThis, QRect(706, 5, 76, 31));
  EXPECT_EQ(bar.zoom, QRect(590, 5, 76, 31));
  EXPECT_EQ(bar.combo, QPoint(1024 - 150 - 474, 5));
  EXPECT_FALSE(bar.editorShown);
}

TEST(PanelLayoutTest, MovesThatSendThePanelBackAndDragsBelowTheMinimum) {
  // The pairs lie on both sides of each limit. To the right x may reach 1024 - 30 = 994, downwards
  // y may reach 768 - 50 = 718, and to the left x may reach -(400 - 30) = -370, which leaves 30 of
  // the corner panel's 400 pixels in view.
  struct Move {
    QPoint to;
    bool snaps;
  } moves[] = {{{994, 10}, false}, {{995, 10}, true},  {{10, 718}, false},
               {{10, 719}, true},  {{-370, 0}, false}, {{-371, 0}, true}};
  for (const Move& m : moves) EXPECT_EQ(MoveSnapsToCorner(m.to, kDesktop), m.snaps) << m.to.x() << "," << m.to.y();
  // The minimum is 280 by 250, and the edge opposite the dragged one stays in place. For the first
  // row the right edge is at 100 + 200 = 300, so the left one goes to 300 - 280 = 20. For the
  // top-left drag the corner at 110, 110 stays, which gives -170 and -140. The last row is large
  // enough and comes back as it was.
  struct Drag {
    QRect dragged;
    int edge;
    QRect corrected;
  } drags[] = {
      {QRect(100, 100, 200, 300), kLeft, QRect(20, 100, 280, 300)},
      {QRect(100, 100, 200, 300), kRight, QRect(100, 100, 280, 300)},
      {QRect(100, 100, 300, 100), kTop, QRect(100, -50, 300, 250)},
      {QRect(100, 100, 300, 100), kBottom, QRect(100, 100, 300, 250)},
      {QRect(100, 100, 10, 10), kTopLeft, QRect(-170, -140, 280, 250)},
      {QRect(100, 100, 10, 10), kBottomRight, QRect(100, 100, 280, 250)},
      {QRect(100, 100, 400, 300), kLeft, QRect(100, 100, 400, 300)},
  };
  for (const Drag& d : drags) EXPECT_EQ(CorrectSizing(d.dragged, d.edge), d.corrected) << d.edge;
}

TEST(PlayPanelTest, InfoTextAndTheLimitZero) {
  // Only the name after the last backslash is shown. The second argument is the current play and
  // the third the limit, where 0 reads as unlimited.
  EXPECT_EQ(PlayInfoText("D:\\KS\\0001\\听力.wma", 2, 0), "播放文件：听力.wma....当前播放：2次....限定播放：不限");
  EXPECT_EQ(PlayInfoText("a.mp3", 1, 3), "播放文件：a.mp3....当前播放：1次....限定播放：3次");
}

// The play panel with the real player playing into fakesink: a play is
// reported started only for media the player can open and decode, so a
// missing or damaged clip uses up no limited play.
TEST(PlayPanelWithThePlayer, ReportsAStartOnlyForMediaThatPlays) {
  // Set before a panel creates its player. With sync=true the GStreamer sink consumes the sound at
  // its real pace without needing a sound device.
  setenv("VELMORA_MEDIA_SINK", "fakesink sync=true", 1);
  velmora::test::TempRoot root;
  ASSERT_TRUE(platform::com::registerServer("Sambric.ocx").ok());
  const std::filesystem::path folder = root.drive('D') / "KS";
  std::filesystem::create_directories(folder);
  // A clip that really decodes: 1.5 seconds of a 440 Hz tone, mono, 16 bits.
  ASSERT_EQ(velmora::test::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", (folder / "listen.wav").string(),
                                "synth", "1.5", "sine", "440"}),
            0);
  // Has the name of a wave file but no RIFF header, only 5000 equal bytes.
  velmora::test::WriteFile(folder / "noise.wav", std::string(5000, '\x5A'));
  const struct {
    const char* path;
    bool plays;
  } cases[] = {{"D:\\KS\\listen.wav", true}, {"D:\\KS\\noise.wav", false}, {"D:\\KS\\missing.wav", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CPlayPanelDlg panel;
    int started = 0;
    // Hooked up before show(), so that an early report is counted too.
    panel.onPlaybackStarted = [&] { ++started; };
    // The limit is 2 and this is play 1.
    panel.SetPlayInfo(true, c.path, 2, 1);
    panel.show();
    if (c.plays) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return started > 0; }, 30000));
    } else {
      // The player gives up (stopped) and the panel looks once more.
      EXPECT_TRUE(QTest::qWaitFor([&] { return panel.player().GetMeidaStat() == 1; }, 30000));
      QTest::qWait(2 * CPlayPanelDlg::kStartPollMs);
    }
    EXPECT_EQ(started, c.plays ? 1 : 0);
    // Two more polling periods give the panel the chance to report a second time, which it must
    // not do.
    QTest::qWait(2 * CPlayPanelDlg::kStartPollMs);
    EXPECT_EQ(started, c.plays ? 1 : 0) << "reported once";
  }
  unsetenv("VELMORA_MEDIA_SINK");
}

// The temporary root and the registered controls last for the whole suite, while the windows,
// timers and clock are faked anew for each test. The fakes are installed process-wide, so a panel
// must be made after SetUp and be gone before TearDown; the panels held as locals of a test body
// meet this.
class WorkPanelTest : public ::testing::Test {
 protected:
  // gtest calls this once before the first test of the suite. The root comes first, so that the
  // registration finds it in place.
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    for (const char* file : {"Feltran.ocx", "HLRecodeWav.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    previousBackend_ = platform::windows::SetBackend(&platform::windows::Fake());
    // The fake backend is one shared object, so windows and recorded calls of an earlier test have
    // to be dropped.
    platform::windows::Fake().Clear();
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    platform::time::SetClock(&clock_);
  }
  // timers_ and clock_ are members and die with the fixture right after this, so the process must
  // stop pointing at them here.
  void TearDown() override {
    platform::time::SetClock(nullptr);
    platform::ui::SetTimerSource(previousTimers_);
    platform::windows::SetBackend(previousBackend_);
  }

  std::unique_ptr<CQuestionWorkPanel> MakePanel() {
    auto panel = std::make_unique<CQuestionWorkPanel>(&owner_);
    // Replaces the real screen size, on which the expected positions would otherwise depend.
    panel->desktopRect = [] { return QRect(QPoint(0, 0), kDesktop); };
    return panel;
  }

  static velmora::test::TempRoot* root_;
  QDialog owner_;
  platform::time::FakeClock clock_;
  // Built on clock_, which therefore has to be declared before it.
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  platform::windows::Backend* previousBackend_ = nullptr;
};
velmora::test::TempRoot* WorkPanelTest::root_ = nullptr;

TEST_F(WorkPanelTest, ShowPanelEndsInTheCornerAndZoomTogglesTheBar) {
  auto panel = MakePanel();
  EXPECT_TRUE(panel->isHidden());
  const platform::windows::WindowId app = platform::windows::Fake().Add("文档1 - Microsoft Word", "OpusApp");
  // The window is handed over before ShowPanel, which places it together with the panel.
  panel->SetAppWindow(app);
  panel->ShowPanel();
  EXPECT_FALSE(panel->barLayout());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(panel->geometry().size(), QSize(400, 250));
  EXPECT_EQ(panel->pos(), QPoint(624, 488));
  auto row = platform::windows::Fake().Get(app);
  ASSERT_TRUE(row);
  EXPECT_EQ(QRect(row->x, row->y, row->width, row->height), QRect(0, 0, 1024, 738));
  EXPECT_TRUE(panel->editor().GetControl()->isVisible());
  EXPECT_TRUE(panel->button(IDC_PANEL_TO_MAIN)->isVisible());
  EXPECT_FALSE(panel->button(IDC_PANEL_ZOOM)->isVisible());
  EXPECT_FALSE(panel->button(IDC_PANEL_TO_THIS)->isVisible());

  panel->OnZoom();
  EXPECT_TRUE(panel->barLayout());
  EXPECT_EQ(panel->geometry().size(), QSize(1024, 60));
  EXPECT_EQ(panel->pos(), QPoint(0, 0));
  row = platform::windows::Fake().Get(app);
  EXPECT_EQ(QRect(row->x, row->y, row->width, row->height), QRect(0, 60, 1024, 678));
  EXPECT_FALSE(panel->editor().GetControl()->isVisible());
  EXPECT_EQ(panel->clock()->geometry(), QRect(938, 5, 76, 31));
  EXPECT_EQ(panel->button(IDC_PANEL_TO_MAIN)->geometry(), QRect(822, 5, 76, 31));

  // Dragged off the right edge, it comes back to the corner.
  panel->move(1000, 100);
  // The position 1000 is past the limit of 994. Pending events are run before the check, so that
  // whatever the move set off has finished.
  QApplication::processEvents();
  EXPECT_FALSE(panel->barLayout());
  EXPECT_EQ(panel->pos(), QPoint(624, 488));
  // A move that stays on the desktop keeps the layout.
  panel->move(500, 300);
  // 500 lies between -370 and 994, and 300 is not below 718, so the panel stays where it was put.
  QApplication::processEvents();
  EXPECT_FALSE(panel->barLayout());
  EXPECT_EQ(panel->pos(), QPoint(500, 300));
  // Without an application window only the panel moves.
  platform::windows::Fake().Clear();
  // This panel gets no SetAppWindow call, so the backend must have recorded nothing once it is
  // shown.
  auto alone = MakePanel();
  alone->ShowPanel();
  EXPECT_TRUE(platform::windows::Fake().calls().empty());
}

// A work folder deeper than the panel's line: the line shows it shortened
// in the middle and the whole as its tip; a short one shows whole.
TEST_F(WorkPanelTest, ADeepWorkFolderIsShortenedInTheMiddleWithTheWholeAsTip) {
  auto panel = MakePanel();
  panel->ShowPanel();
  QLabel* line = panel->label();
  const struct {
    std::string text;
    bool shortened;
  } cases[] = {{"本题工作目录：/home/ks/KS/XLS1", false},
               {"本题工作目录：/home/candidate/.local/share/velmora/drive_d/二零二六年信息技术考试/第一场/KS/EXAM/XLS1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    panel->SetWorkFolderText(c.text);
    const QString whole = platform::ui::FromGbk(c.text);
    // Checks the case itself: with the font in use, the text must really be too wide, or really
    // fit, or the checks below would prove nothing.
    ASSERT_EQ(line->fontMetrics().horizontalAdvance(whole) > line->contentsRect().width(), c.shortened);
    // Painting comes before the tip is checked. text() must still give the whole line afterwards,
    // so the shortening is a matter of drawing only.
    const QImage shown = line->grab().toImage();  // painted as on the screen
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(line->text(), whole);
    EXPECT_EQ(line->toolTip(), c.shortened ? whole : QString());
  }
}

TEST_F(WorkPanelTest, ToMainAsksAndReturnsToTheExamScreen) {
  std::vector<uint32_t> messages;
  // The owner stands for the exam screen, and the handler records the message ids that the panel
  // sends to it.
  const platform::ui::WindowHandle screen = platform::ui::MessageBus::Attach(
      &owner_, [&](uint32_t id, platform::ui::WParam, platform::ui::LParam) {
        messages.push_back(id);
        return 1;
      });
  auto panel = MakePanel();
  std::vector<std::string> asked;
  // The box callback reads this by reference, so changing it later changes the next answer. With 2
  // the panel stays and sends nothing; with 1 it hides and reports back.
  int answer = 2;
  panel->messageBox = [&](const std::string& text, int mode, int seconds) {
    asked.push_back(text);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(seconds, 10);
    return answer;
  };
  panel->ShowPanel();
  panel->OnToMain();
  QApplication::processEvents();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(panel->isVisible());
  answer = 1;
  panel->OnToMain();
  QApplication::processEvents();
  EXPECT_EQ(messages, std::vector<uint32_t>{WM_EXAM_BACK_FROM_PANEL});
  EXPECT_FALSE(panel->isVisible());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], kToMainQuestion);
  // release() hands the panel over to its own closing, so the unique_ptr does not delete it at the
  // end of the test.
  panel.release()->CloseAndNotifyParent(0);
  QApplication::processEvents();
  EXPECT_EQ(messages, (std::vector<uint32_t>{WM_EXAM_BACK_FROM_PANEL, kPanelClosedMessage}));
  // The handler refers to the local vector above, while owner_ outlives this body, so it has to be
  // detached here.
  platform::ui::MessageBus::Detach(screen);
}

TEST_F(WorkPanelTest, ClockCountsDownOnItsTimer) {
  auto panel = MakePanel();
  panel->StartClock(3601);
  // StartClock alone shows nothing yet. Each tick shows the remaining time and then takes a second
  // off, so 3601 first appears as 01:00:01.
  EXPECT_EQ(panel->clock()->text(), "00:00");
  timers_.Advance(1000);
  EXPECT_EQ(panel->clock()->text(), "01:00:01");
  timers_.Advance(1000);
  EXPECT_EQ(panel->clock()->text(), "01:00:00");
  // A new start replaces the count that is still running. Below one hour the text has no hour
  // part.
  panel->StartClock(2);
  timers_.Advance(1000);
  EXPECT_EQ(panel->clock()->text(), "00:02");
  timers_.Advance(1000);
  EXPECT_EQ(panel->clock()->text(), "00:01");
  EXPECT_EQ(timers_.running(), 0);  // stopped at zero, which is not shown
  timers_.Advance(5000);
  EXPECT_EQ(panel->clock()->text(), "00:01");
}

TEST_F(WorkPanelTest, InputMethodsFromTheRegistryStore) {
  // Without a preload key the list is empty, and the focus falls back to the default layout.
  auto empty = MakePanel();
  EXPECT_EQ(empty->inputMethods()->count(), 0);
  empty->OnInputMethodFocus();
  EXPECT_EQ(ActiveInputMethod(), kDefaultLayout);

  reg::HKEY key = 0;
  // The list is read from values named 1, 2, 3 and so on, and ends at the first missing number.
  reg::CreateKey(reg::HKEY_USERS, ".DEFAULT\\keyboard layout\\preload", 0, reg::KEY_ALL_ACCESS, &key);
  reg::SetString(key, "1", "00000409");
  reg::SetString(key, "2", "E00E0804");
  reg::SetString(key, "4", "00000411");  // after a gap: not listed
  reg::CloseKey(key);
  // Only two layouts get a key with their name. 00000411 stays without one, which the last part of
  // the test relies on.
  for (auto [id, name] : {std::pair<const char*, const char*>{"00000409", "US"}, {"E00E0804", "中文 (简体) - 微软拼音"}}) {
    reg::CreateKey(reg::HKEY_LOCAL_MACHINE, std::string("System\\CurrentControlSet\\Control\\Keyboard Layouts\\") + id,
                   0, reg::KEY_ALL_ACCESS, &key);
    reg::SetString(key, "Layout text", name);
    reg::CloseKey(key);
  }
  // A new panel is made after each change to the store, since the list has to be read again.
  auto panel = MakePanel();
  ASSERT_EQ(panel->inputMethods()->count(), 2);
  EXPECT_EQ(platform::ui::ToGbk(panel->inputMethods()->itemText(1)), "中文 (简体) - 微软拼音");
  EXPECT_EQ(panel->layoutIds(), (std::vector<std::string>{"00000409", "E00E0804"}));
  EXPECT_TRUE(panel->errorText().empty());
  panel->inputMethods()->setCurrentIndex(1);
  panel->OnInputMethodFocus();
  EXPECT_EQ(ActiveInputMethod(), "E00E0804");

  // A listed layout without its key ends the listing with "open error".
  reg::CreateKey(reg::HKEY_USERS, ".DEFAULT\\keyboard layout\\preload", 0, reg::KEY_ALL_ACCESS, &key);
  // Closes the gap, so the reading now reaches 00000411. The two layouts found before it stay
  // listed.
  reg::SetString(key, "3", "00000411");
  reg::CloseKey(key);
  auto third = MakePanel();
  EXPECT_EQ(third->inputMethods()->count(), 2);
  EXPECT_EQ(third->errorText(), "open error");
  // The suite shares its root, so the preload list is removed before other tests make panels.
  reg::DeleteTree(reg::HKEY_USERS, ".DEFAULT");
}

TEST_F(WorkPanelTest, RecordPanelGivesTheControlItsFile) {
  CRecordPanelDlg panel;
  panel.SetFileName("D:\\KS\\0001\\录音.wav");
  // The set-up is called directly, with the file already given, and the dialog is never shown.
  panel.OnInitDialog();
  EXPECT_EQ(panel.windowTitle(), QStringLiteral("HLVM_REC"));
  CPlayPanelDlg play;
  play.SetPlayInfo(true, "D:\\KS\\0001\\a.wma", 0, 1);
  play.OnInitDialog();
  EXPECT_EQ(play.windowTitle(), QStringLiteral("HLVM_PLAY"));
  EXPECT_EQ(platform::ui::ToGbk(play.info()->text()), "播放文件：a.wma....当前播放：1次....限定播放：不限");
}

// The block as the outside writer leaves it: the shared codec's scrambling.
std::optional<platform::shm::Block> WriteGapBlock(const std::string& plain) {
  const std::string coded = foundation::EncodeShareText(plain);
  // The name is the same every time, so a test drops its old block before it writes another. The
  // block exists only as long as the returned object is held.
  std::optional<platform::shm::Block> block = platform::shm::Block::Create("RDFyeltQhs84621495", coded.size() + 64);
  // The extra byte copies the terminating zero, which ends the text inside the larger block.
  if (block) std::memcpy(block->writable(), coded.c_str(), coded.size() + 1);
  return block;
}

// HLGAP0002 stands before HLGAP0001 here, while the block below lists them the other way round, so
// the test can tell the order of the text from the order of the block.
constexpr const char kGapQuestion[] =
    "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 "
    "Create HLGAP0002.txt, then HLGAP0001.txt.\\par}";

TEST_F(WorkPanelTest, GapModeFillsTheFirstPlaceholderOnly) {
  auto panel = MakePanel();
  // Not in gap mode: the text keeps its placeholders.
  panel->SetQuestionText(kGapQuestion);
  // Positions count the shown characters without the RTF codes: "Create " is 7 long.
  EXPECT_EQ(panel->editor().FindText("HLGAP0002"), 7);
  panel->SetGapMode(true);
  // No block: shown with the placeholder.
  EXPECT_FALSE(panel->FillGapText(kGapQuestion));
  // The first placeholder in the text is HLGAP0002, so it becomes "second", although HLGAP0001
  // comes first in the block and stays unfilled in the text.
  auto block = WriteGapBlock("[HLGAP0001|first][HLGAP0002|second]  ");
  ASSERT_TRUE(block);
  EXPECT_TRUE(panel->FillGapText(kGapQuestion));
  EXPECT_EQ(panel->editor().FindText("second"), 7);
  EXPECT_EQ(panel->editor().FindText("HLGAP0002"), -1);
  EXPECT_GE(panel->editor().FindText("HLGAP0001"), 0);
  EXPECT_EQ(panel->editor().FindText("first"), -1);
  // A token the block lacks gets the last item read, unchanged.
  block.reset();
  // Neither item belongs to HLGAP0002, so the last one goes in with its token and bar, as
  // "HLGAP0009|y".
  block = WriteGapBlock("[HLGAP0007|x][HLGAP0009|y]");
  EXPECT_TRUE(panel->FillGapText(kGapQuestion));
  EXPECT_GE(panel->editor().FindText("HLGAP0009|y"), 0);
}

TEST_F(WorkPanelTest, TheGapTextThePanelShowsIsTheOneQuillonMarks) {
  // The candidate reads the file name from the panel and makes the file.
  auto block = WriteGapBlock("[HLGAP0001|成绩单][HLGAP0002|other]");
  ASSERT_TRUE(block);
  auto panel = MakePanel();
  panel->SetGapMode(true);
  const std::string question =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0 Make HLGAP0001.txt here.\\par}";
  ASSERT_TRUE(panel->FillGapText(question));
  // The position after the 5 characters of "Make ". The gap value is selected as 3 characters, not
  // by its bytes.
  const int32_t at = panel->editor().FindText("Make ") + 5;
  panel->editor().SetSel(at, at + 3);
  std::string shown;
  panel->editor().GetSelTxt(shown);
  ASSERT_EQ(shown, "成绩单");
  // The grading rule holds the placeholder instead of a file name, so the marking has to fill it
  // from the same block, which must still be held at that point.
  const std::vector<velmora::test::PracticalQuestion> paper = {
      {"Windows操作题", 0, "WIN1", velmora::test::PracticalText("Make the file.", "&10 ExistFile(HLGAP0001.txt)\r\n", "WIN1")}};
  ASSERT_TRUE(platform::fs::CreateDirectories("D:\\KS\\0001\\WIN1"));
  // The file is named by the text read back from the panel, which ties what is shown to what is
  // marked.
  ASSERT_TRUE(platform::fs::WriteFileAtomic("D:\\KS\\0001\\WIN1\\" + shown + ".txt", "made"));
  velmora::test::QuillonMarking marked = velmora::test::MarkPracticalPaper(paper);
  ASSERT_TRUE(marked.marked) << marked.error;
  EXPECT_DOUBLE_EQ(marked.total, 10.0);
  // Another gap value: the same answer no longer passes.
  block.reset();
  block = WriteGapBlock("[HLGAP0001|其他]");
  // Paper and answer file are the same as before; only the block differs. The rule now asks for
  // 其他.txt, which was not made, and the 10 points are lost.
  marked = velmora::test::MarkPracticalPaper(paper);
  ASSERT_TRUE(marked.marked) << marked.error;
  EXPECT_DOUBLE_EQ(marked.total, 0.0);
}

}  // namespace
}  // namespace velmora::examscreen
