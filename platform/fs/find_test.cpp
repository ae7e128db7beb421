/*
 * Checks wildcard matching and folder listing, both driven by Windows texts. MatchPattern is
 * called directly with a table of cases; the other tests fill a folder on drive d of a temporary
 * root and list it through FindFiles. Files go in under UTF-8 names and come back as GBK, so Names
 * converts them before comparing. Where an error code matters, LastError is read before the next
 * call into the layer can replace it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/fs/fs.h"
#include "platform/fs/fs_test_util.h"
#include "tests/testkit/unix_socket.h"

namespace {

namespace fs = platform::fs;
namespace fsys = std::filesystem;
using fs_test::U8;
using fs_test::Utf8;

TEST(MatchPattern, WindowsWildcards) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "readme", true},       {"*.*", "a.b.c", true},        {"*", "x", true},
      {"*.DLL", "Lumbrel.dll", true}, {"*.dll", "Lumbrel.dllx", false}, {"*.dll", "dll", false},
      {"?.txt", "a.txt", true},      {"?.txt", "ab.txt", false},    {"?.txt", "表.txt", true},
      {"??.txt", "表.txt", false},   {"a?c", "aBc", true},          {"*.", "README", true},
      {"*.", "read.me", false},      {"a.*", "a", true},            {"a.*", "ab", false},
      {"*1*", "x12", true},          {"*.txt", "a.TXT", true},      {"A*Z", "a-z", true},
      {"*a*b*c", "xaxbxbc", true},   {"*a*b*c", "xaxbxb", false},   {"SysMenu.tts", "SYSMENU.TTS", true},
      {"\x81\x61", "\x81\x41", false},  // trail bytes are never folded
      {"*", "", true},               {"?", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::MatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class Find : public ::testing::Test {
 protected:
  // Writes by native path, past the layer under test, so the name must be UTF-8 and not GBK.
  void Make(const std::string& utf8Name, std::string_view data = "x") {
    velmora::test::WriteFile(root.drive('d') / "dir" / utf8Name, data);
  }
  // Keeps the order FindFiles returned, so each comparison checks sorting as well as selection.
  std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    for (const auto& d : fs::FindFiles(pattern)) names.push_back(Utf8(d.name));
    return names;
  }
  velmora::test::TempRoot root;
};

TEST_F(Find, ListsInNtfsOrder) {
  // "A_B" and "ab" show which way case is folded: "_" (0x5F) sorts after "B" (0x42) but before "b"
  // (0x62).
  std::vector<std::string> names = {"b.txt", "A_B", "ab", "Zeta.DLL", "alpha.dll", U8(u8"中文.doc"), U8(u8"表格.xls"),
                                    "[x]", "~tmp", "0001", "a.b.c", "readme"};
  for (const auto& n : names) Make(n);
  fsys::create_directories(root.drive('d') / "dir" / "Sub");
  names.push_back("Sub");
  // names must hold everything put in the folder, Sub included, or the listing cannot equal the
  // expected order.
  auto expected = fs_test::Peer("ntfs-order", names);
  EXPECT_EQ(Names("D:\\dir\\*.*"), expected);
  // Lower-case drive, forward slashes, another case of the folder and "*" for "*.*" must all give
  // the same listing.
  EXPECT_EQ(Names("d:/DIR/*"), expected);
}

TEST_F(Find, PatternsSelectLikeWindows) {
  for (const char* n : {"Lumbrel.dll", "quillon.DLL", "notes", "a.txt", "bb.txt", "c.dllx"}) Make(n);
  // c.dllx stays out: the pattern has to cover the whole name, not just its first three extension
  // letters.
  EXPECT_EQ(Names("D:\\dir\\*.DLL"), (std::vector<std::string>{"Lumbrel.dll", "quillon.DLL"}));
  EXPECT_EQ(Names("D:\\dir\\?.txt"), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(Names("D:\\dir\\*."), std::vector<std::string>{"notes"});
  // Without wildcards the pattern still ignores case, and the result carries the spelling on disk.
  EXPECT_EQ(Names("D:\\dir\\LUMBREL.DLL"), std::vector<std::string>{"Lumbrel.dll"});
}

TEST_F(Find, ReportsEntriesWithTheirDetails) {
  Make(U8(u8"答案.doc"), "12345");
  fsys::create_directories(root.drive('d') / "dir" / "folder");
  auto found = fs::FindFiles("D:\\dir\\*");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "folder");
  EXPECT_TRUE(found[0].attributes & fs::kAttrDirectory);
  EXPECT_EQ(found[1].name, "答案.doc");  // GBK, as the system sees it
  EXPECT_EQ(found[1].size, 5u);
  // Compared whole, not by bit: a file whose attributes were never set has archive and nothing
  // else.
  EXPECT_EQ(found[1].attributes, static_cast<uint32_t>(fs::kAttrArchive));
  fs::FileTimes t;
  ASSERT_TRUE(fs::GetFileTimes("D:\\dir\\答案.doc", t));
  EXPECT_EQ(found[1].times.lastWrite, t.lastWrite);
  EXPECT_EQ(fs::LastError(), fs::kErrorSuccess);
}

// Below a drive a link is described as itself: it, a FIFO and a socket
// are no file or folder of their own.
TEST_F(Find, LinksFifosAndSocketsAreSpecial) {
  Make("file.txt");
  const fsys::path dir = root.drive('d') / "dir";
  fsys::create_directories(dir / "folder");
  fsys::create_symlink(dir / "file.txt", dir / "link.txt");
  fsys::create_directory_symlink(dir / "folder", dir / "linked");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  const int listening = velmora::test::BindUnixSocket((dir / "sock").string());
  ASSERT_GE(listening, 0);
  // Keyed by name, so order plays no part here, yet a missing or extra entry still fails the
  // comparison.
  std::map<std::string, bool> special;
  for (const auto& d : fs::FindFiles("D:\\dir\\*")) special[d.name] = d.special;
  close(listening);
  EXPECT_EQ(special, (std::map<std::string, bool>{{"file.txt", false}, {"folder", false}, {"link.txt", true},
                                                  {"linked", true}, {"pipe", true}, {"sock", true}}));
}

TEST_F(Find, EmptyResultsSayWhy) {
  Make("a.txt");
  EXPECT_TRUE(fs::FindFiles("D:\\dir\\*.doc").empty());
  EXPECT_EQ(fs::LastError(), fs::kErrorFileNotFound);
  EXPECT_TRUE(fs::FindFiles("D:\\nowhere\\*.*").empty());
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
  // A file standing where the folder should be counts as a missing path, not as a folder without
  // matches.
  EXPECT_TRUE(fs::FindFiles("D:\\dir\\a.txt\\*.*").empty());
  EXPECT_EQ(fs::LastError(), fs::kErrorPathNotFound);
}

TEST_F(Find, RelativePatternsUseTheCurrentDirectory) {
  Make("x.txt");
  ASSERT_TRUE(fs::SetCurrentDirectory("D:\\DIR"));
  EXPECT_EQ(Names("*.txt"), std::vector<std::string>{"x.txt"});
  // No separator follows the colon, so this is relative to the current directory on D:, not to the
  // drive's root.
  EXPECT_EQ(Names("D:*.txt"), std::vector<std::string>{"x.txt"});
}

}  // namespace
