/*
 * Packs small trees and unpacks them again, checking both the exact bytes of a pack and the
 * folders that come out. Expected packs are composed by hand with a small byte builder, and two
 * tests hand the pack to a separate Python reader, so a mistake shared by packer and unpacker
 * still shows. Unpacking runs in a fixed order: the mode, destination and top name are set, the
 * table is read, then its records are extracted. The last test feeds damaged packs and bad names
 * through the same steps and then walks the disk for stray files.
 */
#include "helpers/squale/file_list_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "helpers/squale/folder_tree_testutil.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/outside_file.h"
#include "tests/testkit/temp_root.h"

namespace squale {
namespace {

namespace fsys = std::filesystem;
namespace fs = platform::fs;

// Little-endian pack bytes, written by hand.
struct Bytes {
  std::string s;
  // The cast to unsigned keeps the shifts well defined for negative values: -1 becomes four FF
  // bytes, which the bad-pack test relies on.
  Bytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& Raw(std::string_view r) {
    s += r;
    return *this;
  }
  // The name comes before its length, so a table can be walked backwards from its end. A record
  // takes 13 bytes plus the name: 14 for "c", 18 for "a.txt". Flag 0x80 marks a folder, whose
  // offset and size then cover a whole nested block.
  Bytes& Record(int32_t offset, int32_t size, uint8_t flag, std::string_view name) {
    I32(offset).I32(size);
    s += static_cast<char>(flag);
    return Raw(name).I32(static_cast<int32_t>(name.size()));
  }
  // The marker text is 21 bytes long, so the trailer takes 25. Only the outermost table carries
  // it; nested blocks end with their count.
  Bytes& Trailer() { return Raw("This is a file list .").I32(21); }
};

class FileListArchiveTest : public ::testing::Test {
 protected:
  std::string P(const std::string& rel) { return (root_.root() / rel).string(); }
  void Put(const std::string& rel, std::string_view data) { velmora::test::WriteFile(root_.root() / rel, data); }
  // One archive object serves both steps, and extraction is not tried when the table is refused. A
  // false result therefore does not tell which step failed.
  bool Unpack(const std::string& pack, int32_t mode, const std::string& dest, const std::string& top) {
    CFileListArchive archive(pack);
    archive.SetUnpack(mode, dest, top);
    std::vector<FileInfo> records;
    return archive.ReadTable(records) && archive.ExtractAll(records, dest);
  }

  // GoogleTest builds a new fixture object for each test, so names such as p.cmb can be reused
  // from test to test.
  velmora::test::TempRoot root_;
};

TEST_F(FileListArchiveTest, WorkedExamplePacksByteForByte) {
  Put("P/a.txt", "xyz");
  Put("P/S/c", "!");
  CFileListArchive archive(P("p.cmb"));
  ASSERT_TRUE(archive.PackList({P("P")}, P("p.cmb")));

  Bytes expected;
  // Offsets count from the start of the enclosing block. S's block holds "!", the 14-byte record
  // of c and two closing numbers, 1 + 14 + 8 = 23 bytes. The first closing number, 3, is where
  // that block starts within P's block, right after "xyz"; the second is the record count.
  expected.Raw("xyz!").Record(0, 1, 0x00, "c").I32(3).I32(1);
  expected.Record(0, 3, 0x00, "a.txt").Record(3, 23, 0x80, "S").I32(0).I32(2);
  // P's block is 3 + 23 + 18 + 14 + 8 = 66 bytes. The top table adds 14 + 8 and the trailer 25,
  // which gives the 113 checked below.
  expected.Record(0, 66, 0x80, "P").I32(0).I32(1).Trailer();
  ASSERT_EQ(expected.s.size(), 113u);
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "p.cmb"), expected.s);

  std::vector<FileInfo> records;
  ASSERT_TRUE(archive.ReadTable(records));
  // Only the top level is listed here; a.txt and S lie inside P's 66 bytes and come to light
  // during extraction.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "P");
  EXPECT_EQ(records[0].offset, 0);
  EXPECT_EQ(records[0].size, 66);
  EXPECT_TRUE(records[0].IsFolder());

  // Mode 1 puts the first folder's contents into the destination itself.
  ASSERT_TRUE(Unpack(P("p.cmb"), 1, P("d1"), "p"));
  // Mode 1 does check the top name, yet "p" was accepted for the folder P, so the comparison
  // ignores case.
  EXPECT_EQ(helpers::FolderTree(root_.root() / "d1"), (std::map<std::string, std::string>{{"a.txt", "xyz"}, {"S", "/"}, {"S/c", "!"}}));
  ASSERT_TRUE(Unpack(P("p.cmb"), 201, P("d2"), "P"));
  EXPECT_EQ(helpers::FolderTree(root_.root() / "d2"),
            (std::map<std::string, std::string>{{"P", "/"}, {"P/a.txt", "xyz"}, {"P/S", "/"}, {"P/S/c", "!"}}));
}

TEST_F(FileListArchiveTest, IndependentReaderSeesTheTree) {
  fs::CreateDirectories(P("P/试题/空"));
  fs::WriteFileAtomic(P("P/试题/答案.txt"), "考生答案");
  fs::WriteFileAtomic(P("P/empty.dat"), "");
  std::string big(5000, '\0');
  // The bytes run through all 256 values, zero included, so data cut at a NUL or changed as text
  // would alter the digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  fs::CreateDirectories(P("P/a/b/c"));
  fs::WriteFileAtomic(P("P/a/b/c/big.bin"), big);
  Put("P/.hidden", "no");
  Put("P/.git/config", "no");
  Put("P/a*b", "no");
  ASSERT_TRUE(CFileListArchive(P("p.cmb")).PackList({P("P")}, P("p.cmb")));

  std::string out;
  auto script = velmora::test::SourceDir() / "tests/peers/squale/pack_reader.py";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script.string(), P("p.cmb")}, &out), 0) << out;
  std::set<std::string> lines;
  // Also takes a last line without a newline: end is then set to the size, and start moves past
  // it, which ends the loop.
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos || start < out.size();
       start = end + 1) {
    if (end == std::string::npos) end = out.size();
    lines.insert(out.substr(start, end - start));
  }
  // The scratch file lies beside P and is written after packing, so it cannot get into the pack.
  // sha256sum prints 64 hex digits before the file name, and only those are kept.
  auto sha = [&](const std::string& data) {
    velmora::test::WriteFile(root_.root() / "sha.in", data);
    std::string r;
    velmora::test::Run({"sha256sum", (root_.root() / "sha.in").string()}, &r);
    return r.substr(0, 64);
  };
  // The three entries named .hidden, .git and a*b are absent because the packer leaves them out.
  // Size 8 for the four characters means two bytes each; in UTF-8 they would take 12, so this row
  // depends on the encoding of the literals.
  std::set<std::string> expected = {
      "D " + velmora::test::Hex("P"),
      "D " + velmora::test::Hex("P/试题"),
      "D " + velmora::test::Hex("P/试题/空"),
      "F " + velmora::test::Hex("P/试题/答案.txt") + " 8 " + sha("考生答案"),
      "F " + velmora::test::Hex("P/empty.dat") + " 0 " + sha(""),
      "D " + velmora::test::Hex("P/a"),
      "D " + velmora::test::Hex("P/a/b"),
      "D " + velmora::test::Hex("P/a/b/c"),
      "F " + velmora::test::Hex("P/a/b/c/big.bin") + " 5000 " + sha(big),
  };
  EXPECT_EQ(lines, expected);
}

// A tree of any depth is packed whole, also past the longest path the
// system can name, as an independent reader sees it, and unpacked whole;
// links on the way are left out and never followed.
TEST_F(FileListArchiveTest, TreesOfAnyDepthPackAndUnpackWhole) {
  Put("outside/secret.txt", "secret");
  const fsys::path outside = root_.root() / "outside";
  auto script = velmora::test::SourceDir() / "tests/peers/squale/pack_reader.py";
  for (const int levels : {300, 2000}) {
    SCOPED_TRACE(levels);
    // The links are made relative to the open folder, since a full path may be too long for the
    // system. An ASSERT inside the lambda leaves only the lambda, not the test.
    ASSERT_TRUE(velmora::test::MakeDeepChain(root_.root() / "P", levels, "bottom", [&](int folder, int level) {
      if (level % 97 == 0) {
        ASSERT_EQ(symlinkat(outside.c_str(), folder, "link"), 0);
      }
    }));
    ASSERT_TRUE(CFileListArchive(P("p.cmb")).PackList({P("P")}, P("p.cmb")));

    std::string out;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script.string(), P("p.cmb")}, &out), 0);
    std::string expected, path = "P";
    // Runs from 0 to levels inclusive, so P itself is counted: 300 levels give 301 folder lines.
    // The last step appends one "/d" too many, which the substr below takes off again.
    for (int level = 0; level <= levels; ++level, path += "/d") expected += "D " + velmora::test::Hex(path) + "\n";
    // The SHA-256 of "bottom", as sha256sum gives it.
    expected += "F " + velmora::test::Hex(path.substr(0, path.size() - 2) + "/bottom.txt") +
                " 6 be9b7607e070383c083b082c9c32d5509931bf9b297caf90bfdb7a692424c158\n";
    EXPECT_TRUE(out == expected) << out.substr(0, 200);

    ASSERT_TRUE(Unpack(P("p.cmb"), 201, P("out"), "P"));
    EXPECT_EQ(velmora::test::ReadDeepChain(root_.root() / "out" / "P"), std::make_pair(levels, std::string("bottom")));
    EXPECT_EQ(helpers::FolderTree(outside), (std::map<std::string, std::string>{{"secret.txt", "secret"}}));
    // Both chains must go before the next round, which builds its own under the same names.
    velmora::test::RemoveDeepChain(root_.root() / "P");
    velmora::test::RemoveDeepChain(root_.root() / "out" / "P");
  }
}

TEST_F(FileListArchiveTest, RoundTripKeepsEveryFileAndOverwrites) {
  fs::WriteFileAtomic(P("P/题目一/文档.doc"), std::string(3000, 'w'));
  fs::WriteFileAtomic(P("P/题目一/空.txt"), "");
  fs::CreateDirectories(P("P/题目二/sub/empty"));
  fs::WriteFileAtomic(P("P/top.txt"), "top");
  ASSERT_TRUE(CFileListArchive(P("p.cmb")).PackList({P("P")}, P("p.cmb")));
  // The old file is longer than the new "top", so a write that did not cut the file first would
  // leave a tail behind.
  Put("out/P/top.txt", "old text that is longer");
  ASSERT_TRUE(Unpack(P("p.cmb"), 201, P("out"), "P"));
  EXPECT_EQ(helpers::FolderTree(root_.root() / "out" / "P"), helpers::FolderTree(root_.root() / "P"));
}

TEST_F(FileListArchiveTest, PackInsideItsSourceFolderLeavesItselfOut) {
  Put("P/a.txt", "a");
  Put("P/sub/b.txt", "b");
  CFileListArchive archive(P("P/P.HLC.cmb"));
  // The pack is written into the folder being packed, so the packer has to recognise its own
  // output; otherwise P.HLC.cmb would turn up in the tree below.
  ASSERT_TRUE(archive.PackList({P("P")}, P("P/P.HLC.cmb")));
  ASSERT_TRUE(Unpack(P("P/P.HLC.cmb"), 201, P("out"), "P"));
  EXPECT_EQ(helpers::FolderTree(root_.root() / "out"),
            (std::map<std::string, std::string>{{"P", "/"}, {"P/a.txt", "a"}, {"P/sub", "/"}, {"P/sub/b.txt", "b"}}));
}

TEST_F(FileListArchiveTest, EmptyFolderAndSingleFile) {
  fs::CreateDirectories(P("E"));
  ASSERT_TRUE(CFileListArchive(P("e.cmb")).PackList({P("E")}, P("e.cmb")));
  Bytes expected;
  // An empty folder still has a block of its own: two zero numbers, 8 bytes, which is the size in
  // its record.
  expected.I32(0).I32(0).Record(0, 8, 0x80, "E").I32(0).I32(1).Trailer();
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "e.cmb"), expected.s);
  ASSERT_TRUE(Unpack(P("e.cmb"), 201, P("o1"), "E"));
  EXPECT_EQ(helpers::FolderTree(root_.root() / "o1"), (std::map<std::string, std::string>{{"E", "/"}}));
  ASSERT_TRUE(Unpack(P("e.cmb"), 1, P("o2"), "E"));
  EXPECT_TRUE(helpers::FolderTree(root_.root() / "o2").empty());

  Put("zero.bin", "");
  ASSERT_TRUE(CFileListArchive(P("z.cmb")).PackList({P("zero.bin")}, P("z.cmb")));
  Bytes zero;
  zero.Record(0, 0, 0x00, "zero.bin").I32(0).I32(1).Trailer();
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "z.cmb"), zero.s);
  // An empty file must still be created anew; skipping it for want of data would leave "stale" in
  // place.
  Put("o3/zero.bin", "stale");
  ASSERT_TRUE(Unpack(P("z.cmb"), 1, P("o3"), "anything"));  // a file is not compared
  EXPECT_EQ(helpers::FolderTree(root_.root() / "o3"), (std::map<std::string, std::string>{{"zero.bin", ""}}));
}

TEST_F(FileListArchiveTest, SourcesAreDeletedOnlyWhenAsked) {
  Put("P/a.txt", "a");
  Put("P/sub/deeper/b.txt", "b");
  CFileListArchive archive(P("p.cmb"));
  archive.SetDeleteSources(1);
  ASSERT_TRUE(archive.PackList({P("P")}, P("p.cmb")));
  // PackList deletes nothing even with the option set: a.txt, sub, sub/deeper and b.txt are all
  // still there. Deletion is a separate call, and it empties P but keeps P itself.
  EXPECT_EQ(helpers::FolderTree(root_.root() / "P").size(), 4u);
  archive.DeletePackedSources();
  EXPECT_TRUE(fsys::is_directory(root_.root() / "P"));
  EXPECT_TRUE(helpers::FolderTree(root_.root() / "P").empty());
}

// A file with a second name elsewhere is packed as it is: its bytes go into
// the pack and nothing of the shared file changes, while a file of the
// folder's own has its read-only mark cleared as before.
TEST_F(FileListArchiveTest, AHardLinkedFileIsPackedAndLeftAsItIs) {
  velmora::test::OutsideFile shared(root_.root() / "outside" / "kept.txt", "kept text", 0444);
  Put("P/own.txt", "own");
  fsys::permissions(root_.root() / "P" / "own.txt", fsys::perms(0444));
  fsys::create_hard_link(shared.path(), root_.root() / "P" / "hard.txt");
  CFileListArchive archive(P("p.cmb"));
  archive.SetDeleteSources(1);
  ASSERT_TRUE(archive.PackList({P("P")}, P("p.cmb")));
  // Permissions belong to the file, not to the name, so clearing the read-only mark through
  // hard.txt would also change kept.txt outside the folder.
  EXPECT_TRUE(shared.Unchanged());
  EXPECT_EQ(fsys::status(root_.root() / "P" / "own.txt").permissions() & fsys::perms::owner_write,
            fsys::perms::owner_write);
  ASSERT_TRUE(Unpack(P("p.cmb"), 201, P("out"), "P"));
  EXPECT_EQ(helpers::FolderTree(root_.root() / "out"),
            (std::map<std::string, std::string>{
                {"P", "/"}, {"P/hard.txt", "kept text"}, {"P/own.txt", "own"}}));
  // The read-only second name is not the packer's to delete.
  archive.DeletePackedSources();
  EXPECT_EQ(helpers::FolderTree(root_.root() / "P"), (std::map<std::string, std::string>{{"hard.txt", "kept text"}}));
  EXPECT_TRUE(shared.Unchanged());
}

TEST_F(FileListArchiveTest, ModeRules) {
  struct Row {
    int32_t mode;
    bool check, merge, skip;
  };
  // Modes 100 to 102 skip what cannot be created, and modes 1, 101 and 102 merge the first folder.
  // The unlisted mode 7 gets the same rules as 201.
  const Row kRows[] = {{1, true, true, false},   {100, true, false, true}, {101, false, true, true},
                       {102, false, true, true}, {201, true, false, false}, {7, true, false, false}};
  for (const auto& row : kRows) {
    UnpackRules r = RulesForMode(row.mode);
    EXPECT_EQ(r.checkTopName, row.check) << row.mode;
    EXPECT_EQ(r.mergeFirstFolder, row.merge) << row.mode;
    EXPECT_EQ(r.skipUncreatable, row.skip) << row.mode;
  }
}

// Malformed and hostile packs: refused, and nothing lands outside the
// destination.
TEST_F(FileListArchiveTest, BadPacksAreRefused) {
  // Wraps a nested block in an otherwise well-formed pack, so that a refusal comes from the name
  // or the block under test.
  auto folder = [](std::string_view name, const std::string& nested) {
    Bytes b;
    b.Raw(nested).Record(0, static_cast<int32_t>(nested.size()), 0x80, name).I32(0).I32(1).Trailer();
    return b.s;
  };
  auto nestedFile = [](std::string_view name) {
    Bytes n;
    n.Raw("evil").Record(0, 4, 0x00, name).I32(0).I32(1);
    return n.s;
  };
  Bytes good;
  good.Raw("data").Record(0, 4, 0x00, "f.txt").I32(0).I32(1).Trailer();
  Bytes longName, negativeName, shortTable, outside, hugeCount, badMarker, markerLength;
  // The stored length is true and the name is there in full, so it is the limit on names that must
  // refuse 260.
  longName.Raw("data").Record(0, 4, 0x00, std::string(260, 'n')).I32(0).I32(1).Trailer();
  // Written without Record, which would store the real length. The explicit size of 1 is needed
  // because a plain "\0" literal would give an empty view.
  negativeName.Raw("data").I32(0).I32(4).Raw(std::string_view("\0", 1)).I32(-1).I32(0).I32(1).Trailer();
  shortTable.Raw("data").Record(0, 4, 0x00, "f.txt").I32(0).I32(3).Trailer();
  // The pack is 55 bytes long, so a size of 40 stays within the file but runs past the 4 data
  // bytes into the table. A check against the file size alone would let it through.
  outside.Raw("data").Record(0, 40, 0x00, "f.txt").I32(0).I32(1).Trailer();
  // With at least 13 bytes to a record, this count cannot fit in the pack, and multiplying it by
  // 13 would overflow 32 bits.
  hugeCount.Raw("data").Record(0, 4, 0x00, "f.txt").I32(0).I32(0x7FFFFFFF).Trailer();
  badMarker.Raw("data").Record(0, 4, 0x00, "f.txt").I32(0).I32(1).Raw("This is a file list!").I32(21);
  markerLength.Raw("data").Record(0, 4, 0x00, "f.txt").I32(0).I32(1).Raw("This is a file list .").I32(20);
  // A folder whose nested block is its parent's own table: a loop.
  Bytes loop;
  // P claims bytes 0 to 26: the data, the 18-byte record of f.txt and the first 4 bytes of P's own
  // record.
  loop.Raw("data").Record(0, 4, 0x00, "f.txt").Record(0, 26, 0x80, "P").I32(0).I32(2).Trailer();

  // The truncated table keeps 6 bytes before the trailer, fewer than the 8 that the two closing
  // numbers need.
  const std::pair<const char*, std::string> kCases[] = {
      {"truncated by one", good.s.substr(0, good.s.size() - 1)},
      {"truncated table", good.s.substr(0, 6) + good.s.substr(good.s.size() - 25)},
      {"bad marker", badMarker.s},
      {"marker length", markerLength.s},
      {"name length 260", longName.s},
      {"negative name length", negativeName.s},
      {"short table", shortTable.s},
      {"huge count", hugeCount.s},
      {"data outside", outside.s},
      {"loop", loop.s},
      {"parent name", folder("..", nestedFile("x"))},
      {"nested parent", folder("P", nestedFile(".."))},
      {"backslash", folder("P", nestedFile("..\\..\\..\\evil"))},
      {"slash", folder("P", nestedFile("../../../evil"))},
      {"absolute", folder("P", nestedFile("/tmp/evil"))},
      {"drive", folder("P", nestedFile("C:evil"))},
      {"dots", folder("P", nestedFile("..."))},
      {"empty name", folder("P", nestedFile(""))},
      {"top slash", folder("a/b", nestedFile("x"))},
  };
  for (const auto& [label, bytes] : kCases) {
    velmora::test::TempRoot root;
    auto pack = (root.root() / "w" / "x.cmb").string();
    velmora::test::WriteFile(pack, bytes);
    auto dest = (root.root() / "w" / "out").string();
    // Mode 201 compares the top name, so "P" has to match for the nested cases to get as far as
    // their bad inner names.
    EXPECT_FALSE(Unpack(pack, 201, dest, "P")) << label;
    for (const auto& e : fsys::recursive_directory_iterator(root.root())) {
      std::string rel = fsys::relative(e.path(), root.root()).string();
      // Finding a prefix at position 0 means "starts with", so the pack and anything below w pass
      // here. The check on "evil" further down also covers w, and so catches a name that climbed
      // only one folder out of the destination.
      bool allowed = rel.rfind("w", 0) == 0 || rel.rfind("drive_", 0) == 0 || rel.rfind("registry", 0) == 0 ||
                     rel.rfind("run", 0) == 0;
      EXPECT_TRUE(allowed) << label << ": " << rel;
      EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << label << ": " << rel;
    }
  }
}

}  // namespace
}  // namespace squale
