// The exports of libAmbrel.so, loaded by name as the dispatcher loads it,
// and a paper with a wave question marked end to end through Quillon.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/media/ambrel/wave_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace ambrel {
namespace {

using test::WaveExam;
using Export = double (*)(const char*, const char*, const char*);
using AddExport = int32_t (*)(int32_t, int32_t);

// Two lines of weight 5. The second writes its names in lower case, so full marks also show that
// the case of check and argument names does not matter.
constexpr const char* kTwoSettings =
    "&&D&&\r\n"
    "&5 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2, SamplesPerSec=22050)\r\n"
    "&5 waveseting(srcfile=src.wav, descfile=out.wav, mode=1, BitNumPerSample=16)\r\n";

class AmbrelExport : public ::testing::Test {
 protected:
  // The fatal assertions end the set-up before score_ could be called as a null pointer.
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Ambrel.dll")) << library_.error();
    score_ = library_.Function<Export>("WaveScore");
    ASSERT_NE(score_, nullptr);
    // The source is a tenth of a second of stereo sound at 22050 samples a second and 16 bits. The
    // result is made from it with no format options, so that it meets all the settings in
    // kTwoSettings.
    WaveExam::Sox({"-n", "-r", "22050", "-b", "16", "-c", "2", "src.wav", "synth", "0.1", "sine", "440"});
    WaveExam::Sox({"src.wav", "out.wav"});
  }
  // Declared first, so it is built before the library is loaded and before SetUp writes the wave
  // files.
  WaveExam exam_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(AmbrelExport, ScoresAndTheCallerKey) {
  const std::string key = grading::CallerKey();
  // Channel and rate give 2 of 2 on the first line, the bits 1 of 1 on the second: 5 + 5 = 10
  // weight units, × 0.1 = 1.0.
  EXPECT_DOUBLE_EQ(score_(kTwoSettings, WaveExam::kAnswerFolder, key.c_str()), 1.0);
  // Every call starts afresh.
  EXPECT_DOUBLE_EQ(score_(kTwoSettings, WaveExam::kAnswerFolder, key.c_str()), 1.0);
  // A key without its first character and a null key must both give 0.0 with an otherwise perfect
  // answer, while a key in lower case is accepted.
  EXPECT_EQ(score_(kTwoSettings, WaveExam::kAnswerFolder, key.substr(1).c_str()), 0.0);
  EXPECT_EQ(score_(kTwoSettings, WaveExam::kAnswerFolder, nullptr), 0.0);
  EXPECT_DOUBLE_EQ(score_(kTwoSettings, WaveExam::kAnswerFolder, platform::text::LowerAscii(key).c_str()), 1.0);
  // No cap: weights above 10 give more than the question's marks.
  EXPECT_DOUBLE_EQ(score_("&&D&&\r\n&30 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2)\r\n",
                          WaveExam::kAnswerFolder, key.c_str()),
                   3.0);
  // A missing result file, a missing folder, no rules: 0.0.
  EXPECT_EQ(score_("&&D&&\r\n&10 WaveSeting(SrcFile=src.wav, DescFile=none.wav, Mode=1, Channel=2)\r\n",
                   WaveExam::kAnswerFolder, key.c_str()),
            0.0);
  EXPECT_EQ(score_(kTwoSettings, "D:\\KS\\none", key.c_str()), 0.0);
  EXPECT_EQ(score_("", WaveExam::kAnswerFolder, key.c_str()), 0.0);
  // The key is right here, so the zero comes from the null rule text and folder, which the export
  // has to survive.
  EXPECT_EQ(score_(nullptr, nullptr, key.c_str()), 0.0);
  // No per-rule report is written.
  EXPECT_FALSE(platform::fs::Exists(std::string(WaveExam::kAnswerFolder) + "\\pto.txt"));

  // The second export is looked up by name as well, which fails if it drops out of the library's
  // exported names.
  auto add = library_.Function<AddExport>("MyAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 40), 42);
  EXPECT_EQ(add(-5, 3), -2);
}

constexpr size_t kSectionSize = velmora::test::kQuillonSectionSize;
using velmora::test::QuillonFloatAt;
using velmora::test::QuillonInt32At;

// Here the grader is reached through the whole marking of a paper instead of a direct call, so the
// item's kind code has to lead to this library.
TEST_F(AmbrelExport, APaperWithAWaveQuestionThroughQuillon) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  // Channels and rate right, bits wrong: 5 + 2.5 of 10 weight units.
  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
      {{"CoolEdit操作题", 128, "CE1",
        velmora::test::PracticalText(
            "把声音另存为双声道。",
            "&5 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2)\r\n"
            "&5 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, SamplesPerSec=22050, BitNumPerSample=8)\r\n",
            "CE1")}});
  ASSERT_TRUE(m.marked) << m.error;
  platform::time::SetClock(nullptr);
  // The log is turned from GBK into UTF-8 so that it can be stored readably in the test report.
  RecordProperty("log", platform::text::GbkToUtf8Lossy(m.log));
  const std::vector<uint8_t>& results = m.results;
  const double total = m.total;
  EXPECT_EQ(QuillonInt32At(results, 48), 1);                 // one item
  // The item's own record starts one section into the results; the count before it lies in the
  // first section.
  EXPECT_EQ(QuillonInt32At(results, kSectionSize + 36), 128);  // its kind code
  EXPECT_FLOAT_EQ(QuillonFloatAt(results, kSectionSize + 92), 10.0f);
  EXPECT_FLOAT_EQ(QuillonFloatAt(results, kSectionSize + 96), 7.5f);
  // The paper has a single item, so the total must equal that item's 7.5.
  EXPECT_DOUBLE_EQ(total, 7.5);
}

}  // namespace
}  // namespace ambrel
