// The export of libDabrel.so, loaded by name as the dispatcher loads it,
// and a paper with an Access question marked end to end through Quillon.
#include <gtest/gtest.h>

#include "graders/programs/dabrel/dabrel_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"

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

}  // namespace
}  // namespace dabrel
