// The request texts of the main dialog, with the 393-byte request checked
// by Python's struct module as an independent reader.
#include "client/app/server_requests.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/testkit/temp_root.h"

namespace {

using namespace client;

// The module count goes into EnvValue21, which selects the paper layout; the other fields stay
// zero. The folder must fit PaperFolder with its closing zero, as strcpy does not check the
// length.
EnvRuleInfo Settings(int modules, const char* folder = "D:\\KS") {
  EnvRuleInfo s{};
  s.EnvValue21 = modules;
  std::strcpy(s.PaperFolder, folder);
  return s;
}

TEST(VersionReplyTest, NeedsTwoCommas) {
  auto reply = ParseVersionReply("db,,123");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->database, "db");
  EXPECT_EQ(reply->paperKey, 123 - kPaperKeyOffset);
  EXPECT_FALSE(ParseVersionReply("db,123"));
  // With four comma-separated parts, the name must still stop at the first comma and the number
  // start after the last.
  reply = ParseVersionReply("site,x,,200");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->database, "site");
  EXPECT_EQ(reply->paperKey, 200 - kPaperKeyOffset);
  // Numbers beyond an int are held to its range, not wrapped.
  struct Case {
    const char* text;
    // Wider than the int it is compared with, so that the limits can be written out directly: the
    // smallest int needs no special spelling here.
    long long key;
  } cases[] = {
      {",,", -kPaperKeyOffset},
      {"db,,x", -kPaperKeyOffset},
      {"db,,-2147483648", -2147483648LL},
      {"db,,-99999999999999999999999", -2147483648LL},
      {"db,,99999999999999999999999", 2147483647LL - kPaperKeyOffset},
      {"db,, 42abc", 42 - kPaperKeyOffset},
  };
  // The two low rows end at the same key: the number is first raised to -2147483641, and taking 7
  // off gives -2147483648. The high row stops at 2147483647 before the offset, so its key is
  // 2147483640. In the last row strtoll skips the blank and stops at the "a".
  for (const Case& c : cases) {
    reply = ParseVersionReply(c.text);
    ASSERT_TRUE(reply) << c.text;
    EXPECT_EQ(reply->paperKey, c.key) << c.text;
  }
}

TEST(FileRequestTest, PaperSourcesAndTargetsByModuleCount) {
  struct Case {
    int modules, paper, module;
    const char* source;
    const char* target;
  } cases[] = {
      {1, 12, 5, "SUBTEST.0012\\SUBTEST.0012.HLC", "D:\\KS\\SUBTEST.0012.HLC"},
      {0, 12, 0, "SUBTEST.0012\\SUBTEST.0012.HLC", "D:\\KS\\SUBTEST.0012.HLC"},
      {2, 12, 5, "SUBTEST.0012\\00120005\\00120005.HLC", "D:\\KS\\00120005.HLC"},
  };
  // Module counts 1 and 0 must give the same names, even when a module number is passed; only a
  // count above 1 brings the module into the source and the target.
  for (const Case& c : cases) {
    FileRequest r = PaperRequest(Settings(c.modules), c.paper, c.module);
    EXPECT_EQ(r.kind, 6001);
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.target, c.target);
  }
  // A folder that already ends in a backslash must not get a second one.
  EXPECT_EQ(PaperRequest(Settings(1, "D:\\KS\\"), 1, 0).target, "D:\\KS\\SUBTEST.0001.HLC");
  EXPECT_EQ(PhotoRequest(Settings(1), "0001").target, "D:\\KS");
  EXPECT_EQ(SavedPaperRequest(Settings(1), "0001").target, "D:\\KS\\");
  FileRequest update = UpdatePackRequest("C:\\Velmora\\", "123");
  EXPECT_EQ(update.source, "HLP123.HLC");
  EXPECT_EQ(update.kind, 6004);
}

TEST(FileRequestTest, TextLayoutReadByPython) {
  std::string text = FileRequestText(PaperRequest(Settings(2), 12, 5));
  ASSERT_EQ(text.size(), 393u);
  velmora::test::TempRoot root;
  const auto file = root.root() / "request.bin";
  velmora::test::WriteFile(file, text);
  std::string out;
  // The unpack format adds up to 4 + 260 + 128 + 1 = 393 bytes, and Python raises an error for any
  // other size, which makes the run fail. The zero padding is stripped before printing, and the
  // last byte is compared on its own.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import struct,sys\n"
                                "k,s,t,z=struct.unpack('4s260s128s1s',open(sys.argv[1],'rb').read())\n"
                                "print(k.decode(),s.rstrip(b'\\0').decode(),t.rstrip(b'\\0').decode(),z==b'\\0',"
                                "sep='|')",
                                file.string()},
                               &out),
            0);
  EXPECT_EQ(out, "6001|SUBTEST.0012\\00120005\\00120005.HLC|D:\\KS\\00120005.HLC|True\n");
  // Each text is one byte over its limit while the rest of the request fits, so the empty result
  // can only come from that field.
  EXPECT_EQ(FileRequestText({6001, std::string(260, 'a'), "x"}), "");
  EXPECT_EQ(FileRequestText({6001, "x", std::string(128, 'a')}), "");
}

TEST(AnswerArchiveTest, PathBesideThePaperFolderForPlainIdsOnly) {
  EXPECT_EQ(AnswerArchivePath(Settings(1, "D:\\KS\\"), "0001"), "D:\\KSPB\\0001.HLC");
  EXPECT_EQ(AnswerArchivePath(Settings(1, "D:\\KS"), "0001"), "D:\\KSPB\\0001.HLC");
  EXPECT_EQ(AnswerArchiveTarget("0001"), "Answers\\0001\\0001.HLC");
  // Each id breaks the rule in its own way, by being empty, being "..", or holding a separator or
  // a colon.
  for (const char* bad : {"", "..", "a\\b", "../x", "C:x", "a/b"})
    EXPECT_EQ(AnswerArchivePath(Settings(1), bad), "") << bad;
}

}  // namespace
