// The mailbox file: encodings, guarded saves, bad files, huge letters and a
// writer killed in the middle of a save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "platform/text/text.h"
#include "tests/testkit/wait.h"
#include "webmail/mail_store.h"
#include "webmail/mailbox_testing.h"

namespace webmail {
namespace {

using testing::MailboxTest;
using testing::MakeLetter;
using velmora::test::ReadFile;
using velmora::test::WriteFile;

std::string Unmasked(const std::string& bytes) {
  std::string text = bytes;
  for (char& c : text) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  return text;
}

TEST_F(MailboxTest, DeclaredEncodingKeptOnBothSides) {
  struct Case {
    const char* encoding;
    bool utf8OnDisk;
  } cases[] = {{"UTF-8", true}, {"utf-8", true}, {"none", true}, {"GB2312", false}};
  for (const Case& c : cases) {
    Seed(c.encoding);
    Apply([](CMailStore& s) { s.SendLetter(MakeLetter("发送的信")); });
    const std::string text = Unmasked(ReadFile(Native()));
    const std::string gbk = "会议通知";
    const std::string utf8 = *platform::text::GbkToUtf8(gbk);
    EXPECT_EQ(text.find(c.utf8OnDisk ? utf8 : gbk) != std::string::npos, true) << c.encoding;
    EXPECT_EQ(text.find(c.utf8OnDisk ? gbk : utf8), std::string::npos) << c.encoding;
    auto d = Dump();
    EXPECT_EQ(d["F3.1.item"], "发送的信") << c.encoding;
    EXPECT_EQ(d["F1.1.content"], "第一行\\n第二行 <&>") << c.encoding;
  }
}

TEST_F(MailboxTest, BadFilesAreReportedAndNeverRewritten) {
  Seed();
  const std::string good = ReadFile(Native());
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"unmasked", Unmasked(good)},
      {"empty", ""},
      {"garbled", std::string(good.rbegin(), good.rend())},
  };
  for (const Case& c : cases) {
    WriteFile(Native(), c.bytes);
    CMailStore s(MailStoreRights::kAuthoring);
    EXPECT_EQ(s.Load(kPath), MailboxLoad::kMalformed) << c.name;
    EXPECT_EQ(s.GetError(), kMailboxDamaged);
    s.SendLetter(MakeLetter("x"));
    EXPECT_EQ(s.Save(kPath), MailboxSave::kNotLoaded) << c.name;
    EXPECT_EQ(s.GetError(), kMailboxDamaged) << "the first reason stays";
    s.LoadAccount(kWebFolder);
    EXPECT_EQ(s.Update(kPath, [](CMailStore& t) { t.ResetMailbox(); }), MailboxSave::kNotLoaded);
    EXPECT_EQ(ReadFile(Native()), c.bytes) << c.name;
  }
  // A missing file is not created.
  std::filesystem::remove(Native());
  CMailStore s;
  EXPECT_EQ(s.Load(kPath), MailboxLoad::kUnreadable);
  s.LoadAccount(kWebFolder);
  EXPECT_EQ(s.GetMailAddress(kWebFolder), "");
  EXPECT_FALSE(std::filesystem::exists(Native()));
}

TEST_F(MailboxTest, StaleDocumentNeverOverwritesANewerFile) {
  Seed();
  CMailStore view, compose;
  ASSERT_EQ(view.Load(kPath), MailboxLoad::kLoaded);
  ASSERT_EQ(compose.Load(kPath), MailboxLoad::kLoaded);
  compose.SaveDraft(MakeLetter("草稿"));
  ASSERT_EQ(compose.Save(kPath), MailboxSave::kSaved);
  view.DeleteLetters("Collect", "10101001");
  EXPECT_EQ(view.Save(kPath), MailboxSave::kChangedOnDisk);
  EXPECT_EQ(Dump()["F2.1.item"], "草稿");
  // Loading again applies the change on the newer file; a store saves again
  // after its own save.
  EXPECT_EQ(view.Update(kPath, [](CMailStore& s) { s.DeleteLetters("Collect", "10101001"); }), MailboxSave::kSaved);
  view.OpenCollectLetter("10101002");
  EXPECT_EQ(view.Save(kPath), MailboxSave::kSaved);
  // A save to another file than the one read is refused.
  EXPECT_EQ(view.Save("D:\\MAIL\\other.xml"), MailboxSave::kNotLoaded);
  auto d = Dump();
  EXPECT_EQ(d["F2.1.item"], "草稿");
  EXPECT_EQ(d["F4.1.id"], "10101001");
}

TEST_F(MailboxTest, OddTextsSurviveTheFile) {
  Seed();
  const std::string odd = "a\x01" "b\tc\r\nd]]>e\x7f" "f &amp; <x/>";
  Apply([&](CMailStore& s) {
    CLetter l = MakeLetter(odd);
    l.content = odd;
    s.SendLetter(l);
  });
  CMailStore s;
  ASSERT_EQ(s.Load(kPath), MailboxLoad::kLoaded) << s.GetError();
  s.LoadSendbox();
  ASSERT_EQ(s.sentList.size(), 1u);
  s.OpenSendLetter(s.sentList[0].id);
  // The control character XML cannot hold is left out, the rest kept.
  const std::string kept = "ab\tc\r\nd]]>e\x7f" "f &amp; <x/>";
  EXPECT_EQ(s.sentLetter.content, kept);
  EXPECT_EQ(s.sentLetter.item, kept);
}

// Past the XML parser's 10 MB default text limit either way; the sanitizer
// build checks the whole input region at every iconv call of the text
// conversion, which makes 64 MB take minutes there.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kBigLetter = 12u << 20;
#else
constexpr size_t kBigLetter = 64u << 20;
#endif

TEST_F(MailboxTest, SixtyFourMegabyteLetter) {
  Seed();
  std::string body(kBigLetter, 'a');
  body.replace(1000, 4, "正文");
  Apply([&](CMailStore& s) {
    CLetter l = MakeLetter("大信");
    l.content = body;
    ASSERT_TRUE(s.SendLetter(l));
  });
  CMailStore s;
  ASSERT_EQ(s.Load(kPath), MailboxLoad::kLoaded) << s.GetError();
  s.LoadSendbox();
  ASSERT_EQ(s.sentList.size(), 1u);
  ASSERT_TRUE(s.OpenSendLetter(s.sentList[0].id));
  EXPECT_EQ(s.sentLetter.content == body, true);
  s.LoadCollectbox();
  EXPECT_EQ(s.inboxList.size(), 2u);
}

// A child saves over and over; killed at any moment, it leaves the old or
// the new mailbox whole.
TEST_F(MailboxTest, KillDuringSaveLeavesAWholeMailbox) {
  Seed();
  const std::string body(256u << 10, 'x');
  for (int round = 0; round < 4; ++round) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0;; ++i) {
        CMailStore s;
        s.Update(kPath, [&](CMailStore& t) {
          CLetter l = MakeLetter("round");
          l.content = body;
          if (i % 2 == 0) {
            t.SendLetter(l);
          } else {
            t.LoadSendbox();
            if (!t.sentList.empty()) t.DeleteLetters("Send", t.sentList[0].id);
          }
        });
      }
    }
    std::set<std::string> seen;
    EXPECT_TRUE(velmora::test::WaitFor([&] {
      std::error_code ec;
      seen.insert(std::to_string(std::filesystem::file_size(Native(), ec)));
      return seen.size() >= 3;  // the child has saved at least twice
    }));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    CMailStore s;
    ASSERT_EQ(s.Load(kPath), MailboxLoad::kLoaded) << "round " << round << ": " << s.GetError();
    EXPECT_FALSE(Dump().empty());
  }
}

}  // namespace
}  // namespace webmail
