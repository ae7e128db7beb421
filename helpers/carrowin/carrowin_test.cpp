// Carrowin loaded by name over the zip stand-in, against Python's zipfile
// and Info-ZIP's zip/unzip as independent writers and readers.
#include "helpers/carrowin/carrowin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
namespace fs = platform::fs;
using velmora::test::TempRoot;

using velmora::test::Hex;

// Loads the library by name for each test and calls it through the looked-up entries, which stay
// valid only while library_ is loaded.
class CarrowinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Carrowin.dll")) << library_.error();
    dozip_ = library_.Function<DozipFunction>("dozip");
    dounzip_ = library_.Function<DounzipFunction>("dounzip");
    ASSERT_TRUE(dozip_ && dounzip_);
  }
  fsys::path Native(const std::string& path) { return fs::ToNative(path).value_or(fsys::path()); }
  void Put(const std::string& path, const std::string& data) { velmora::test::WriteFile(Native(path), data); }
  std::string Get(const std::string& path) {
    std::string data;
    // The marker keeps a file that can't be read distinct from an empty one and shows up in the
    // failure message.
    return fs::ReadWholeFile(path, data) ? data : "<missing>";
  }
  // Python's reading of the archive: "name\thex" lines, or "<exit n>".
  std::string PythonRead(const std::string& archive) {
    std::string out;
    int rc = velmora::test::Run({velmora::test::Python(), Peer(), "read", Native(archive).string()}, &out);
    return rc == 0 ? out : "<exit " + std::to_string(rc) + ">";
  }
  void PythonWrite(const std::string& archive, const std::vector<std::string>& members) {
    fsys::create_directories(Native(archive).parent_path());
    std::vector<std::string> argv = {velmora::test::Python(), Peer(), "write", Native(archive).string()};
    argv.insert(argv.end(), members.begin(), members.end());
    // A failed ASSERT leaves only this helper, so the calling test goes on after it.
    ASSERT_EQ(velmora::test::Run(argv), 0);
  }
  static std::string Peer() { return (velmora::test::SourceDir() / "tests/peers/helpers2/zip_peer.py").string(); }

  TempRoot root_;
  platform::module::Library library_;
  DozipFunction dozip_ = nullptr;
  DounzipFunction dounzip_ = nullptr;
};

TEST_F(CarrowinTest, ArchivesItWritesOpenWithPythonAndUnzip) {
  Put("D:\\work\\成绩单.txt", "总分 95");
  Put("D:\\work\\notes.txt", std::string(5000, 'n'));
  // The library creates a missing archive but not the folder it goes in.
  ASSERT_TRUE(fs::CreateDirectory("D:\\out"));
  ASSERT_TRUE(dozip_("D:\\work\\成绩单.txt", "D:\\out\\answers.zip", 9));
  // The second call adds to the archive the first one created; the levels 9 and 0 cover both
  // deflating and storing.
  ASSERT_TRUE(dozip_("D:\\work\\notes.txt", "D:\\out\\answers.zip", 0));
  EXPECT_EQ(PythonRead("D:\\out\\answers.zip"),
            "成绩单.txt\t" + Hex("总分 95") + "\nnotes.txt\t" + Hex(std::string(5000, 'n')) + "\n");

  // The same name again replaces the member.
  Put("D:\\work\\成绩单.txt", "总分 60");
  // Replacing keeps the member's place, so it is still listed before notes.txt.
  ASSERT_TRUE(dozip_("D:\\work\\成绩单.txt", "D:\\out\\answers.zip", 5));
  EXPECT_EQ(PythonRead("D:\\out\\answers.zip"),
            "成绩单.txt\t" + Hex("总分 60") + "\nnotes.txt\t" + Hex(std::string(5000, 'n')) + "\n");

  std::string listing;
  ASSERT_EQ(velmora::test::Run({"unzip", "-t", Native("D:\\out\\answers.zip").string()}, &listing), 0);
  EXPECT_NE(listing.find("No errors detected"), std::string::npos) << listing;
  ASSERT_EQ(velmora::test::Run({"unzip", "-l", Native("D:\\out\\answers.zip").string()}, &listing), 0);
  EXPECT_NE(listing.find("notes.txt"), std::string::npos) << listing;
  // Three calls wrote two distinct names, so a count of 2 shows the repeated name was replaced and
  // not added again.
  EXPECT_NE(listing.find("2 files"), std::string::npos) << listing;
}

TEST_F(CarrowinTest, UnpacksWhatPythonAndZipWrote) {
  PythonWrite("D:\\in\\paper.zip", {"doc/说明.txt=第一题", "a.txt=alpha", "empty/", "gbk:旧名.txt=old tools"});
  // With a file already there, unzip asks the eleventh callback. If that answered 0, the member
  // would be skipped, the old text would stay and dounzip would still return true.
  Put("D:\\dest\\a.txt", "to be replaced");
  ASSERT_TRUE(dounzip_("D:\\in\\paper.zip", "D:\\dest", 0));
  EXPECT_EQ(Get("D:\\dest\\doc\\说明.txt"), "第一题");
  EXPECT_EQ(Get("D:\\dest\\a.txt"), "alpha");
  EXPECT_EQ(Get("D:\\dest\\旧名.txt"), "old tools");
  // No member lies inside this folder, so only the folder member itself can have created it.
  EXPECT_TRUE(fs::IsDirectory("D:\\dest\\empty"));

  // Without folders: every file straight into the destination.
  ASSERT_TRUE(dounzip_("D:\\in\\paper.zip", "D:\\flat\\new", 1));
  EXPECT_EQ(Get("D:\\flat\\new\\说明.txt"), "第一题");
  EXPECT_FALSE(fs::Exists("D:\\flat\\new\\doc"));
  EXPECT_FALSE(fs::Exists("D:\\flat\\new\\empty"));

  // Info-ZIP's zip over a folder tree.
  Put("D:\\tree\\sub\\b.bin", std::string("\x00\x01\xff", 3));
  Put("D:\\tree\\c.txt", "c");
  std::string out;
  fsys::path tree = Native("D:\\tree");
  // Run from inside the tree so that member names are relative, such as sub/b.bin; the archive
  // lands beside the tree, not in it.
  ASSERT_EQ(velmora::test::Run({"sh", "-c", "cd '" + tree.string() + "' && zip -qr ../tree.zip sub c.txt"}, &out), 0);
  ASSERT_TRUE(dounzip_("D:\\tree.zip", "D:\\fromzip", 0));
  EXPECT_EQ(Get("D:\\fromzip\\sub\\b.bin"), std::string("\x00\x01\xff", 3));
  EXPECT_EQ(Get("D:\\fromzip\\c.txt"), "c");
}

TEST_F(CarrowinTest, MemberNamesThatLeaveTheDestinationAreRefused) {
  const char* names[] = {"../evil.txt=x", "/abs.txt=x", "C:/drive.txt=x", "ok/../../up.txt=x", "a\\..\\..\\b.txt=x"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Cleared for each name, so that a file left by one case can't decide the checks of the next.
    fs::RemoveTree("D:\\box");
    // The harmless member comes first: unpacking that checked names one at a time would already
    // have written it before reaching the bad one.
    PythonWrite("D:\\in\\bad.zip", {"first.txt=fine", name});
    EXPECT_FALSE(dounzip_("D:\\in\\bad.zip", "D:\\box\\dest", 0));
    EXPECT_FALSE(fs::Exists("D:\\box\\dest\\first.txt"));  // refused whole
    EXPECT_FALSE(fs::Exists("D:\\box\\evil.txt"));
    EXPECT_FALSE(fs::Exists("D:\\box\\up.txt"));
    EXPECT_FALSE(fs::Exists("D:\\box\\b.txt"));
  }
}

TEST_F(CarrowinTest, BadArgumentsFailQuietly) {
  Put("D:\\work\\f.txt", "f");
  EXPECT_FALSE(dozip_("D:\\work\\missing.txt", "D:\\out\\x.zip", 5));
  EXPECT_FALSE(dozip_("D:\\work", "D:\\out\\x.zip", 5));  // a folder
  // 303 bytes, over the limit of 255, so dozip refuses it before loading the library.
  EXPECT_FALSE(dozip_(("D:\\" + std::string(300, 'p')).c_str(), "D:\\out\\x.zip", 5));
  EXPECT_FALSE(dozip_(nullptr, "D:\\out\\x.zip", 5));
  // dozip doesn't check the archive itself; the null travels in the option record and zip refuses
  // it there.
  EXPECT_FALSE(dozip_("D:\\work\\f.txt", nullptr, 5));
  EXPECT_FALSE(fs::Exists("D:\\out\\x.zip"));
  EXPECT_FALSE(dounzip_("D:\\out\\none.zip", "D:\\dest", 0));
  Put("D:\\out\\text.zip", "this is not a zip archive");
  EXPECT_FALSE(dounzip_("D:\\out\\text.zip", "D:\\dest", 0));
  // A null destination is refused before the archive is opened, so the file's contents play no
  // part here.
  EXPECT_FALSE(dounzip_("D:\\out\\text.zip", nullptr, 0));
}

}  // namespace
