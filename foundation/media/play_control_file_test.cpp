/*
 * Checks the play count reader and writer against a real masked sheet in a temporary root. Each
 * fixture test starts from a fresh copy of kSheet, calls the class through a drive path and then
 * compares the unmasked file with the expected bytes. The last test covers the integer parsing on
 * its own.
 */
#include "foundation/media/play_control_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "foundation/xml/xml_mask.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

namespace fsys = std::filesystem;

// XOR with one fixed byte undoes itself, so this function both masks the text to be stored and
// unmasks what Stored reads back.
std::string Masked(std::string text) {
  for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ kXmlFileMask);
  return text;
}

// The entries are chosen as traps: an element with TopicIndex 3 outside the play block, two
// entries for question 3/1 with different counts, and numbers with blanks, a sign, trailing
// letters or no digits.
const char kSheet[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<ALLXML>\n"
    "<控件驱动 TopicIndex=\"3\"/>\n"
    "<播放控制>\n"
    "<播放信息 TopicIndex=\" 3 \" TopicSubIndex=\"1\" 播放次数=\"0\"/>\n"
    "<播放信息 TopicIndex=\"3\" TopicSubIndex=\"1\" 播放次数=\"9\"/>\n"
    "<播放信息 TopicIndex=\"+4x\" TopicSubIndex=\"\" 播放次数=\" 2 \"/>\n"
    "</播放控制>\n"
    "</ALLXML>";

class PlayControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    velmora::test::WriteFile(native_, Masked(kSheet));
    ASSERT_TRUE(file_.SetFile("D:\\2010010001.HLA", 0x5A));
  }
  std::string Stored() const { return Masked(velmora::test::ReadFile(native_)); }

  velmora::test::TempRoot root_;
  // Initialised from root_, so it must stay declared after it. It names the same file as the D:
  // path given to SetFile.
  fsys::path native_ = root_.drive('D') / "2010010001.HLA";
  CPlayControlFile file_;
};

TEST_F(PlayControlTest, ReadsTheFirstElementOfAQuestion) {
  EXPECT_EQ(file_.GetPlayCount(3, 1), 0);
  EXPECT_EQ(file_.GetPlayCount(4, 0), 2);  // "+4x" reads 4, "" reads 0
  EXPECT_EQ(file_.GetPlayCount(3, 0), -1);
  EXPECT_EQ(Stored(), kSheet);  // reading never writes
}

TEST_F(PlayControlTest, WritesOnlyWhenTheCountChanges) {
  struct stat before {};
  ASSERT_EQ(stat(native_.c_str(), &before), 0);
  EXPECT_TRUE(file_.SetPlayCount(4, 0, 2));  // " 2 " is 2 already
  struct stat same {};
  ASSERT_EQ(stat(native_.c_str(), &same), 0);
  // A save replaces the file by rename, which would give it another inode; the same inode shows
  // that nothing was written, even with equal content.
  EXPECT_EQ(same.st_ino, before.st_ino);
  EXPECT_EQ(Stored(), kSheet);

  EXPECT_TRUE(file_.SetPlayCount(3, 1, 2));
  EXPECT_EQ(file_.GetPlayCount(3, 1), 2);
  std::string expected = kSheet;
  expected.replace(expected.find("播放次数=\"0\""), std::string("播放次数=\"0\"").size(), "播放次数=\"2\"");
  EXPECT_EQ(Stored(), expected);  // the rest of the sheet as it was

  EXPECT_FALSE(file_.SetPlayCount(7, 7, 1));
  EXPECT_EQ(Stored(), expected);
}

TEST_F(PlayControlTest, AFailedWriteIsReported) {
  // A read-only sheet can be read but not replaced.
  ASSERT_EQ(chmod(native_.c_str(), 0444), 0);
  EXPECT_EQ(file_.GetPlayCount(3, 1), 0);
  EXPECT_FALSE(file_.SetPlayCount(3, 1, 5));
  chmod(native_.c_str(), 0644);
  EXPECT_EQ(Stored(), kSheet);
  // The failed call had already set 5 in the loaded document; 0 comes back because each read loads
  // the sheet again.
  EXPECT_EQ(file_.GetPlayCount(3, 1), 0);
}

TEST_F(PlayControlTest, UnreadableSheets) {
  CPlayControlFile none;
  EXPECT_FALSE(none.SetFile("", 1));
  EXPECT_EQ(none.GetPlayCount(3, 1), -1);

  velmora::test::WriteFile(native_, kSheet);  // not masked
  EXPECT_EQ(file_.GetPlayCount(3, 1), -1);
  EXPECT_FALSE(file_.SetPlayCount(3, 1, 1));
  EXPECT_EQ(velmora::test::ReadFile(native_), kSheet);

  // The play block is there but under another root element, so the search must stop at the root.
  velmora::test::WriteFile(native_, Masked("<?xml version=\"1.0\" encoding=\"GB2312\"?><OTHER><播放控制/></OTHER>"));
  EXPECT_EQ(file_.GetPlayCount(3, 1), -1);
  fsys::remove(native_);
  EXPECT_EQ(file_.GetPlayCount(3, 1), -1);
  EXPECT_FALSE(file_.SetPlayCount(3, 1, 1));
  // A failed set must not create the sheet.
  EXPECT_FALSE(fsys::exists(native_));
}

TEST(ParseAttribInt, LeadingDigits) {
  struct Case {
    const char* text;
    int want;
  } cases[] = {{" 3 ", 3}, {"-2", -2}, {"+7x", 7}, {"x7", 0}, {"", 0}, {"99999999999", INT32_MAX}, {"\t12\n", 12}};
  for (const auto& c : cases) EXPECT_EQ(ParseAttribInt(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace foundation
