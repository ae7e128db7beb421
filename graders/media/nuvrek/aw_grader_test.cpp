// The Authorware grader on exports written by the Python peer: every rule
// line on a passing and a failing export, the scope machine, the groups and
// bad input.
#include <gtest/gtest.h>

#include <array>

#include "graders/media/nuvrek/aw_checks.h"
#include "graders/media/nuvrek/aw_item_values.h"
#include "graders/media/nuvrek/aw_testkit.h"
#include "tests/testkit/temp_root.h"

namespace nuvrek {
namespace {

using test::AuthwareExam;

class AuthwareGraderTest : public ::testing::Test {
 protected:
  AuthwareExam exam_;
};

TEST_F(AuthwareGraderTest, EveryRuleLineOnAPassingAndAFailingExport) {
  for (bool good : {true, false}) {
    exam_.WritePiece(good);
    for (const test::RuleRow& row : test::kRules)
      EXPECT_NEAR(exam_.Points(row.line), good ? row.good : row.bad, 1e-9) << (good ? "good: " : "bad: ") << row.line;
  }
}

TEST_F(AuthwareGraderTest, ScopeMachine) {
  exam_.WritePiece(true);
  // The display scope needs state Document: after a line that ended in
  // state Icon it fails unless the chain starts with RANGE::DOCUMENT.
  EXPECT_DOUBLE_EQ(exam_.Grade("&10 RANGE::DOCUMENT->RANGE::WAITICON(icontitle=等待) MarkIcon\r\n"
                               "&10 RANGE::DISPLAYICON(icontitle=标题) MarkIcon\r\n"),
                   1.0);
  // Lower-case scope words are recognised; the arrow must be exactly "->".
  EXPECT_DOUBLE_EQ(exam_.Points("range::document->range::displayicon(icontitle=标题) MarkIcon"), 1.0);
  // A display icon inside a map icon is not found; an interaction icon is.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=深处) MarkIcon"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互) MarkIcon"), 1.0);
  // A response of another type word, or a wrong kind text, is not found.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互)->"
                                "RANGE::HOTSPOTICON(icontype=6, icontitle=按钮1) MarkIcon"),
                   0.0);
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::INTERACTIONICON(icontitle=交互)->"
                                "RANGE::BUTTONICON(icontype=1, icontitle=按钮1) MarkIcon"),
                   0.0);
  // A command in the wrong state scores 0; an unknown RANGE:: word is passed over.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT MarkIcon"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::NOTHING(a=1)->RANGE::WAITICON(icontitle=等待) MarkIcon"),
                   1.0);
  // A line without weight scores 0 whatever its check gives.
  EXPECT_DOUBLE_EQ(exam_.Grade("RANGE::DOCUMENT MarkDocument\r\n"), 0.0);
  // "定时时限" counts only after a matching "定时", which itself never counts.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::WAITICON(icontitle=等待) MarkIcon(定时时限==5)"), 0.0);
  // Coordinates before "位置" are not compared.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题) MarkIcon(基点X=10, 位置=onPath)"),
                   0.5);
  // MarkImage with only a mode answers 0.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::DISPLAYICON(icontitle=标题)->RANGE::SUBICON(type=bitmap) "
                                "MarkImage(模式=matte)"),
                   0.0);
  // "Front" that does not occur ends MarkCDATA with 0 before a matching "Data".
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::DOCUMENT->RANGE::CALCULATIONICON(icontitle=计算) MarkCDATA(Front=zzz, Data=score)"),
                   0.0);
}

TEST_F(AuthwareGraderTest, GroupKeywords) {
  exam_.WritePiece(true);
  const std::string hit = "&10 RANGE::DOCUMENT MarkDocument(背景色=白色)\r\n";
  const std::string miss = "&10 RANGE::DOCUMENT MarkDocument(背景色=黑色)\r\n";
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginAnd\r\n" + hit + hit + "EndAnd\r\n"), 2.0);  // no cap at 1.0
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginAnd\r\n" + hit + miss + "EndAnd\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginOr\r\n" + miss + hit + "EndOr\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginNot\r\n" + miss + "EndNot\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginNot\r\n" + hit + "EndNot\r\n"), 0.0);
  // "BeginOr" inside an open And group: the question scores 0.
  EXPECT_DOUBLE_EQ(exam_.Grade(hit + "BeginAnd\r\nBeginOr\r\n" + hit + "EndOr\r\n"), 0.0);
}

TEST_F(AuthwareGraderTest, ExportFailures) {
  exam_.WritePiece(true);
  const std::string line = "&10 RANGE::DOCUMENT MarkDocument\r\n";
  // The export did not run: an old export is loaded, but the next line ends
  // the question with 0.0; as the last line it leaves the total before it.
  EXPECT_DOUBLE_EQ(exam_.Grade(line, false), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("", false, line + "OpenFile aw.a7p\r\n"), 1.0);
  // No file name, or no export file: 0.0.
  EXPECT_DOUBLE_EQ(exam_.Grade(line, true, "OpenFile\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Grade(line, true, "OpenFile other.a7p\r\n"), 0.0);
  // The real driver without a configured program cannot export.
  {
    CAuthwareGrader grader;
    const std::string rule = "&&D&&\r\nOpenFile aw.a7p\r\n" + line;
    EXPECT_DOUBLE_EQ(grader.Score(rule.c_str(), AuthwareExam::kAnswerFolder, grading::CallerKey()), 0.0);
    EXPECT_EQ(grader.FailureCode(), CAuthwareGrader::kExportFailed);
  }
  // A wrong caller key and an over-long answer folder grade nothing.
  CAuthwareGrader grader;
  const std::string rule = "&&D&&\r\nOpenFile aw.a7p\r\n" + line;
  EXPECT_DOUBLE_EQ(grader.Score(rule.c_str(), std::string(300, 'a').c_str(), grading::CallerKey()), 0.0);
}

TEST_F(AuthwareGraderTest, TruncatedAndOversizedExports) {
  exam_.WritePiece(true);
  const std::filesystem::path xml = AuthwareExam::Native(AuthwareExam::InAnswer("aw.xml"));
  const std::string whole = velmora::test::ReadFile(xml);
  const std::string line = "&10 RANGE::DOCUMENT MarkDocument(背景色=白色)\r\n";
  // Cut anywhere: never a crash, and a cut document is not graded.
  for (size_t cut : {size_t{1}, whole.size() / 3, whole.size() / 2, whole.size() - 10}) {
    velmora::test::WriteFile(xml, whole.substr(0, cut));
    EXPECT_DOUBLE_EQ(exam_.Grade(line), 0.0) << cut;
  }
  // An empty export: the line ends, nothing is loaded and nothing matches.
  velmora::test::WriteFile(xml, "");
  EXPECT_DOUBLE_EQ(exam_.Grade(line), 0.0);
  // A line far past any buffer: read whole.
  std::string big = whole;
  big.insert(big.find("<icons>"), "<!--" + std::string(4 << 20, 'x') + "-->\n");
  velmora::test::WriteFile(xml, big);
  EXPECT_DOUBLE_EQ(exam_.Grade(line), 1.0);
}

// The motion direction's field split: text before each ",", the whole
// rest once no "," is left; a text without "," is an empty field, then
// the text.
TEST(AuthwareFields, SplitFields) {
  const struct {
    const char* text;
    std::array<std::string, 4> fields;
  } cases[] = {
      {"abc", {"", "abc", "", ""}},
      {"1,2,3,4", {"1", "2", "3", "4"}},
      {"1,2", {"1", "2", "", ""}},
      {"1,2,3,4,5", {"1", "2", "3", "4"}},  // the rest after field 3 is ignored
      {"", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    std::string fields[4] = {"x", "x", "x", "x"};
    SplitFields(c.text, fields);
    EXPECT_EQ((std::array<std::string, 4>{fields[0], fields[1], fields[2], fields[3]}), c.fields) << c.text;
  }
}

TEST(AuthwareItemValues, ColourAndYesNoNames) {
  CColourNameItemValue colour;
  ASSERT_TRUE(colour.SetItem("背景色==白色"));
  EXPECT_TRUE(colour.Compare(int32_t{16777215}));
  EXPECT_FALSE(colour.Compare(int32_t{0}));
  CColourNameItemValue orange;  // not a value name here
  orange.SetItem("背景色==橙色");
  EXPECT_FALSE(orange.Compare(int32_t{39423}));
  CYesNoItemValue yes;
  yes.SetItem("显示标题栏==是");
  EXPECT_TRUE(yes.Compare(int32_t{1}));
  EXPECT_FALSE(yes.Compare(int32_t{0}));
}

}  // namespace
}  // namespace nuvrek
