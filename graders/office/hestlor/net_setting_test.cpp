// Browser and mail-client settings (item types 1 and 2) marked through the
// exported MarkNetXiaFQ against registry stores written by the Python peer:
// one store per test, a table of items that must and must not earn.
#include "graders/office/hestlor/net_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "graders/office/hestlor/mark_other.h"

namespace hestlor::test {
namespace {

// The key paths are spelled out again instead of shared with the marker, so a changed path there
// makes these tests fail.
const std::string kMain = "Software\\Microsoft\\Internet Explorer\\Main";
const std::string kSettings = "Software\\Microsoft\\Internet Explorer\\Settings";
const std::string kIs = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Goes into both the stored "Last User ID" and kR. The two must agree, or the mail items would be
// looked up below a different root.
const std::string kIdentity = "{1D2E3F40-0000-4A5B-9C8D-ABCDEF012345}";
const std::string kR = "Identities\\" + kIdentity + "\\Software\\Microsoft\\Outlook Express\\5.0";

// One row of a table. An unknown item name earns its weight, so a row that earns does not by
// itself show that the name is recognised; a failing row for the same name does.
struct Item {
  const char* line;  // "&type&weight&name=value" after "&NetResult"
  bool earns;
};

class NetSettingTest : public WindowsTest {
 protected:
  // One item of weight 10 alone: 1.0 when it earns, 0.0 when not.
  double MarkOne(const std::string& line) {
    // A new grader for each item keeps one result from carrying over into the next.
    CQbxMarkOther grader;
    // The section line has to come first; the item then stands on a line of its own.
    const std::string rules = "&NetResult\r\n" + line;
    return grader.MarkNetXiaFQ(rules.c_str(), kAnswerFolder);
  }
  // A failed row prints its rule line, which tells the rows of a table apart.
  void ExpectItems(const std::vector<Item>& items) {
    for (const Item& item : items)
      EXPECT_DOUBLE_EQ(MarkOne(item.line), item.earns ? 1.0 : 0.0) << Utf8(item.line);
  }
  // The text of the store's file for the current user, for comparing before and after marking.
  std::string StoreFile() const { return velmora::test::ReadFile(root_.root() / "registry" / "HKEY_CURRENT_USER.reg"); }
};

TEST_F(NetSettingTest, BrowserItems) {
  // Each entry is key, type, value name and data, separated by bars. Some are stored in an unusual
  // form on purpose: a start page with outer blanks and capitals, a colour with blanks after the
  // commas, a font flag kept as text and a warning kept as a big-endian number.
  WriteRegistry("HKEY_CURRENT_USER",
                {
                    kMain + "|sz|Start Page| About:Blank ",
                    kMain + "|dword|Show image placeholders|1",
                    kMain + "|sz|ShowGoButton|yes",
                    kMain + "|sz|Anchor Underline|hover",
                    kMain + "|dword|AutoSearch|2",
                    kMain + "|expand|Save Directory|%TEMP%\\下载",
                    "Software\\Microsoft\\Internet Explorer|dword|SmartDithering|0",
                    "Software\\Microsoft\\Internet Explorer\\Default HTML Editor|sz|Description|Notepad",
                    "Software\\Microsoft\\Internet Explorer\\International\\Scripts\\26|sz|IEPropFontName|宋体",
                    kSettings + "|sz|Anchor Color|255,0,0",
                    kSettings + "|sz|Anchor Color Visited|0, 0, 255",
                    kSettings + "|dword|Always Use My Colors|0",
                    kSettings + "|sz|Always Use My Font Face|1",
                    kIs + "\\Url History|dword|DaysToKeep|20",
                    kIs + "|dword_be|WarnonZoneCrossing|1",
                    kIs + "\\ZoneMap\\Domains\\example.com\\www|dword|https|2",
                    kIs + "\\ZoneMap\\Domains\\bad.example\\www|dword|https|4",
                    kIs + "\\Zones\\2|dword|CurrentLevel|66816",
                    kIs + "\\Zones\\4|dword|CurrentLevel|73728",
                    kIs + "\\5.0\\Cache\\Content|dword|CacheLimit|30720",
                });
  // Many settings appear twice, once with the stored choice and once with another. For the cache,
  // "30M" expects 30720 and earns, while "100M" expects 102400 and fails. A "NO" for a setting
  // that is absent fails as well, because 0 is compared with 88888.
  ExpectItems({
      {"&1&10&主页=空白", true},  // case and blanks of the stored text ignored
      {"&1&10&主页=新浪", false},
      {"&1&10&显示占位符=YES", true},
      {"&1&10&显示占位符=yes", false},  // only "YES" means 1
      {"&1&10&图像抖动=NO", true},
      {"&1&10&图像抖动=YES", false},
      {"&1&10&显示转到=YES", true},
      {"&1&10&下划线=hover", true},
      {"&1&10&下划线=yes", false},
      {"&1&10&搜索=转相似站点", true},
      {"&1&10&搜索=主窗口", false},
      {"&1&10&保存目录=%TEMP%\\下载", true},  // read as stored, not expanded
      {"&1&10&图像抖动=no", true},
      {"&1&10&HTML编辑器=notepad", true},
      {"&1&10&Web字体=宋体", true},
      {"&1&10&文本字体=宋体", false},  // no such value
      {"&1&10&文本字体=", true},       // an unread text is empty
      {"&1&10&未访问颜色=红色", true},
      {"&1&10&未访问颜色=白色", false},
      {"&1&10&访问过颜色=蓝色", true},
      {"&1&10&访问过颜色=绿色", false},
      {"&1&10&不用Web页颜色=NO", true},
      {"&1&10&不用Web页字体=YES", false},  // a text where a number is kept
      {"&1&10&不用Web页大小=NO", false},   // missing: 88888
      {"&1&10&天数=20", true},
      {"&1&10&天数=21", false},
      {"&1&10&可信站点=example.com", true},
      {"&1&10&受限站点=example.com", false},
      {"&1&10&受限站点=bad.example", true},
      {"&1&10&可信级别=中低", true},
      {"&1&10&可信级别=中", false},
      {"&1&10&受限级别=高", true},  // any other word is the high level
      {"&1&10&受限级别=低", false},
      {"&1&10&临时文件=30M", true},
      {"&1&10&临时文件=100M", false},
      {"&1&10&提交警告=NO", false},
      {"&1&10&转换警告=YES", true},  // a big-endian DWORD
      {"&1&10&转换警告=NO", false},
      {"&1&10&状态栏=YES", true},  // not a browser item: earns its weight
      {"&1&10&主页 =空白", true},   // blanks are removed before reading
  });
}

TEST_F(NetSettingTest, MailItems) {
  // "Last User ID" must be in the store, since the root of the mail keys is built from it. The
  // numbers are the stored forms of the rule words: criterion 8 is the subject line, action 6 is a
  // move and colour 13 is blue. The binary value is "sky" followed by three zero bytes.
  WriteRegistry("HKEY_CURRENT_USER",
                {
                    "Identities|sz|Last User ID|" + kIdentity,
                    kR + "|dword|Launch Inbox|1",
                    kR + "|dword|Security Zone|4",
                    kR + "|dword|Tree|0",
                    kR + "\\Mail|sz|Font Name|Arial",
                    kR + "\\Mail|dword|Font Size|12",
                    kR + "\\Mail|dword|Message Send HTML|0",
                    kR + "\\Mail|dword|Poll For Mail|300000",
                    kR + "\\Mail|dword|MarkPreviewAsRead|5",
                    kR + "\\News|dword|Mark Read on Exit|1",
                    kR + "\\News|dword|Cache Delete Message Days|5",
                    kR + "\\Trident\\International\\936|sz|IEFixedFontName|新宋体",
                    kR + "\\signatures\\00000000|sz|text|Best Regards",
                    kR + "\\Block Senders\\Mail\\Criteria\\000|sz|Value|spam@example.com",
                    kR + "\\Rules\\Mail\\000\\Criteria\\000|dword|Type|8",
                    kR + "\\Rules\\Mail\\000\\Criteria\\000|binary|Value|736b79000000",
                    kR + "\\Rules\\Mail\\000\\Actions\\000|dword|Type|6",
                    kR + "\\Rules\\Mail\\000\\Actions\\000|dword|Value|13",
                });
  // The minutes row with 300000 shows that the rule value is scaled before comparing: 300000 *
  // 60000 wraps to 820130816 in 32 bits, which is not the stored 300000. The "abc" row fails on
  // the bytes alone, as both sides are six bytes long.
  ExpectItems({
      {"&2&10&邮件撰写字体=arial", true},
      {"&2&10&邮件撰写字体=宋体", false},
      {"&2&10&撰写字体大小=12", true},
      {"&2&10&撰写字体大小=10", false},
      {"&2&10&读邮件等宽字体=新宋体", true},
      {"&2&10&读邮件非等宽字体=新宋体", false},
      {"&2&10&签名文本=bestregards", true},
      {"&2&10&发送格式=纯文本", true},
      {"&2&10&发送格式=HTML", false},
      {"&2&10&直接转收件箱=YES", true},
      {"&2&10&显示文件夹列表=NO", true},
      {"&2&10&显示文件夹列表=YES", false},
      {"&2&10&退出时所有邮件标记为已读=YES", true},
      {"&2&10&保留天数=5", true},
      {"&2&10&显示秒数=5", true},
      {"&2&10&检查分钟=5", true},  // minutes stored as milliseconds
      {"&2&10&检查分钟=300000", false},
      {"&2&10&安全区域=较安全", true},
      {"&2&10&安全区域=较不安全", false},
      {"&2&10&阻止=Spam@Example.com", true},
      {"&2&10&规则=主题行", true},
      {"&2&10&规则=发件人", false},
      {"&2&10&规则正文=sky", true},
      {"&2&10&规则正文=sun", false},
      {"&2&10&规则正文=abc", false},
      {"&2&10&操作=移动", true},
      {"&2&10&操作=复制", false},
      {"&2&10&规则颜色=蓝色", true},
      {"&2&10&规则颜色=红色", false},
      {"&2&10&自动拼写检查=YES", false},  // missing: 88888
      {"&2&10&新邮件声音=NO", false},
      {"&2&10&签名=hello", true},  // not a mail item
      {"&1&10&邮件撰写字体=arial", true},  // a mail name is unknown to the browser
  });
}

TEST_F(NetSettingTest, MissingKeysReadAsDefaultsAndTheStoreFileStaysAsItWas) {
  // One unrelated value gives the store a file to compare, while none of the keys asked for below
  // exist. There is no current identity either, so the mail root is built with an empty one.
  WriteRegistry("HKEY_CURRENT_USER", {"Software\\Other|sz|x|1"});
  const std::string before = StoreFile();
  // Each kind meets its unread value: numbers meet 88888, so even "NO" fails; the six expected
  // bytes meet a single zero byte; the empty signature meets an empty text and earns.
  ExpectItems({
      {"&1&10&天数=20", false},
      {"&1&10&可信站点=example.com", false},
      {"&2&10&直接转收件箱=NO", false},
      {"&2&10&规则正文=abc", false},
      {"&2&10&签名文本=", true},
  });
  // Marking created keys on the way, so an equal file shows that none of them was written out.
  EXPECT_EQ(StoreFile(), before);
  // The keys opened for reading exist now, as volatile keys of this process.
  platform::registry::HKEY key = 0;
  // This is the key that the first item of the table looked up. OpenKey does not create it, so
  // success here means the marking did.
  ASSERT_EQ(platform::registry::OpenKey(platform::registry::HKEY_CURRENT_USER, kIs + "\\Url History",
                                        platform::registry::KEY_READ, &key),
            platform::registry::kOk);
  platform::registry::CloseKey(key);
}

// Needs no registry store, hence a plain test without the fixture.
TEST(NetSettingText, FoldsCaseAndBlanksOnly) {
  // Blanks inside the text go as well as those at its ends.
  EXPECT_EQ(FoldSettingText(" About : Blank "), "about:blank");
  EXPECT_EQ(FoldSettingText("宋体 A"), "宋体a");
}

}  // namespace
}  // namespace hestlor::test
