// libBrindlex.so loaded by name as the dispatcher loads it, over the access
// log that the simulated web server wrote for real curl requests, saved
// files checked against Python's zlib.crc32, and favorites found through
// the shell's special folders in the registry store.
#include <gtest/gtest.h>

#include "client/servers/servers_testing.h"
#include "client/servers/web_server.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace brindlex {
namespace {

using Export = double (*)(const char*, const char*, const char*);
constexpr const char* kFolder = "D:\\KS\\0001\\IE1";

// Loads the library anew for each test, fills an answer folder with small files and calls the
// export with rule text. Browse produces the access log that the Scan checks read; Scoped wraps a
// single check, Score takes whole rule lines.
class BrindlexExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Favorites expects to start without a favorites folder, so entries left in the registry store
    // by an earlier test must go.
    platform::registry::ResetForTests();
    ASSERT_TRUE(library_.Load("Brindlex.dll")) << library_.error();
    score_ = library_.Function<Export>("Brindlex");
    ASSERT_NE(score_, nullptr);
    // Each file holds "page " and its own name, so saved.txt has known bytes for the checksum
    // test. "B.htm" is in mixed case for the comparison that ignores case.
    for (const char* page : {"a.htm", "B.htm", "c.htm", "sub\\d.htm", "saved.txt"})
      Write(std::string(kFolder) + "\\" + page, std::string("page ") + page);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    velmora::test::WriteFile(*platform::fs::ToNative(path), bytes);
  }
  // curl fetches the paths from a web server serving the answer folder.
  static void Browse(const std::vector<std::string>& paths) {
    velmora::servers::CWebServer server;
    // A free port is asked for on each call, so the test does not depend on a fixed one being
    // unused.
    const int port = velmora::servers::testing::FreePort();
    ASSERT_EQ(server.StartServer(kFolder, "a.htm", port, 0, std::string(kFolder) + "\\WebAccessLog"), 1);
    for (const std::string& p : paths) {
      std::string out;
      // Without its fail option curl exits with 0 for an HTTP error page too, so this checks that
      // the transfer worked and not that the page was found.
      EXPECT_EQ(velmora::test::Run({"curl", "-sS", "--max-time", "120", "-o", "/dev/null", "--http1.0",
                                    "http://127.0.0.1:" + std::to_string(port) + p},
                                   &out),
                0)
          << p << out;
    }
    // The server is shut down before Browse returns, so the scoring that follows does not read a
    // log still being written.
    EXPECT_EQ(server.Shutdown(), 1);
  }
  double Score(const std::string& rules) {
    // The rule text needs the leading "&&D&&" line. It is kept in a named string so that the
    // pointer passed on stays valid during the call.
    std::string rule = "&&D&&\r\n" + rules;
    return score_(rule.c_str(), kFolder, grading::CallerKey());
  }
  double Scoped(const std::string& check) {
    // The weight of 10 cancels the export's factor of 0.1, so the score equals the fraction of the
    // check: 2/3 × 10 × 0.1 = 2/3.
    return Score("OpenFile WebAccessLog\r\nRANGE::IEAPP\r\n&10 " + check + "\r\n");
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  // Points into the library's code, so it may be called only while library_ is loaded.
  Export score_ = nullptr;
};

TEST_F(BrindlexExport, PagesViewedThroughTheWebServer) {
  Browse({"/a.htm", "/B.htm", "/sub/d.htm"});
  EXPECT_DOUBLE_EQ(Scoped("Scan(HtmName=a.htm)"), 1.0);
  // "A.HTM" and "b.htm" match because both sides are put in lower case; c.htm exists in the folder
  // but was not fetched, which leaves two of three.
  EXPECT_DOUBLE_EQ(Scoped("浏览(HtmName=A.HTM, HtmName=b.htm, HtmName=c.htm)"), 2.0 / 3);
  // An argument with another name can't match but still counts in the divisor.
  EXPECT_DOUBLE_EQ(Scoped("Scan(HtmName=a.htm, Other=b.htm)"), 0.5);
  EXPECT_DOUBLE_EQ(Scoped("Scan(HtmName=sub/d.htm)"), 0.0);  // the log loses its "/"
  EXPECT_DOUBLE_EQ(Scoped("Scan(HtmName=subd.htm)"), 1.0);
  EXPECT_DOUBLE_EQ(Scoped("Scan()"), 0.0);
  // The scope: with "->", directly, opened by an earlier line, in lower case.
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&10 RANGE::IEAPP -> Scan(HtmName=a.htm)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&10 RANGE::IEAPP Scan(HtmName=a.htm)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&10 range::ieapp(x) -> Scan(HtmName=a.htm)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&10 Scan(HtmName=a.htm)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&10 RANGE::OTHER -> Scan(HtmName=a.htm)\r\n"), 0.0);
  // RANGE::OTHER does not close the scope that the first line opened. That line adds nothing
  // itself, so the total is 10 × 0.1.
  EXPECT_DOUBLE_EQ(Score("OpenFile WebAccessLog\r\n&5 RANGE::IEAPP\r\n&10 RANGE::OTHER -> Scan(HtmName=a.htm)\r\n"),
                   1.0);
  // No log, a missing log, a second OpenFile replacing the first.
  EXPECT_DOUBLE_EQ(Score("RANGE::IEAPP\r\n&10 Scan(HtmName=a.htm)\r\n"), 0.0);
  // OpenFile accepts a name without a file; the score is lost later, when the search can't read
  // the log.
  EXPECT_DOUBLE_EQ(Score("OpenFile none\r\nRANGE::IEAPP\r\n&10 Scan(HtmName=a.htm)\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(Score("OpenFile none\r\nOpenFile WebAccessLog\r\nRANGE::IEAPP\r\n&10 Scan(HtmName=a.htm)\r\n"), 1.0);
}

TEST_F(BrindlexExport, GarbledLogAndALastLineWithoutCrLf) {
  // Three lines are set up: garbage, an empty one, and an entry that ends in blanks without CR LF.
  // The "/" after the backslash has to vanish for the entry to equal the folder plus "c.htm".
  std::string log = "\x01\x02garbage\r\n\r\nACCESSING:D:\\KS\\0001\\IE1\\/c.htm  ";
  // The log is stored with the two halves of each byte swapped, 'A' (0x41) as 0x14. Swapping twice
  // restores the byte, so this one step would code and decode alike.
  for (char& c : log) c = static_cast<char>(((static_cast<unsigned char>(c) << 4) | (static_cast<unsigned char>(c) >> 4)) & 0xFF);
  Write(std::string(kFolder) + "\\WebAccessLog", log);
  EXPECT_DOUBLE_EQ(Scoped("Scan(HtmName=c.htm, HtmName=a.htm)"), 0.5);
}

TEST_F(BrindlexExport, SavedFilesAndTheirChecksum) {
  std::string crc;
  // %X gives upper-case digits without leading zeros, the form the grader compares with, and the
  // empty end keeps a line break out of crc.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, zlib; print('%X' % zlib.crc32(open(sys.argv[1], 'rb').read()), end='')",
                                platform::fs::ToNative(std::string(kFolder) + "\\saved.txt")->string()},
                               &crc),
            0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=saved.txt, exist=TRUE)"), 1.0);
  EXPECT_DOUBLE_EQ(Scoped("文件(filename=saved.txt, exist=true, CRC32=" + crc + ")"), 1.0);
  // The checksum is compared as text, so one more leading zero makes it differ.
  EXPECT_DOUBLE_EQ(Scoped("File(filename=saved.txt, exist=TRUE, CRC32=0" + crc + ")"), 0.0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=saved.txt, exist=TRUE, CRC32=12345)"), 0.0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=saved.txt, exist=FALSE)"), 0.0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=none.txt, exist=FALSE)"), 1.0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=none.txt, exist=TRUE)"), 0.0);
  EXPECT_DOUBLE_EQ(Scoped("File(filename=saved.txt, exist=maybe)"), 0.0);
  EXPECT_DOUBLE_EQ(Scoped("File(exist=TRUE)"), 0.0);
}

TEST_F(BrindlexExport, Favorites) {
  EXPECT_DOUBLE_EQ(Scoped("Favorite(filename=考试.url, exist=FALSE)"), 0.0);  // no favorites folder
  platform::registry::HKEY key = 0;
  ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CURRENT_USER,
                                          "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                                          platform::registry::KEY_ALL_ACCESS, &key),
            platform::registry::kOk);
  platform::registry::SetString(key, "Favorites", "C:\\Documents and Settings\\考生\\Favorites");
  platform::registry::CloseKey(key);
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\Documents and Settings\\考生\\Favorites"));
  EXPECT_DOUBLE_EQ(Scoped("收藏网址(filename=考试.url, exist=FALSE)"), 1.0);
  EXPECT_DOUBLE_EQ(Scoped("Favorite(filename=考试.url, exist=TRUE)"), 0.0);
  // The content plays no part in the score; MarkFavorite looks only for the file's presence.
  Write("C:\\Documents and Settings\\考生\\Favorites\\考试.url", "[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n");
  EXPECT_DOUBLE_EQ(Scoped("Favorite(filename=考试.url, exist=TRUE)"), 1.0);
  EXPECT_DOUBLE_EQ(Scoped("Favorite(filename=考试.url, exist=False)"), 0.0);
}

}  // namespace
}  // namespace brindlex
