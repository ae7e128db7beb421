// The export of libVostrel.so, loaded by name as the dispatcher loads it,
// and the rule table marked end to end through Quillon: one Premiere
// question per rule line, on the passing and then the failing projects.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/media/vostrel/prem_testkit.h"
#include "platform/module/module.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/paper_fixture.h"

namespace vostrel {
namespace {

using test::PremExam;
using Export = double (*)(const char*, const char*, const char*);
using QuillonExport = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                               const char*, int, int, char*);
constexpr int kSectionSize = 52;
constexpr int kItemSize = 100;

float FloatAt(const std::vector<uint8_t>& b, size_t at) {
  float f;
  std::memcpy(&f, b.data() + at, sizeof f);
  return f;
}
int32_t Int32At(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

TEST(VostrelExport, ScoresAndTheCallerKey) {
  PremExam exam;
  exam.WriteTable(true);
  platform::module::Library library;
  ASSERT_TRUE(library.Load("Vostrel.dll")) << library.error();
  auto score = library.Function<Export>("PremScore");
  ASSERT_NE(score, nullptr);
  const std::string key = grading::CallerKey();
  const std::string rule = "&&D&&\r\nOpenFile prem.xml\r\n&10 " + std::string(test::RuleTable()[0].line) + "\r\n";
  EXPECT_DOUBLE_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.c_str()), 1.0);
  EXPECT_DOUBLE_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.c_str()), 1.0);  // every call afresh
  EXPECT_EQ(score(rule.c_str(), PremExam::kAnswerFolder, key.substr(1).c_str()), 0.0);
  EXPECT_EQ(score(rule.c_str(), PremExam::kAnswerFolder, nullptr), 0.0);
  EXPECT_EQ(score(rule.c_str(), "D:\\KS\\none", key.c_str()), 0.0);
  EXPECT_EQ(score(nullptr, nullptr, key.c_str()), 0.0);
  EXPECT_EQ(score("", PremExam::kAnswerFolder, key.c_str()), 0.0);
}

TEST(VostrelExport, TheRuleTableThroughQuillon) {
  PremExam exam;
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  const auto& rows = test::RuleTable();
  velmora::test::PaperDescription paper;
  paper.candidateId = "0001";
  paper.examFlag = "0123456789012345678";
  paper.paperNumber = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    // A practical category holds one question.
    velmora::test::PaperCategory category;
    category.name = "Premiere操作题";
    category.type = 4;
    category.kind = 129;
    velmora::test::PaperQuestion question;
    question.score = "10";
    question.tag = "PR" + std::to_string(i + 1);
    question.text = "编辑影片。\r\n&&D&&\r\nOpenFile prem.xml\r\n&10 " + std::string(rows[i].line) + "\r\n&&Z&&\r\n" +
                    question.tag + "\r\n";
    category.questions.push_back(question);
    paper.categories.push_back(category);
  }
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 0x5A, *platform::fs::ToNative("D:\\KS\\0001"), &error)) << error;

  platform::module::Library quillon("Quillon.dll");
  ASSERT_TRUE(quillon.IsLoaded()) << quillon.error();
  auto mark = quillon.Function<QuillonExport>("Quillon");
  ASSERT_NE(mark, nullptr);
  for (bool good : {true, false}) {
    for (size_t i = 0; i < rows.size(); ++i)
      test::WritePeerFile("project", std::string(PremExam::kParent) + "PR" + std::to_string(i + 1) + "\\prem.xml",
                          test::TableProject(good, PremExam::kParent));
    test::WritePeerFile("title", std::string(PremExam::kParent) + "title1.prtl", test::TableTitle(good));
    // One section of one item per category.
    std::vector<uint8_t> results((kSectionSize + kItemSize) * rows.size(), 0);
    std::vector<char> log(65536, 0);
    double total = -1;
    char ticket[] = "0001";
    char speed[33] = {};
    ASSERT_TRUE(mark(results.data(), static_cast<unsigned>(results.size()), &total, log.data(), 0, 0, ticket, "考生",
                     0, 0, 0x5A, "D:\\KS\\0001", 0, 0, speed));
    RecordProperty(good ? "good_log" : "bad_log", platform::text::GbkToUtf8Lossy(log.data()));
    double expected = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const size_t section = (kSectionSize + kItemSize) * i;
      ASSERT_EQ(Int32At(results, section + 48), 1);
      const size_t item = section + kSectionSize;
      EXPECT_EQ(Int32At(results, item + 36), 129);
      const double want = 10.0 * (good ? rows[i].good : rows[i].bad);
      EXPECT_FLOAT_EQ(FloatAt(results, item + 96), static_cast<float>(want)) << (good ? "good: " : "bad: ")
                                                                              << rows[i].line;
      expected += want;
    }
    EXPECT_DOUBLE_EQ(total, expected);
  }
  platform::time::SetClock(nullptr);
}

}  // namespace
}  // namespace vostrel
