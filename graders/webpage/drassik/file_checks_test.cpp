// The file checks: the raw page text ("检测HTMD"), a page saved beside the
// answer ("保存网页D") and a site defined in the HTML editor ("建立站点D",
// whose definition file is written in UTF-16LE by Python's own codec).
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "platform/process/process.h"

namespace drassik::test {
namespace {

// Lines end in CR LF, as the editors of the time saved them.
constexpr const char* kPage =
    "<HTML><HEAD><TITLE>Raw</TITLE></HEAD>\r\n<BODY>\r\n<P>Hello\r\nWorld</P>\r\n"
    "<P>欢迎光临</P>\r\n</BODY></HTML>\r\n";

class FileChecksTest : public CheckTest {
 protected:
  static std::string SiteCache() {
    return "C:\\Documents and Settings\\" + platform::process::UserName() +
           "\\Application Data\\Macromedia\\Dreamweaver MX 2004\\Configuration\\SiteCache";
  }
  // A site definition holding the text in UTF-16LE, written by Python.
  static void PutSiteDefinition(const std::string& site, const std::string& text) {
    ASSERT_TRUE(platform::fs::CreateDirectories(SiteCache() + "\\" + site));
    std::optional<std::filesystem::path> file = platform::fs::ToNative(SiteCache() + "\\" + site + ".dws");
    ASSERT_TRUE(file);
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                  "import sys; open(sys.argv[1], 'wb').write(('\\ufeff<site localroot=\"' + "
                                  "sys.argv[2] + '\"/>').encode('utf-16-le'))",
                                  file->string(), text}),
              0);
  }
};

TEST_F(FileChecksTest, RawPageText) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "htm=\"hello<hl>world\"", 1.0},  // "<hl>" is CR LF; case ignored
      {"", "htm=\"<p>欢迎光临</p>\"", 1.0},
      {"", "HTM=\"HELLO<hl>WORLD\" htm=\"<body><hl><p>\"", 1.0},
      {"", "htm=\"hello world\"", 0.0},
      {"", "htm=\"欢迎 光临\"", 0.0},
      {"", "htm=\"hello\" text=\"hello\"", 0.5},  // other names stay unmet
  };
  Expect(&CWebPageMarker::MarkRawHtml, cases);
  // Double-byte letters are lower-cased too (full-width Latin, Greek,
  // Cyrillic), by the small forms Unicode gives them; other characters and
  // half-width letters stay apart from them. GBK bytes of
  // "<P>ＶＥＬＭＯＲＡΑΒΓАБВЁ中文</P>", as Python's codec writes them.
  Open("<P>\xA3\xD6\xA3\xC5\xA3\xCC\xA3\xCD\xA3\xCF\xA3\xD2\xA3\xC1\xA6\xA1\xA6\xA2\xA6\xA3\xA7\xA1\xA7\xA2\xA7\xA3"
       "\xA7\xA7\xD6\xD0\xCE\xC4</P>");
  const CheckCase letters[] = {
      // ｖｅｌｍｏｒａαβγабвё中文
      {"", "htm=\xA3\xF6\xA3\xE5\xA3\xEC\xA3\xED\xA3\xEF\xA3\xF2\xA3\xE1\xA6\xC1\xA6\xC2\xA6\xC3\xA7\xD1\xA7\xD2\xA7\xD3"
           "\xA7\xD7\xD6\xD0\xCE\xC4", 1.0},
      {"", "htm=\xA3\xF6\xA3\xC5\xA3\xEC\xA3\xCD\xA3\xEF\xA3\xD2\xA3\xE1", 1.0},  // ｖＥｌＭｏＲａ
      {"", "htm=velmora", 0.0},
      // ｖｅｌｍｏｒａαβγабвё文中
      {"", "htm=\xA3\xF6\xA3\xE5\xA3\xEC\xA3\xED\xA3\xEF\xA3\xF2\xA3\xE1\xA6\xC1\xA6\xC2\xA6\xC3\xA7\xD1\xA7\xD2\xA7\xD3"
           "\xA7\xD7\xCE\xC4\xD6\xD0", 0.0},
  };
  Expect(&CWebPageMarker::MarkRawHtml, letters);
  // The file is read again for every item: a page gone fails them all.
  ASSERT_TRUE(platform::fs::DeleteFile(std::string(kAnswerFolder) + "\\page.htm"));
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkRawHtml, "", "htm=\"hello\""), "0%:OK=0 Total=1 Lost=0");
}

TEST_F(FileChecksTest, SavedPage) {
  Open(kPage);
  // The page's top folder is D:\KS: the saved page is named under it.
  Put("saved.htm", "<html><body>第一段 second part</body></html>");
  const CheckCase cases[] = {
      {"文件=0001\\WEB1\\saved.htm", "includeText1=第一段 includeText2=\"second part\"", 1.0},
      {"", "文件=0001\\WEB1\\saved.htm includeText1=第一段 includeText2=\"second part\"", 1.0},
      // Only one text given: neither is searched.
      {"", "文件=0001\\WEB1\\saved.htm includeText1=第一段", 0.0},
      // Two of three is below 90 %: all or nothing.
      {"", "文件=0001\\WEB1\\saved.htm includeText1=第一段 includeText2=\"Second part\"", 0.0},
      {"文件=0001\\missing.htm", "includeText1=a includeText2=b", 0.0},
  };
  Expect(&CWebPageMarker::MarkSavedPage, cases);
  // Without a "文件" item the file named last is searched: the missing one.
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkSavedPage, "", "includeText1=第一段 includeText2=second"),
            "0%:OK=0 Total=2 Lost=0");
  EXPECT_EQ(Completion(&CWebPageMarker::MarkSavedPage, "文件=0001\\WEB1\\saved.htm", ""), 1.0);
  EXPECT_EQ(Completion(&CWebPageMarker::MarkSavedPage, "", "includeText1=第一段 includeText2=second"), 1.0);
}

TEST_F(FileChecksTest, SiteDefinition) {
  Open(kPage);
  ASSERT_TRUE(platform::fs::CreateDirectories("D:\\KS\\mysite"));
  PutSiteDefinition("我的站点", "D:\\ks\\MySite\\");
  // The folder without its definition file.
  ASSERT_TRUE(platform::fs::CreateDirectories(SiteCache() + "\\half"));
  struct Case {
    const char* range;
    const char* args;
    const char* counts;
  } cases[] = {
      {"站点名称=我的站点", "站点名称=我的站点 站点文件夹=mysite", "100%:OK=2 Total=2 Lost=0"},
      {"站点名称=我的站点", "站点文件夹=MYSITE", "100%:OK=1 Total=1 Lost=0"},  // Latin case ignored
      {"站点名称=我的站点", "站点文件夹=0001", "0%:OK=0 Total=1 Lost=0"},   // not in the definition
      {"站点名称=我的站点", "站点文件夹=nosuch", "0%:OK=0 Total=1 Lost=0"},  // no such folder
      {"站点名称=half", "站点名称=half", "0%:OK=0 Total=1 Lost=0"},
      {"站点名称=other", "站点文件夹=mysite", "0%:OK=0 Total=1 Lost=0"},
      {"", "站点名称=我的站点 其他=1", "50%:OK=1 Total=2 Lost=0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkSite, c.range, c.args), c.counts) << c.range << " | " << c.args;
  // The definition named last holds for later lines: "half" has no file.
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkSite, "", "站点名称=half"), "0%:OK=0 Total=1 Lost=0");
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkSite, "", "站点文件夹=mysite"), "0%:OK=0 Total=1 Lost=0");
}

TEST_F(FileChecksTest, ThroughTheRuleLine) {
  Put("page.htm", kPage);
  const std::string open = "打开(page.htm)\r\n";
  EXPECT_EQ(Grade(open + "&1 R::检测HTMD() 检测HTMD(htm=\"hello<hl>world\")\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::检测HTMD() 检测HTMD(htm=\"hello world\")\r\n"), 0.0);
}

}  // namespace
}  // namespace drassik::test
