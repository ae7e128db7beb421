// Starting a practice against real processes: the stand-in Velmora reads the
// launch block with Velmora's own reader; archives are packed and unpacked
// by the real Squale; the unpacked paper and its backup are compared with
// the source by Python's filecmp.
#include "shell/corvane/practice_start.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/process/process.h"
#include "shell/corvane/corvane_testutil.h"
#include "shell/corvane/folder_work.h"
#include "shell/corvane/launch_record.h"
#include "shell/corvane/velmora_processes.h"
#include "tests/testkit/wait.h"

namespace corvane::test {
namespace {

// The dialog's side of a start, remembered.
class RecordingView : public PracticeView {
 public:
  void ShowProgressControls(bool shown) override { controls.push_back(shown); }
  void SetStatus(std::string_view gbk) override { statuses.emplace_back(gbk); }
  platform::ui::ProgressBar& Progress() override { return bar; }
  void HideInitNotice() override { ++noticeHidden; }
  void ShowShell(bool shown) override { shell.push_back(shown); }
  void Pump() override { ++pumps; }

  // The vectors keep the order of the calls, so a test can compare a whole sequence; the counters
  // below only tell how often.
  std::vector<bool> controls, shell;
  std::vector<std::string> statuses;
  platform::ui::MemoryProgressBar bar;
  int noticeHidden = 0, pumps = 0;
};

// Paths are relative to the paper. They cover the top level, a subfolder and a folder within a
// subfolder, so packing, unpacking and backup must all keep the nesting.
const std::vector<std::pair<std::string, std::string>> kPaperFiles = {
    {"SysMenu.tts", std::string(3000, 's')}, {"KSSJ.TTS", "kssj"}, {"1/a.txt", "answer"}, {"2/b/c.doc", "doc"}};

// Every test begins with a valid exam folder in envrule.dat. The view and the launch state live as
// long as the test, so several starts in one test share them and the view's records add up.
class PracticeStartTest : public PracticeInstall {
 protected:
  void SetUp() override {
    PracticeInstall::SetUp();
    WriteEnvRule("D:\\KS\\EXAM");
  }
  // True when Python's filecmp finds the two trees alike (native paths).
  static bool SameTree(const fsys::path& a, const fsys::path& b) {
    // dircmp looks at one level, so same() calls itself for each common subfolder. A name found on
    // one side only, a differing file or one that cannot be compared gives exit status 1, and so
    // false. The comparison is dircmp's shallow one: files that agree in type, size and
    // modification time count as equal without being read.
    const char* script =
        "import filecmp,sys\n"
        "def same(c):\n"
        "    return not (c.left_only or c.right_only or c.diff_files or c.funny_files) and "
        "all(same(s) for s in c.subdirs.values())\n"
        "sys.exit(0 if same(filecmp.dircmp(sys.argv[1], sys.argv[2])) else 1)\n";
    return velmora::test::Run({velmora::test::Python(), "-c", script, a.string(), b.string()}) == 0;
  }
  std::string Report() { return fsys::exists(report_) ? velmora::test::ReadFile(report_) : std::string(); }

  RecordingView view_;
  LaunchState launch_;
};

TEST_F(PracticeStartTest, AChosenPaperIsUnpackedBackedUpAndVelmoraReadsTheRecord) {
  PaperChoice choice{"D:\\Practice\\TestDir\\G1", false, AddPaper("G1", "Paper01", kPaperFiles)};
  // What the exam folder held before is gone.
  velmora::test::WriteFile(root_.drive('D') / "KS" / "EXAM" / "old" / "stale.txt", "old");
  const StartResult result = StartPractice(choice, launch_, view_);
  ASSERT_EQ(result.outcome, StartOutcome::kPracticeEnded) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(result.exitCode, 30);  // the stand-in's "practice mode"

  // Velmora's reader took the block's record as a practice start.
  std::istringstream report(Report());
  // The report's lines come in a fixed order: the mode, the decoded record, the command line. The
  // comma operator keeps the three reads in that order.
  std::string mode, decoded, commandLine;
  std::getline(report, mode), std::getline(report, decoded), std::getline(report, commandLine);
  EXPECT_EQ(mode, "300");
  // The commas at both ends make the match cover two whole neighbouring fields, not parts of
  // longer ones.
  EXPECT_NE(decoded.find(",D:\\KS\\EXAM,2010010001,"), std::string::npos) << decoded;
  EXPECT_NE(commandLine.find(kLaunchToken), std::string::npos);

  const fsys::path exam = root_.drive('D') / "KS" / "EXAM", backup = root_.drive('D') / "KS" / "HLBACKUP";
  // The source tree is what the archive was packed from. A surviving old/stale.txt would be a name
  // on one side only and fail this comparison, so it checks the emptying as well as the unpacking.
  EXPECT_TRUE(SameTree(exam, root_.root() / "drive_c" / "sources" / "Paper01"));
  EXPECT_TRUE(SameTree(backup, exam));
  EXPECT_FALSE(fsys::exists(exam / "paper01.hlc"));  // the copy goes after unpacking
  // Only the copy in the exam folder is used up; the group's own archive must remain for the next
  // practice.
  EXPECT_TRUE(fsys::exists(shell_ / "TestDir" / "G1" / "Paper01" / "paper01.hlc"));
  EXPECT_EQ(view_.shell, (std::vector<bool>{false, true}));
  // The full list shows that no step was left out or moved. The last, empty text is the status
  // being cleared once Velmora has started.
  EXPECT_EQ(view_.statuses, (std::vector<std::string>{"正在检测环境...", "正在读取用户信息...", "正在读取试卷...",
                                                       "正在解压文件...", "正在备份试卷...", "正在启动答题界面...",
                                                       ""}));
  EXPECT_TRUE(BoxTexts().empty());
}

// A practice result does not fit an exit code (a total of 22.00 ends
// Velmora with 302200, of which the system keeps 120): the shell reads it
// whole from the result block. A run that hands in nothing leaves none,
// whatever the run before it left.
TEST_F(PracticeStartTest, ThePracticeResultReachesTheShellWhole) {
  PaperChoice choice{"D:\\Practice\\TestDir\\G1", false, AddPaper("G1", "Paper01", kPaperFiles)};
  setenv("CORVANE_STANDIN_RESULT", "302200", 1);
  const StartResult result = StartPractice(choice, launch_, view_);
  unsetenv("CORVANE_STANDIN_RESULT");
  ASSERT_EQ(result.outcome, StartOutcome::kPracticeEnded) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(result.exitCode, 302200 % 256);
  EXPECT_EQ(result.practiceResult, 302200);

  // The launch state is the one that held the first run's result block. A start that kept that
  // block would report 302200 again here.
  const StartResult next = StartPractice(choice, launch_, view_);
  ASSERT_EQ(next.outcome, StartOutcome::kPracticeEnded);
  EXPECT_EQ(next.exitCode, 30);
  EXPECT_EQ(next.practiceResult, std::nullopt);
}

TEST_F(PracticeStartTest, ARandomPaperIsOneOfTheGroupsByItsLowerCaseArchive) {
  std::set<std::string> archives;
  for (const char* paper : {"PA", "PB", "PC"}) archives.insert(AddPaper("G2", paper, kPaperFiles));
  // The choice is reused in all three rounds, so from the second one on the pick has to replace
  // the archive of the round before. Only membership in the group is checked, not how the picks
  // are spread.
  PaperChoice choice{"D:\\Practice\\TestDir\\G2", true, ""};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kPracticeEnded);
    EXPECT_EQ(archives.count(choice.paperArchive), 1u) << choice.paperArchive;
  }
}

TEST_F(PracticeStartTest, RefusedStartsTouchNothing) {
  // Lies beside EXAM, inside both "D:\" and "D:\KS": emptying either of these folders would delete
  // it.
  const fsys::path sentinel = root_.drive('D') / "KS" / "keep.txt";
  velmora::test::WriteFile(sentinel, "keep");
  const std::string archive = AddPaper("G1", "Paper01", kPaperFiles);
  // Each row breaks one condition and names the outcome and the single message expected. The rows
  // with a wrong exam folder carry a real archive, so the folder alone can be the cause: "D:\" is
  // a drive root, "D:\KS" ends in another name and "D:\KS\exam" differs only in case.
  struct Case {
    const char* examFolder;
    PaperChoice choice;
    StartOutcome outcome;
    const char* box;
  } cases[] = {
      {"D:\\KS\\EXAM", {"D:\\Practice\\TestDir\\G1", false, "D:\\Practice\\TestDir\\G1\\Nope\\nope.hlc"},
       StartOutcome::kPaperMissing, kPaperMissingMessage},
      {"D:\\KS\\EXAM", {"", false, archive}, StartOutcome::kNoGroup, kNoGroupMessage},
      {"D:\\KS\\EXAM", {"D:\\Practice\\TestDir\\G1", false, ""}, StartOutcome::kNoPaper, kNoPaperMessage},
      {"D:\\KS\\EXAM", {"D:\\Practice\\TestDir\\Empty", true, ""}, StartOutcome::kPaperMissing,
       kPaperMissingMessage},
      {"D:\\", {"D:\\Practice\\TestDir\\G1", false, archive}, StartOutcome::kBadExamFolder, kBadExamFolderMessage},
      {"D:\\KS", {"D:\\Practice\\TestDir\\G1", false, archive}, StartOutcome::kBadExamFolder,
       kBadExamFolderMessage},
      {"D:\\KS\\exam", {"D:\\Practice\\TestDir\\G1", false, archive}, StartOutcome::kBadExamFolder,
       kBadExamFolderMessage},
      {"", {"D:\\Practice\\TestDir\\G1", false, archive}, StartOutcome::kNoExamFolder, kReinstallMessage},
  };
  // The group has to exist without any paper folder, so that the random pick fails on an empty
  // list.
  fsys::create_directories(shell_ / "TestDir" / "Empty");
  for (Case& c : cases) {
    // Rewritten for each row; StartPractice reads the rule anew even though the launch state is
    // shared.
    WriteEnvRule(c.examFolder);
    // Without this, messages of earlier rows would stay in the list and the comparison with
    // exactly one message would fail.
    boxes_.Clear();
    EXPECT_EQ(StartPractice(c.choice, launch_, view_).outcome, c.outcome) << c.examFolder;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box}) << c.examFolder;
    EXPECT_TRUE(fsys::exists(sentinel)) << c.examFolder;
    EXPECT_FALSE(fsys::exists(report_)) << c.examFolder;
  }
}

TEST_F(PracticeStartTest, AnArchiveThatDoesNotUnpackStopsTheStart) {
  fsys::path folder = shell_ / "TestDir" / "G1" / "Bad";
  // 70000 bytes are more than one 64 KiB chunk (65536 + 4464), so the copy takes two chunks and
  // succeeds, and the start fails only at the unpacking.
  velmora::test::WriteFile(folder / "bad.hlc", std::string(70000, 'z'));
  PaperChoice choice{"D:\\Practice\\TestDir\\G1", false, "D:\\Practice\\TestDir\\G1\\Bad\\bad.hlc"};
  EXPECT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kUnpackFailed);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kUnpackFailedMessage});
  EXPECT_FALSE(fsys::exists(report_));
  // The shell is hidden only after Velmora has started, so a failed unpack must not have touched
  // its visibility.
  EXPECT_TRUE(view_.shell.empty());
}

TEST_F(PracticeStartTest, WithoutSqualeOrVelmoraNothingRuns) {
  PaperChoice choice{"D:\\Practice\\TestDir\\G1", false, AddPaper("G1", "Paper01", kPaperFiles)};
  // Packed now because AddPaper needs Squale, which is removed further down.
  const std::string second = AddPaper("G1", "Paper02", kPaperFiles);
  // Velmora goes first while Squale is still there, so this start gets through copy, unpack and
  // backup and fails only at the process start. The second start then stops earlier, at loading
  // the library.
  fsys::remove(programs_ / "Velmora");
  EXPECT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kVelmoraNotStarted);
  // This outcome is reported through the result alone; StartPractice shows no message for it.
  EXPECT_TRUE(BoxTexts().empty());
  fsys::remove(programs_ / "libSquale.so");
  choice.paperArchive = second;
  EXPECT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kSqualeMissing);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kReinstallMessage});
}

TEST_F(PracticeStartTest, AStartWhileVelmoraRunsIsRefusedAndTheNextOneWorks) {
  PaperChoice choice{"D:\\Practice\\TestDir\\G1", false, AddPaper("G1", "Paper01", kPaperFiles)};
  const fsys::path hold = root_.root() / "hold";
  velmora::test::WriteFile(hold, "");
  setenv("CORVANE_STANDIN_HOLD", hold.c_str(), 1);
  auto running = platform::process::Start({(programs_ / "Velmora").string()});
  ASSERT_TRUE(running);
  // The new process may take a moment to be recognised as Velmora, so the test polls before it
  // tries the refused start.
  ASSERT_TRUE(velmora::test::WaitFor([] { return IsVelmoraRunning(); }));
  EXPECT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kVelmoraRunning);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kExamRunningMessage});
  fsys::remove(hold);
  // Waiting for the end first makes sure that the check below does not still find the process.
  EXPECT_EQ(running->Wait(60000), platform::process::kWaitObject0);
  unsetenv("CORVANE_STANDIN_HOLD");
  EXPECT_FALSE(IsVelmoraRunning());
  EXPECT_EQ(StartPractice(choice, launch_, view_).outcome, StartOutcome::kPracticeEnded);
}

TEST(FolderWorkTest, CopyProgressCountsChunksOf64KiB) {
  TempRoot root;
  velmora::test::WriteFile(root.drive('D') / "a.bin", std::string(200000, 'a'));
  platform::ui::MemoryProgressBar bar;
  int pumps = 0;
  uint32_t error = 0;
  ASSERT_TRUE(CopyWithProgress("D:\\a.bin", "D:\\b.bin", bar, [&] { ++pumps; }, &error));
  EXPECT_EQ(bar.lower(), 0);
  // 200000 bytes are three full chunks of 65536 (196608) and a rest of 3392, which counts as a
  // fourth step.
  EXPECT_EQ(bar.upper(), 4);
  EXPECT_EQ(bar.GetPos(), 4);
  EXPECT_GE(pumps, 1);
  EXPECT_EQ(velmora::test::ReadFile(root.drive('D') / "b.bin"), std::string(200000, 'a'));
  // A source that is not there: an error number and no partial target.
  EXPECT_FALSE(CopyWithProgress("D:\\none.bin", "D:\\c.bin", bar, nullptr, &error));
  EXPECT_EQ(error, platform::fs::kErrorFileNotFound);
  EXPECT_FALSE(fsys::exists(root.drive('D') / "c.bin"));
}

TEST(FolderWorkTest, EmptyingKeepsTheFolderAndWhatLinksPointTo) {
  TempRoot root;
  const fsys::path d = root.drive('D');
  velmora::test::WriteFile(d / "EXAM" / "a.txt", "a");
  velmora::test::WriteFile(d / "EXAM" / "sub" / "deep" / "b.txt", "b");
  velmora::test::WriteFile(d / "outside" / "keep.txt", "keep");
  // The link lies in the emptied folder but its target does not: the link must go while
  // outside/keep.txt stays.
  fsys::create_symlink(d / "outside", d / "EXAM" / "link");
  // A read-only file must not stop the emptying.
  ASSERT_TRUE(platform::fs::SetAttributes("D:\\EXAM\\a.txt", platform::fs::kAttrReadOnly));
  ASSERT_TRUE(EmptyFolder("D:\\EXAM"));
  EXPECT_TRUE(fsys::is_directory(d / "EXAM"));
  EXPECT_TRUE(fsys::is_empty(d / "EXAM"));
  EXPECT_TRUE(fsys::exists(d / "outside" / "keep.txt"));
  // StartPractice depends on this false: it is what makes Prepare create a missing folder.
  EXPECT_FALSE(EmptyFolder("D:\\NotThere"));
}

TEST(ShellFoldersTest, BackupFolderAndArchiveNames) {
  TempRoot root;
  // Only the last component is replaced and a trailing backslash is ignored, so the "EXAMS" parent
  // below stays as it is. The name must match in case and stand last, otherwise there is no backup
  // folder.
  EXPECT_EQ(BackupFolderOf("D:\\KS\\EXAM").value(), "D:\\KS\\HLBACKUP");
  EXPECT_EQ(BackupFolderOf("D:\\EXAM\\").value(), "D:\\HLBACKUP");
  EXPECT_EQ(BackupFolderOf("D:\\EXAMS\\EXAM").value(), "D:\\EXAMS\\HLBACKUP");
  EXPECT_FALSE(BackupFolderOf("D:\\KS\\Exam"));
  EXPECT_FALSE(BackupFolderOf("D:\\EXAM\\KS"));
  // The folder keeps its name exactly, spaces included, while the archive's name is trimmed and
  // put in lower case.
  EXPECT_EQ(PaperArchiveOf("D:\\P\\TestDir\\G", " Paper01 "), "D:\\P\\TestDir\\G\\ Paper01 \\paper01.hlc");
  EXPECT_EQ(PaperLabel(3), "第 3 张试卷");
  std::string why;
  EXPECT_FALSE(IsSafeExamFolder("D:\\", &why));
  // The ".." cancels "EXAM", so the path means the program folder itself and has to be refused
  // although "EXAM" occurs in it.
  EXPECT_FALSE(IsSafeExamFolder(platform::fs::FromNative(platform::fs::ProgramFolder()) + "\\EXAM\\..", &why));
  EXPECT_TRUE(IsSafeExamFolder("D:\\KS\\EXAM", &why)) << why;
}

}  // namespace
}  // namespace corvane::test
