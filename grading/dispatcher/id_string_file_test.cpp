// The ID string file against an independent Python reader and writer of
// the format, and against damaged files.
#include "grading/dispatcher/id_string_file.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "foundation/paper/paper_records.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fs = platform::fs;
using quillon::CIdStringFile;
using velmora::test::TempRoot;

// The defaults matter: strict stays false when the peer's output is too short, so tests that
// expect a strict file fail instead of passing on empty fields.
struct PeerFile {
  int key = 0;
  std::string title, tag1, tag2;
  bool strict = false;
  std::vector<std::pair<int32_t, std::string>> entries;
};

std::string Peer() { return (velmora::test::SourceDir() / "tests/peers/idstring/idsf.py").string(); }

// The peer's fields: texts that each end with a NUL.
std::vector<std::string> Fields(const std::string& data) {
  // Text after the last NUL is dropped: "a", NUL, "b", NUL gives two fields, with no empty third
  // one. NUL as the separator lets a text contain line breaks.
  std::vector<std::string> fields;
  for (size_t start = 0, end; (end = data.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(data.substr(start, end - start));
  return fields;
}

PeerFile PeerRead(const std::filesystem::path& file) {
  std::string out;
  EXPECT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "read", file.string()}, &out), 0);
  const std::vector<std::string> f = Fields(out);
  PeerFile r;
  if (f.size() < 5) return r;
  r.key = std::stoi(f[0]);
  r.title = f[1];
  r.tag1 = f[2];
  r.tag2 = f[3];
  r.strict = f[4] == "1";
  // After the five fixed fields come pairs of ID and text; an ID without a text is ignored.
  for (size_t i = 5; i + 1 < f.size(); i += 2) r.entries.emplace_back(std::stoi(f[i]), f[i + 1]);
  return r;
}

void PeerWrite(const std::filesystem::path& file, int key, const std::vector<std::pair<int32_t, std::string>>& entries,
               std::string_view tag1 = "", std::string_view tag2 = "") {
  // The NUL is added as a char. Written as the string literal "\0" it would add nothing, since a
  // literal ends at its first NUL when appended.
  std::string fields = std::string(tag1) + '\0' + std::string(tag2) + '\0';
  for (const auto& [id, text] : entries) fields += std::to_string(id) + '\0' + text + '\0';
  const std::filesystem::path input = file.string() + ".fields";
  velmora::test::WriteFile(input, fields);
  // ASSERT_EQ returns from this helper only, so the calling test continues after a failed write.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "write", file.string(), std::to_string(key), input.string()}),
            0);
  std::filesystem::remove(input);
}

class IdStringFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boxes are recorded, not shown. The previous sink is put back in TearDown because sink_ ends
    // with the fixture.
    previous_ = platform::ui::SetMessageSink(&sink_);
    fs::CreateDirectories("D:\\KS");
  }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  std::filesystem::path Native(const std::string& name) { return root_.drive('D') / "KS" / name; }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& box : sink_.boxes()) texts.push_back(box.text);
    return texts;
  }

  TempRoot root_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
  const std::string path_ = "D:\\KS\\hllstbin.Dat";
};

TEST_F(IdStringFileTest, ReadsFilesOfTheIndependentWriter) {
  // Seven entries are written and five remain after loading: ID 0 is dropped, and the second text
  // for ID 7 replaces the first.
  const std::vector<std::pair<int32_t, std::string>> written = {
      {1, "[HL]CPU[/HL][HL]中央处理器[/HL]"}, {1001, "cpu"}, {0, "dropped"}, {-5, ""}, {7, "first"},
      {7, "second wins"},                     {2000000000, "大"}};
  // 0 is a plain file, and 0x14 is the smallest key that NewKey can return.
  for (int key : {0, 0x14, 0x35, 0xF7}) {
    SCOPED_TRACE(key);
    PeerWrite(Native("hllstbin.Dat"), key, written, "tag one", "标签二");
    CIdStringFile file(true);
    ASSERT_TRUE(file.Load(path_.c_str()));
    EXPECT_EQ(file.GetCount(), 5);
    EXPECT_STREQ(file.Lookup(1), "[HL]CPU[/HL][HL]中央处理器[/HL]");
    EXPECT_STREQ(file.Lookup(1001), "cpu");
    EXPECT_STREQ(file.Lookup(0), "");
    // This ID is present with an empty text, and Lookup gives the same "" for an absent one; the
    // count of 5 above is what tells them apart.
    EXPECT_STREQ(file.Lookup(-5), "");
    EXPECT_STREQ(file.Lookup(7), "second wins");
    EXPECT_STREQ(file.Lookup(2000000000), "大");
    EXPECT_STREQ(file.Lookup(99), "");
    EXPECT_TRUE(file.MatchTags("tag one", "标签二"));
    // A tag must match whole; the beginning of the stored one is not enough.
    EXPECT_FALSE(file.MatchTags("tag one", "标签"));
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(IdStringFileTest, SavesFilesTheIndependentReaderAccepts) {
  CIdStringFile file(true);
  ASSERT_TRUE(file.CreateEmpty(path_.c_str()));
  PeerFile empty = PeerRead(Native("hllstbin.Dat"));
  EXPECT_TRUE(empty.strict);
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_EQ(empty.title, "ID String File");

  file.SetTags("a tag that is far longer than thirty-one characters", "二");
  EXPECT_STREQ(file.SetString(3, "[HL]文字[/HL]"), "[HL]文字[/HL]");
  EXPECT_STREQ(file.SetString(1003, nullptr), "");
  EXPECT_STREQ(file.SetString(-2, "负"), "负");
  // Compared as a pointer: null means that nothing was stored, while the null text two lines up
  // gives "".
  EXPECT_EQ(file.SetString(0, "never"), nullptr);
  ASSERT_TRUE(file.Save(path_.c_str()));

  PeerFile saved = PeerRead(Native("hllstbin.Dat"));
  EXPECT_TRUE(saved.strict);
  EXPECT_EQ(saved.key & 0x14, 0x14);
  // The key field is an int32, but a save fills only its low byte.
  EXPECT_EQ(saved.key & ~0xFF, 0);
  // Exactly 31 characters are left; the 32nd byte of the field is needed for the NUL.
  EXPECT_EQ(saved.tag1, "a tag that is far longer than t");
  EXPECT_EQ(saved.tag2, "二");
  // Entries keep the order in which they were added, and ID 0 leaves no trace.
  const std::vector<std::pair<int32_t, std::string>> expected = {{3, "[HL]文字[/HL]"}, {1003, ""}, {-2, "负"}};
  EXPECT_EQ(saved.entries, expected);
  EXPECT_TRUE(file.MatchTags("a tag that is far longer than thirty-one characters", "二"));

  uint32_t attributes = fs::GetAttributes(path_);
  EXPECT_EQ(attributes & (fs::kAttrHidden | fs::kAttrReadOnly), fs::kAttrHidden | fs::kAttrReadOnly);
  // The next load clears them again.
  CIdStringFile reader(true);
  ASSERT_TRUE(reader.Load(path_.c_str()));
  EXPECT_EQ(fs::GetAttributes(path_) & (fs::kAttrHidden | fs::kAttrReadOnly), 0u);
  EXPECT_STREQ(reader.Lookup(-2), "负");
}

TEST_F(IdStringFileTest, EverySaveTakesANewKeyAndLoadsToTheSameList) {
  CIdStringFile file(true);
  ASSERT_TRUE(file.CreateEmpty(path_.c_str()));
  ASSERT_TRUE(file.Save(path_.c_str()));
  // 120 for the header, no entries, then 12 for the gap and 12 for the trailer.
  EXPECT_EQ(std::filesystem::file_size(Native("hllstbin.Dat")), 144u);  // header, gap and trailer

  file.SetString(11, "eleven");
  file.SetString(12, "twelve");
  std::set<std::string> images;
  std::set<int> keys;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(file.Save(path_.c_str()));
    std::string image = velmora::test::ReadFile(Native("hllstbin.Dat"));
    // 4 bytes of magic, 4 reserved and 14 of title make 22. The explicit length is needed because
    // the text contains NULs.
    EXPECT_EQ(image.substr(0, 22), std::string("IDSF\0\0\0\0ID String File", 22));  // stays plain
    images.insert(image.substr(44));
    keys.insert(PeerRead(Native("hllstbin.Dat")).key);
    CIdStringFile again(true);
    ASSERT_TRUE(again.Load(path_.c_str()));
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_STREQ(again.Lookup(12), "twelve");
  }
  // Eight saves may repeat a key, as only 64 exist, so the test asks for more than one and not for
  // eight.
  EXPECT_GT(keys.size(), 1u);
  // The list does not change between the saves, so equal keys give equal images and different keys
  // give different ones.
  EXPECT_EQ(images.size(), keys.size());
}

TEST_F(IdStringFileTest, RefusesDamagedFilesWithTheFormatMessage) {
  // A valid plain image of two entries to damage: table at 120, texts at 156.
  PeerWrite(Native("good.Dat"), 0, {{1, "abc"}, {2, "de"}});
  const std::string good = velmora::test::ReadFile(Native("good.Dat"));
  auto patched = [&](size_t at, int32_t value) {
    std::string image = good;
    foundation::WriteInt32(reinterpret_cast<uint8_t*>(&image[at]), value);
    return image;
  };
  std::string wrongMagic = good;
  wrongMagic[0] = 'X';
  // Some cases aim at one check each. An entry offset of -150 would land at 156 - 150 = 6, inside
  // the file, so only the sign test refuses it. A table offset of 0x7FFFFFFF would wrap in a
  // 32-bit sum.
  const std::map<std::string, std::string> cases = {
      {"short", good.substr(0, 119)},
      {"empty", ""},
      {"wrong magic", wrongMagic},
      {"count past the table", patched(44, 1000)},
      {"negative count", patched(44, -1)},
      {"text area past the end", patched(52, 100000)},
      {"entry offset past the end", patched(120 + 4, 400)},
      {"entry length past the end", patched(120 + 12 + 8, 0x7FFFFFF0)},
      {"negative entry offset", patched(120 + 4, -150)},
      {"zero entry length", patched(120 + 8, 0)},
      {"table offset past the end", patched(48, 0x7FFFFFFF)},
  };
  for (const auto& [name, image] : cases) {
    SCOPED_TRACE(name);
    // The process-wide functions below report as well, so each round must start with an empty sink
    // for the single message to be checked.
    sink_.Clear();
    velmora::test::WriteFile(Native("bad.Dat"), image);
    CIdStringFile file(true);
    // An entry set beforehand makes the count of 0 after the load prove that the list was cleared.
    file.SetString(5, "kept before the load");
    EXPECT_FALSE(file.Load("D:\\KS\\bad.Dat"));
    EXPECT_EQ(file.GetCount(), 0);
    EXPECT_EQ(Messages(), std::vector<std::string>{"数据文件格式错误:D:\\KS\\bad.Dat"});
    EXPECT_EQ(quillon::IdStringLookup("D:\\KS\\bad.Dat", 1), "");
    EXPECT_EQ(quillon::IdStringSet("D:\\KS\\bad.Dat", 1, "x"), nullptr);
    // The failed load must stop IdStringSet before its save, so the damaged file keeps its bytes.
    EXPECT_EQ(velmora::test::ReadFile(Native("bad.Dat")), image);
  }
}

TEST_F(IdStringFileTest, MissingAndHeldFilesFailAfterABoundedWait) {
  CIdStringFile quiet(false);
  EXPECT_FALSE(quiet.Load("D:\\KS\\none.Dat"));
  EXPECT_TRUE(Messages().empty());

  CIdStringFile loud(true);
  EXPECT_FALSE(loud.Load("D:\\KS\\none.Dat"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"不能打开文件：D:\\KS\\none.Dat"});

  ASSERT_TRUE(loud.CreateEmpty(path_.c_str()));
  platform::time::FakeClock clock;
  // With the fake clock the retries are counted in slept(), and the test does not have to wait for
  // them.
  platform::time::SetClock(&clock);
  fs::File holder;
  ASSERT_TRUE(holder.Open(path_, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone, fs::kOpenExisting));
  sink_.Clear();
  EXPECT_FALSE(loud.Save(path_.c_str()));
  EXPECT_EQ(Messages(), std::vector<std::string>{"不能创建文件：" + path_});
  EXPECT_GT(clock.slept(), 0u);
  // At most 40 attempts with 50 ms after each make 2000 ms.
  EXPECT_LE(clock.slept(), 2000u);
  holder.Close();
  // The failed save leaves the object usable: its header still has the magic and a zero key, so
  // the same call succeeds once the holder has gone.
  EXPECT_TRUE(loud.Save(path_.c_str()));
  platform::time::SetClock(nullptr);
}

TEST_F(IdStringFileTest, SavingWithoutALoadOrCreateWritesNothing) {
  velmora::test::WriteFile(Native("hllstbin.Dat"), "untouched");
  CIdStringFile file(true);
  // The entry is stored in memory without a header, but Save refuses before it opens the file, and
  // without a message.
  file.SetString(1, "x");
  EXPECT_FALSE(file.Save(path_.c_str()));
  EXPECT_EQ(velmora::test::ReadFile(Native("hllstbin.Dat")), "untouched");
  EXPECT_TRUE(Messages().empty());
}

TEST_F(IdStringFileTest, ListOperations) {
  CIdStringFile file(false);
  for (int32_t id = 1; id <= 30; ++id) ASSERT_NE(file.SetString(id, std::to_string(id).c_str()), nullptr);
  EXPECT_EQ(file.GetCount(), 30);
  // The capacity goes from 0 to 25 with the first entry and to 50 with the 25th.
  EXPECT_EQ(file.GetCapacity(), 50);
  // An index outside the list is returned as it was given; the call with -1 shows that it is not
  // the count.
  EXPECT_EQ(file.RemoveAt(30), 30);
  EXPECT_EQ(file.RemoveAt(-1), -1);
  EXPECT_EQ(file.RemoveAt(0), 29);
  EXPECT_STREQ(file.Lookup(1), "");
  EXPECT_STREQ(file.Lookup(2), "2");
  file.RemoveId(30);
  EXPECT_EQ(file.GetCount(), 28);
  EXPECT_TRUE(file.Reserve(5));  // at least 10 slots; later entries go
  EXPECT_EQ(file.GetCapacity(), 10);
  EXPECT_EQ(file.GetCount(), 10);
  // IDs 2 to 29 were left, so the first ten slots hold 2 to 11.
  EXPECT_STREQ(file.Lookup(11), "11");
  EXPECT_STREQ(file.Lookup(12), "");
  sink_.Clear();
  const std::string dump = file.Dump();
  EXPECT_EQ(dump.substr(0, 38), "Count=10 Limit=10\r\n\r\nIndex=0 ID=2 Str=");
  EXPECT_NE(dump.find("\r\nIndex=9 ID=11 Str={11}"), std::string::npos);
  // The box appears although this object was made with messages off.
  EXPECT_EQ(Messages(), std::vector<std::string>{dump});
}

TEST_F(IdStringFileTest, PlainFunctionsLoadTheFileEachTime) {
  ASSERT_TRUE(quillon::IdStringInstance().CreateEmpty(path_.c_str()));
  EXPECT_STREQ(quillon::IdStringSet(path_.c_str(), 4, "[HL]四[/HL]"), "[HL]四[/HL]");
  EXPECT_STREQ(quillon::IdStringSet(path_.c_str(), 1004, "四"), "四");
  EXPECT_EQ(quillon::IdStringLookup(path_.c_str(), 4), "[HL]四[/HL]");
  // Another writer changes the file between two lookups.
  PeerWrite(Native("hllstbin.Dat"), 0x55, {{4, "changed"}});
  EXPECT_EQ(quillon::IdStringLookup(path_.c_str(), 4), "changed");
  // The load replaces the whole list, so an ID that the other writer left out is gone.
  EXPECT_EQ(quillon::IdStringLookup(path_.c_str(), 1004), "");

  // The counter belongs to the process, so its value must be reset before it can be predicted.
  quillon::ResetSequence();
  EXPECT_EQ(quillon::NextSequence(), 1);
  EXPECT_EQ(quillon::NextSequence(), 2);
}

}  // namespace
