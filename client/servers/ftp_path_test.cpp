/*
 * Checks the text rules of NormalizePath and BuildPath with tables of inputs and wanted results.
 * The paths are never looked up, so no folder has to exist.
 */
#include "client/servers/ftp_path.h"

#include <gtest/gtest.h>


namespace velmora::servers {
namespace {

TEST(NormalizePath, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\\b\\..\\c", "a/c"},  {"/x/../../y", "/y"}, {"./a/", "/a"},     {"C:/..", "C:/"},
      {"//a///b/.", "/a/b"},   {".", "/"},           {"..", "/"},        {"/..", "/"},
      {"/../a", "/a"},         {"../../f.txt", "/f.txt"}, {"C:\\work\\", "C:/work"}, {"/", "/"},
      {"C:/", "C:/"},          {"/a/./b/../c/", "/a/c"},  {"a/../../b", "b"},
  };
  // The input is printed on failure, since all rows share the same two checks.
  for (const auto& [in, want] : cases) {
    std::string s = in;
    ASSERT_TRUE(NormalizePath(s)) << in;
    EXPECT_EQ(s, want) << in;
  }
  std::string empty;
  EXPECT_FALSE(NormalizePath(empty));
}

TEST(NormalizePath, KeepsDoubleByteCharactersWhole) {
  // "\x95\x5C" is one character whose second byte looks like a backslash.
  std::string s = "/dir\\\x95\x5C.txt";
  ASSERT_TRUE(NormalizePath(s));
  // The first backslash became a separator, while the one inside the character stayed.
  EXPECT_EQ(s, "/dir/\x95\x5C.txt");
}

// Rows with home "C:/" cover the doubled separator; rows with ".." show that the argument is
// resolved before the join, so "../../f.txt" from "/sub" lands in the home folder and not above
// it.
TEST(BuildPath, Table) {
  struct Case {
    const char* home;
    const char* current;
    const char* arg;
    const char* want;
  } cases[] = {
      {"C:/work", "/sub", "f.txt", "C:/work/sub/f.txt"},
      {"C:/work", "/sub", "/f.txt", "C:/work/f.txt"},
      {"C:/work", "/sub", "../../f.txt", "C:/work/f.txt"},
      {"C:/work", "/", "f.txt", "C:/work/f.txt"},
      {"C:/work", "/sub", "", "C:/work/sub"},
      {"C:/work", "/", "", "C:/work"},
      {"C:/work", "/", "/", "C:/work"},
      {"C:/", "/", "f.txt", "C:/f.txt"},
      {"C:/", "/sub", "f.txt", "C:/sub/f.txt"},
      {"C:/", "/sub", "/f.txt", "C:/f.txt"},
      {"C:/work", "/", "..\\..\\etc\\passwd", "C:/work/etc/passwd"},
      {"C:/work", "/", "/../../x", "C:/work/x"},
  };
  for (const auto& c : cases) {
    auto got = BuildPath(c.home, c.current, c.arg);
    ASSERT_TRUE(got) << c.arg;
    EXPECT_EQ(*got, c.want) << c.home << " " << c.current << " " << c.arg;
  }
  // 7 characters of home, one "/" and 300 of name make 308, above the limit of 260.
  EXPECT_FALSE(BuildPath("C:/work", "/", std::string(300, 'a')));
  // The longest path allowed: 7 + 1 + 252 is exactly 260.
  EXPECT_TRUE(BuildPath("C:/work", "/", std::string(kFtpMaxPath - 8, 'a')));
}

}  // namespace
}  // namespace velmora::servers
