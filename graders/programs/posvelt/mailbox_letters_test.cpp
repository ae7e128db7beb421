// The letter list over hand-written mailboxes: field order, missing fields
// and blocks, selectors, and the download rule's attachment file.
#include "graders/programs/posvelt/mailbox_letters.h"

#include <gtest/gtest.h>

#include "foundation/xml/xml_mask.h"
#include "graders/programs/posvelt/mail_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace posvelt {
namespace {

constexpr const char* kFolder = "D:\\KS\\OE1";

// A masked mailbox of the given log group (UTF-8 as written here).
void WriteMailbox(const std::string& logs) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><M><Folders/><Logs>" + logs + "</Logs><Account/></M>";
  for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ foundation::kXmlFileMask);
  velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\MAIL\\MailboxManger.xml"), text);
}

class MailboxLetters : public ::testing::Test {
 protected:
  double Grade(const std::string& lines) {
    CMailGrader grader;
    std::string rule = "&&D&&\r\n" + lines;
    return grader.Run(rule.c_str(), kFolder, grading::CallerKey());
  }
  velmora::test::TempRoot root_;
};

TEST_F(MailboxLetters, FieldsAreSoughtForward) {
  WriteMailbox(
      "<Send/><Save/>"
      "<Delete><letter><id>7</id><log>L</log><from>Collectbox</from><collector>c</collector></letter></Delete>"
      "<Read><letter><log>x</log><id>1</id><from>F</from><collector>c</collector><sender>s</sender></letter></Read>");
  std::string folder = kFolder;
  CMailLetters letters(folder);
  letters.LoadMailBlock("Read");
  ASSERT_EQ(letters.Letters().size(), 1u);
  const CMailRecord& r = letters.Letters()[0];
  EXPECT_EQ(r[kItem], "F");  // no item: the text of "from"
  EXPECT_EQ(r[kCollector], "c");
  EXPECT_EQ(r[kContent], "c");
  EXPECT_EQ(r[kSender], "s");
  EXPECT_EQ(folder, "D:\\KS\\OE1\\");
  // "id" before "log": id takes the text of log, and so on after it.
  letters.LoadMailBlock("Delete");
  ASSERT_EQ(letters.Letters().size(), 1u);
  EXPECT_EQ(letters.Letters()[0][kLog], "L");
  EXPECT_EQ(letters.Letters()[0][kId], "L");
  EXPECT_EQ(letters.Letters()[0][kFrom], "Collectbox");
  letters.LoadMailBlock("Moveto");
  EXPECT_TRUE(letters.Letters().empty());
  letters.SelectLetters("collector", "c");
  EXPECT_EQ(letters.Letters().size(), 2u);
  letters.SelectLetters("collector", "C");
  EXPECT_TRUE(letters.Letters().empty());
}

TEST_F(MailboxLetters, DownloadNeedsTheFile) {
  WriteMailbox(
      "<Download>"
      "<letter><id>1</id><item>a</item><content>body</content><attachment1>none.doc</attachment1></letter>"
      "<letter><id>2</id><item>a</item><content>body</content><attachment1>x.doc</attachment1></letter>"
      "</Download>");
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() DownloadAtt(主题=a, 附件=x.doc)\r\n"), 0.0);  // no file yet
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() DownloadAtt(主题=a)\r\n"), 0.0);
  velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "\\x.doc"), "doc");
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() DownloadAtt(主题=a)\r\n"), 1.0);   // the later letter's file
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() DownloadAtt(主题=a, 附件=x.doc)\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() 下载附件(主题=a, 邮件正文=bod)\r\n"), 0.0);  // the body must equal
  EXPECT_DOUBLE_EQ(Grade("&10 EMAIL() DownloadAtt(主题=a, 附件1=x.doc)\r\n"), 0.0);  // not accepted here
}

// A grader whose mailbox is replaced after its first line has been marked.
class CMailboxReplacingGrader : public CMailGrader {
 public:
  explicit CMailboxReplacingGrader(std::string replacement) : m_Replacement(std::move(replacement)) {}

 protected:
  double EvaluateLine() override {
    const double r = CMailGrader::EvaluateLine();
    if (!m_Replacement.empty()) WriteMailbox(m_Replacement);
    m_Replacement.clear();
    return r;
  }

 private:
  std::string m_Replacement;
};

TEST_F(MailboxLetters, TheMailboxIsReadOncePerMarking) {
  WriteMailbox("<Send><letter><id>1</id><item>a</item><collector>c</collector></letter></Send>");
  CMailboxReplacingGrader grader("<Send><letter><id>2</id><item>b</item><collector>c</collector></letter></Send>");
  const char* rules = "&&D&&\r\n&5 EMAIL(主题=a) SendMail(主题=a)\r\n&3 EMAIL(主题=a) SendMail(主题=a)\r\n"
                      "&2 EMAIL(主题=b) SendMail(主题=b)\r\n";
  EXPECT_DOUBLE_EQ(grader.Run(rules, kFolder, grading::CallerKey()), 0.8);
  // A new marking reads the file as it is now.
  EXPECT_DOUBLE_EQ(Grade("&5 EMAIL(主题=a) SendMail(主题=a)\r\n&2 EMAIL(主题=b) SendMail(主题=b)\r\n"), 0.2);
}

}  // namespace
}  // namespace posvelt
