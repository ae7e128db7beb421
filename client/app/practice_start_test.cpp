// The practice and review start. A launch record written by an independent
// Python writer (tests/peers/launch) into the shared block starts the
// practice; a wrong check value or a cut scrambled text is refused; the
// review data's field rules; and the main dialog opening the exam screen in
// each mode on a fixture paper, or ending with 0 after its message.
#include "client/app/practice_start.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

#include "client/app/client_main_dlg.h"
#include "client/app/practice_testutil.h"
#include "client/app/login_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/start_mode.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "foundation/share/launch_checksum.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/shm/shm.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

// Checks the start data at two levels. The parser tests hand text or a shared block to the parse
// functions and compare the filled StartRecords. The fixture tests let a CClientMainDlg find its
// mode and data in OnInitDialog, with fake timers, a recording display and callbacks that collect
// exit codes and control registrations. The command line, the system root and the shared block
// live outside the test objects, so a test sets those it needs before the call under test, and a
// written block is unlinked afterwards.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// 41 in decimal. The fixture enciphers its paper with this key, and the start data must deliver
// the same number for that paper.
constexpr int kKey = 0x29;

// The fourteen fields the practice shell writes, in its order.
std::vector<std::string> ShellFields(const std::string& folder) {
  // Order is the contract here: with the check value in front as f[0], the eleven texts land in
  // f[1] to f[11], "-5" in f[12], the key in f[13] and "120" in f[14].
  return {folder, "2010010001", "00122101111000000000000", "2010010001", "考生", "TCC0000001", "08:30", "10:00",
          "Word 练习", "127.0.0.1", "MyPC", "-5", std::to_string(kKey), "120"};
}

// Writes the launch block with the Python writer; its plain text.
std::string WriteLaunchBlock(const std::string& mode, const std::vector<std::string>& fields) {
  std::string out;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value; on failure the writer's output is printed.
  EXPECT_TRUE(testutil::WriteLaunchBlock(kLaunchShareName, mode, fields, &out)) << out;
  return out;
}

// A POSIX shared block outlives the process that made it, so it has to be unlinked by name. The
// result is ignored, which lets TearDown call this for tests that wrote no block.
void RemoveLaunchBlock() { shm_unlink(platform::shm::PosixName(kLaunchShareName).c_str()); }

TEST(PracticeDataTest, APythonWrittenRecordPassesItsCheckAndFillsTheRecords) {
  velmora::test::TempRoot root;
  platform::fs::SetSystemRoot(root.root());
  // The blanks around the folder are there to be trimmed: the record field is expected to hold
  // "D:\\KS" alone.
  const std::string plain = WriteLaunchBlock("good", ShellFields("  D:\\KS  "));
  // The start mode recomputes the check over the decoded block.
  EXPECT_EQ(StartModeOf("Velmora.exe [HLX]0123-4567[HLY]",
                        [] { return platform::shm::ReadText(kLaunchShareName).value_or(""); }),
            kModePractice)
      << plain;
  StartRecords r;
  ASSERT_TRUE(ParsePracticeData(&r));
  EXPECT_STREQ(r.settings.PaperFolder, "D:\\KS");
  EXPECT_STREQ(r.settings.ExamID, "2010010001");
  EXPECT_STREQ(r.settings.TestSets, "00122101111000000000000");
  EXPECT_STREQ(r.candidate.ExamineeID, "2010010001");
  EXPECT_EQ(std::string(r.candidate.ExamineeName), "考生");
  EXPECT_STREQ(r.candidate.TestCCID, "TCC0000001");
  EXPECT_STREQ(r.candidate.StartTime, "08:30");
  EXPECT_STREQ(r.candidate.EndTime, "10:00");
  EXPECT_EQ(std::string(r.settings.EnvText20), "Word 练习");
  EXPECT_STREQ(r.candidate.IpAddr, "127.0.0.1");
  EXPECT_STREQ(r.candidate.WSDirect, "MyPC");
  EXPECT_EQ(r.settings.EnvValue11, 0);  // -5 becomes 0
  EXPECT_EQ(r.paperKey, kKey);          // the value itself
  EXPECT_EQ(r.settings.EnvValue24, 120);
  RemoveLaunchBlock();
}

TEST(PracticeDataTest, AWrongCheckOrACutBlockIsRefused) {
  velmora::test::TempRoot root;
  platform::fs::SetSystemRoot(root.root());
  // Reads the block anew on each call while the command-line text stays fixed, so a change of
  // verdict comes from the block alone.
  auto mode = [] {
    return StartModeOf("[HLX]0123-4567[HLY]", [] { return platform::shm::ReadText(kLaunchShareName).value_or(""); });
  };
  WriteLaunchBlock("badcheck", ShellFields("D:\\KS"));
  EXPECT_EQ(mode(), kModeRefusedPractice);
  WriteLaunchBlock("badlength", ShellFields("D:\\KS"));
  EXPECT_EQ(mode(), kModeRefusedPractice);
  // Only the cut block is tried here. ParsePracticeData does not compare the check value, so
  // refusing a bad one is left to StartModeOf.
  StartRecords r;
  EXPECT_FALSE(ParsePracticeData(&r)) << "a cut block decodes to nothing";
  RemoveLaunchBlock();
  EXPECT_FALSE(ParsePracticeData(&r)) << "no block";
}

TEST(PracticeDataTest, LongTextsAreCutAtACharacterBoundary) {
  StartRecords r;
  std::string name;
  for (int i = 0; i < 30; ++i) name += "考";  // 60 bytes for a 41-byte field
  // The leading "1" takes the check value's place, which makes the long name f[5], the fifth text
  // and so ExamineeName.
  ASSERT_TRUE(ParseLaunchText("[HLX]1,a,b,c,d," + name + ",f,g,h,i,j,k,1,2,3[HLY]", &r));
  // 40 bytes are 20 whole two-byte characters; index 40, the last of the field, is left for the
  // terminator.
  EXPECT_EQ(std::string(r.candidate.ExamineeName), name.substr(0, 40));
  EXPECT_EQ(r.candidate.ExamineeName[40], '\0');
  EXPECT_FALSE(ParseLaunchText("[HLX]1,a,b", &r));
}

TEST(ReviewDataTest, FieldsKeyAndShortData) {
  StartRecords r;
  // Text outside the markers is ignored, and the blanks inside them go when the whole text and
  // each field are trimmed.
  ASSERT_TRUE(ParseReviewData("Review.exe [HLS] D:\\KS ,E1,0012,0001,Name,CC,09:00,11:00,Title,10.0.0.5,PC1,48,30 [HLE] tail",
                              &r));
  EXPECT_STREQ(r.settings.PaperFolder, "D:\\KS");
  EXPECT_STREQ(r.settings.ExamID, "E1");
  EXPECT_STREQ(r.settings.TestSets, "0012");
  EXPECT_STREQ(r.candidate.ExamineeID, "0001");
  EXPECT_STREQ(r.candidate.ExamineeName, "Name");
  EXPECT_STREQ(r.candidate.TestCCID, "CC");
  EXPECT_STREQ(r.candidate.StartTime, "09:00");
  EXPECT_STREQ(r.candidate.EndTime, "11:00");
  EXPECT_STREQ(r.settings.EnvText20, "Title");
  EXPECT_STREQ(r.candidate.IpAddr, "10.0.0.5");
  EXPECT_STREQ(r.candidate.WSDirect, "PC1");
  // Review data carries the key before EnvValue11, the reverse of the launch record, and with an
  // offset added. The offset is 7, as the key field "7" further down gives 0, so 48 becomes 41.
  EXPECT_EQ(r.paperKey, 48 - kPaperKeyOffset);
  EXPECT_EQ(r.settings.EnvValue11, 30);

  // Fewer than twelve commas: the fields after the last comma found stay
  // empty, and field 13 gets what is left.
  ASSERT_TRUE(ParseReviewData("[HLS]D:\\KS,E1,77[HLE]", &r));
  EXPECT_STREQ(r.settings.PaperFolder, "D:\\KS");
  EXPECT_STREQ(r.settings.ExamID, "E1");
  EXPECT_STREQ(r.settings.TestSets, "");
  EXPECT_STREQ(r.candidate.WSDirect, "");
  // Two commas give two fields, the ten missing ones are filled in empty, and the remaining "77"
  // becomes f[12].
  EXPECT_EQ(r.settings.EnvValue11, 77);

  // Reusing r is fine because a successful parse first resets the whole record, so no value of the
  // previous text remains.
  ASSERT_TRUE(ParseReviewData("[HLS]a,b,c,d,e,f,g,h,i,j,k,7,-3[HLE]", &r));
  EXPECT_EQ(r.settings.EnvValue11, 0);
  EXPECT_EQ(r.paperKey, 0);
  EXPECT_FALSE(ParseReviewData("[HLS]a,b,c", &r));
  EXPECT_FALSE(ParseReviewData("a,b[HLE]", &r));
}

// ---------------------------------------------------------------------------
// The main dialog in modes 200 and 300.

class StartWithoutServerTest : public ::testing::Test {
 protected:
  // Runs once, before the first SetUp of the suite.
  static void SetUpTestSuite() {
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    // Installed before the dialog is built and kept until it is destroyed, so that Advance can
    // drive the dialogs' countdowns.
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    std::string error;
    // Same folder and key as the start data name; with another key here the paper would not match
    // what the dialog is told.
    ASSERT_TRUE(velmora::test::WritePaperFolder(testutil::SmallPaper(), kKey, root_.drive('D') / "KS", &error)) << error;
    dialog_ = std::make_unique<CClientMainDlg>();
    dialog_->SetDisplay(&display_);
    // Records the code instead of ending the process, so the test can go on to inspect it.
    dialog_->SetExitFunction([this](int code) { exits_.push_back(code); });
    dialog_->SetControlRegistrar([this](const std::string& path) {
      registered_.push_back(path);
      return true;
    });
    // Answers every message box by letting its countdown run out.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      // poll_ is a real Qt timer, so it still fires while OnInitDialog is held inside a box's
      // modal loop.
      auto* box = dynamic_cast<CMessageBoxDlg*>(QApplication::activeModalWidget());
      if (!box) return;
      // One box can meet several ticks; the property makes its text be recorded once.
      if (!box->property("seen").toBool()) {
        box->setProperty("seen", true);
        boxes_.push_back(box->logic().text());
      }
      timers_.Advance(60000);
    });
    poll_.start(5);
  }
  void TearDown() override {
    // The dialog goes first, while its timer source and the members its callbacks use still exist.
    dialog_.reset();
    RemoveLaunchBlock();
    // timers_ dies with the fixture, so the global source must not keep pointing to it.
    platform::ui::SetTimerSource(previousTimers_);
  }
  velmora::examscreen::CExamScreenDlg& Screen() { return dialog_->ExamScreen(); }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  // Holds a reference to clock_, which therefore has to be declared earlier.
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  RecordingDisplay display_{1366, 768};
  QTimer poll_;
  std::vector<int> exits_;
  std::vector<std::string> registered_, boxes_;
  std::unique_ptr<CClientMainDlg> dialog_;
};

TEST_F(StartWithoutServerTest, APythonWrittenRecordOpensThePracticeScreen) {
  WriteLaunchBlock("good", ShellFields("D:\\KS"));
  platform::process::SetCommandLine("Velmora.exe [HLX]0123-4567[HLY]");
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->startMode(), kModePractice);
  EXPECT_TRUE(exits_.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(registered_.size(), 6u) << "the controls are registered in every mode";
  EXPECT_TRUE(dialog_->loginShown()) << "the tray menu stays disabled";
  EXPECT_EQ(dialog_->paperKey(), kKey);
  EXPECT_EQ(GetPaperKey(), kKey);
  EXPECT_TRUE(Screen().IsPracticeMode());
  EXPECT_FALSE(Screen().windowGone());
  EXPECT_EQ(Screen().templateId(), 354) << "1366 wide: the exam display is 1024";
  EXPECT_STREQ(Screen().candidate().ExamineeID, "2010010001");
  EXPECT_EQ(Screen().questions().size(), 1u);
  EXPECT_STREQ(dialog_->testSettings().PaperFolder, "D:\\KS");
  // The practice result passes out as the exit code.
  dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, 304250, 0);
  EXPECT_EQ(exits_, std::vector<int>{304250});
}

TEST_F(StartWithoutServerTest, ReviewDataOpensTheReviewScreen) {
  display_.SetSize(1280, 1024);
  // Adds the offset that ParseReviewData takes off again: 41 + 7 is sent as 48 and read back as
  // 41.
  platform::process::SetCommandLine("Review.exe [HLS]D:\\KS,E1,0012,2010010001,Name,CC,09:00,11:00,Title,10.0.0.5,PC1," +
                                    std::to_string(kKey + kPaperKeyOffset) + ",30[HLE]");
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->startMode(), kModeReview);
  EXPECT_TRUE(exits_.empty());
  EXPECT_TRUE(Screen().IsReviewMode());
  EXPECT_EQ(Screen().templateId(), 421);
  EXPECT_EQ(dialog_->paperKey(), kKey);
  // A review does not pass its result out: 200 ends as exit code 0, whereas the practice's 304250
  // comes out unchanged.
  dialog_->OnMessage(WM_CLIENT_CHILD_CLOSED, 200, 0);
  EXPECT_EQ(exits_, std::vector<int>{0});
}

TEST_F(StartWithoutServerTest, PracticeWithoutTheBlockEndsWithZeroAfterItsMessage) {
  // A command-line record whose check passes, but no shared block.
  const std::string record = "D:\\KS,a";
  // The check value covers only the text after its own comma. It is enough for practice mode, but
  // ParsePracticeData reads the shared block alone and so finds nothing.
  const std::string line = "Velmora.exe [HLX]" + std::to_string(foundation::LaunchChecksum(record)) + "," + record + "[HLY]";
  platform::process::SetCommandLine(line);
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->startMode(), kModePractice);
  EXPECT_EQ(exits_, std::vector<int>{0});
  EXPECT_EQ(boxes_, std::vector<std::string>{"参数异常。无法启动练习盘系统。\r\n确定：退出软件"});
}

TEST_F(StartWithoutServerTest, ARefusedRecordEndsWithZeroAndShowsNothing) {
  WriteLaunchBlock("badcheck", ShellFields("D:\\KS"));
  // The same command line as in the successful practice start; only the block's check value
  // differs.
  platform::process::SetCommandLine("Velmora.exe [HLX]0123-4567[HLY]");
  ASSERT_TRUE(dialog_->OnInitDialog());
  EXPECT_EQ(dialog_->startMode(), kModeRefusedPractice);
  EXPECT_EQ(exits_, std::vector<int>{0});
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace client
