// The export of libDabrel.so, loaded by name as the dispatcher loads it,
// and a paper with an Access question marked end to end through Quillon.
#include <gtest/gtest.h>

#include <vector>

#include "graders/programs/dabrel/dabrel_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace dabrel {
namespace {

using test::AccessExam;
using Export = double (*)(const char*, const char*, const char*);

// Loads the grader library and looks up its export anew for each test. The answer folder is built
// with the fixture, before SetUp runs, and score_ is valid only while library_ stays loaded.
class DabrelExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first so that a machine without the sample databases skips the test instead of failing
    // it.
    VELMORA_NEEDS_REFERENCE_DATA("mdb");
    ASSERT_TRUE(library_.Load("Dabrel.dll")) << library_.error();
    score_ = library_.Function<Export>("AccessScore");
    ASSERT_NE(score_, nullptr);
  }
  // Declared before library_, so it is destroyed after it and the folder outlives the loaded
  // library.
  AccessExam exam_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

// A fully passed line of weight 4 gives 4 × 0.1 = 0.4. The key is accepted in lower case, but a
// key short of its first character or a null key gives 0.0, as do null rules and folder with a
// good key.
TEST_F(DabrelExport, ScoresAndTheCallerKey) {
  const std::string key = grading::CallerKey();
  const char* rules = "&&D&&\r\nopendatabase nwind.mdb\r\n&4 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n";
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, key.c_str()), 0.4);
  // The same call again must give the same score, which shows that no marks carry over from the
  // first run.
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, key.c_str()), 0.4);
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, platform::text::LowerAscii(key).c_str()), 0.4);
  EXPECT_EQ(score_(rules, AccessExam::kAnswerFolder, key.substr(1).c_str()), 0.0);
  EXPECT_EQ(score_(rules, AccessExam::kAnswerFolder, nullptr), 0.0);
  EXPECT_EQ(score_(nullptr, nullptr, key.c_str()), 0.0);
}

// Rule texts of Access questions and the marks (of 10) each earns.
struct MarkedRule {
  const char* rules;
  float marks;
};
// Partial marks are the weight times the share of items passed. The second rule passes one of two
// items, 10 × 1/2 = 5. The third earns its 6 but nothing for the form line, as stored designs are
// not read. The fourth earns 5 plus two of four items, 5 × 2/4 = 2.5.
const MarkedRule kRules[] = {
    {"opendatabase nwind.mdb\r\n&10 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n", 10.0f},
    {"opendatabase nwind.mdb\r\n&10 RANGE::TABLE(name=Products)->RANGE::FIELD(name=UnitPrice)"
     "->marktablefield(数据类型=货币, 数据类型=数字)\r\n",
     5.0f},
    {"opendatabase nwind.mdb\r\n&6 RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=ProductName)"
     "->marksourcefield(表=Products, 排序=升序)\r\n&4 RANGE::FORM(name=Products)->markform(宽度=10厘米)\r\n",
     6.0f},
    {"opendatabase ASampleDatabase.accdb\r\n&5 RANGE::TABLE(\"name=Asset Items\")->marktableformat(字体=Arial, 字号=小五)\r\n"
     "&5 RANGE::TABLE(\"name=Asset Items\")->RANGE::RECORD(index=1)->markrecord(Cost=1995, Owner=Marketing, Owner=Sales, Model=x)\r\n",
     7.5f},
    {"opendatabase none.mdb\r\n&10 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n", 0.0f},
    {"opendatabase DateTestDatabase.mdb\r\nBeginOr\r\n&4 RANGE::TABLE(name=DateTest)->markrecord(count=6)\r\n"
     "BeginAnd\r\nEndAnd\r\nEndOr\r\n",
     0.0f},
};

TEST_F(DabrelExport, APaperOfAccessQuestionsThroughQuillon) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  // A practical category holds one question; every question names the one
  // answer folder that holds the databases.
  std::vector<velmora::test::PracticalQuestion> questions;
  for (const MarkedRule& r : kRules)
    questions.push_back({"Access操作题", 11, "AC1", velmora::test::PracticalText("按要求修改数据库。", r.rules, "AC1")});
  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(questions);
  // Reset before the first ASSERT, which may return early and would otherwise leave the global
  // clock pointing at a destroyed local.
  platform::time::SetClock(nullptr);
  ASSERT_TRUE(m.marked) << m.error;
  RecordProperty("log", platform::text::GbkToUtf8Lossy(m.log));
  // Per category: a section record and its one item.
  const size_t kRecord = velmora::test::kQuillonSectionSize + velmora::test::kQuillonItemSize;
  const size_t kItem = velmora::test::kQuillonSectionSize;
  float sum = 0;
  // Records lie in question order, each a section followed by its item, so question i's item
  // starts at i * kRecord + kItem. Its fields hold the 11 passed in above, the full 10 marks and
  // the marks earned.
  for (size_t i = 0; i < std::size(kRules); ++i) {
    SCOPED_TRACE(platform::text::GbkToUtf8Lossy(kRules[i].rules));
    EXPECT_EQ(velmora::test::QuillonInt32At(m.results, i * kRecord + 48), 1);
    EXPECT_EQ(velmora::test::QuillonInt32At(m.results, i * kRecord + kItem + 36), 11);
    EXPECT_FLOAT_EQ(velmora::test::QuillonFloatAt(m.results, i * kRecord + kItem + 92), 10.0f);
    EXPECT_FLOAT_EQ(velmora::test::QuillonFloatAt(m.results, i * kRecord + kItem + 96), kRules[i].marks);
    sum += kRules[i].marks;
  }
  // The paper total is the plain sum of the questions: 10 + 5 + 6 + 7.5 + 0 + 0 = 28.5.
  EXPECT_FLOAT_EQ(static_cast<float>(m.total), sum);
}

}  // namespace
}  // namespace dabrel
