// The scripted candidate's steps as the script's text gives them, and the
// lines it refuses.
#include "client/app/candidate_script.h"

#include <gtest/gtest.h>

namespace client {
namespace {

// The u8 prefix fixes the script's bytes as UTF-8; the cast is there because C++20 makes such
// literals char8_t, which does not convert to const char*. The expected texts are plain literals
// and must therefore compile to the GBK that the parser returns.
TEST(CandidateScript, TypingFillSaveAndZeroSteps) {
  std::string error;
  const auto steps = ParseCandidateScript(reinterpret_cast<const char*>(
                                              u8"type HZ0001 计算机 是\n"
                                              u8"fill TK0001 2 硬盘\n"
                                              u8"save XLS1\\answer.xlsx answer.xlsx\n"
                                              u8"zero DX0003 wrong on purpose\n"),
                                          &error);
  // The assertions stop the test before an empty optional is dereferenced or a missing step is
  // indexed.
  ASSERT_TRUE(steps) << error;
  ASSERT_EQ(steps->size(), 4u);
  EXPECT_EQ((*steps)[0].kind, CandidateStep::kType);
  EXPECT_EQ((*steps)[0].first, "HZ0001");
  // Only the first space after the tag separates; the one inside the text is kept.
  EXPECT_EQ((*steps)[0].second, "计算机 是");  // the system's GBK, as every text of a step
  EXPECT_EQ((*steps)[1].kind, CandidateStep::kFill);
  EXPECT_EQ((*steps)[1].blank, 2);
  EXPECT_EQ((*steps)[1].second, "硬盘");
  EXPECT_EQ((*steps)[2].kind, CandidateStep::kSave);
  EXPECT_EQ((*steps)[2].first, "XLS1\\answer.xlsx");
  EXPECT_EQ((*steps)[2].second, "answer.xlsx");
  EXPECT_EQ((*steps)[3].kind, CandidateStep::kZero);
  EXPECT_EQ((*steps)[3].second, "wrong on purpose");
}

TEST(CandidateScript, DesktopToolSteps) {
  std::string error;
  const auto steps = ParseCandidateScript(reinterpret_cast<const char*>(
                                              u8"desktopdir 练习\n"
                                              u8"attrib WIN2\\文档\\通知.txt +R+h\n"
                                              u8"zip WIN2\\资料.zip WIN2/资料\n"
                                              u8"shortcut Y WIN2\\资料\n"
                                              u8"edit WIN2\\说明.txt 计算机 基础\n"),
                                          &error);
  ASSERT_TRUE(steps) << error;
  // A step with a single argument, such as desktopdir, leaves second empty. The zip row shows "/"
  // coming out as "\", while the attrib row keeps "+R+h" in the case it was typed.
  struct Expected {
    CandidateStep::Kind kind;
    const char* first;
    const char* second;
  } expected[] = {{CandidateStep::kDesktopDir, "练习", ""},
                  {CandidateStep::kAttrib, "WIN2\\文档\\通知.txt", "+R+h"},
                  {CandidateStep::kZip, "WIN2\\资料.zip", "WIN2\\资料"},
                  {CandidateStep::kShortcut, "Y", "WIN2\\资料"},
                  {CandidateStep::kEdit, "WIN2\\说明.txt", "计算机 基础"}};
  ASSERT_EQ(steps->size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ((*steps)[i].kind, expected[i].kind) << i;
    EXPECT_EQ((*steps)[i].first, expected[i].first) << i;
    EXPECT_EQ((*steps)[i].second, expected[i].second) << i;
  }
}

TEST(CandidateScript, RefusedLines) {
  for (const char* line : {"type HZ0001", "fill TK0001 0 x", "fill TK0001 11 x", "fill TK0001 two x", "fill TK0001 1",
                           "save ..\\x answer.xlsx", "save XLS1\\a.xlsx /etc/passwd", "save XLS1\\a.xlsx C:\\a.xlsx",
                           "zero DX0003", "desktopdir ..\\x", "desktopdir", "attrib a.txt", "attrib a.txt R",
                           "attrib a.txt +X", "attrib a.txt +R+", "zip a.zip", "zip a.zip /etc", "shortcut Y"}) {
    std::string error;
    EXPECT_FALSE(ParseCandidateScript(line, &error)) << line;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << line << ": " << error;
  }
}

}  // namespace
}  // namespace client
