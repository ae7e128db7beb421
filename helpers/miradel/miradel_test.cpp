// Miradel loaded by name, reading rule files that an independent writer
// (tests/peers/helpers2/envrule_writer.py) produced.
#include "helpers/miradel/miradel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;
using velmora::test::TempRoot;

// Fills both structures before a call. The value is neither zero nor ASCII, so a byte that was
// written, even with zero, is told apart from one left alone.
constexpr unsigned char kUntouched = 0xAB;

// Gives each test its own drive root, a newly loaded library, prefilled structures and a recorder
// for message boxes. Tests write a rule file through Write, call Get, and then check info_ and
// entry_.
class MiradelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Miradel.dll")) << library_.error();
    getEnvInfo_ = library_.Function<GetEnvInfoFunction>("GetEnvInfo");
    ASSERT_NE(getEnvInfo_, nullptr);
    // Message boxes now go to boxes_, where a test can count them and compare their texts.
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    std::memset(&info_, kUntouched, sizeof info_);
    std::memset(&entry_, kUntouched, sizeof entry_);
  }
  // boxes_ is destroyed with the fixture, so the earlier sink must be put back before that.
  void TearDown() override { platform::ui::SetMessageSink(previousSink_); }

  // Writes D:\Practice\<name> through the Python writer; its Windows path.
  std::string Write(const std::string& json, const std::string& name = "ENVRULE.DAT") {
    // The writer script needs the host's own path, while the library takes the Windows path
    // returned below; both name the same file.
    fsys::path native = root_.drive('D') / "Practice" / name;
    fsys::create_directories(native.parent_path());
    std::string script = (velmora::test::SourceDir() / "tests/peers/helpers2/envrule_writer.py").string();
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(), script, native.string(), json}), 0);
    return "D:\\Practice\\" + name;
  }
  bool Get(const char* path) { return getEnvInfo_(&info_, &entry_, path); }
  // Tells whether all n bytes still hold the filler, which shows that the library did not write
  // there.
  static bool AllUntouched(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
      if (b[i] != kUntouched) return false;
    return true;
  }

  TempRoot root_;
  platform::module::Library library_;
  GetEnvInfoFunction getEnvInfo_ = nullptr;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  EnvRuleInfo info_;
  EnvRuleEntry entry_;
};

// Three records; the first two carry several entries, which the reader must
// step over to find the third.
const char* kThreeRecords = R"({"selected": 2, "records": [
  {"texts": {"0": "第一套"}, "entries": [{"texts": {"0": "A1"}}, {"texts": {"0": "A2"}}]},
  {"texts": {"0": "第二套"}, "entries": [{"texts": {"0": "B1"}}, {"texts": {"0": "B2"}}, {"texts": {"0": "B3"}}]},
  {"texts": {"0": "第三套 练习", "52": "文字七", "92": "D:\\练习\\试卷", "284": "文字二", "376": "T18",
             "2200": "文字十九", "2272": "EXAM2026", "2293": "文字一", "2314": "考试标题二十"},
   "ints": {"44": 4, "48": 5, "76": 11, "80": -42, "84": 9, "88": 10, "268": 1684234849, "272": 2,
            "276": 3, "280": 4, "335": 1145258561, "339": 6, "343": 7, "347": 8, "352": 17, "364": 1,
            "372": 90, "400": 500, "404": 1, "528": 3,
            "224": 817, "228": 2, "232": 3, "236": 4, "240": 5, "244": 6, "252": 7, "256": 8, "368": 9,
            "260": 10, "264": 11, "356": 12, "2252": 13, "360": 14, "2264": 15, "2268": 16, "408": 49},
   "entries": [{"texts": {"0": "CC03"}, "ints": {"12": 2026, "16": 12, "20": 13, "24": 5, "28": 6,
                                                "32": 17, "36": 30, "40": 1, "44": 20}},
               {"texts": {"0": "CC04"}}]}]})";

TEST_F(MiradelTest, FillsFromTheSelectedRecordAndItsFirstEntry) {
  // The string returned by Write lives until the whole statement ends, so the pointer is valid
  // during the call. The third record starts at 1128 + (2368 + 96) + (2368 + 144) = 6104, so a
  // wrong step over the earlier entries would misplace every field.
  ASSERT_TRUE(Get(Write(kThreeRecords).c_str()));
  EXPECT_STREQ(info_.EnvText3, "第三套 练习");
  EXPECT_EQ(info_.EnvValue4, 4);
  EXPECT_EQ(info_.EnvValue5, 5);
  EXPECT_STREQ(info_.EnvText7, "文字七");
  EXPECT_EQ(info_.EnvValue11, 11);
  // The record holds the int32 -42; the library turns it into text.
  EXPECT_STREQ(info_.EnvText8, "-42");
  EXPECT_EQ(info_.EnvValue9, 9);
  EXPECT_EQ(info_.EnvValue10, 10);
  EXPECT_STREQ(info_.PaperFolder, "D:\\练习\\试卷");
  EXPECT_EQ(info_.EnvValue13, 2);                      // the record's entry count
  EXPECT_EQ(std::string(info_.EnvText14, 4), "abcd");  // 1684234849 as stored
  // The second of the four int32 starts at byte 4, and its low byte is 2.
  EXPECT_EQ(info_.EnvText14[4], 2);
  // Only 16 of the 41 bytes are written; the other 25 stay the caller's.
  EXPECT_TRUE(AllUntouched(info_.EnvText14 + 16, sizeof info_.EnvText14 - 16));
  EXPECT_STREQ(info_.EnvText2, "文字二");
  // 1145258561 is 0x44434241, stored low byte first as 41 42 43 44, which reads "ABCD".
  EXPECT_EQ(std::string(info_.EnvText16, 4), "ABCD");
  EXPECT_TRUE(AllUntouched(info_.EnvText16 + 16, sizeof info_.EnvText16 - 16));
  EXPECT_EQ(info_.EnvValue17, 17);
  EXPECT_EQ(info_.EnvValue6, 1);
  EXPECT_EQ(info_.EnvValue12, 90);
  EXPECT_STREQ(info_.EnvText18, "T18");
  EXPECT_EQ(info_.EnvValue24, 500);
  EXPECT_EQ(info_.EnvValue25, 1);
  EXPECT_EQ(info_.EnvValue21, 3);
  EXPECT_STREQ(info_.EnvText19, "文字十九");
  EXPECT_STREQ(info_.ExamID, "EXAM2026");
  EXPECT_STREQ(info_.EnvText1, "文字一");
  EXPECT_STREQ(info_.EnvText20, "考试标题二十");
  // The field is 52 bytes wide but its text in the record only 51, so the last byte is not
  // written.
  EXPECT_EQ(static_cast<unsigned char>(info_.EnvText20[51]), kUntouched);
  // In the order of the positions, not of the file offsets: position 8 comes from offset 368,
  // position 9 from 260. The first value, 817, does not fit a byte and shows that only the low one
  // is kept.
  const unsigned char testSets[17] = {817 & 0xFF, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, '1'};
  EXPECT_EQ(std::memcmp(info_.TestSets, testSets, 17), 0);
  EXPECT_TRUE(AllUntouched(info_.TestSets + 17, sizeof info_.TestSets - 17));
  EXPECT_TRUE(AllUntouched(info_.EnvText23, sizeof info_.EnvText23));
  EXPECT_TRUE(AllUntouched(info_.Unused134, sizeof info_.Unused134));

  EXPECT_STREQ(entry_.Testflag, "EXAM2026");
  EXPECT_STREQ(entry_.TestCCID, "CC03");
  EXPECT_EQ(entry_.Year, 2026);
  EXPECT_EQ(entry_.Month, 12);
  EXPECT_EQ(entry_.Day, 13);
  EXPECT_EQ(entry_.SceneValue5, 5);
  EXPECT_EQ(entry_.SceneValue6, 6);
  EXPECT_EQ(entry_.SceneValue7, 17);
  EXPECT_EQ(entry_.SceneValue8, 30);
  EXPECT_EQ(entry_.SceneValue9, 1);
  EXPECT_EQ(entry_.SceneValue10, 20);
  // The 48-byte entry ends with SceneValue10, so the file has nothing for this field.
  EXPECT_TRUE(AllUntouched(&entry_.SceneValue11, 4));
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(MiradelTest, ARecordWithoutEntriesGivesAnEmptyEntry) {
  // The selected record comes last and has no entries, while the one before it has X1 and 1999.
  // Those values would appear if the reader mixed up the records' entries.
  ASSERT_TRUE(Get(Write(R"({"selected": 1, "records": [
      {"entries": [{"texts": {"0": "X1"}, "ints": {"12": 1999}}]},
      {"texts": {"0": "无场次", "2272": "FLAG"}}]})")
                      .c_str()));
  EXPECT_STREQ(info_.EnvText3, "无场次");
  EXPECT_EQ(info_.EnvValue13, 0);
  // Testflag comes from the record itself, so it is filled although there is no entry.
  EXPECT_STREQ(entry_.Testflag, "FLAG");
  EXPECT_STREQ(entry_.TestCCID, "");  // not the first record's entry
  EXPECT_EQ(entry_.Year, 0);
  EXPECT_EQ(entry_.SceneValue10, 0);
}

TEST_F(MiradelTest, AMissingOrShortFileReadsAsZeros) {
  // A missing file is created empty and gives zeros.
  ASSERT_TRUE(platform::fs::CreateDirectories("D:\\Practice"));
  // With no header at all the index reads as 0 and no count is known, so the call succeeds.
  ASSERT_TRUE(Get("D:\\Practice\\none.dat"));
  // value_or(1) makes a file that was not created fail the check too; only an existing empty file
  // gives 0.
  EXPECT_EQ(platform::fs::FileSize("D:\\Practice\\none.dat").value_or(1), 0u);
  EXPECT_STREQ(info_.EnvText3, "");
  EXPECT_EQ(info_.EnvValue12, 0);
  // The number 0 is still formatted as text, so this field reads "0" and not empty.
  EXPECT_STREQ(info_.EnvText8, "0");
  EXPECT_STREQ(entry_.TestCCID, "");

  // A record cut in its middle: what was read stays, the rest is zero.
  std::memset(&info_, kUntouched, sizeof info_);
  // 1228 bytes are the whole header and 100 bytes of the record. The text at offset 0 survives,
  // while offsets 372 and 2200 lie past the cut.
  ASSERT_TRUE(Get(Write(R"({"selected": 0, "truncate": 1228,
      "records": [{"texts": {"0": "前段", "2200": "后段"}, "ints": {"372": 45}}]})",
                        "short.dat")
                      .c_str()));
  EXPECT_STREQ(info_.EnvText3, "前段");
  EXPECT_EQ(info_.EnvValue12, 0);
  EXPECT_STREQ(info_.EnvText19, "");
}

// The refused indexes are one past the last record, a negative one, one within the stated count of
// 50 but beyond the 32 the reader holds, and index 0 with no records stated.
TEST_F(MiradelTest, ASelectedIndexOutsideTheRecordsIsRefused) {
  struct Case {
    const char* json;
  } cases[] = {
      {R"({"selected": 3, "records": [{}, {}, {}]})"},
      {R"({"selected": -1, "records": [{}]})"},
      {R"({"selected": 40, "count": 50, "records": [{}]})"},
      {R"({"selected": 0, "count": 0, "records": []})"},
  };
  for (const Case& c : cases) {
    // Refilled for each case, so that a write in one case cannot hide in the next.
    std::memset(&info_, kUntouched, sizeof info_);
    std::memset(&entry_, kUntouched, sizeof entry_);
    EXPECT_FALSE(Get(Write(c.json).c_str())) << c.json;
    EXPECT_TRUE(AllUntouched(&info_, sizeof info_)) << c.json;
    EXPECT_TRUE(AllUntouched(&entry_, sizeof entry_)) << c.json;
  }
  EXPECT_TRUE(boxes_.boxes().empty());
  // A null structure is refused before the path is looked at.
  EXPECT_FALSE(getEnvInfo_(nullptr, &entry_, "D:\\Practice\\ENVRULE.DAT"));
}

// Goes through the lookup in its own order: key, value, file. Each step supplies what the step
// before lacked, so each call fails one stage later, until the file exists and the call succeeds.
TEST_F(MiradelTest, WithoutAPathTheRegisteredPracticeFolderIsUsed) {
  const std::string prefix = "未发现“Haldenco（练习盘）系统”";
  // No key.
  EXPECT_FALSE(Get(nullptr));
  // The key without the value.
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Haldenco\\HLVelmora", 0, reg::KEY_ALL_ACCESS, &key),
            reg::kOk);
  EXPECT_FALSE(Get(nullptr));
  // A folder without the file; registered without a trailing "\".
  ASSERT_EQ(reg::SetString(key, "SoloQuizPath", "D:\\Practice"), reg::kOk);
  // For the registered folder the file's existence is checked before it is opened. Otherwise
  // opening would create an empty file and the call would succeed with zeros.
  EXPECT_FALSE(Get(nullptr));
  auto boxes = boxes_.boxes();
  // Fatal, because the lines below index the three boxes.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, prefix + "(读注册表失败)！-CheckClient");
  EXPECT_EQ(boxes[1].text, prefix + "(读键值失败)！-CheckClient");
  EXPECT_EQ(boxes[2].text, prefix + "(文件不存在)！-CheckClient");
  for (const auto& box : boxes) EXPECT_EQ(box.flags, platform::ui::MB_OK);

  // Write's default name and folder are exactly what the registered value leads to.
  Write(kThreeRecords);
  EXPECT_TRUE(Get(nullptr));
  EXPECT_STREQ(info_.EnvText3, "第三套 练习");
  // Still the three earlier messages: a successful call shows none.
  EXPECT_EQ(boxes_.boxes().size(), 3u);
  reg::CloseKey(key);
}

}  // namespace
