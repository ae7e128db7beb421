// The launch record's fields, control.dat's test settings and the wrapped
// text; the record is read back by Velmora's reader in practice_start_test
// and by the independent Python reader in launch_share_test.
#include "shell/corvane/launch_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace corvane {
namespace {

// The folder's outer blanks survive into the joined text; only the copy that WriteLaunchRecord
// keeps in its state is trimmed. Hours and minutes are padded to two digits, so 8 and 5 give
// 08:05, and -3 goes through with its sign.
TEST(LaunchRecordTest, FieldsComeFromTheRuleRecordsInTheirOrder) {
  EnvRuleInfo info;
  EnvRuleEntry entry;
  std::memset(&info, 0, sizeof info);
  std::memset(&entry, 0, sizeof entry);
  std::strcpy(info.PaperFolder, " D:\\KS\\EXAM ");
  std::strcpy(info.EnvText20, "练习标题");
  info.EnvValue11 = 45;
  info.EnvValue24 = -3;
  std::strcpy(entry.TestCCID, "CC0101");
  entry.SceneValue5 = 8, entry.SceneValue6 = 5, entry.SceneValue7 = 11, entry.SceneValue8 = 30;
  const LaunchRecord r = LaunchRecordFrom(info, entry, "ABC");
  EXPECT_EQ(JoinLaunchRecord(r).value(),
            " D:\\KS\\EXAM ,2010010001,ABC,2010010001,考生,CC0101,08:05,11:30,练习标题,127.0.0.1,MyPC,45,90,-3");
}

TEST(LaunchRecordTest, TextsFilledToTheirWholeWidthStopThere) {
  EnvRuleInfo info;
  EnvRuleEntry entry;
  // No zero byte is left in either struct, so a copy that ran to a terminator would go on into the
  // neighbouring fields. The expected lengths are therefore the field widths themselves: 128, 48
  // and 10.
  std::memset(&info, 'x', sizeof info);
  std::memset(&entry, 'y', sizeof entry);
  const LaunchRecord r = LaunchRecordFrom(info, entry, kDefaultTestSets);
  EXPECT_EQ(r.examFolder, std::string(128, 'x'));
  EXPECT_EQ(r.envText, std::string(48, 'x'));
  EXPECT_EQ(r.slot, std::string(10, 'y'));
}

TEST(LaunchRecordTest, AFieldWithACommaIsRefused) {
  LaunchRecord r;
  r.examFolder = "D:\\KS,2\\EXAM";
  EXPECT_FALSE(JoinLaunchRecord(r));
  r.examFolder = "D:\\KS\\EXAM";
  r.envText = "a,b";
  EXPECT_FALSE(JoinLaunchRecord(r));
  // With the comma gone the same record joins, which shows that the fields left at their defaults
  // hold no comma.
  r.envText = "ab";
  EXPECT_TRUE(JoinLaunchRecord(r));
}

TEST(LaunchRecordTest, TestSettingsFromControlDat) {
  struct Case {
    std::optional<std::string> file;
    std::string settings;
  } cases[] = {
      {std::nullopt, kDefaultTestSets},
      {"", kDefaultTestSets},
      {"<TESTSETS>111</TESTSETS>", "111"},
      {"  head <testsets> 1a2b </testsets> tail \r\n", "1A2B"},  // upper-cased before the search
      {"<TESTSETS>111", kDefaultTestSets},                        // only the opening tag
      {"111</TESTSETS>", kDefaultTestSets},
      {"<TESTSETS>1</TESTSETS><TESTSETS>2</TESTSETS>", "1"},
      {"</TESTSETS>x<TESTSETS>", ""},
  };
  // The last case has both tags in the wrong order and gives an empty text; the default is for a
  // missing file or a missing tag.
  for (const Case& c : cases) EXPECT_EQ(TestSetsOf(c.file), c.settings) << c.file.value_or("(none)");
}

TEST(LaunchRecordTest, TheWrappedTextCarriesTheRecordsCheckValue) {
  // (37 × 6 + 11 × 239 + 6) mod 99999989, worked by hand:
  // digits 1+2+3 = 6, other bytes 97 + 44 + 98 = 239, length 6.
  EXPECT_EQ(WrapLaunchText("a,123b"), "[HLX]2857,a,123b[HLY]");
  EXPECT_EQ(std::strlen(kLaunchToken), 203u);
  EXPECT_EQ(std::string(kLaunchToken).substr(0, 5), "[HLX]");
}

}  // namespace
}  // namespace corvane
