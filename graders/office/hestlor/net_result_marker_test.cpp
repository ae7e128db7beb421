// The Internet-settings marking: the rule text's form, the item types that
// look at files (outbox and address book written by the Python peer from
// their layouts, special folders made by the test) and bad rule lines.
#include "graders/office/hestlor/net_result_marker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "graders/office/hestlor/mark_other.h"
#include "graders/office/hestlor/net_file_items.h"

namespace hestlor::test {
namespace {

const std::string kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const std::string kIdentity = "{0A0B0C0D-1111-2222-3333-444455556666}";
const std::string kR = "Identities\\" + kIdentity + "\\Software\\Microsoft\\Outlook Express\\5.0";

TEST(NetRuleText, LinesAndItemLines) {
  EXPECT_EQ(CountLines(""), 0);
  EXPECT_EQ(CountLines("a"), 1);
  EXPECT_EQ(CountLines("a\r\nb\r\n"), 3);
  EXPECT_EQ(CountLines("a\nb"), 1);  // only CR LF ends a line
  EXPECT_EQ(GetNetLine("a b\r\n c d \r\ne", 2), "cd");
  EXPECT_EQ(GetNetLine("a\r\nb", 2), "b");
  EXPECT_EQ(GetNetLine("a\r\n", 2), "");
  EXPECT_EQ(GetNetLine("a", 5), "");

  struct Case {
    const char* line;
    int type;
    double weight;
    const char* name;
    const char* value;
  } cases[] = {
      {"&1&2.5&主页=空白", 1, 2.5, "主页", "空白"},
      {"&6&3&桌面=a=b.txt", 6, 3.0, "桌面", "a=b.txt"},  // the first "=" splits
      {"&1&2&主页", 1, 2.0, "主页", ""},
      {"&1&2", 1, 2.0, "", ""},
      {"&x&y&n=v", 0, 0.0, "n", "v"},
      {"", 0, 0.0, "", ""},
      {"&9&1e999&n=v", 9, 0.0, "n", "v"},  // an infinite weight counts nothing
      {"&99999999999999999999&1&n=v", 0, 1.0, "n", "v"},
      {"&1=2&3&n", 1, 3.0, "n", "2&3&n"},  // "=" before the name: the name runs on
  };
  for (const Case& c : cases) {
    CNetResultMarker marker;
    marker.ParseItemLine(c.line);
    EXPECT_EQ(marker.m_nItemType, c.type) << c.line;
    EXPECT_DOUBLE_EQ(marker.m_dWeight, c.weight) << c.line;
    EXPECT_EQ(marker.m_ItemName, c.name) << c.line;
    EXPECT_EQ(marker.m_ItemValue, c.value) << c.line;
  }
}

class NetResultTest : public WindowsTest {
 protected:
  double Mark(const std::string& rules, const char* answerFolder = kAnswerFolder) {
    CQbxMarkOther grader;
    return grader.MarkNetXiaFQ(rules.c_str(), answerFolder);
  }
  double MarkItem(const std::string& line, const char* answerFolder = kAnswerFolder) {
    return Mark("&NetResult\r\n" + line, answerFolder);
  }
  // Writes a file at a Windows path (GBK) as bytes.
  static void Put(const std::string& path, const std::string& bytes) { velmora::test::WriteFile(Native(path), bytes); }
  void Peer(const char* mode, const std::string& out, const std::string& spec) {
    const auto specFile = root_.root() / "peer-spec.txt";
    velmora::test::WriteFile(specFile, Utf8(spec));
    std::filesystem::create_directories(std::filesystem::path(Native(out)).parent_path());
    Tool({velmora::test::Python(), WindowsTest::Peer(), mode, Native(out), specFile.string()});
  }
};

TEST_F(NetResultTest, RuleTextForms) {
  struct Case {
    const char* rules;
    double score;
  } cases[] = {
      {"", 0.0},
      {"no marker here\r\n&1&5&x=y", 1.0},
      {"&1&5&状态栏=1\r\n&NetResult", 1.0},  // the marker on the last line
      {"&NetResult", 1.0},
      {"&NetResult\r\n", 0.0},
      {"title\r\n & Net Result \r\n&7&3&x=y", 0.3},
      {"&NetResult\r\n&7&3&x=y\r\n\r\n&8&2&a=b", 0.5},
      {"&NetResult\r\n & 7 & 3 & x = y ", 0.3},
      {"&NetResult\r\n&5&5&桌面=there.txt\r\n&7&5&x=y", 0.5},  // one right, one wrong
      {"&NetResult\r\n&7&30&x=y", 3.0},  // the result is not capped
      {"&NetResult\r\n&garbage\r\n&&&\r\n===\r\n&1&&=", 0.0},
  };
  Put("C:\\WINDOWS\\DESKTOP\\here.txt", "x");
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Mark(c.rules), c.score) << c.rules;
}

TEST_F(NetResultTest, SpecialFolders) {
  WriteRegistry("HKEY_CURRENT_USER", {
                                         kShellFolders + "|sz|Desktop|C:\\Documents and Settings\\考生\\桌面",
                                         kShellFolders + "|sz|Favorites|C:\\Documents and Settings\\考生\\Favorites",
                                         kShellFolders + "|expand|History|%VELMORA_TEST_HISTORY%",
                                     });
  setenv("VELMORA_TEST_HISTORY", "C:\\Hist", 1);
  Put("C:\\Documents and Settings\\考生\\桌面\\a.txt", "a");
  Put("C:\\Documents and Settings\\考生\\Favorites\\链接\\新浪.url", "[InternetShortcut]\r\n");
  Put("C:\\Hist\\today.txt", "");
  Put("C:\\WINDOWS\\Temporary Internet Files\\c.htm", "");
  Put(std::string(kAnswerFolder) + "\\答案.doc", "");
  Put("C:\\HLEXAM\\default.doc", "");
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\Documents and Settings\\考生\\桌面\\sub"));
  struct Case {
    const char* line;
    double score;
  } cases[] = {
      {"&5&2&桌面=a.txt", 0.2},
      {"&5&2&桌面=b.txt", 0.0},
      {"&5&2&桌面=sub", 0.2},  // a folder exists too
      {"&5&2&桌面=A.TXT", 0.2},
      {"&5&2&收藏夹=链接", 0.2},
      {"&5&2&链接栏=新浪.url", 0.2},
      {"&5&2&历史记录=today.txt", 0.2},
      {"&5&2&职称考试=答案.doc", 0.2},
      {"&5&2&职称考试=default.doc", 0.0},
      {"&5&2&临时文件=c.htm", 0.2},  // the default: no Cache value
      {"&5&2&开始菜单=x", 0.2},     // not a folder it knows
      {"&5&2&桌面=..\\..\\..\\..\\..\\..\\etc\\passwd", 0.0},  // stays on the drive
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MarkItem(c.line), c.score) << Utf8(c.line);
  // Without an answer folder the exam folder is the default one.
  EXPECT_DOUBLE_EQ(MarkItem("&5&2&职称考试=default.doc", ""), 0.2);
  EXPECT_DOUBLE_EQ(MarkItem("&5&2&职称考试=default.doc", nullptr), 0.2);
  // The cache folder's path is shown.
  boxes_.Clear();
  MarkItem("&5&2&临时文件=c.htm");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "C:\\WINDOWS\\Temporary Internet Files\\c.htm");
  EXPECT_EQ(boxes_.boxes()[0].flags, platform::ui::MB_OK);
  unsetenv("VELMORA_TEST_HISTORY");
}

TEST_F(NetResultTest, DefaultFoldersWhenTheShellKeyIsMissingOrAValueTooLong) {
  WriteRegistry("HKEY_CURRENT_USER", {kShellFolders + "|sz|Desktop|C:\\" + std::string(130, 'x')});
  Put("C:\\WINDOWS\\DESKTOP\\a.txt", "a");
  Put("C:\\WINDOWS\\Favorites\\f.url", "a");
  EXPECT_DOUBLE_EQ(MarkItem("&5&1&桌面=a.txt"), 0.1);
  EXPECT_DOUBLE_EQ(MarkItem("&5&1&收藏夹=f.url"), 0.1);
}

TEST_F(NetResultTest, WritableFileIsOpenedWithoutBeingChanged) {
  Put("C:\\WINDOWS\\DESKTOP\\w.txt", "keep me");
  Put("C:\\WINDOWS\\DESKTOP\\r.txt", "read only");
  ASSERT_TRUE(platform::fs::SetAttributes("C:\\WINDOWS\\DESKTOP\\r.txt", platform::fs::kAttrReadOnly));
  ASSERT_TRUE(platform::fs::CreateDirectories("C:\\WINDOWS\\DESKTOP\\dir"));
  struct stat before {};
  ASSERT_EQ(stat(Native("C:\\WINDOWS\\DESKTOP\\w.txt").c_str(), &before), 0);
  struct Case {
    const char* line;
    double score;
  } cases[] = {
      {"&6&4&桌面=w.txt", 0.4},
      {"&6&4&桌面=r.txt", 0.0},
      {"&6&4&桌面=dir", 0.0},
      {"&6&4&桌面=new.txt", 0.0},
      {"&5&4&桌面=r.txt", 0.4},
      {"&6&4&回收站=x", 0.4},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MarkItem(c.line), c.score) << Utf8(c.line);
  EXPECT_FALSE(platform::fs::Exists("C:\\WINDOWS\\DESKTOP\\new.txt"));
  EXPECT_EQ(velmora::test::ReadFile(Native("C:\\WINDOWS\\DESKTOP\\w.txt")), "keep me");
  struct stat after {};
  ASSERT_EQ(stat(Native("C:\\WINDOWS\\DESKTOP\\w.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(NetResultTest, OutboxTexts) {
  WriteRegistry("HKEY_CURRENT_USER", {"Identities|sz|Last User ID|" + kIdentity,
                                      kR + "|expand|Store Root|%VELMORA_TEST_STORE%\\Outlook Express"});
  setenv("VELMORA_TEST_STORE", "C:\\Mail", 1);
  std::string encoded;
  Tool({velmora::test::Python(), WindowsTest::Peer(), "encoded", Utf8("向日葵背景.jpg")}, &encoded);
  encoded = encoded.substr(0, encoded.find('\n'));
  // Two messages; the second one long enough to span many blocks.
  Peer("dbx", "C:\\Mail\\Outlook Express\\发件箱.dbx",
       "To: wang@example.cn\nCc: li@example.cn\nSubject: Hello\nX-Stationery: " + encoded +
           "\n\nbody\n----\nTo: zhao@example.cn\nSubject: Report\n\n" + std::string(3000, 'z') + "\nend");
  struct Case {
    const char* line;
    double score;
  } cases[] = {
      {"&3&1&Subject=hello", 0.1},  // case ignored on both sides
      {"&3&1&Subject=HELLO", 0.1},
      {"&3&1&Subject=Goodbye", 0.0},
      {"&3&1&Add1=wang@example.cn", 0.1},
      {"&3&1&Add2=LI@example.cn", 0.1},
      {"&3&1&Add1=zhang@example.cn", 0.0},
      {"&3&1&Paper=向日葵背景", 0.1},
      {"&3&1&Paper=五彩激光背景", 0.0},
      {"&3&1&Paper=其他", 0.1},  // a stationery it does not know
      {"&3&1&Body=x", 0.1},
      {"&3&1&Subject=Report", 0.1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MarkItem(c.line), c.score) << Utf8(c.line);
  // No outbox at the store root: nothing is found.
  setenv("VELMORA_TEST_STORE", "C:\\Elsewhere", 1);
  EXPECT_DOUBLE_EQ(MarkItem("&3&1&Subject=hello"), 0.0);
  unsetenv("VELMORA_TEST_STORE");
}

TEST_F(NetResultTest, AddressBookTexts) {
  Peer("wab", CAddressBookItem::kDefaultFile, "Zhang San|zhang@example.cn|010-12345678|PC-17\n");
  struct Case {
    const char* line;
    double score;
  } cases[] = {
      {"&4&1&Name=ZhangSan", 0.0},  // blanks cannot be written in a rule
      {"&4&1&Name=Zhang", 0.1},     // UTF-16 texts read with their zero bytes skipped
      {"&4&1&Add=Zhang@Example.cn", 0.1},
      {"&4&1&Tel=010-12345678", 0.1},
      {"&4&1&PC=pc-17", 0.1},
      {"&4&1&Tel=010-87654321", 0.0},
      {"&4&1&Fax=1", 0.1},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(MarkItem(c.line), c.score) << Utf8(c.line);
  // The file named by the setting, and nothing where it points to no file.
  Peer("wab", "C:\\Books\\mine.wab", "Li Si|li@example.cn|020-1|PC-2\n");
  WriteRegistry("HKEY_CURRENT_USER", {"Software\\Microsoft\\WAB\\WAB4\\Wab File Name|sz||C:\\Books\\mine.wab"});
  EXPECT_DOUBLE_EQ(MarkItem("&4&1&Tel=020-1"), 0.1);
  EXPECT_DOUBLE_EQ(MarkItem("&4&1&Tel=010-12345678"), 0.0);
  WriteRegistry("HKEY_CURRENT_USER", {"Software\\Microsoft\\WAB\\WAB4\\Wab File Name|sz||C:\\Books\\gone.wab"});
  EXPECT_DOUBLE_EQ(MarkItem("&4&1&Fax=1"), 0.1);
  EXPECT_DOUBLE_EQ(MarkItem("&4&1&Tel=020-1"), 0.0);
}

TEST_F(NetResultTest, TextsAcrossChunkBordersAreFound) {
  struct Case {
    size_t at;  // offset of the wanted text among the kept bytes
    std::string wanted;
  } cases[] = {
      {1000, "0123456789abcdefghij0123456789"},  // across the first border
      {2030, "short"},
      {900, std::string(200, 'q') + "tail"},  // begins before the next chunk would
      {5000, "at the end"},
  };
  for (const Case& c : cases) {
    std::string kept(c.at, '.');
    kept += c.wanted;
    // Zero bytes between every kept byte, as in UTF-16 texts.
    std::string bytes;
    for (char ch : kept) bytes += std::string(1, ch) + std::string(1, '\0');
    velmora::test::WriteFile(root_.root() / "chunks.bin", bytes);
    const std::string path = (root_.root() / "chunks.bin").string();
    EXPECT_TRUE(FileHoldsText(path, c.wanted)) << c.at;
    std::string upper = c.wanted;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(FileHoldsText(path, upper)) << c.at;
    EXPECT_FALSE(FileHoldsText(path, c.wanted + "!")) << c.at;
  }
  EXPECT_FALSE(FileHoldsText((root_.root() / "missing.bin").string(), "x"));
}

}  // namespace
}  // namespace hestlor::test
