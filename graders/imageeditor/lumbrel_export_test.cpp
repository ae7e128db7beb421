// The export of libLumbrel.so, loaded by name as the dispatcher loads it:
// the caller key, the report buffer and pto.txt.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "platform/automation/photoshop_codes.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace psm = test::psm;
using Export = double (*)(const char*, const char*, const char*, char*);

// Gradings append to this file, so a later read within one test sees the lines of its earlier runs
// too.
constexpr const char* kPto = "D:\\KS\\0001\\PS1\\pto.txt";

class LumbrelExport : public ::testing::Test {
 protected:
  // The answer must be put before the layer is added: the simulated editor was reset when exam_
  // was built, so files[0] is the document PutAnswer has just pushed.
  void SetUp() override {
    ASSERT_TRUE(library_.Load("lumbrel.dll")) << library_.error();
    lumbrel_ = library_.Function<Export>("Lumbrel");
    ASSERT_NE(lumbrel_, nullptr);
    exam_.PutAnswer("答案.psd");
    psm::AddLayer(*psm::RunningEditor().files[0], "标题");
    // The 'x' fill lets a test tell a buffer that was never written from one that received an
    // empty report.
    std::memset(report_, 'x', sizeof report_);
  }
  // Calls the loaded function pointer, not the class behind it, so each grading passes through the
  // library boundary with the fixture's folder and buffer.
  double Grade(const std::string& rule, const char* key = grading::CallerKey()) {
    return lumbrel_(rule.c_str(), Exam::kAnswerFolder, key, report_);
  }
  Exam exam_;
  platform::module::Library library_;
  Export lumbrel_ = nullptr;
  char report_[1024];
};

constexpr const char* kExists = "&5 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n";

// A key one character short, one too long and a null one are refused before anything happens: no
// report, no pto.txt, no opened document. Letter case does not matter, as the lowered key grades
// to 1.0.
TEST_F(LumbrelExport, TheCallerKey) {
  std::string key = grading::CallerKey();
  std::string rule = "&&D&&\r\nOpenFile 答案.psd\r\n" + std::string(kExists) + kExists;
  EXPECT_EQ(Grade(rule, key.substr(0, 19).c_str()), 0.0);
  EXPECT_EQ(Grade(rule, (key + "A").c_str()), 0.0);
  EXPECT_EQ(Grade(rule, nullptr), 0.0);
  EXPECT_EQ(report_[0], 'x');  // untouched
  EXPECT_FALSE(platform::fs::Exists(kPto));
  EXPECT_TRUE(psm::RunningEditor().opened.empty());
  std::string lower = platform::text::LowerAscii(key);
  EXPECT_EQ(Grade(rule, lower.c_str()), 1.0);
}

TEST_F(LumbrelExport, ResultsAndThePerRuleReport) {
  // No section D: nothing evaluated, pto.txt made and left empty.
  EXPECT_EQ(Grade("&&A&&\r\nOpenFile 答案.psd\r\n"), 0.0);
  EXPECT_STREQ(report_, "");
  EXPECT_TRUE(platform::fs::Exists(kPto));
  EXPECT_EQ(Exam::Read(kPto), "");

  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\n" + std::string(kExists) + kExists), 1.0);
  EXPECT_EQ(Exam::Read(kPto), "0\t0.000000\t0\n1\t5.000000\t0\n2\t5.000000\t0\n");
  // Twelve in all is still 1.0; a negative sum stays negative; pto.txt grows.
  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\n" + std::string(kExists) + kExists +
                  "&2 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"),
            1.0);
  // Only the upper end is capped: -5 / 10 comes back as -0.5.
  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\n&-5 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"), -0.5);
  // Three lines of 13 characters and the first 3 of the next make 42; the line index starts again
  // at 0 because the second run was appended.
  EXPECT_EQ(Exam::Read(kPto).substr(0, 42), "0\t0.000000\t0\n1\t5.000000\t0\n2\t5.000000\t0\n0\t0");
}

TEST_F(LumbrelExport, AFatalCodeOnTheThirdLine) {
  // The background colour cannot be read: fatal, the run ends there.
  exam_.WriteRecord("Photoshop 已启动\n");
  psm::RunningEditor().failingMembers = {platform::automation::photoshop::code::kBackgroundColor};
  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\n" + std::string(kExists) +
                  "RANGE::Record->BackGroundColor(ColorR=1)\r\n" + kExists),
            10000.0);
  EXPECT_EQ(Exam::Read(kPto), "0\t0.000000\t0\n1\t5.000000\t0\n2\t0.000000\t25\n");
  EXPECT_EQ(psm::RunningEditor().quitCount, 1);
}

TEST_F(LumbrelExport, KnowledgePointReport) {
  // One of two 1.5-mark lines is met: 1.5 / 10 is 0.15, 1.5 of the point's 3 marks is 50%, and 3
  // of 10 marks is the 30% share.
  EXPECT_NEAR(Grade("&&D&&\r\nOpenFile 答案.psd\r\nBEGINCOMMENT[排版][3]\r\n&1.5 RANGE::Document->RANGE::ArtLayer(name=标题)->Exist\r\n"
                    "&1.5 RANGE::Document->RANGE::ArtLayer(name=无)->Exist\r\nENDCOMMENT\r\n"),
              0.15, 1e-9);
  EXPECT_STREQ(report_, "\r\n排版\t知识点完成度：50.00% 知识点占总分比例：30.00%\r\n");
  // A nesting error: 0.0, nothing reported, the editor not told to quit.
  psm::RunningEditor().quitCount = 0;
  // The first grading filled the buffer, so it is marked again before checking that the nesting
  // error leaves it alone.
  std::memset(report_, 'x', sizeof report_);
  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\nBEGINCOMMENT[排版][3]\r\nBEGINCOMMENT[又][1]\r\n"), 0.0);
  EXPECT_EQ(report_[0], 'x');
  EXPECT_EQ(psm::RunningEditor().quitCount, 0);
  EXPECT_EQ(exam_.Boxes().back(), "BEGINCOMMENT不可嵌套使用");
}

TEST_F(LumbrelExport, AHeldReportFileIsDroppedNotWaitedFor) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  Exam::Write(kPto, "old\n");
  platform::fs::File holder;
  // Opening with no sharing keeps the grader from writing pto.txt. The result must still be 1.0
  // and the old text must survive.
  ASSERT_TRUE(holder.Open(kPto, platform::fs::kAccessRead, platform::fs::kShareNone, platform::fs::kOpenExisting));
  EXPECT_EQ(Grade("&&D&&\r\nOpenFile 答案.psd\r\n" + std::string(kExists) + kExists), 1.0);
  holder.Close();
  EXPECT_EQ(Exam::Read(kPto), "old\n");
  // The waiting is spent on the fake clock, so the test shows that the grader waited before
  // dropping the report without real delay.
  EXPECT_GE(clock.slept(), 500u);
  // The clock is a local object, so it must be taken out before it goes out of scope.
  platform::time::SetClock(nullptr);
}

}  // namespace
}  // namespace lumbrel
