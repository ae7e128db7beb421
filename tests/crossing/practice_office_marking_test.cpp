// The practice edition's spreadsheet and word-processing questions (paper
// 办公01 of samples/practice, installed by velmora-make-practice and
// unpacked by Squale as Corvane does) marked by the real dispatcher with a
// candidate's workbook and document written by openpyxl and python-docx.
// Until the simulated Office applications' versions are installed the
// dispatcher knows no Office version and both questions score nothing;
// after the set-up each scores its full marks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/automation/application_versions.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "tests/crossing/practice_install.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;

class PracticeOfficeMarkingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    ASSERT_TRUE(crossing::InstallPracticeSet(*root_));
    std::string output;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/office/practice_answers.py").string(),
                                  (root_->root() / "answer.xlsx").string(), (root_->root() / "answer.docx").string()},
                                 &output),
              0)
        << output;
  }
  static void TearDownTestSuite() {
    unsetenv("VELMORA_ROOT");
    delete root_;
    root_ = nullptr;
  }

  // Unpacks 办公01 as the candidate's folder D:\KS\0001, answers its
  // spreadsheet and Word questions and marks it: the score of each
  // question by its tag, and the marking log in *log.
  static std::map<std::string, float> MarkAnsweredPaper(std::string* log) {
    std::optional<fsys::path> folder = crossing::UnpackPracticePaper("办公软件", "办公01");
    EXPECT_TRUE(folder);
    if (!folder) return {};
    fsys::copy_file(root_->root() / "answer.xlsx", *folder / "XLS1" / "answer.xlsx");
    fsys::copy_file(root_->root() / "answer.docx", *folder / "DOC1" / "answer.docx");
    std::optional<std::map<std::string, float>> scores = crossing::MarkUnpackedPaper(3, log);
    EXPECT_TRUE(scores) << *log;
    return scores.value_or(std::map<std::string, float>{});
  }

  static velmora::test::TempRoot* root_;
};

velmora::test::TempRoot* PracticeOfficeMarkingTest::root_ = nullptr;

TEST_F(PracticeOfficeMarkingTest, TheOfficeQuestionsAreMarkedOnceTheApplicationsVersionsAreInstalled) {
  std::string log;
  std::map<std::string, float> before = MarkAnsweredPaper(&log);
  EXPECT_EQ(before["XLS1"], 0.0f);
  EXPECT_EQ(before["DOC1"], 0.0f);
  EXPECT_NE(log.find("无法识别的Office Excel版本"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_NE(log.find("无法识别的Office Word版本"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);

  ASSERT_EQ(platform::automation::InstallApplicationVersions(), platform::registry::kOk);
  std::map<std::string, float> after = MarkAnsweredPaper(&log);
  EXPECT_EQ(after["XLS1"], 10.0f) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_EQ(after["DOC1"], 10.0f) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_EQ(after["WEB1"], 0.0f);  // not answered
  EXPECT_EQ(log.find("无法识别的Office"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
}

}  // namespace
