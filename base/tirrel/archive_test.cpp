// The LZHUF archive: the layout on disk, round trips of trees at offsets,
// attributes and times, failed entries, and damaged or hostile archives.
#include "base/tirrel/archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "base/tirrel/qbx_directory_queue.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "tests/testkit/reference_data.h"
#include "tests/testkit/temp_root.h"

namespace fsys = std::filesystem;
namespace pfs = platform::fs;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

namespace {

// A file name on disk (UTF-8) from a source literal.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

uint32_t Word(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(s.at(at + i))) << (8 * i);
  return v;
}

struct Entry {
  int32_t position;
  int32_t recordSize;
  uint32_t attributes;
  std::string name;
};

// Reads the table and records of an archive at an offset.
std::vector<Entry> Entries(const std::string& file, size_t offset, uint32_t* end = nullptr) {
  std::vector<Entry> out;
  uint32_t n = Word(file, offset);
  for (uint32_t i = 0; i < n; ++i) {
    Entry e{static_cast<int32_t>(Word(file, offset + 4 + 4 * i)), 0, 0, ""};
    if (e.position >= 0) {
      e.recordSize = static_cast<int32_t>(Word(file, static_cast<size_t>(e.position)));
      e.attributes = Word(file, static_cast<size_t>(e.position) + 4);
      e.name = file.c_str() + e.position + 36;
    }
    out.push_back(e);
  }
  if (end != nullptr) *end = Word(file, offset + 4 + 4 * n);
  return out;
}

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 rng(11);
    random_.resize(30000);
    for (char& c : random_) c = static_cast<char>(rng());
    WriteFile(c_ / "src" / "empty.txt", "");
    WriteFile(c_ / "src" / "tiny.txt", "A");
    WriteFile(c_ / "src" / "sub" / "repeat.txt", std::string(9000, 'z'));
    WriteFile(c_ / "src" / "sub" / "deeper" / "random.bin", random_);
    WriteFile(c_ / "src" / U8(u8"考试.txt"), "中文内容");
    fsys::create_directories(c_ / "src" / "emptydir");
  }
  void ExpectTreeRestored(const fsys::path& to) {
    EXPECT_EQ(ReadFile(to / "empty.txt"), "");
    EXPECT_EQ(ReadFile(to / "tiny.txt"), "A");
    EXPECT_EQ(ReadFile(to / "sub" / "repeat.txt"), std::string(9000, 'z'));
    EXPECT_TRUE(ReadFile(to / "sub" / "deeper" / "random.bin") == random_);
    EXPECT_EQ(ReadFile(to / U8(u8"考试.txt")), "中文内容");
    EXPECT_TRUE(fsys::is_directory(to / "emptydir"));
  }

  velmora::test::TempRoot root_;
  fsys::path c_ = root_.drive('c');
  std::string random_;
};

TEST_F(Archive, PacksTheTreeInTheArchiveLayout) {
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\a.qbx", "C:\\src", "C:\\src", 0));
  std::string file = ReadFile(c_ / "a.qbx");
  uint32_t end = 0;
  std::vector<Entry> entries = Entries(file, 0, &end);
  ASSERT_EQ(entries.size(), 9u);  // the folder itself, 3 folders, 5 files
  EXPECT_EQ(end, file.size());
  EXPECT_EQ(entries[0].name, "");  // the base folder itself
  EXPECT_EQ(entries[0].recordSize, 41);
  EXPECT_NE(entries[0].attributes & 0x10, 0u);
  EXPECT_EQ(entries[0].position, 4 * (9 + 2));
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "empty.txt", "emptydir", "sub", "sub\\deeper",
                                             "sub\\deeper\\random.bin", "sub\\repeat.txt", "tiny.txt", "考试.txt"}));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].recordSize, static_cast<int32_t>(entries[i].name.size()) + 41);
    if (entries[i].attributes & 0x10) continue;
    size_t block = static_cast<size_t>(entries[i].position + entries[i].recordSize);
    EXPECT_EQ(file.substr(block, 4), "QBFB");
    EXPECT_EQ(Word(file, block + 4), 1u);
    if (i + 1 < entries.size()) {
      EXPECT_EQ(static_cast<size_t>(entries[i + 1].position), block + 28 + Word(file, block + 12));
    }
  }
  // The zero-length file is a header alone.
  size_t emptyBlock = static_cast<size_t>(entries[1].position + entries[1].recordSize);
  EXPECT_EQ(Word(file, emptyBlock + 8), 0u);
  EXPECT_EQ(Word(file, emptyBlock + 12), 0u);
  EXPECT_EQ(static_cast<size_t>(entries[2].position), emptyBlock + 28);
}

TEST_F(Archive, FileBlocksAreThePublishedCoderOutput) {
  VELMORA_NEEDS_REFERENCE_DATA("lzhuf");
  fsys::path vectors = velmora::test::ReferenceDataDir() / "lzhuf";
  WriteFile(c_ / "v" / "gbk.txt", ReadFile(vectors / "gbk_text_5000.in"));
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\v.qbx", "C:\\v\\gbk.txt", "C:\\v", 0));
  std::string file = ReadFile(c_ / "v.qbx");
  std::vector<Entry> entries = Entries(file, 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "gbk.txt");
  EXPECT_TRUE(file.substr(static_cast<size_t>(entries[0].position + entries[0].recordSize)) ==
              ReadFile(vectors / "gbk_text_5000.out"));
}

TEST_F(Archive, RoundTripsAtAnOffsetWithAttributesAndTimes) {
  std::string head(1000, 'H');
  WriteFile(c_ / "big.dat", head + "old tail");
  pfs::SetAttributes("C:\\src\\tiny.txt", pfs::kAttrReadOnly | pfs::kAttrArchive);
  pfs::SetAttributes("C:\\src\\sub", pfs::kAttrDirectory | pfs::kAttrHidden);
  CQbxDirectoryQueue::FILETIME t{0x2A3B4C00u, 0x01D00000u};
  CQbxDirectoryQueue::SetFileTime("C:\\src\\sub\\repeat.txt", t, t, t);

  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\big.dat", "C:\\src\\*.*", "C:\\src", 1000));
  EXPECT_EQ(ReadFile(c_ / "big.dat").substr(0, 1000), head);
  ASSERT_TRUE(CQbxCompress::HLUnCompress("C:\\big.dat", "D:\\out\\x", 1000));
  fsys::path out = root_.drive('d') / "out" / "x";
  ExpectTreeRestored(out);
  EXPECT_EQ(pfs::GetAttributes("D:\\out\\x\\tiny.txt") & 0x21u, 0x21u);
  EXPECT_NE(pfs::GetAttributes("D:\\out\\x\\sub") & pfs::kAttrHidden, 0u);
  CQbxDirectoryQueue::FILETIME c{}, a{}, w{};
  ASSERT_TRUE(CQbxDirectoryQueue::GetFileTime("D:\\out\\x\\sub\\repeat.txt", c, a, w));
  EXPECT_EQ(w.dwHighDateTime, t.dwHighDateTime);
  EXPECT_EQ(w.dwLowDateTime / 10, t.dwLowDateTime / 10);

  // Unpacking again replaces the read-only file, which stays read-only.
  WriteFile(out / "tiny.txt.keep", "");
  ASSERT_TRUE(CQbxCompress::HLUnCompress("C:\\big.dat", "D:\\out\\x", 1000));
  EXPECT_EQ(ReadFile(out / "tiny.txt"), "A");
  EXPECT_NE(pfs::GetAttributes("D:\\out\\x\\tiny.txt") & pfs::kAttrReadOnly, 0u);
}

TEST_F(Archive, EmptySelectionsAndMissingArchives) {
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\none.qbx", "C:\\src\\*.none", "C:\\src", 0));
  std::string file = ReadFile(c_ / "none.qbx");
  EXPECT_EQ(file.size(), 8u);
  EXPECT_EQ(Word(file, 0), 0u);
  EXPECT_EQ(Word(file, 4), 8u);
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\none.qbx", "C:\\out", 0));
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\missing.qbx", "C:\\out", 0));
  EXPECT_FALSE(CQbxCompress::HLCompress("C:\\no\\such\\folder\\a.qbx", "C:\\src", "C:\\src", 0, "打包"));
  EXPECT_FALSE(fsys::exists(c_ / "out"));
}

TEST_F(Archive, CaptionFormsRunInTheProgressWindow) {
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\w.qbx", "C:\\src", "C:\\src", 0, nullptr));
  ASSERT_TRUE(CQbxCompress::HLUnCompress("C:\\w.qbx", "C:\\restored", 0, "解压"));
  ExpectTreeRestored(c_ / "restored");
}

TEST_F(Archive, AFileThatCannotBeReadFailsOnlyItsEntry) {
  pfs::File lock;
  ASSERT_TRUE(lock.Open("C:\\src\\tiny.txt", pfs::kAccessRead | pfs::kAccessWrite, pfs::kShareNone, pfs::kOpenExisting));
  EXPECT_FALSE(CQbxCompress::HLCompress("C:\\l.qbx", "C:\\src", "C:\\src", 0));
  lock.Close();
  std::string file = ReadFile(c_ / "l.qbx");
  std::vector<Entry> entries = Entries(file, 0);
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_EQ(entries[7].position, -1);  // tiny.txt
  EXPECT_EQ(entries[8].name, "考试.txt");
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\l.qbx", "C:\\l", 0));
  EXPECT_FALSE(fsys::exists(c_ / "l" / "tiny.txt"));
  EXPECT_EQ(ReadFile(c_ / "l" / U8(u8"考试.txt")), "中文内容");
  EXPECT_TRUE(ReadFile(c_ / "l" / "sub" / "deeper" / "random.bin") == random_);
}

TEST_F(Archive, DamagedArchivesAreRefusedEntryByEntry) {
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\d.qbx", "C:\\src", "C:\\src", 0));
  std::string good = ReadFile(c_ / "d.qbx");
  std::vector<Entry> entries = Entries(good, 0);

  // A changed header byte fails that entry only.
  std::string bad = good;
  size_t block = static_cast<size_t>(entries[6].position + entries[6].recordSize);  // sub\repeat.txt
  bad[block + 9] ^= 0x01;
  WriteFile(c_ / "bad.qbx", bad);
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\bad.qbx", "C:\\bad", 0));
  EXPECT_EQ(ReadFile(c_ / "bad" / "tiny.txt"), "A");
  EXPECT_TRUE(ReadFile(c_ / "bad" / "sub" / "deeper" / "random.bin") == random_);

  // A truncated archive restores what it still holds whole.
  size_t randomBlock = static_cast<size_t>(entries[5].position + entries[5].recordSize);
  WriteFile(c_ / "cut.qbx", good.substr(0, randomBlock + 1000));
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\cut.qbx", "C:\\cut", 0));
  EXPECT_TRUE(fsys::exists(c_ / "cut" / "empty.txt"));
  EXPECT_TRUE(fsys::is_directory(c_ / "cut" / "sub" / "deeper"));
  EXPECT_LT(ReadFile(c_ / "cut" / "sub" / "deeper" / "random.bin").size(), random_.size());
  EXPECT_FALSE(fsys::exists(c_ / "cut" / "tiny.txt"));

  // A count that the file cannot hold, garbage, a record whose size lies.
  std::string huge = good;
  huge[3] = 0x7F;
  WriteFile(c_ / "huge.qbx", huge);
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\huge.qbx", "C:\\huge", 0));
  WriteFile(c_ / "junk.qbx", std::string(3, 'x'));
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\junk.qbx", "C:\\junk", 0));
  std::string lying = good;
  lying[static_cast<size_t>(entries[7].position)] = 60;
  WriteFile(c_ / "lying.qbx", lying);
  EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\lying.qbx", "C:\\lying", 0));
  EXPECT_FALSE(fsys::exists(c_ / "lying" / "tiny.txt"));
  EXPECT_FALSE(fsys::exists(c_ / "huge"));
  EXPECT_FALSE(fsys::exists(c_ / "junk"));
}

TEST_F(Archive, MemberNamesThatLeaveTheTargetAreRefused) {
  WriteFile(c_ / "h" / "ab" / "evil.txt", "payload");
  WriteFile(c_ / "h" / "ok.txt", "fine");
  ASSERT_TRUE(CQbxCompress::HLCompress("C:\\h.qbx", "C:\\h\\*.*", "C:\\h", 0));
  std::string good = ReadFile(c_ / "h.qbx");
  std::vector<Entry> entries = Entries(good, 0);
  ASSERT_EQ(entries[1].name, "ab\\evil.txt");
  const char* hostile[] = {"..\\evil.txt", "../evil.txt", "C:\\evil.txt", "\\a\\evil.txt", "D:eviil.txt"};
  for (const char* name : hostile) {
    SCOPED_TRACE(name);
    ASSERT_EQ(std::string(name).size(), 11u);
    std::string bad = good;
    bad.replace(static_cast<size_t>(entries[1].position) + 36, 11, name);
    WriteFile(c_ / "t" / "bad.qbx", bad);
    EXPECT_FALSE(CQbxCompress::HLUnCompress("C:\\t\\bad.qbx", "C:\\t\\out\\in", 0));
    EXPECT_EQ(ReadFile(c_ / "t" / "out" / "in" / "ok.txt"), "fine");
    for (auto& p : fsys::recursive_directory_iterator(root_.root())) {
      std::string leaf = p.path().filename().string();
      if (leaf.find("vi") != std::string::npos) {
        EXPECT_EQ(p.path(), c_ / "h" / "ab" / "evil.txt");
      }
    }
    fsys::remove_all(c_ / "t");
  }
  EXPECT_TRUE(CQbxCompress::IsSafeMemberName(""));
  EXPECT_TRUE(CQbxCompress::IsSafeMemberName("a\\..b\\c.txt"));
  EXPECT_FALSE(CQbxCompress::IsSafeMemberName(nullptr));
  EXPECT_FALSE(CQbxCompress::IsSafeMemberName("a\\..\\..\\b"));
}

}  // namespace
