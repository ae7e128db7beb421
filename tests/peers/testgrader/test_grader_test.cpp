// The test plug-in loaded by name through the module layer, as the
// dispatcher loads plug-in graders: one library, calls on fresh state,
// freed and loaded again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "grading/support/caller_key.h"
#include "platform/module/module.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
using ReportEntry = double (*)(const char*, const char*, const char*, char*);
using Entry = double (*)(const char*, const char*, const char*);

class TestGraderPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier sink is kept because sink_ dies with the fixture; TearDown puts the old one back
    // first.
    previous_ = platform::ui::SetMessageSink(&sink_);
    fsys::create_directories(folderNative_);
    ASSERT_TRUE(library_.Load("TestGrader.dll")) << library_.error();
    grade_ = library_.Function<ReportEntry>("TestGrader");
    ASSERT_NE(grade_, nullptr) << library_.error();
  }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  // One call with the rule lines as the dispatcher sends them.
  double Grade(const std::string& rules, const char* key = grading::CallerKey()) {
    // The filler tells a report the call never wrote (still 'x') from one it set to the empty
    // string.
    std::memset(report_, 'x', sizeof report_);
    return grade_(("&&D&&\r\n" + rules).c_str(), folder_, key, report_);
  }
  std::string Pto() const { return velmora::test::ReadFile(folderNative_ / "pto.txt"); }

  velmora::test::TempRoot root_;
  const char* folder_ = "D:\\KS\\0001";
  // Built from root_, so it must stay declared after it; it is the native side of folder_.
  fsys::path folderNative_ = root_.drive('d') / "KS" / "0001";
  platform::module::Library library_;
  ReportEntry grade_ = nullptr;
  char report_[1024];
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

TEST_F(TestGraderPlugIn, ScriptedLinesGradeThroughTheFrame) {
  // Points are divided by 10, not by the sum of the weights: 6 × 1 + 4 × 0.5 = 8 gives 0.8.
  EXPECT_DOUBLE_EQ(Grade("&6 SCORE 1\r\n&4 score 0.5"), 0.8);
  EXPECT_STREQ(report_, "");
  EXPECT_DOUBLE_EQ(Grade("&4 SCORE -0.5"), -0.2);
  // 20 points would make 2.0; the result is capped at 1.0.
  EXPECT_DOUBLE_EQ(Grade("&20 SCORE 1"), 1.0);
  // ERROR lets the run go on, FATAL ends it: the last SCORE leaves no line in pto.txt.
  EXPECT_EQ(Grade("&5 SCORE 1\r\n&5 ERROR 7\r\n&5 FATAL 29\r\n&5 SCORE 1"), 10000.0);
  EXPECT_EQ(Grade("&5 SCORE 1\r\nSTOP 3\r\n&5 SCORE 1"), 0.0);
  velmora::test::WriteFile(folderNative_ / "Answer.PSD", "x");
  EXPECT_DOUBLE_EQ(Grade("&5 EXISTS answer.psd\r\n&5 EXISTS missing.psd"), 0.5);
  // The six calls above append to one pto.txt, each counting its lines from 0 again. The columns
  // are line index, weighted points and code; the points stand uncapped, as the 20.000000 shows.
  EXPECT_EQ(Pto(),
            "0\t6.000000\t0\n1\t2.000000\t0\n"
            "0\t-2.000000\t0\n"
            "0\t20.000000\t0\n"
            "0\t5.000000\t0\n1\t0.000000\t7\n2\t0.000000\t29\n"
            "0\t5.000000\t0\n1\t0.000000\t3\n"
            "0\t5.000000\t0\n1\t0.000000\t0\n");
}

TEST_F(TestGraderPlugIn, WrongKeyGivesZeroAndTouchesNothing) {
  std::string key = grading::CallerKey();
  // A 19-character prefix of the key and the key with one character added must both fail, so a
  // partial match is not enough.
  EXPECT_EQ(Grade("&10 SCORE 1", key.substr(0, 19).c_str()), 0.0);
  EXPECT_EQ(Grade("&10 SCORE 1", (key + "0").c_str()), 0.0);
  EXPECT_EQ(report_[0], 'x');
  EXPECT_FALSE(fsys::exists(folderNative_ / "pto.txt"));
}

TEST_F(TestGraderPlugIn, EveryCallStartsAfresh) {
  // The first call leaves an And group and a knowledge point open.
  EXPECT_DOUBLE_EQ(Grade("BEGINCOMMENT[a][5]\r\n&5 SCORE 1\r\nBeginAnd\r\n&5 SCORE 0.5"), 0.75);
  // The knowledge point was never closed, so the report holds its name without the completion
  // figures.
  EXPECT_STREQ(report_, "\r\na\t");
  // Nothing of it is open in the second: its EndAnd has no BeginAnd.
  EXPECT_EQ(Grade("&10 SCORE 1\r\nEndAnd"), 0.0);
  // The unmatched EndAnd ends the run with 0.0 despite the 10 points before it, and the report
  // stays unwritten.
  EXPECT_EQ(report_[0], 'x');
  EXPECT_DOUBLE_EQ(Grade("BEGINCOMMENT[b][10]\r\n&10 SCORE 1\r\nENDCOMMENT"), 1.0);
  EXPECT_STREQ(report_, "\r\nb\t知识点完成度：100.00% 知识点占总分比例：100.00%\r\n");

  // Freed and loaded again, it still grades.
  library_.Free();
  EXPECT_FALSE(library_.IsLoaded());
  // The name is in another case than in SetUp and must still find the library.
  ASSERT_TRUE(library_.Load("testgrader.DLL")) << library_.error();
  // The old pointer led into the freed library, so the entry is looked up again before Grade uses
  // it.
  grade_ = library_.Function<ReportEntry>("TestGrader");
  ASSERT_NE(grade_, nullptr);
  EXPECT_DOUBLE_EQ(Grade("&10 SCORE 0.25"), 0.25);
}

TEST_F(TestGraderPlugIn, BoxesReachTheCallersSink) {
  // An ENDCOMMENT with nothing open costs the 5 points already earned and raises one message box,
  // which must arrive in the sink set by the test program.
  EXPECT_EQ(Grade("&5 SCORE 1\r\nENDCOMMENT"), 0.0);
  // Fatal on failure, because the next line indexes the first box.
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "ENDCOMMENT需对应BEGINCOMMENT\r\n");
}

TEST_F(TestGraderPlugIn, StandsInForThePlugInEntries) {
  for (const char* name : {"AuthwareScore", "WaveScore", "PremScore", "Calvone", "OEScore", "checkdescription",
                           "Nolvex", "Brindlex", "AccessScore"}) {
    auto entry = library_.Function<Entry>(name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_DOUBLE_EQ(entry("&&D&&\r\n&10 SCORE 0.3", folder_, grading::CallerKey()), 0.3) << name;
    // The key check holds for the three-argument entries too, which have no report to pass.
    EXPECT_EQ(entry("&&D&&\r\n&10 SCORE 0.3", folder_, "wrong"), 0.0) << name;
  }
  auto lumbrel = library_.Function<ReportEntry>("Lumbrel");
  ASSERT_NE(lumbrel, nullptr);
  EXPECT_EQ(lumbrel("&&D&&\r\nFATAL 2", folder_, grading::CallerKey(), report_), 10000.0);
  // Only the entries are exported, not the frame inside.
  EXPECT_EQ(library_.Symbol("_ZN7grading14CheckCallerKeyEPKc"), nullptr);
}

}  // namespace
