// The practice hand-over from Corvane to Velmora, each side through its own
// code: the launch block that the shell writes (from an installed practice
// set, and from records made here) starts Velmora's practice mode and gives
// its start records field by field; a block with a wrong check value, a
// changed length or a cut scrambled text is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "client/app/practice_start.h"
#include "client/app/start_mode.h"
#include "platform/shm/shm.h"
#include "shell/corvane/practice_set/practice_set.h"
#include "tests/crossing/corvane_side.h"
#include "tests/crossing/practice_install.h"
#include "tests/testkit/temp_root.h"

namespace {

using client::StartRecords;
using crossing::ShellRecord;

class PracticeLaunchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    ASSERT_TRUE(crossing::InstallPracticeSet(*root_));
  }
  static void TearDownTestSuite() {
    crossing::ReleaseShellBlock();
    unsetenv("VELMORA_ROOT");
    delete root_;
    root_ = nullptr;
  }
  void TearDown() override { crossing::ReleaseShellBlock(); }

  // Velmora's start mode for a command line, reading the block as it does.
  static int ModeOf(const std::string& commandLine) {
    return client::StartModeOf(commandLine,
                               [] { return platform::shm::ReadText(client::kLaunchShareName).value_or(""); });
  }

  static velmora::test::TempRoot* root_;
};

velmora::test::TempRoot* PracticeLaunchTest::root_ = nullptr;

TEST_F(PracticeLaunchTest, TheShellsStartFromTheInstalledPracticeSetOpensVelmorasPracticeWithEveryField) {
  const std::optional<std::string> token = crossing::ShellWritesLaunchFrom(crossing::kPracticeFolder);
  ASSERT_TRUE(token);
  EXPECT_EQ(ModeOf("Velmora.exe " + *token), client::kModePractice);

  StartRecords r;
  ASSERT_TRUE(client::ParsePracticeData(&r));
  const corvane::PracticeSettings installed;  // what velmora-make-practice wrote into envrule.dat
  EXPECT_EQ(std::string(r.settings.PaperFolder), installed.examFolder);
  EXPECT_STREQ(r.settings.ExamID, "2010010001");
  EXPECT_STREQ(r.settings.TestSets, "00122101111000000000000");  // samples/practice/control.dat
  EXPECT_STREQ(r.candidate.ExamineeID, "2010010001");
  EXPECT_EQ(std::string(r.candidate.ExamineeName), "考生");
  EXPECT_EQ(std::string(r.candidate.TestCCID), installed.slot);
  EXPECT_STREQ(r.candidate.StartTime, "00:00");
  EXPECT_STREQ(r.candidate.EndTime, "23:59");
  EXPECT_EQ(std::string(r.settings.EnvText20), installed.title);
  EXPECT_STREQ(r.candidate.IpAddr, "127.0.0.1");
  EXPECT_STREQ(r.candidate.WSDirect, "MyPC");
  EXPECT_EQ(r.settings.EnvValue11, installed.typingMinutes);
  EXPECT_EQ(r.paperKey, 90);  // the practice papers' key
  EXPECT_EQ(r.settings.EnvValue24, 0);
}

TEST_F(PracticeLaunchTest, RecordsTheShellMakesReachVelmoraFieldByField) {
  struct Case {
    ShellRecord shell;
    std::string folder;       // as Velmora keeps it: trimmed
    int32_t typingMinutes;    // a negative number becomes 0
  } cases[] = {
      {{"  D:\\KS\\EXAM ", "1100", "SLOT02", "08:30", "10:05", "办公软件 练习", 15, 37, 120}, "D:\\KS\\EXAM", 15},
      {{"E:\\练习\\EXAM", "", "", "00:00", "00:00", "", -5, 255, -1}, "E:\\练习\\EXAM", 0},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> plain = crossing::ShellLaunchText(c.shell);
    ASSERT_TRUE(plain) << c.folder;
    ASSERT_TRUE(crossing::ShellWritesBlock(*plain));
    EXPECT_EQ(ModeOf("Velmora.exe [HLX]1-2-3[HLY]"), client::kModePractice) << *plain;
    StartRecords r;
    ASSERT_TRUE(client::ParsePracticeData(&r));
    EXPECT_EQ(std::string(r.settings.PaperFolder), c.folder);
    EXPECT_STREQ(r.settings.ExamID, "2010010001");
    EXPECT_EQ(std::string(r.settings.TestSets), c.shell.testSets);
    EXPECT_STREQ(r.candidate.ExamineeID, "2010010001");
    EXPECT_EQ(std::string(r.candidate.ExamineeName), "考生");
    EXPECT_EQ(std::string(r.candidate.TestCCID), c.shell.slot);
    EXPECT_EQ(std::string(r.candidate.StartTime), c.shell.startTime);
    EXPECT_EQ(std::string(r.candidate.EndTime), c.shell.endTime);
    EXPECT_EQ(std::string(r.settings.EnvText20), c.shell.envText);
    EXPECT_STREQ(r.candidate.IpAddr, "127.0.0.1");
    EXPECT_STREQ(r.candidate.WSDirect, "MyPC");
    EXPECT_EQ(r.settings.EnvValue11, c.typingMinutes);
    EXPECT_EQ(r.paperKey, c.shell.paperKey);
    EXPECT_EQ(r.settings.EnvValue24, c.shell.envNumber14);
  }
}

TEST_F(PracticeLaunchTest, AWrongCheckAChangedLengthOrACutBlockIsRefused) {
  const ShellRecord record{"D:\\KS\\EXAM", "00122101111000000000000", "PRACTICE01", "00:00", "23:59",
                           "Velmora 练习盘", 10, 90, 0};
  const std::string plain = *crossing::ShellLaunchText(record);
  const size_t comma = plain.find(',');
  const std::string check = plain.substr(5, comma - 5);
  const std::string body = plain.substr(comma, plain.size() - comma - 5);  // ",<record>"

  const std::string wrongCheck = "[HLX]" + std::to_string(std::atoi(check.c_str()) + 1) + body + "[HLY]";
  const std::string longer = "[HLX]" + check + body + ",1[HLY]";
  // The last field "0" dropped: only the record's length differs.
  const std::string shorter = "[HLX]" + check + body.substr(0, body.size() - 1) + "[HLY]";
  struct Case {
    std::string plain;
    size_t cut;          // scrambled characters taken off the end
    bool parses;         // Velmora's reader still finds the markers
  } cases[] = {{plain, 0, true},   {wrongCheck, 0, true}, {longer, 0, true},
               {shorter, 0, true}, {plain, 1, false},     {plain, 4, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(crossing::ShellWritesBlock(c.plain, c.cut));
    const bool good = &c == &cases[0];
    EXPECT_EQ(ModeOf("Velmora.exe [HLX]1-2-3[HLY]"), good ? client::kModePractice : client::kModeRefusedPractice)
        << c.plain << " cut " << c.cut;
    StartRecords r;
    EXPECT_EQ(client::ParsePracticeData(&r), c.parses) << c.plain << " cut " << c.cut;
  }

  // Without a block the command line's own token is the record, and fails.
  crossing::ReleaseShellBlock();
  EXPECT_EQ(ModeOf("Velmora.exe [HLX]1-2-3[HLY]"), client::kModeRefusedPractice);
  StartRecords r;
  EXPECT_FALSE(client::ParsePracticeData(&r));

  // A field with a comma would shift the rest: the shell writes no record.
  ShellRecord withComma = record;
  withComma.envText = "练习,一";
  EXPECT_FALSE(crossing::ShellLaunchText(withComma));
}

}  // namespace
