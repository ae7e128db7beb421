// The wave edit checks on results made by sox (trim, pad, concatenation,
// fade, echo, volume) from generated sources, and on byte fixtures whose
// fade measures are worked out by hand.
#include "graders/media/ambrel/wave_checks.h"

#include <gtest/gtest.h>

#include "graders/media/ambrel/wave_file.h"
#include "graders/media/ambrel/wave_testkit.h"

namespace ambrel {
namespace {

using test::EightBit;
using test::WaveExam;

// 10 s of a rising sweep, 8-bit mono at 8000 Hz: 80000 frames.
void MakeSweep(const std::string& name, const char* seconds = "10", const char* bits = "8") {
  WaveExam::Sox({"-n", "-r", "8000", "-b", bits, "-c", "1", name, "synth", seconds, "sine", "300-2500"});
}

std::string Delete(const std::string& result, const std::string& location, const char* cnt = "10",
                   const char* del = "2") {
  return "WaveDelete(SrcFile=src.wav, DescFile=" + result + ", Location=" + location + ", WaveCnt=" + cnt +
         ", Delete=" + del + ")";
}

TEST(WaveDelete, ResultsMadeBySox) {
  WaveExam exam;
  MakeSweep("src.wav");
  WaveExam::Sox({"src.wav", "left.wav", "trim", "2"});          // the first 2 s deleted
  WaveExam::Sox({"src.wav", "right.wav", "trim", "0", "8"});    // the last 2 s deleted
  WaveExam::Sox({"src.wav", "both.wav", "trim", "1", "8"});     // 1 s at each end
  WaveExam::Sox({"src.wav", "long.wav", "pad", "0", "2.5"});    // 100000 frames
  WaveExam::Sox({"src.wav", "a.wav", "trim", "0", "4"});
  WaveExam::Sox({"src.wav", "b.wav", "trim", "6"});
  WaveExam::Sox({"a.wav", "b.wav", "middle.wav"});              // 4 s … 6 s deleted
  WaveExam::Sox({"-D", "src.wav", "quiet.wav", "trim", "0", "8", "vol", "0.9"});  // right, not byte-equal
  struct Case {
    std::string result, location;
    double points;
  } cases[] = {
      {"left.wav", "Left", 1},     {"left.wav", "Right", 0},       {"left.wav", "L", 1},
      {"long.wav", "Left", 0},     // |64000 − 100000| / 64000 = 0.5625 > 0.5
      {"right.wav", "Right", 1},   {"right.wav", "Left", 0},       {"quiet.wav", "Right", 1},
      {"middle.wav", "Middle", 1}, {"middle.wav", "M", 1},         {"middle.wav", "mid", 0},  // case-sensitive
      {"right.wav", "Middle", 0.5},  // only the heads are kept
      {"both.wav", "BLeftRight", 1}, {"left.wav", "BLeftRight", 0},
      {"src.wav", "Right", 1},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(exam.Points(Delete(c.result, c.location)), c.points) << c.result << " " << c.location;
  // Nothing deleted and nothing expected deleted: all four tests hold.
  EXPECT_DOUBLE_EQ(exam.Points(Delete("src.wav", "", "10", "0")), 4.0);
}

TEST(WaveDelete, WhatScoresNothing) {
  WaveExam exam;
  MakeSweep("src.wav", "1");
  MakeSweep("src16.wav", "1", "16");
  WaveExam::Write("bad.wav", "RIFF");
  const char* lines[] = {
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=Right, WaveCnt=10)",  // four arguments
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=Right, WaveCnt=10, Delete=0, Mode=1)",
      "WaveDelete(SrcFile=src16.wav, DescFile=src16.wav, Location=Right, WaveCnt=10, Delete=0)",  // 16-bit
      "WaveDelete(SrcFile=src.wav, DescFile=none.wav, Location=Right, WaveCnt=10, Delete=0)",
      "WaveDelete(SrcFile=src.wav, DescFile=bad.wav, Location=Right, WaveCnt=10, Delete=0)",
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=Right, WaveCnt=10, Delete=10)",  // t = 0
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=Right, WaveCnt=0, Delete=0)",    // 0 / 0
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=Right, WaveCnt=1, Delete=-1e300)",
      "WaveDelete(SrcFile=src.wav, DescFile=src.wav, Location=, WaveCnt=10, Delete=-20)",  // t = 3 F_S
  };
  for (const char* line : lines) EXPECT_EQ(exam.Points(line), 0.0) << line;
}

TEST(WaveAdd, ClipsInsertedBySox) {
  WaveExam exam;
  MakeSweep("src.wav", "2");
  WaveExam::Sox({"-n", "-r", "8000", "-b", "8", "-c", "1", "clip.wav", "synth", "0.5", "sine", "1000"});
  WaveExam::Sox({"clip.wav", "src.wav", "before.wav"});
  WaveExam::Sox({"src.wav", "clip.wav", "after.wav"});
  auto add = [&](const std::string& result, const std::string& location) {
    return exam.Points("WaveAdd(SrcFile=src.wav, AddSrcFile=clip.wav, DescFile=" + result +
                       ", Mode=1, Location=" + location + ")");
  };
  EXPECT_EQ(add("before.wav", "Left"), 1.0);
  EXPECT_EQ(add("before.wav", "Right"), 0.0);
  EXPECT_EQ(add("before.wav", ""), 1.0);
  EXPECT_EQ(add("after.wav", "Right"), 1.0);
  EXPECT_EQ(add("after.wav", "Left"), 0.0);
  EXPECT_EQ(add("src.wav", ""), 0.0);  // the length gate
  // A clip of 20 frames leaves nothing to look for.
  WaveExam::Write("tiny.wav", EightBit(std::vector<int>(20, 50)));
  WaveExam::Sox({"src.wav", "tiny.wav", "after_tiny.wav"});
  EXPECT_EQ(exam.Points("WaveAdd(SrcFile=src.wav, AddSrcFile=tiny.wav, DescFile=after_tiny.wav, Mode=1, Location=)"),
            0.0);
}

// A source of 224 samples of 100 and a result whose first 110 samples rise
// through ten levels of 11 samples (the fade region is [0, 111); its 111
// gains fill ten buckets of 11), then 99, 99 and the source unchanged.
std::vector<double> FadeInResult(const std::vector<int>& levels) {
  std::vector<double> r(224, 100);
  for (int k = 0; k < 110; ++k) r[k] = levels[k / 11];
  r[110] = r[111] = 99;
  return r;
}
// The mirror: the source unchanged up to 112, 99, 99, then ten levels.
std::vector<double> FadeOutResult(const std::vector<int>& levels) {
  std::vector<double> r(224, 100);
  r[112] = r[113] = 99;
  for (int i = 0; i < 110; ++i) r[114 + i] = levels[i / 11];
  return r;
}
std::vector<int> ToInts(const std::vector<double>& v) { return std::vector<int>(v.begin(), v.end()); }

TEST(FadeScore, BucketStepsAndLevelsWorkedOutByHand) {
  const std::vector<double> s(224, 100);
  const std::vector<int> rising{10, 20, 30, 40, 50, 60, 70, 80, 90, 95};
  int matched = -1;
  int bg = 11, ed = 61;
  // head = (100 − 10 − 1) / 100 = 0.89 and tail = (100 − 60 − 1) / 100 = 0.39.
  EXPECT_DOUBLE_EQ(FadeScore(s, FadeInResult(rising), 8000, true, {&bg, &ed}, matched), 1.0);
  EXPECT_EQ(matched, 2);
  int bg2 = 12, ed2 = 62;  // P = 101, Q = 101
  FadeScore(s, FadeInResult(rising), 8000, true, {&bg2, &ed2}, matched);
  EXPECT_EQ(matched, 0);
  int ed3 = 52;  // Q = 91
  FadeScore(s, FadeInResult(rising), 8000, true, {nullptr, &ed3}, matched);
  EXPECT_EQ(matched, 1);
  // Measured as a fade-out, the region is [111, 224): gains 0.99, then
  // 1.0 throughout: one rise and eight flat steps, 8/9.
  EXPECT_NEAR(FadeScore(s, FadeInResult(rising), 8000, false, {}, matched), 8.0 / 9, 1e-12);
  EXPECT_NEAR(FadeScore(s, FadeInResult({10, 20, 30, 40, 50, 45, 60, 70, 80, 90}), 8000, true, {}, matched), 8.0 / 9,
              1e-12);
  EXPECT_NEAR(FadeScore(s, FadeInResult({10, 20, 15, 40, 50, 45, 60, 70, 80, 90}), 8000, true, {}, matched), 7.0 / 9,
              1e-12);

  const std::vector<int> falling{95, 85, 75, 65, 55, 45, 35, 25, 15, 5};
  int obg = 50, oed = 0;  // head 0.44: P = 94; tail 0.94: Q = 94
  EXPECT_DOUBLE_EQ(FadeScore(s, FadeOutResult(falling), 8000, false, {&obg, &oed}, matched), 1.0);
  EXPECT_EQ(matched, 2);
  int obg2 = 46;  // P = 90
  FadeScore(s, FadeOutResult(falling), 8000, false, {&obg2, nullptr}, matched);
  EXPECT_EQ(matched, 0);

  // What cannot be measured scores 0: no change, a shorter result, fewer
  // than 11 gains, no rate.
  EXPECT_EQ(FadeScore(s, s, 8000, true, {}, matched), 0.0);
  EXPECT_EQ(FadeScore(s, std::vector<double>(100, 1), 8000, true, {}, matched), 0.0);
  std::vector<double> few(224, 100);
  for (int k = 1; k < 12; ++k) few[k] = 0;  // zero results give no gains
  few[111] = 99;
  EXPECT_EQ(FadeScore(s, few, 8000, true, {}, matched), 0.0);
  EXPECT_EQ(FadeScore(s, FadeInResult(rising), 0, true, {}, matched), 0.0);
}

TEST(WaveEffect, FixturesThroughTheRuleLine) {
  WaveExam exam;
  WaveExam::Write("s.wav", EightBit(std::vector<int>(224, 100)));
  WaveExam::Write("in.wav", EightBit(ToInts(FadeInResult({10, 20, 30, 40, 50, 60, 70, 80, 90, 95}))));
  WaveExam::Write("in8.wav", EightBit(ToInts(FadeInResult({10, 20, 30, 40, 50, 45, 60, 70, 80, 90}))));
  WaveExam::Write("in7.wav", EightBit(ToInts(FadeInResult({10, 20, 15, 40, 50, 45, 60, 70, 80, 90}))));
  auto effect = [&](const std::string& result, const std::string& name, const std::string& params) {
    return exam.Points("WaveEffect(SrcFile=s.wav, DescFile=" + result + ", Mode=1, Location=, EffectName=" + name +
                       params + ")");
  };
  EXPECT_DOUBLE_EQ(effect("in.wav", "FadeIn", ", ParaBg=11, ParaEd=61"), 1.0);
  EXPECT_DOUBLE_EQ(effect("in.wav", "FadeIn", ", ParaBg=11, ParaEd=62"), 0.5);
  // As a fade-out the same result measures 8/9 (flat steps), P = Q = 100.
  EXPECT_DOUBLE_EQ(effect("in.wav", "Fade", ", ParaBg=11, ParaEd=61"), 2.0);
  EXPECT_DOUBLE_EQ(effect("in.wav", "FadeOut", ", ParaBg=11, ParaEd=61"), 1.0);
  EXPECT_DOUBLE_EQ(effect("in.wav", "FadeOut", ", ParaBg=0, ParaEd=0"), 0.0);  // P = 89, Q = 39
  // tail = (100 − 45 − 1) / 100 = 0.54: Q = 46 + 54.
  EXPECT_DOUBLE_EQ(effect("in8.wav", "FadeIn", ", ParaBg=11, ParaEd=46"), 1.0);  // 8/9 passes
  EXPECT_DOUBLE_EQ(effect("in7.wav", "FadeIn", ", ParaBg=11, ParaEd=46"), 0.0);  // 7/9 does not
  // Six arguments without a level: nothing to count; five arguments: 0.
  EXPECT_DOUBLE_EQ(effect("in.wav", "FadeIn", ", Extra=1"), 0.0);
  EXPECT_DOUBLE_EQ(exam.Points("WaveEffect(SrcFile=s.wav, DescFile=in.wav, Mode=1, EffectName=FadeIn, ParaBg=11)"),
                   0.0);
}

TEST(WaveEffect, FadesAndEchoesMadeBySox) {
  WaveExam exam;
  MakeSweep("src.wav", "2");
  WaveExam::Sox({"-D", "src.wav", "fin.wav", "fade", "t", "0.5"});
  WaveExam::Sox({"-D", "src.wav", "fout.wav", "fade", "t", "0", "2", "0.5"});
  WaveExam::Sox({"-D", "src.wav", "echo.wav", "echo", "1", "1", "200", "0.3", "trim", "0", "2"});
  WaveExam::Sox({"-D", "src.wav", "loud.wav", "echo", "1", "1", "200", "0.8", "trim", "0", "2"});
  WaveExam::Sox({"-D", "src.wav", "early.wav", "echo", "1", "1", "50", "0.3", "trim", "0", "2"});
  WaveRecord s, in, out;
  ASSERT_TRUE(ReadWaveFileAt(s, std::string(WaveExam::kAnswerFolder) + "\\src.wav"));
  ASSERT_TRUE(ReadWaveFileAt(in, std::string(WaveExam::kAnswerFolder) + "\\fin.wav"));
  ASSERT_TRUE(ReadWaveFileAt(out, std::string(WaveExam::kAnswerFolder) + "\\fout.wav"));
  int matched = 0;
  EXPECT_GT(FadeScore(s.left, in.left, 8000, true, {}, matched), 0.8);
  EXPECT_LE(FadeScore(s.left, in.left, 8000, false, {}, matched), 0.8);
  EXPECT_GT(FadeScore(s.left, out.left, 8000, false, {}, matched), 0.8);
  EXPECT_LE(FadeScore(s.left, out.left, 8000, true, {}, matched), 0.8);

  auto echo = [&](const std::string& result) {
    return exam.Points("WaveEffect(SrcFile=src.wav, DescFile=" + result +
                       ", Mode=1, Location=, EffectName=Echo, ParaBg=0)");
  };
  EXPECT_EQ(echo("echo.wav"), 1.0);
  EXPECT_EQ(echo("src.wav"), 0.0);    // identical: similarity 1.0
  EXPECT_EQ(echo("loud.wav"), 0.0);   // similarity about 0.78
  EXPECT_EQ(echo("early.wav"), 0.0);  // the first 800 samples changed
  EXPECT_EQ(echo("fin.wav"), 0.0);
}

TEST(WaveSeting, FormatOfTheResult) {
  WaveExam exam;
  MakeSweep("src.wav", "0.1");
  WaveExam::Sox({"-n", "-r", "44100", "-b", "16", "-c", "2", "out.wav", "synth", "0.1", "sine", "440"});
  WaveExam::Write("bad.wav", "RIFF");
  auto format = [&](const std::string& src, const std::string& args) {
    return exam.Points("WaveSeting(SrcFile=" + src + ", DescFile=out.wav, Mode=1" + args + ")");
  };
  EXPECT_DOUBLE_EQ(format("src.wav", ", Channel=2, SamplesPerSec=22050"), 0.5);
  EXPECT_DOUBLE_EQ(format("src.wav", ", Channel=2, SamplesPerSec=44100, BitNumPerSample=16"), 1.0);
  EXPECT_DOUBLE_EQ(format("src.wav", ", channel=1, bitnumpersample=16, samplespersec=8000"), 1.0 / 3);
  EXPECT_DOUBLE_EQ(format("bad.wav", ", Channel=2"), 1.0);  // the source is only opened
  EXPECT_DOUBLE_EQ(format("none.wav", ", Channel=2"), 0.0);
  EXPECT_DOUBLE_EQ(format("src.wav", ", Other=2"), 0.0);  // nothing to test
  EXPECT_DOUBLE_EQ(exam.Points("WaveSeting(SrcFile=src.wav, DescFile=out.wav, Channel=2)"), 0.0);  // 3 arguments
  // Lines add up without groups; an unknown word scores 0.
  EXPECT_DOUBLE_EQ(exam.Grade("&5 WaveSeting(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2)\r\n"
                              "&5 wavedelete(SrcFile=src.wav)\r\n"
                              "&5 WaveCut(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=2)\r\n"
                              "BeginAnd\r\n"
                              "&5 WAVESETING(SrcFile=src.wav, DescFile=out.wav, Mode=1, Channel=1)\r\n"
                              "EndAnd\r\n"),
                   0.5);
}

TEST(WaveSelection, WordsStartingWithTheValue) {
  EXPECT_TRUE(Selects("", "Left"));
  EXPECT_TRUE(Selects("Mid", "Middle"));
  EXPECT_FALSE(Selects("mid", "Middle"));
  EXPECT_FALSE(Selects("Middles", "Middle"));
  EXPECT_TRUE(Selects("Fade", "FadeOut"));
}

}  // namespace
}  // namespace ambrel
