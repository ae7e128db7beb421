// The export of libDabrel.so, loaded by name as the dispatcher loads it,
// and a paper with an Access question marked end to end through Quillon.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/programs/dabrel/dabrel_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/paper_fixture.h"

namespace dabrel {
namespace {

using test::AccessExam;
using Export = double (*)(const char*, const char*, const char*);

class DabrelExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Dabrel.dll")) << library_.error();
    score_ = library_.Function<Export>("AccessScore");
    ASSERT_NE(score_, nullptr);
  }
  AccessExam exam_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(DabrelExport, ScoresAndTheCallerKey) {
  const std::string key = grading::CallerKey();
  const char* rules = "&&D&&\r\nopendatabase nwind.mdb\r\n&4 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n";
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, key.c_str()), 0.4);
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, key.c_str()), 0.4);
  EXPECT_DOUBLE_EQ(score_(rules, AccessExam::kAnswerFolder, platform::text::LowerAscii(key).c_str()), 0.4);
  EXPECT_EQ(score_(rules, AccessExam::kAnswerFolder, key.substr(1).c_str()), 0.0);
  EXPECT_EQ(score_(rules, AccessExam::kAnswerFolder, nullptr), 0.0);
  EXPECT_EQ(score_(nullptr, nullptr, key.c_str()), 0.0);
}

constexpr int kSectionSize = 52;
constexpr int kItemSize = 100;
using QuillonExport = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                               const char*, int, int, char*);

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

// Rule texts of Access questions and the marks (of 10) each earns.
struct MarkedRule {
  const char* rules;
  float marks;
};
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
  velmora::test::PaperDescription paper;
  paper.candidateId = "0001";
  paper.examFlag = "0123456789012345678";
  paper.paperNumber = 1;
  // A practical category holds one question; every question names the one
  // answer folder that holds the databases.
  for (const MarkedRule& r : kRules) {
    velmora::test::PaperCategory category;
    category.name = "Access操作题";
    category.type = 4;
    category.kind = 11;
    velmora::test::PaperQuestion question;
    question.score = "10";
    question.tag = "AC1";
    question.text = std::string("按要求修改数据库。\r\n&&D&&\r\n") + r.rules + "&&Z&&\r\nAC1\r\n";
    category.questions.push_back(question);
    paper.categories.push_back(category);
  }
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 0x5A, *platform::fs::ToNative("D:\\KS\\0001"), &error)) << error;

  platform::module::Library quillon("Quillon.dll");
  ASSERT_TRUE(quillon.IsLoaded()) << quillon.error();
  auto mark = quillon.Function<QuillonExport>("Quillon");
  ASSERT_NE(mark, nullptr);
  const size_t n = std::size(kRules);
  // Per category: a section record and its one item.
  const size_t kRecord = kSectionSize + kItemSize;
  std::vector<uint8_t> results(n * kRecord, 0);
  std::vector<char> log(65536, 0);
  double total = -1;
  char ticket[] = "0001";
  char speed[33] = {};
  ASSERT_TRUE(mark(results.data(), static_cast<unsigned>(results.size()), &total, log.data(), 0, 0, ticket, "考生", 0,
                   0, 0x5A, "D:\\KS\\0001", 0, 0, speed));
  platform::time::SetClock(nullptr);
  RecordProperty("log", platform::text::GbkToUtf8Lossy(log.data()));
  float sum = 0;
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(platform::text::GbkToUtf8Lossy(kRules[i].rules));
    EXPECT_EQ(Int32At(results, i * kRecord + 48), 1);
    EXPECT_EQ(Int32At(results, i * kRecord + kSectionSize + 36), 11);
    EXPECT_FLOAT_EQ(FloatAt(results, i * kRecord + kSectionSize + 92), 10.0f);
    EXPECT_FLOAT_EQ(FloatAt(results, i * kRecord + kSectionSize + 96), kRules[i].marks);
    sum += kRules[i].marks;
  }
  EXPECT_FLOAT_EQ(static_cast<float>(total), sum);
}

}  // namespace
}  // namespace dabrel
