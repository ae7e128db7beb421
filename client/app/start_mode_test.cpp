/*
 * Runs StartModeOf over a table of command lines and launch blocks, and MarkedData over a few
 * lines of its own. Checked puts a record's real checksum in front of it, so the accepted practice
 * rows need no fixed number, while the refused ones carry a wrong check or none.
 */
#include "client/app/start_mode.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/share/launch_checksum.h"
#include "foundation/share/share_text.h"

namespace client {
namespace {

std::string Checked(const std::string& record) {
  return std::to_string(foundation::LaunchChecksum(record)) + "," + record;
}

TEST(StartMode, CommandLines) {
  // The commas and the non-ASCII name inside the record must come through the split and the
  // checksum unchanged.
  const std::string record = "D:\\KS\\P1\\,20260001,张三,5,0900,1100,x";
  struct {
    std::string line;
    std::string share;
    int mode;
  } cases[] = {
      {"Velmora.exe", "", kModeExam},
      {"", "", kModeExam},
      {"Velmora.exe [HLS]D:\\KS\\P1,123[HLE] more words", "", kModeReview},
      {"Velmora.exe [HLS]D:\\KS\\P1,123 more words", "", kModeExam},         // no "[HLE]"
      {"Velmora.exe [HLS]D:\\KS\\P1,123 [HLE", "", kModeExam},               // no "]" at all
      {"Velmora.exe HLS D:\\KS", "", kModeExam},
      {"Velmora.exe [HLX]" + Checked(record) + "[HLY]", "", kModePractice},  // no block: the line itself
      {"Velmora.exe [HLX] " + Checked(record) + " [HLY] TUXBEL", "", kModePractice},
      {"Velmora.exe [HLX]1," + record + "[HLY]", "", kModeRefusedPractice},  // bad check
      {"Velmora.exe [HLX][HLY]", "", kModeRefusedPractice},
      {"Velmora.exe [HLX]x[HLY]", foundation::EncodeShareText("[HLX]" + Checked(record) + "[HLY]"), kModePractice},
      {"Velmora.exe [HLX]" + Checked(record) + "[HLY]", foundation::EncodeShareText("[HLX]9," + record + "[HLY]"),
       kModeRefusedPractice},  // the block holds over the line
      {"Velmora.exe [HLX]" + Checked(record) + "[HLY]", "not a share text", kModeRefusedPractice},
      {"x [HLS] a [HLE] [HLX] b [HLY]", "", kModeExam},  // begins with one marker, ends with the other
  };
  for (const auto& c : cases) {
    bool asked = false;
    // The callback notes that it was called, which shows whether the launch block was read at all.
    int mode = StartModeOf(c.line, [&] {
      asked = true;
      return c.share;
    });
    EXPECT_EQ(mode, c.mode) << c.line;
    // Exam and review starts must leave the launch block alone; for practice rows the flag is not
    // tested.
    if (c.mode != kModePractice && c.mode != kModeRefusedPractice) {
      EXPECT_FALSE(asked) << c.line;
    }
  }
}

TEST(StartMode, MarkedData) {
  EXPECT_EQ(MarkedData("a.exe  [HLS]x[HLE] tail"), "[HLS]x[HLE]");
  // Without "[HL" the text starts at the beginning of the line, yet it is still cut after the last
  // "]".
  EXPECT_EQ(MarkedData("no markers ] here"), "no markers ]");
  EXPECT_EQ(MarkedData("no bracket"), "");
}

}  // namespace
}  // namespace client
