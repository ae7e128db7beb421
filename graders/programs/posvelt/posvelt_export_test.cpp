// libPosvelt.so loaded by name as the dispatcher loads it, over mailboxes
// seeded by the independent Python peer and changed by the web-mail store
// as the candidate's pages change them; a letter sent with Python's smtplib
// to the simulated SMTP server beside them; mail questions marked through
// Quillon.
#include <gtest/gtest.h>

#include "client/servers/servers_testing.h"
#include "client/servers/smtp_server.h"
#include "foundation/xml/xml_mask.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"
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

// A GB2312 mailbox keeps its bytes; one whose declaration names no
// encoding is read as UTF-8 (the peer writes it so).
TEST_F(PosveltExport, DeclaredAndUndeclaredEncodings) {
  for (const char* encoding : {"GB2312", "none"}) {
    Seed(encoding);
    Work();
    EXPECT_EQ(Line("EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn)"), 1.0) << encoding;
    EXPECT_EQ(Line("EMAIL(主题=会议通知) ReadMail(主题=会议通知, 发件人=li@exam.cn)"), 1.0) << encoding;
  }
}

// The mail servers only record what a mail client sends them (Outlook
// Express's road); the mail grader marks what the web-mail store wrote. A
// letter sent over SMTP is in the server's operation log beside the answers
// and counts for nothing until the candidate sends it through the store.
TEST_F(PosveltExport, ALetterSentOverSmtpCountsOnlyThroughTheMailbox) {
  Seed();
  namespace servers = velmora::servers;
  const std::string log = std::string(kFolder) + "\\smtp_oper.log";
  servers::CSmtpServer::SetLogFile(log);
  servers::CSmtpServer smtp;
  const int port = servers::testing::FreePort();
  ASSERT_EQ(smtp.Start("NULL", port, port), 0);
  const auto utf8 = [](const char* gbk) { return *platform::text::GbkToUtf8(gbk); };
  std::string out;
  const std::string peer = (velmora::test::SourceDir() / "tests/peers/loggraders/smtp_letter.py").string();
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer, std::to_string(port), "zhang@exam.cn", "li@exam.cn",
                                "wang@exam.cn", utf8("周报"), utf8("本周完成了测试。")},
                               &out),
            0)
      << out;
  EXPECT_EQ(out, "sent\n");
  ASSERT_TRUE(servers::testing::WaitUntil([&] { return smtp.SessionCount() == 0; }));
  EXPECT_EQ(smtp.Stop(), 0);
  // The server recorded the letter (read back by the Python decoder; the
  // decoded texts keep the mail's own character set).
  const std::string recorded = servers::testing::DecodeLog(platform::fs::ToNative(log)->string());
  EXPECT_NE(recorded.find("MAIL_SUBJECT:" + utf8("周报") + "\r\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("MAIL_TO:li@exam.cn\r\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("MAIL_TEXT:" + utf8("本周完成了测试。")), std::string::npos) << recorded;

  const Case beforeStore[] = {
      {"EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn)", 0.0},  // no letter with the subject
      {"EMAIL() SendMail(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn)", 0.0},  // nothing sent
  };
  for (const Case& c : beforeStore) EXPECT_DOUBLE_EQ(Line(c.line), c.fraction) << c.line;
  // The same letter sent through the web-mail store.
  Work();
  const Case afterStore[] = {
      {"EMAIL(主题=周报) SendMail(主题=周报, 收件人=li@exam.cn)", 1.0},
      {"EMAIL() SendMail(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn, 邮件正文=完成了测试)", 1.0},
      {"EMAIL(主题=周报) SendMail(主题=周报, 收件人=zhao@exam.cn)", 0.5},
  };
  for (const Case& c : afterStore) EXPECT_DOUBLE_EQ(Line(c.line), c.fraction) << c.line;
  EXPECT_TRUE(platform::fs::Exists(log));  // the log beside the answers changes nothing
}

// One paper with one mail question (answer folder tag) marked by Quillon:
// the question's marks (of 10), its kind code, the paper's total.
void MarkThroughQuillon(const char* tag, const std::string& rules, float* score, int32_t* kind, double* total) {
  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
      {{"邮件操作题", 8, tag, velmora::test::PracticalText("发送周报并查看会议通知。", rules, tag)}});
  ASSERT_TRUE(m.marked) << m.error;
  *total = m.total;
  *kind = velmora::test::QuillonFirstKind(m.results);
  *score = velmora::test::QuillonFirstScore(m.results);
}

TEST_F(PosveltExport, MailQuestionsThroughQuillon) {
  Seed();
  Work();
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  const std::string rules =
      "&4 EMAIL(主题=周报) 发送邮件(主题=周报, 收件人=li@exam.cn, 抄送人=wang@exam.cn)\r\n"
      "&3 EMAIL(主题=会议通知) 查看邮件(主题=会议通知, 发件人=li@exam.cn)\r\n"
      "&3 EMAIL(主题=会议通知) 删除邮件(主题=会议通知)\r\n";
  float score = -1;
  int32_t kind = 0;
  double total = -1;
  MarkThroughQuillon("OE1", rules, &score, &kind, &total);
  EXPECT_EQ(kind, 8);
  EXPECT_FLOAT_EQ(score, 7.0f);  // sent and read, not deleted
  EXPECT_DOUBLE_EQ(total, 7.0);
  // Another candidate's folder without a mailbox scores nothing.
  MarkThroughQuillon("OE2", rules, &score, &kind, &total);
  EXPECT_FLOAT_EQ(score, 0.0f);
  platform::time::SetClock(nullptr);
}

}  // namespace
}  // namespace posvelt
