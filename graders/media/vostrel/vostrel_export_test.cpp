// The export of libVostrel.so, loaded by name as the dispatcher loads it,
// and the rule table marked end to end through Quillon: one Premiere
// question per rule line, on the passing and then the failing projects.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/media/vostrel/prem_testkit.h"
#include "platform/module/module.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace vostrel {
namespace {

using test::PremExam;
using Export = double (*)(const char*, const char*, const char*);
// These two sizes give the stride through the result buffer in the second test.
constexpr size_t kSectionSize = velmora::test::kQuillonSectionSize;
constexpr size_t kItemSize = velmora::test::kQuillonItemSize;
using velmora::test::QuillonFloatAt;
using velmora::test::QuillonInt32At;

TEST(VostrelExport, ScoresAndTheCallerKey) {
  PremExam exam;
  exam.WriteTable(true);
  platform::module::Library library;
  ASSERT_TRUE(library.Load("Vostrel.dll")) << library.error();
  auto score = library.Function<Export>("PremScore");
  ASSERT_NE(score, nullptr);
  const std::string key = grading::CallerKey();
  // The group is worth 10 and the export multiplies the total by 0.1, so a fully met rule scores
  // 1.0.
  const std::string rule = "&&D&&\r\nOpenFile prem.xml\r\n&10 " + std::string(test::RuleTable()[0].line) + "\r\n";
  EXPECT_DOUBLE_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.c_str()), 1.0);
  EXPECT_DOUBLE_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.c_str()), 1.0);  // every call afresh
  // A key short of its first character and a null key are both refused, although the rule and
  // folder are good.
  EXPECT_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.substr(1).c_str()), 0.0);
  EXPECT_EQ(score(rule.c_str(), PremExam::kAnswerFolder, nullptr), 0.0);
  // From here the key is right, so the 0.0 comes from the folder or the rule text.
  EXPECT_EQ(score(rule.c_str(), "D:\\KS\\none", key.c_str()), 0.0);
  EXPECT_EQ(score(nullptr, nullptr, key.c_str()), 0.0);
  EXPECT_EQ(score("", PremExam::kAnswerFolder, key.c_str()), 0.0);
}

TEST(VostrelExport, TheRuleTableThroughQuillon) {
  PremExam exam;
  platform::time::FakeClock clock;
  // The clock is set globally and points at a local object, so it has to be taken back before the
  // test returns.
  platform::time::SetClock(&clock);
  const auto& rows = test::RuleTable();
  // A practical category holds one question.
  std::vector<velmora::test::PracticalQuestion> questions;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The tag doubles as the name of the answer folder: row 0 is PR1, and the project written for
    // it below goes to that same folder.
    const std::string tag = "PR" + std::to_string(i + 1);
    const std::string rules = "OpenFile prem.xml\r\n&10 " + std::string(rows[i].line) + "\r\n";
    // The 129 given here is expected back from each item of the results.
    questions.push_back({"Premiere操作题", 129, tag, velmora::test::PracticalText("编辑影片。", rules, tag)});
  }
  std::string error;
  ASSERT_TRUE(velmora::test::WritePracticalPaper(velmora::test::PracticalPaper(questions), &error)) << error;

  // The paper is written once and marked twice. Only the project and title files change between
  // the passes, so a different mark comes from them.
  for (bool good : {true, false}) {
    for (size_t i = 0; i < rows.size(); ++i)
      test::WritePeerFile("project", std::string(PremExam::kParent) + "PR" + std::to_string(i + 1) + "\\prem.xml",
                          test::TableProject(good, PremExam::kParent));
    test::WritePeerFile("title", std::string(PremExam::kParent) + "title1.prtl", test::TableTitle(good));
    // One section of one item per category.
    const velmora::test::QuillonMarking m = velmora::test::MarkThroughQuillon(rows.size());
    ASSERT_TRUE(m.marked) << m.error;
    const std::vector<uint8_t>& results = m.results;
    const double total = m.total;
    RecordProperty(good ? "good_log" : "bad_log", platform::text::GbkToUtf8Lossy(m.log));
    double expected = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Each section is followed directly by its single item, so section i starts after i such
      // pairs, and its item kSectionSize further on.
      const size_t section = (kSectionSize + kItemSize) * i;
      ASSERT_EQ(QuillonInt32At(results, section + 48), 1);
      const size_t item = section + kSectionSize;
      EXPECT_EQ(QuillonInt32At(results, item + 36), 129);
      // A row that gives the share 0.5 is expected to earn 5 of its 10 points.
      const double want = 10.0 * (good ? rows[i].good : rows[i].bad);
      // The item's mark is stored as a float, so the expected value is narrowed before comparing.
      // The total is a double and is compared as one.
      EXPECT_FLOAT_EQ(QuillonFloatAt(results, item + 96), static_cast<float>(want)) << (good ? "good: " : "bad: ")
                                                                              << rows[i].line;
      expected += want;
    }
    EXPECT_DOUBLE_EQ(total, expected);
  }
  platform::time::SetClock(nullptr);
}

}  // namespace
}  // namespace vostrel
