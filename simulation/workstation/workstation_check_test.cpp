// The workstation check with the real Squale unpacking a test paper packed
// by Squale, and a scripted stand-in for Quillon: verdicts and the report,
// the image-editor preparation and its history-log rule, the browser
// checks over a seeded registry store, and every early failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "simulation/workstation/browser_check.h"
#include "simulation/workstation/photoshop_prep.h"
#include "simulation/workstation/trossel.h"
#include "simulation/workstation/workstation_check.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace trossel {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;
using HlCompressFunction = bool (*)(const char*, const char*, int32_t);

constexpr int kKey = 0x37;

// One question per category keeps the paper in step with the report's stride: n categories give
// Quillon a buffer of n * 152 bytes.
velmora::test::PaperCategory Practical(const std::string& name, int32_t kind) {
  velmora::test::PaperCategory c;
  c.name = name;
  c.type = 4;
  c.kind = kind;
  velmora::test::PaperQuestion q;
  q.text = "x";
  q.score = "10";
  q.tag = "T";
  c.questions.push_back(q);
  return c;
}

// Runs the check inside a temporary root whose drive folders stand for C: and D:. The program
// folder, clock and message sink are process-wide settings, so SetUp swaps them in and TearDown
// must put them back.
class WorkstationCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.drive('c') / "Velmora";
    fsys::create_directories(program_);
    platform::fs::SetProgramFolder(program_);
    platform::time::SetClock(&clock_);
    previous_ = platform::ui::SetMessageSink(&sink_);
    const fsys::path bin = velmora::test::BinDir();
    fsys::copy_file(bin / "libSquale.so", program_ / "libSquale.so");
    // The scripted peer takes the file name libQuillon.so, so the check's own Load("Quillon.dll")
    // picks it up without knowing.
    fsys::copy_file(bin / "libTrosselQuillonPeer.so", program_ / "libQuillon.so");
    // Only the path is set here. A test that never calls Script leaves no file behind it, and the
    // peer then returns true without writing a record.
    setenv("TROSSEL_QUILLON_SCRIPT", (root_.root() / "script.txt").c_str(), 1);
    setenv("TROSSEL_QUILLON_CALLS", (root_.root() / "calls.txt").c_str(), 1);
  }
  // The clock and sink are members of this fixture and die with it, so the global pointers must
  // let go of them first.
  void TearDown() override {
    platform::ui::SetMessageSink(previous_);
    platform::time::SetClock(nullptr);
    platform::fs::SetProgramFolder(velmora::test::BinDir());
  }
  // Packs the test paper with Squale beside the program.
  void MakePaper(const std::vector<velmora::test::PaperCategory>& categories, bool imageEditor,
                 const std::vector<std::string>& folders = {}) {
    velmora::test::PaperDescription paper;
    paper.candidateId = "0001";
    paper.examFlag = "0123456789012345678";
    paper.paperNumber = 1;
    paper.categories = categories;
    paper.folders = folders;
    // The marker selects version 8 and the template's 7000 bytes reach past offset 6673, so
    // PatchPrefsFile accepts it; a shorter one would make the preparation fail.
    if (imageEditor) {
      paper.files.push_back({"PhotoShop\\Adobe Photoshop CS 预置.psp", "marker"});
      paper.files.push_back({"AdobePhotoshopCS预置.psp", std::string(7000, 't')});
    }
    // The source folder carries the name the check expects after unpacking; with another name the
    // paper would not be found at kPaperFolder.
    const fsys::path source = root_.drive('c') / "src" / "HLTESTMARKENVPAPER";
    std::string error;
    // A failed ASSERT here leaves MakePaper only, not the test that called it, which then runs on
    // without a packed paper.
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, source, &error)) << error;
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack("C:\\src\\HLTESTMARKENVPAPER", "C:\\Velmora\\HLTestMarkEnvPaper.hlc", 0));
  }
  void Script(const std::string& lines) { velmora::test::WriteFile(root_.root() / "script.txt", lines); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : sink_.boxes()) out.push_back(b.text);
    return out;
  }

  velmora::test::TempRoot root_;
  fsys::path program_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

// A passed and a failed verdict differ in length (13 and 15 bytes with two-byte characters), yet
// both lines end up 40 bytes long because the dashes make up the difference.
TEST(ReportTest, PaddedLines) {
  EXPECT_EQ(PadVerdictLine("Word操作题", true), "Word操作题-----------------通过     \r\n\r\n");
  EXPECT_EQ(PadVerdictLine("Word操作题", true).size(), 40u);
  EXPECT_EQ(PadVerdictLine("Word操作题", false).size(), 40u);
  // 40 + 11 + 15 = 66 bytes is over the limit, so just the fixed 11 dashes appear and the name is
  // not shortened.
  const std::string longName(40, 'N');
  EXPECT_EQ(PadVerdictLine(longName, false), longName + "-----------不通过     \r\n\r\n");
}

// The full path in the exam edition: the marker makes the check demand a history log, and the
// scripted 60 bytes exceed 49, so the Photoshop mark is allowed to stand.
TEST_F(WorkstationCheckTest, EveryQuestionPasses) {
  MakePaper({Practical("Photoshop操作题", 64), Practical("Word操作题", 2)}, true);
  Script("history\t60\ncategory\t4\tPhotoshop操作题\t10\t10\ncategory\t4\tWord操作题\t10\t10\n");
  int32_t passed = -1;
  std::vector<char> report(65536, 0);
  platform::module::Library library;
  // Through the export, as the exam client calls it.
  fsys::copy_file(velmora::test::BinDir() / "libTrossel.so", program_ / "libTrossel.so");
  ASSERT_TRUE(library.Load("Trossel.dll")) << library.error();
  auto check = library.Function<TrosselFunction>("Trossel");
  ASSERT_TRUE(check);
  // A null modulePath selects the exam edition, so the paper is unpacked beside the program on C:.
  ASSERT_TRUE(check(&passed, report.data(), nullptr, kKey));
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(std::string(report.data()), "\r\n考试环境测试状态:\r\n\r\n" + PadVerdictLine("Photoshop操作题", true) +
                                            PadVerdictLine("Word操作题", true));
  // Quillon graded the unpacked paper, which is gone again.
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "calls.txt"),
            "C:\\Velmora\\HLTESTMARKENVPAPER\\\t" + std::to_string(kKey) + "\t304\n");
  EXPECT_FALSE(fsys::exists(program_ / "HLTESTMARKENVPAPER"));
  EXPECT_TRUE(fsys::exists(program_ / "HLTestMarkEnvPaper.hlc"));
  // The editor stays prepared: its settings folder and the cleared log.
  std::string settings;
  // The registry value outlives the paper folder it names, since removePaper deletes files only.
  EXPECT_EQ(reg::GetString(reg::HKEY_CURRENT_USER, "Software\\Adobe\\Photoshop\\8.0", "SettingsFilePath", &settings),
            reg::kOk);
  EXPECT_EQ(settings, "C:\\Velmora\\HLTESTMARKENVPAPER");
  EXPECT_TRUE(Boxes().empty());
}

// One byte below the limit: 49 > 49 is false, so the Photoshop category fails in spite of full
// marks. Word keeps its own verdict, and one pass out of two categories makes the overall result
// 0.
TEST_F(WorkstationCheckTest, ShortHistoryLogFailsTheImageEditorQuestion) {
  MakePaper({Practical("Photoshop操作题", 64), Practical("Word操作题", 2)}, true);
  Script("history\t49\ncategory\t4\tPhotoshop操作题\t10\t10\ncategory\t4\tWord操作题\t10\t10\n");
  int32_t passed = -1;
  std::string report;
  ASSERT_TRUE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(report, "\r\n考试环境测试状态:\r\n\r\n" + PadVerdictLine("Photoshop操作题", false) +
                        PadVerdictLine("Word操作题", true));
}

// Without a marker PreparePhotoshop answers kNoImageEditorQuestion, so no log is looked at and
// Photoshop passes on its mark. Excel fails because 9.5 differs from 10 by more than 1e-6.
TEST_F(WorkstationCheckTest, WithoutTheMarkerTheMarkAloneCounts) {
  MakePaper({Practical("Photoshop操作题", 64), Practical("Excel操作题", 3)}, false);
  Script("category\t4\tPhotoshop操作题\t10\t10\ncategory\t4\tExcel操作题\t10\t9.5\n");
  int32_t passed = -1;
  std::string report;
  ASSERT_TRUE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_EQ(passed, 0);
  EXPECT_EQ(report, "\r\n考试环境测试状态:\r\n\r\n" + PadVerdictLine("Photoshop操作题", true) +
                        PadVerdictLine("Excel操作题", false));
}

// The practice edition works on drive D: a copy of the archive, the paper
// unpacked there, the preference template taken from the program folder.
TEST_F(WorkstationCheckTest, PracticeEditionOnDriveD) {
  MakePaper({Practical("Photoshop操作题", 64)}, true);
  // The practice edition replaces the paper's own template with this one. Without it the copy
  // fails, the preparation with it, and the Photoshop category would not pass.
  ASSERT_TRUE(platform::fs::WriteFileAtomic("C:\\Velmora\\AdobePhotoshopCS预置.psp", std::string(7000, 'p')));
  // 50 bytes is the smallest log that passes. The peer takes the drive from the exam folder it is
  // given, so it writes to D:\EXAM, where the practice edition looks.
  Script("history\t50\ncategory\t4\tPhotoshop操作题\t10\t10\n");
  int32_t passed = -1;
  std::string report;
  // Only the text "Korvessa" within the path matters; nothing has to exist there.
  ASSERT_TRUE(RunWorkstationCheck(&passed, &report, "C:\\Korvessa\\Korvessa.exe", kKey));
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "calls.txt"), "D:\\HLTESTMARKENVPAPER\\\t" + std::to_string(kKey) + "\t152\n");
  EXPECT_FALSE(fsys::exists(root_.drive('d') / "HLTESTMARKENVPAPER"));
  // The copied archive on D: is removed along with the paper, while the original beside the
  // program stays.
  EXPECT_FALSE(fsys::exists(root_.drive('d') / "HLTestMarkEnvPaper.hlc"));
  EXPECT_TRUE(fsys::exists(program_ / "HLTestMarkEnvPaper.hlc"));
  // The log is read but not deleted, so its size still shows what the peer wrote after
  // ClearHistoryLog ran.
  EXPECT_EQ(fsys::file_size(root_.drive('d') / "EXAM" / "P_R.txt"), 50u);
  std::string settings;
  EXPECT_EQ(reg::GetString(reg::HKEY_CURRENT_USER, "Software\\Adobe\\Photoshop\\8.0", "SettingsFilePath", &settings),
            reg::kOk);
  // Unlike the exam edition, the practice edition keeps the trailing backslash in the stored path.
  EXPECT_EQ(settings, "D:\\HLTESTMARKENVPAPER\\");
}

// Each step gets the run one stage further or takes a library away, so the order of the steps
// counts. The outputs start at -1 and empty, which lets the end show that no failure wrote to
// passed.
TEST_F(WorkstationCheckTest, EarlyFailures) {
  int32_t passed = -1;
  std::string report;
  // No test paper: the unpack fails.
  EXPECT_FALSE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"试卷解压异常。"});
  MakePaper({Practical("Word操作题", 2)}, false);
  // Quillon says no: the unpacked paper goes.
  Script("fail\n");
  EXPECT_FALSE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_FALSE(fsys::exists(program_ / "HLTESTMARKENVPAPER"));
  // Missing libraries: false without a word.
  sink_.Clear();
  // Quillon goes first while Squale is still there, so this run unpacks the paper and stops at the
  // second library; removing Squale next stops the run at the first.
  fsys::remove(program_ / "libQuillon.so");
  EXPECT_FALSE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  fsys::remove(program_ / "libSquale.so");
  EXPECT_FALSE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(passed, -1);
}

// The folder "FP1" makes this a web question. The script would give full marks, but the browser
// check comes before Quillon, so its refusal ends the run and the unpacked paper is removed.
TEST_F(WorkstationCheckTest, WebQuestionWithAnotherBrowser) {
  MakePaper({Practical("网页操作题", 6)}, false, {"FP1"});
  Script("category\t4\t网页操作题\t10\t10\n");
  velmora::test::WriteFile(root_.drive('c') / "QQ" / "qqbrowser.exe", "x");
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Tencent\\QQBrowser", 0, reg::KEY_WRITE, &key), reg::kOk);
  reg::SetString(key, "Exe", "C:\\QQ\\qqbrowser.exe");
  reg::CloseKey(key);
  int32_t passed = -1;
  std::string report;
  EXPECT_FALSE(RunWorkstationCheck(&passed, &report, nullptr, kKey));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请卸载以下浏览器:\nQQ浏览器\t"});
  EXPECT_FALSE(fsys::exists(program_ / "HLTESTMARKENVPAPER"));
}

// Calls CheckBrowsers directly, with no paper. Registry values pile up from step to step, so each
// expectation depends on the ones set before it and the steps cannot be reordered freely.
TEST_F(WorkstationCheckTest, DefaultBrowser) {
  // An empty name writes the key's default value, which is where the http open command is kept.
  auto set = [](reg::HKEY root, const std::string& path, const std::string& name, const std::string& value) {
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(root, path, 0, reg::KEY_WRITE, &key), reg::kOk);
    reg::SetString(key, name, value);
    reg::CloseKey(key);
  };
  // Nothing readable: the registry message.
  EXPECT_FALSE(CheckBrowsers());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"注册表读取失败，请重新检测答题环境或更换机器"});
  sink_.Clear();
  set(reg::HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" %1");
  EXPECT_TRUE(CheckBrowsers());
  velmora::test::WriteFile(root_.drive('c') / "Chrome" / "chrome.exe", "x");
  set(reg::HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "", "\"C:\\Chrome\\chrome.exe\" -- %1");
  // The same value now names another program, and the message asks for Internet Explorer as the
  // default rather than listing a browser.
  EXPECT_FALSE(CheckBrowsers());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请卸载IE以外的浏览器并设置IE为默认浏览器"});
  // The https user choice decides first.
  set(reg::HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice",
      "Progid", "ie.HTTPS");
  // The http command still names chrome.exe from the step before, so passing here shows that the
  // https choice outranks it.
  EXPECT_TRUE(CheckBrowsers());
  // A browser of the list in the user's own key.
  set(reg::HKEY_USERS, "S-1-5-21-1-2-3-1001\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\360Chrome",
      "DisplayIcon", "C:\\Chrome\\chrome.exe");
  sink_.Clear();
  // The https choice still points to Internet Explorer, so this refusal comes from the listed
  // browser alone.
  EXPECT_FALSE(CheckBrowsers());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请卸载以下浏览器:\n360极速浏览器\t"});
}

// Tries the helpers one by one with files on drive D, without unpacking or grading anything.
TEST_F(WorkstationCheckTest, PreparationPieces) {
  velmora::test::WriteFile(root_.drive('d') / "p" / "tpl.psp", std::string(9000, '.'));
  EXPECT_TRUE(PatchPrefsFile("D:\\p\\tpl.psp", "D:\\p\\out.psp", 10, 'E'));
  const std::string out = velmora::test::ReadFile(root_.drive('d') / "p" / "out.psp");
  ASSERT_EQ(out.size(), 9000u);
  EXPECT_EQ(out[8697], 'E');
  // The filler holds no 'E', so a count of one proves that no other byte was given the drive
  // letter.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'E'), 1);
  velmora::test::WriteFile(root_.drive('d') / "p" / "short.psp", std::string(100, '.'));
  // 100 bytes do not reach offset 6673, so the template is refused before anything is written.
  EXPECT_FALSE(PatchPrefsFile("D:\\p\\short.psp", "D:\\p\\out2.psp", 8, 'E'));
  velmora::test::WriteFile(root_.drive('d') / "EXAM" / "P_R.txt", std::string(300, 'h'));
  EXPECT_TRUE(ClearHistoryLog("D:\\EXAM"));
  EXPECT_EQ(fsys::file_size(root_.drive('d') / "EXAM" / "P_R.txt"), 0u);
  // A missing log, here even a missing folder, counts as already empty.
  EXPECT_TRUE(ClearHistoryLog("D:\\NOEXAM"));
  EXPECT_FALSE(HasWebQuestion("D:\\EXAM"));
  fsys::create_directories(root_.drive('d') / "EXAM" / "front1");  // "FRONT" is compared as written
  velmora::test::WriteFile(root_.drive('d') / "EXAM" / "FPfile", "a file, not a folder");
  // Neither entry qualifies: "front1" has the wrong case for "FRONT", and "FPfile" has the right
  // prefix but is a file.
  EXPECT_FALSE(HasWebQuestion("D:\\EXAM"));
  fsys::create_directories(root_.drive('d') / "EXAM" / "fp2");
  // "fp2" is accepted in lower case because the "FP" prefix ignores case.
  EXPECT_TRUE(HasWebQuestion("D:\\EXAM"));
}

// The test paper the build makes beside the program, checked through the
// real Squale and the real Quillon with its graders, as the client runs it
// with its key: every question scores its full marks.
TEST(BuiltInPaperTest, PassesThroughTheRealDispatcher) {
  // Works without the fixture: the program folder is the build folder itself, so the libraries and
  // the packed paper are the built ones. The temporary root still has to exist before the check
  // touches any drive path.
  velmora::test::TempRoot root;
  const fsys::path bin = velmora::test::BinDir();
  ASSERT_TRUE(fsys::exists(bin / "HLTestMarkEnvPaper.hlc")) << "made with the build";
  platform::fs::SetProgramFolder(bin);
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&sink);
  // The fixture's TearDown leaves this variable set, so it is cleared here in case other tests ran
  // first.
  unsetenv("TROSSEL_QUILLON_SCRIPT");
  platform::module::Library library;
  ASSERT_TRUE(library.Load("Trossel.dll")) << library.error();
  auto check = library.Function<TrosselFunction>("Trossel");
  ASSERT_TRUE(check);
  int32_t passed = -1;
  std::vector<char> report(65536, 0);
  ASSERT_TRUE(check(&passed, report.data(), nullptr, 0x37));  // the client's key of the test paper
  // The sink is a local object, so it is detached as soon as the run ends and attached again only
  // for the second run.
  platform::ui::SetMessageSink(previous);
  EXPECT_EQ(passed, 1) << report.data();
  EXPECT_EQ(std::string(report.data()), "\r\n考试环境测试状态:\r\n\r\n" + PadVerdictLine("Windows操作题", true));
  EXPECT_FALSE(fsys::exists(bin / "HLTESTMARKENVPAPER")) << "the unpacked paper is gone";
  // Reports each box of the first run as a failure; it has to come before the second run, which
  // may show boxes of its own.
  for (const auto& b : sink.boxes()) ADD_FAILURE() << b.text;
  // Another key cannot read the paper: the check does not pass.
  platform::ui::SetMessageSink(&sink);
  passed = -1;
  const bool ran = check(&passed, report.data(), nullptr, 0x38);
  platform::ui::SetMessageSink(previous);
  // Both outcomes are accepted: the paper may fail to open, or be graded without passing.
  EXPECT_TRUE(!ran || passed == 0);
  // The build folder outlives the test, so whatever the second run unpacked there is removed.
  fsys::remove_all(bin / "HLTESTMARKENVPAPER");
}

}  // namespace
}  // namespace trossel
