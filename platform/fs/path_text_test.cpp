// The GBK-aware path texts: 乗 is 81 5C and 塡 is 89 5C in GBK, so their
// second byte looks like "\" but is never a separator.
#include "platform/fs/path_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace fs = platform::fs;

constexpr size_t npos = std::string_view::npos;

// One path with the result expected from each function. lastSeparator counts bytes, not
// characters: in "乗\塡" it is 2, after the two bytes of 乗.
struct PathCase {
  const char* path;
  size_t lastSeparator;
  bool endsWithSeparator;
  const char* withSeparator;
  const char* withoutSeparator;
  const char* lastComponent;
  const char* parentFolder;
};

// The row "x\\" with two separators at its end has an empty parent, because both are dropped first
// and the "x" that is left has no separator to cut at.
TEST(PathText, SeparatorsAndComponents) {
  const PathCase cases[] = {
      {"", npos, false, "", "", "", ""},
      {"a", npos, false, "a\\", "a", "a", ""},
      {"\\", 0, true, "\\", "\\", "", "\\"},
      {"D:\\x\\a.txt", 4, false, "D:\\x\\a.txt\\", "D:\\x\\a.txt", "a.txt", "D:\\x"},
      {"D:\\x\\", 4, true, "D:\\x\\", "D:\\x", "x", "D:\\"},
      {"D:\\a.txt", 2, false, "D:\\a.txt\\", "D:\\a.txt", "a.txt", "D:\\"},
      {"\\a.txt", 0, false, "\\a.txt\\", "\\a.txt", "a.txt", "\\"},
      {"x\\\\", 2, true, "x\\\\", "x", "x", ""},
      {"/tmp/x/", 6, true, "/tmp/x/", "/tmp/x", "x", "/tmp"},
      {"a/b\\c", 3, false, "a/b\\c\\", "a/b\\c", "c", "a/b"},
      {"D:\\乗", 2, false, "D:\\乗\\", "D:\\乗", "乗", "D:\\"},
      {"乗\\塡", 2, false, "乗\\塡\\", "乗\\塡", "塡", "乗"},
      {"乗", npos, false, "乗\\", "乗", "乗", ""},
      // A lead byte at the very end is a character of its own.
      {"a\\\x81", 1, false, "a\\\x81\\", "a\\\x81", "\x81", "a"},
  };
  for (const PathCase& c : cases) {
    // Names the path in each failure message, as all rows share the same six checks.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::LastSeparator(c.path), c.lastSeparator);
    EXPECT_EQ(fs::EndsWithSeparator(c.path), c.endsWithSeparator);
    EXPECT_EQ(fs::WithSeparator(c.path), c.withSeparator);
    EXPECT_EQ(fs::WithoutSeparator(c.path), c.withoutSeparator);
    EXPECT_EQ(fs::LastComponent(c.path), c.lastComponent);
    EXPECT_EQ(fs::ParentFolder(c.path), c.parentFolder);
  }
}

// An empty folder adds no separator, which would turn a relative name into a rooted one. The
// folder ending in 乗 still gets its "\", although its last byte is already 0x5C.
TEST(PathText, JoinPutsOneSeparatorBetween) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"", "a.txt", "a.txt"},
      {"D:\\KS", "a.txt", "D:\\KS\\a.txt"},
      {"D:\\KS\\", "a.txt", "D:\\KS\\a.txt"},
      {"/tmp/", "a.txt", "/tmp/a.txt"},
      {"D:\\乗", "a.txt", "D:\\乗\\a.txt"},
      {"D:\\KS", "", "D:\\KS\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::JoinPath(c.folder, c.name), c.joined) << c.folder;
}

TEST(PathText, VisitsOnlySeparatorsThatAreCharactersOfTheirOwn) {
  std::vector<size_t> seen;
  // 乗 fills bytes 0 and 1, so the separators stand at 2 and 4; the 0x5C inside 塡, at byte 6, must
  // not be reported.
  fs::ForEachSeparator("乗\\a/塡", [&](size_t i) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<size_t>{2, 4}));
}

}  // namespace
