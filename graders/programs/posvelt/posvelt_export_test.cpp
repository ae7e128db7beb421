// libPosvelt.so loaded by name as the dispatcher loads it, over mailboxes
// seeded by the independent Python peer and changed by the web-mail store
// as the candidate's pages change them.
#include <gtest/gtest.h>

#include "foundation/xml/xml_mask.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"
#include "webmail/mail_store.h"

namespace posvelt {
namespace {

using Export = double (*)(const char*, const char*, const char*);
constexpr const char* kFolder = "D:\\KS\\0001\\OE1";
constexpr const char* kMailbox = "D:\\KS\\0001\\OE1\\MAIL\\MailboxManger.xml";

class PosveltExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Posvelt.dll")) << library_.error();
    score_ = library_.Function<Export>("OEScore");
    ASSERT_NE(score_, nullptr);
  }
  void Seed(const char* encoding = "UTF-8") {
    ASSERT_TRUE(platform::fs::CreateDirectories(std::string(kFolder) + "\\MAIL"));
    const std::string peer = (velmora::test::SourceDir() / "tests/peers/webmail/mailbox_peer.py").string();
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer, "seed", Native(), std::to_string(foundation::kXmlFileMask),
                                  encoding}),
              0);
  }
  static std::string Native() { return platform::fs::ToNative(kMailbox)->string(); }
  // The candidate's work through the store: send a letter, save a draft,
  // read the unread inbox letter.
  static void Work() {
    webmail::CMailStore store;
    ASSERT_EQ(store.Update(kMailbox,
                           [](webmail::CMailStore& s) {
                             webmail::CLetter sent;
                             sent.item = "周报";
                             sent.collector = "li@exam.cn";
                             sent.CC = "wang@exam.cn";
                             sent.content = "本周完成了测试。";
                             sent.time = "26-12-14 06:00:00";
                             ASSERT_TRUE(s.SendLetter(sent));
                             webmail::CLetter draft;
                             draft.item = "草稿";
                             draft.collector = "zhao@exam.cn";
                             draft.content = "未完";
                             ASSERT_TRUE(s.SaveDraft(draft));
                             ASSERT_TRUE(s.OpenCollectLetter("10101001"));
                           }),
              webmail::MailboxSave::kSaved)
        << store.GetError();
  }
  double Score(const std::string& rules, const char* folder = kFolder) {
    std::string rule = "&&D&&\r\n" + rules;
    return score_(rule.c_str(), folder, grading::CallerKey());
  }
  double Line(const std::string& line) { return Score("&10 " + line + "\r\n"); }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

struct Case {
  const char* line;
  double fraction;
};

TEST_F(PosveltExport, RulesOverAMailboxTheStoreWrote) {
  Seed();
  Work();
  const Case cases[] = {
      {"EMAIL(主题=周报) 发送邮件(主题=周报, 收件人=li@exam.cn)", 1.0},
      {"EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn, 邮件正文=完成)", 1.0},
      {"EMAIL(主题=周报) ReplyMail(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn, 邮件正文=完成)", 1.0},
      {"EMAIL(主题=周报) sendmail(主题=周报, 收件人=li@exam.cn, 抄送人=x, 密送=y)", 0.5},  // best share
      {"EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn, 发件人=我)", 0.75},
      {"EMAIL(主题=周) SendMail(主题=周报)", 0.0},      // the selector is exact
      {"EMAIL(主题=周报 ) SendMail(主题=周报)", 1.0},   // blanks around a value are dropped by the script
      {"EMAIL(来源=x) SendMail(主题=周报)", 1.0},       // an unknown selector name is passed over
      {"EMAIL() SendMail(主题=周报)", 1.0},
      {"email(主题=无此信) SendMail(主题=周报)", 1.0},  // no selector in lower case
      {"SendMail(主题=周报)", 0.0},                     // the keyword itself is passed over
      {"EMAIL(主题=周报) SendMailX(主题=周报)", 0.0},
      {"EMAIL(主题=周报) SendMail", 1.0},               // no arguments: 1.0 unread
      {"EMAIL(主题=草稿) 保存邮件(主题=草稿, 收件人=zhao@exam.cn, 邮件正文=未)", 1.0},
      {"EMAIL(主题=会议通知) 查看邮件(主题=会议通知, 发件人=li@exam.cn)", 1.0},
      {"EMAIL(主题=会议通知) ReadMail(主题=会议通知, 发件人=wang@exam.cn)", 0.0},
      {"EMAIL(主题=会议通知) ReadMail(主题=会议通知, 收件人=zhang@exam.cn)", 0.0},  // not accepted
      {"EMAIL(主题=Re: 计划) ReadMail(主题=Re: 计划)", 0.0},  // read before: no new entry
      {"DeleteMail(主题=会议通知)", 0.0},
      {"EMAIL(主题=周报) 删除邮件(主题=周报)", 0.0},     // nothing deleted
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Line(c.line), c.fraction) << c.line;
}

TEST_F(PosveltExport, BadMailboxes) {
  // No mailbox: the rules with arguments score 0, those without 1.
  EXPECT_EQ(Line("EMAIL() SendMail(主题=周报)"), 0.0);
  EXPECT_EQ(Line("EMAIL(主题=周报) SendMail"), 0.0);  // the selector finds nothing
  EXPECT_EQ(Line("EMAIL() SendMail"), 1.0);
  Seed();
  Work();
  std::string bytes;
  ASSERT_TRUE(platform::fs::ReadWholeFile(kMailbox, bytes));
  // A file cut in the middle is no mailbox: no letters, no crash.
  ASSERT_TRUE(platform::fs::WriteFileAtomic(kMailbox, bytes.substr(0, bytes.size() / 2)));
  EXPECT_EQ(Line("EMAIL() SendMail(主题=周报)"), 0.0);
  // An unmasked file reads like a missing one.
  std::string plain = bytes;
  for (char& c : plain) c = static_cast<char>(static_cast<uint8_t>(c) ^ foundation::kXmlFileMask);
  ASSERT_TRUE(platform::fs::WriteFileAtomic(kMailbox, plain));
  EXPECT_EQ(Line("EMAIL() SendMail(主题=周报)"), 0.0);
  ASSERT_TRUE(platform::fs::WriteFileAtomic(kMailbox, bytes));
  EXPECT_EQ(Line("EMAIL() SendMail(主题=周报)"), 1.0);
  // The folder given with its "\" reads the same file.
  EXPECT_EQ(Score("&10 EMAIL() SendMail(主题=周报)\r\n", "D:\\KS\\0001\\OE1\\"), 1.0);
}

TEST_F(PosveltExport, AGb2312MailboxKeepsItsBytes) {
  Seed("GB2312");
  Work();
  EXPECT_EQ(Line("EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn)"), 1.0);
  EXPECT_EQ(Line("EMAIL(主题=会议通知) ReadMail(主题=会议通知, 发件人=li@exam.cn)"), 1.0);
}

}  // namespace
}  // namespace posvelt
