/*
 * Checks the table of kinds and the folder name rule directly, without starting programs or
 * touching a disk.
 */
#include "helpers/folkirk/question_reset.h"

#include <gtest/gtest.h>

namespace folkirk {
namespace {

// Kinds 0, 1 and 151 have no entry and must give an empty list. The vectors are compared element
// by element, so for kind 31 the order of the two names counts as well.
TEST(QuestionResetTest, ApplicationsOfEachKind) {
  const struct {
    int32_t kind;
    std::vector<std::string_view> names;
  } kRows[] = {
      {1, {}},
      {2, {"WINWORD.EXE"}},
      {3, {"WINWORD.EXE"}},
      {4, {"EXCEL.EXE"}},
      {5, {"POWERPNT.EXE"}},
      {6, {"Authorware 7.exe"}},
      {7, {"iexplore.exe"}},
      {150, {"iexplore.exe"}},
      {8, {"msimn.exe"}},
      {9, {"Photoshop.exe"}},
      {130, {"Photoshop.exe"}},
      {10, {"flash.exe"}},
      {11, {"MSACCESS.EXE"}},
      {31, {"FRONTPG.EXE", "Dreamweaver.exe"}},
      {32, {"mspaint.exe"}},
      {64, {"MSDEV.EXE"}},
      {65, {"VB6.EXE"}},
      {66, {"notepad.exe"}},
      {128, {"coolpro2.exe"}},
      {129, {"Adobe Premiere Pro.exe"}},
      {131, {"VFP6.EXE"}},
      {140, {"NTVDM.EXE"}},
      {151, {}},
      {0, {}},
  };
  for (const auto& row : kRows) EXPECT_EQ(ApplicationsOfKind(row.kind), row.names) << row.kind;
}

TEST(QuestionResetTest, ContainedFolderNames) {
  // Dots are fine beside other characters, and so are nested folders, a trailing separator and
  // bytes outside ASCII.
  for (const char* good : {"Word", "Word\\", "Q1\\Word", "试题一", "a.b", "..a"}) EXPECT_TRUE(IsContainedFolderName(good)) << good;
  // "x/../.." shows that the forward slash separates components too.
  for (const char* bad : {"", "\\", "..", "..\\x", "x\\..", "x/../..", ".", "...", " .", "\\x", "/x", "C:", "C:x", "x:y"})
    EXPECT_FALSE(IsContainedFolderName(bad)) << bad;
}

}  // namespace
}  // namespace folkirk
