// The export of libCalvone.so, loaded by name as the dispatcher loads it:
// the caller key, the group keywords with their messages, the cap keywords,
// "OpenFile" on a missing file, and the memory a big form takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "graders/programs/calvone/calvone_testkit.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/ui/ui.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace calvone {
namespace {

using Export = double (*)(const char*, const char*, const char*);

constexpr const char* kFolder = "D:\\KS\\0001\\VB1";
constexpr const char* kOpen = "&&D&&\r\n&10 OpenFile Form1.frm\r\n";
// Lines that pass (p) and fail (f) on the test form.
constexpr const char* kPass2 = "&2 RANGE::Program -> RANGE::ControlSection(Name=Command1) -> Exist\r\n";
constexpr const char* kFail2 = "&2 RANGE::Program -> RANGE::ControlSection(Name=Command7) -> Exist\r\n";
constexpr const char* kHalf2 = "&2 RANGE::Program -> RANGE::ControlSection(Name=Command1) -> "
                               "SetAttribute(Caption=OK, Caption=No)\r\n";

class CalvoneExport : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORA_ROOT", root_.root().c_str(), 1);
    previousSink_ = platform::ui::SetMessageSink(&sink_);
    platform::fs::CreateDirectories(kFolder);
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\Form1.frm"), test::Form());
    ASSERT_TRUE(library_.Load("Calvone.dll")) << library_.error();
    score_ = library_.Function<Export>("Calvone");
    ASSERT_NE(score_, nullptr);
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previousSink_);
    unsetenv("VELMORA_ROOT");
  }
  double Score(const std::string& lines) {
    return score_((std::string(kOpen) + lines).c_str(), kFolder, grading::CallerKey());
  }

  velmora::test::TempRoot root_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(CalvoneExport, CallerKeyAndPlainLines) {
  const std::string rule = std::string(kOpen) + kPass2;
  EXPECT_DOUBLE_EQ(score_(rule.c_str(), kFolder, grading::CallerKey()), 0.2);
  EXPECT_EQ(score_(rule.c_str(), kFolder, "wrong"), 0.0);
  EXPECT_EQ(score_(rule.c_str(), kFolder, nullptr), 0.0);
  EXPECT_EQ(score_(nullptr, nullptr, grading::CallerKey()), 0.0);
  EXPECT_EQ(score_("", kFolder, grading::CallerKey()), 0.0);
  // No upper bound; a line without a weight scores nothing.
  EXPECT_DOUBLE_EQ(Score("&30 RANGE::Program -> RANGE::ControlSection(Name=Command1) -> Exist\r\n"), 3.0);
  EXPECT_DOUBLE_EQ(Score("RANGE::Program -> RANGE::ControlSection(Name=Command1) -> Exist\r\n"), 0.0);
  // A missing file keeps the texts of the file opened before.
  EXPECT_DOUBLE_EQ(Score(std::string("&10 OpenFile None.frm\r\n") + kPass2), 0.2);
  // Without any opened file every scope fails.
  EXPECT_EQ(score_((std::string("&&D&&\r\n") + kPass2).c_str(), kFolder, grading::CallerKey()), 0.0);
  // Scope words out of order fail the line.
  EXPECT_EQ(Score("&2 RANGE::ControlSection(Name=Command1) -> Exist\r\n"), 0.0);
  EXPECT_EQ(Score("&2 RANGE::Program -> KeyWord(Answer=OK)\r\n"), 0.0);
  EXPECT_EQ(Score("&2 RANGE::Program -> RANGE::Unknown(x) -> RANGE::SubSection(Name=\"Command1_Click()\") -> Exist\r\n"),
            0.2);
  EXPECT_EQ(Score("&2 NoSuchCheck(x)\r\n"), 0.0);
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(CalvoneExport, GroupsAndCaps) {
  struct Case {
    std::string lines;
    double result;
    const char* message;  // "" for none
  };
  const std::string p = kPass2, f = kFail2, h = kHalf2;
  const Case cases[] = {
      {"BeginAnd\r\n" + p + p + "EndAnd\r\n", 0.4, ""},
      {"BeginAnd\r\n" + p + h + "EndAnd\r\n", 0.0, ""},
      {p + "BeginOr\r\n" + f + h + p + "EndOr\r\n", 0.4, ""},
      {"BeginOr\r\n" + p + "BeginOr\r\n" + h + "EndOr\r\n", 0.3, ""},
      {"BeginNot\r\n" + f + f + "EndNot\r\n", 0.4, ""},
      {"BeginNot\r\n" + f + p + "EndNot\r\n", 0.0, ""},
      {"BeginAnd\r\n" + p + "BeginAnd\r\n", 0.0, "1.Begin和Or不可嵌套使用"},
      {"BeginOr\r\n" + p + "BeginNot\r\n", 0.0, "1.Begin和Or不可嵌套使用"},
      {p + "EndAnd\r\n", 0.0, "1.EndAnd的需对应BeginAnd\r\n2.Begin和Or不可嵌套使用"},
      {"BeginAnd\r\n" + p + "EndOr\r\n", 0.0, "1.EndOr的需对应BeginOr\r\n2.Begin和Or不可嵌套使用"},
      {"EndNot\r\n", 0.0, "1.EndNot的需对应BeginNot\r\n2.Begin和Or不可嵌套使用"},
      {"BeginAnd\r\n" + p + h, 0.3, ""},  // never closed: the sums stay as added
      {"HLLimitStart3\r\n" + p + p + "HLLimitOver\r\n" + p, 0.5, ""},
      {p + "HLLimitOver\r\n", 0.0, ""},
      {p + p + "hllimitover\r\n", 0.0, ""},
      {"xHLLimitStart3\r\n" + p + "HLLimitOver\r\n", 0.0, ""},
  };
  for (const Case& c : cases) {
    sink_.Clear();
    EXPECT_NEAR(Score(c.lines), c.result, 1e-12) << c.lines;
    const auto boxes = sink_.boxes();
    if (*c.message) {
      ASSERT_EQ(boxes.size(), 1u) << c.lines;
      EXPECT_EQ(boxes[0].text, c.message);
    } else {
      EXPECT_TRUE(boxes.empty()) << c.lines;
    }
  }
}

// A form file is held once while it is read and cut: the peak resident
// size the whole marking adds stays within that of reading the file whole
// and a tenth of the file (the form text is made in the file's own buffer;
// the code text is the small body of the first event procedure). Each
// measure runs in a forked child.
TEST_F(CalvoneExport, BigFormIsHeldOnce) {
  const size_t fileBytes = size_t{64} << 20;
  // The test form with a label whose caption is one long line of letters.
  const std::string label = "   Begin VB.Label Label2\r\n      Caption         =   \"";
  std::string form = test::Form();
  const size_t at = form.find("   Begin VB.Label Label1");
  ASSERT_NE(at, std::string::npos);
  const std::string end = "\"\r\n   End\r\n";
  std::string block = label;
  block.append(fileBytes - form.size() - label.size() - end.size(), 'q');
  block += end;
  form.insert(at, block);
  ASSERT_EQ(form.size(), fileBytes);
  velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\Big.frm"), form);
  form = std::string();

  const std::string rule =
      "&&D&&\r\n&10 OpenFile Big.frm\r\n" + std::string(kPass2) + "&2 CheckResult(result=1[HL]2[HL]3)\r\n";
  // The reference, in the same run: reading the file whole, and its size.
  double seconds = 0;
  const long readKb = velmora::test::PeakRise(
      [&] {
        std::string data;
        return platform::fs::ReadWholeFile(std::string(kFolder) + "\\Big.frm", data);
      },
      &seconds);
  const long kb = velmora::test::PeakRise(
      [&] { return std::abs(score_(rule.c_str(), kFolder, grading::CallerKey()) - 0.4) < 1e-9; }, &seconds);
  std::printf("file %zu KiB; peak rise: reading it %ld KiB, marking %ld KiB (%.2f of the file, %.2f s)\n",
              fileBytes / 1024, readKb, kb, static_cast<double>(kb) * 1024 / static_cast<double>(fileBytes), seconds);
  ASSERT_GT(readKb, 0);
  ASSERT_GT(kb, 0) << "the marking failed";
  EXPECT_LT(static_cast<double>(kb - readKb) * 1024, 0.1 * static_cast<double>(fileBytes));
}

}  // namespace
}  // namespace calvone
