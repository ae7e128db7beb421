// The bundled practice set installed by velmora-make-practice: every paper
// archive unpacks with the real Squale into a paper that the paper reader
// opens with the practice key, the group instructions are GBK, and Miradel
// reads the exam folder and slot from envrule.dat.
#include "shell/corvane/practice_set/practice_set.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/paper/exam_paper.h"
#include "helpers/miradel/miradel.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "shell/corvane/launch_record.h"
#include "shell/corvane/shell_folders.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/temp_root.h"

namespace corvane {
namespace {

namespace fsys = std::filesystem;

class PracticeSetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    setenv("VELMORA_ROOT", root_->root().c_str(), 1);
    shell_ = root_->drive('C') / "Program Files" / "Practice";
    ASSERT_EQ(velmora::test::Run({(velmora::test::BinDir() / "velmora-make-practice").string(),
                                  (velmora::test::SourceDir() / "samples/practice").string(), shell_.string()}),
              0);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  static velmora::test::TempRoot* root_;
  static fsys::path shell_;
};

velmora::test::TempRoot* PracticeSetTest::root_ = nullptr;
fsys::path PracticeSetTest::shell_;

TEST_F(PracticeSetTest, EveryPaperUnpacksIntoAReadablePaper) {
  platform::registry::ResetForTests();
  EXPECT_EQ(ShellFolder(), "C:\\Program Files\\Practice\\");
  struct Paper {
    const char* group;
    const char* paper;
    int questions;
    const char* flag;  // the paper identification in Temp.TTS
  } papers[] = {{"计算机基础", "基础01", 10, "PRACTICE-JC01"},
                {"办公软件", "办公01", 3, "PRACTICE-BG01"},
                {"办公软件", "办公02", 2, "PRACTICE-BG02"}};
  platform::module::Library squale("Squale.dll");
  auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
  ASSERT_NE(unpack, nullptr);
  for (const Paper& p : papers) {
    const std::string group = GroupsFolder() + p.group;
    std::vector<std::string> folders = PaperFolders(group);
    ASSERT_FALSE(folders.empty()) << p.group;
    const std::string archive = PaperArchiveOf(group, p.paper);
    ASSERT_TRUE(platform::fs::Exists(archive)) << archive;
    // Unpacking deletes the archive it is given: unpack a copy.
    ASSERT_TRUE(platform::fs::CopyFile(archive, "D:\\copy.hlc", false));
    platform::fs::RemoveTree("D:\\KS\\EXAM");
    ASSERT_TRUE(unpack("D:\\copy.hlc", "D:\\KS\\EXAM", 101)) << p.paper;
    foundation::CExamPaper paper;
    ASSERT_TRUE(paper.Open(kPracticePaperKey, "D:\\KS\\EXAM"));
    int total = 0;
    ASSERT_TRUE(paper.GetQuizTotalCount(&total)) << p.paper;
    EXPECT_EQ(total, p.questions) << p.paper;
    // The identification the exam screen needs to open the paper.
    std::string temp;
    ASSERT_TRUE(platform::fs::ReadWholeFile("D:\\KS\\EXAM\\Temp.TTS", temp)) << p.paper;
    ASSERT_EQ(temp.size(), kPaperIdentificationSize);
    EXPECT_STREQ(temp.c_str() + kPaperIdentificationTextAt, p.flag);
    EXPECT_EQ(temp.substr(0, kPaperIdentificationTextAt), std::string(kPaperIdentificationTextAt, '\0'));
  }
  std::string instructions;
  ASSERT_TRUE(platform::fs::ReadWholeFile(GroupsFolder() + "办公软件\\考试说明.txt", instructions));
  EXPECT_EQ(instructions.rfind("办公软件练习", 0), 0u);  // GBK, as the shell shows it
}

TEST_F(PracticeSetTest, MiradelReadsTheExamFolderAndSlot) {
  platform::module::Library miradel("Miradel.dll");
  auto get = miradel.Function<GetEnvInfoFunction>("GetEnvInfo");
  ASSERT_NE(get, nullptr);
  EnvRuleInfo info;
  EnvRuleEntry entry;
  std::memset(&info, 0, sizeof info);
  std::memset(&entry, 0, sizeof entry);
  ASSERT_TRUE(get(&info, &entry, "C:\\Program Files\\Practice\\envrule.dat"));
  const PracticeSettings settings;
  EXPECT_STREQ(info.PaperFolder, settings.examFolder.c_str());
  EXPECT_STREQ(info.EnvText20, settings.title.c_str());
  EXPECT_EQ(info.EnvValue11, settings.typingMinutes);
  EXPECT_EQ(info.EnvValue12, settings.examMinutes);
  EXPECT_STREQ(entry.TestCCID, settings.slot.c_str());
  EXPECT_EQ(entry.SceneValue7, settings.endHour);
  EXPECT_EQ(entry.SceneValue8, settings.endMinute);
}

// A practice paper as the candidate leaves it, marked by the real
// dispatcher: the web page and the Windows operation done right score both
// questions' marks, undone they score nothing.
TEST_F(PracticeSetTest, TheRulesOfAPracticePaperMarkTheCandidatesWork) {
  platform::module::Library squale("Squale.dll");
  auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
  ASSERT_NE(unpack, nullptr);
  for (bool done : {false, true}) {
    platform::fs::RemoveTree("D:\\KS\\0001");
    ASSERT_TRUE(platform::fs::CopyFile(PaperArchiveOf(GroupsFolder() + "办公软件", "办公02"), "D:\\copy.hlc", false));
    ASSERT_TRUE(unpack("D:\\copy.hlc", "D:\\KS\\0001", 101));
    const fsys::path folder = root_->drive('D') / "KS" / "0001";
    if (done) {
      velmora::test::WriteFile(folder / "WEB1" / "index.htm", "<html><body><table width=80><tr><td>x</table></body></html>");
      fsys::create_directories(*platform::fs::ToNative("D:\\KS\\0001\\WIN1\\作业"));
      ASSERT_TRUE(platform::fs::CopyFile("D:\\KS\\0001\\WIN1\\a.txt", "D:\\KS\\0001\\WIN1\\作业\\a.txt", false));
    }
    velmora::test::QuillonMarking m = velmora::test::MarkThroughQuillon(2);
    ASSERT_TRUE(m.marked) << m.error;
    EXPECT_DOUBLE_EQ(m.total, done ? 20.0 : 0.0) << platform::text::GbkToUtf8Lossy(m.log);
  }
}

}  // namespace
}  // namespace corvane

// The maker tells a fault of a paper description in the terminal's
// encoding: the name it quotes reads as the person wrote it (UTF-8 on a
// UTF-8 terminal), never as GBK bytes.
TEST(PracticeMakerTest, AFaultIsToldInTheTerminalsEncoding) {
  velmora::test::TempRoot t;
  const std::filesystem::path practiceSet = t.root() / "set";
  const auto utf8 = [](const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); };
  velmora::test::WriteFile(practiceSet / utf8("练习") / utf8("卷一.txt"), utf8("paper\n题号 = 1\n"));
  std::string said;
  const int status = velmora::test::Run(
      {"sh", "-c", "LC_ALL=C.UTF-8 VELMORA_ROOT=\"$0\" \"$1\" \"$2\" \"$3\" 2>&1", t.root().string(),
       (velmora::test::BinDir() / "velmora-make-practice").string(), practiceSet.string(), (t.root() / "shell").string()},
      &said);
  EXPECT_EQ(status, 1);
  EXPECT_NE(said.find(utf8("line 2: unknown key: 题号")), std::string::npos) << said;
}
