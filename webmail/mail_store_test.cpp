// The store's operations, each checked by reading the saved file with the
// independent Python reader (mask + xml.etree).
#include "webmail/mail_store.h"

#include <gtest/gtest.h>

#include "webmail/mailbox_format.h"
#include "webmail/mailbox_testing.h"

namespace webmail {
namespace {

using testing::MailboxTest;
using testing::MakeLetter;

// Runs store operations on a freshly seeded mailbox and compares the results with the store's
// members or with the map that Dump returns. In that map "F3.2" is the second letter from the top
// of folder 3 and "L1.2" the second entry of log block 1, both counted from 1. Such a key gives
// the element name and its child names in order; with ".id" added it gives that child's text,
// followed by any attributes in braces. The order strings below therefore pin the child order,
// which matters because readers search forward.
const char kSentOrder[] =
    "id,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,read,txt,forward,reply";
// A draft has `txt` before `read`, the reverse of a sent letter, and its log entry in the next
// string has no `read` at all.
const char kDraftOrder[] = "id,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,txt,read";
const char kSaveOrder[] = "id,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,txt";
// A moved letter loses `txt`, `forward` and `reply`, whichever folder it came from.
const char kMovedOrder[] = "id,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,read";
// A deleted letter gains `from`, the label of its old folder, directly after `id`.
const char kDeletedOrder[] =
    "id,from,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,read";

TEST_F(MailboxTest, SendAndDraftWriteTheGradersLayoutNewestFirst) {
  Seed();
  Apply([](CMailStore& s) {
    // Paths, sizes and marks are passed through the store, not the letter. They stay set after a
    // send, so they are cleared before the second one.
    s.attachPath1 = "C:\\docs\\a.txt";
    s.attachSize1 = "12B";
    s.txtMark = "是";
    s.forwardMark = "转发";
    CLetter first = MakeLetter("第一封");
    first.attachment1 = "a.txt";
    EXPECT_TRUE(s.SendLetter(first));
    // One more than the seeded counter. Sent letters and drafts share that counter, so the draft
    // below gets 10101008.
    EXPECT_EQ(s.newId, "10101006");
    s.attachPath1 = s.attachSize1 = s.txtMark = s.forwardMark = "";
    EXPECT_TRUE(s.SendLetter(MakeLetter("第二封")));
    EXPECT_EQ(s.newId, "10101007");
    EXPECT_TRUE(s.SaveDraft(MakeLetter("草稿")));
    EXPECT_EQ(s.newId, "10101008");
  });
  auto d = Dump();
  EXPECT_EQ(d["count"], "10101008");
  EXPECT_EQ(d["folder2"], "Draftbox empty=否");
  EXPECT_EQ(d["folder3"], "Sendbox empty=否");
  // Newest on top, in the folder and in the log block.
  EXPECT_EQ(d["F3.1.item"], "第二封");
  EXPECT_EQ(d["F3.2.item"], "第一封");
  EXPECT_EQ(d["L1.1.item"], "第二封");
  EXPECT_EQ(d["F3.2"], std::string("Send ") + kSentOrder);
  EXPECT_EQ(d["L1.2"], std::string("letter ") + kSentOrder);
  // The folder's letter and its log entry must carry the same children, so one set of checks
  // serves both.
  for (const std::string key : {"F3.2", "L1.2"}) {
    EXPECT_EQ(d[key + ".id"], "10101006");
    EXPECT_EQ(d[key + ".attachment1"], "a.txt {pathname=C:\\docs\\a.txt,size=12B}");
    EXPECT_EQ(d[key + ".attachment2"], " {pathname=,size=}");
    EXPECT_EQ(d[key + ".sender"], "我");
    EXPECT_EQ(d[key + ".read"], "已读");
    EXPECT_EQ(d[key + ".txt"], "是");
    EXPECT_EQ(d[key + ".forward"], "转发");
    EXPECT_EQ(d[key + ".reply"], "");
  }
  // The new draft is marked unread in the folder, which later makes its first opening count as a
  // reading.
  EXPECT_EQ(d["F2.1"], std::string("Draft ") + kDraftOrder);
  EXPECT_EQ(d["F2.1.read"], "未读");
  EXPECT_EQ(d["L2.1"], std::string("letter ") + kSaveOrder);
}

TEST_F(MailboxTest, CounterReadAsLeadingDigits) {
  struct Case {
    const char* count;
    // The new id is the leading number plus 1: "  7abc" skips the blanks, reads 7 and stops at the
    // letter, giving 8; "x" has no digits, counts as 0 and gives 1. The last case would overflow
    // 32 bits, but the counter is held in 64.
    const char* id;
  } cases[] = {{"41", "42"}, {"  7abc", "8"}, {"x", "1"}, {"-5", "-4"}, {"2147483647", "2147483648"}};
  for (const Case& c : cases) {
    Seed();
    Apply([&](CMailStore& s) {
      // Walk to the folder group, the root's first child, which carries the counter.
      s.doc.ResetPos();
      s.doc.FindElem();
      s.doc.IntoElem();
      s.doc.FindElem();
      s.doc.SetAttrib("count", c.count);
      s.SendLetter(MakeLetter("x"));
      EXPECT_EQ(s.newId, c.id) << c.count;
    });
  }
}

TEST_F(MailboxTest, ListsHonourTheEmptyMarkAndKeepDocumentOrder) {
  Seed();
  // SaveTopic adds the letter but leaves the folder's empty mark alone, so the sent list below
  // stays empty although the folder holds a letter.
  Apply([](CMailStore& s) { s.SaveTopic("发件箱", MakeLetter("authored")); });
  CMailStore s;
  ASSERT_EQ(s.Load(kPath), MailboxLoad::kLoaded);
  s.LoadSendbox();
  EXPECT_TRUE(s.sentList.empty());  // still marked 空
  s.LoadCollectbox();
  ASSERT_EQ(s.inboxList.size(), 2u);
  EXPECT_EQ(s.inboxList[0].id, "10101001");
  EXPECT_EQ(s.inboxList[1].sender, "wang@exam.cn");
  EXPECT_EQ(s.inboxList[1].collector, "");  // the inbox list does not read recipients
  s.LoadGarMailbox();
  ASSERT_EQ(s.junkList.size(), 1u);
  s.CountUnread();
  EXPECT_EQ(s.unreadInbox, 1);
  EXPECT_EQ(s.unreadDrafts, 0);
}

// Three successful openings leave two log entries: the inbox letter is logged the first time only,
// and the junk letter once.
TEST_F(MailboxTest, OpeningMarksReadAndLogsOnce) {
  Seed();
  Apply([](CMailStore& s) {
    EXPECT_TRUE(s.OpenCollectLetter("10101001"));
    EXPECT_EQ(s.inboxLetter.read, "未读");  // as it was before opening
    EXPECT_EQ(s.inboxLetter.path1, "C:\\mail\\议程.doc");
    EXPECT_TRUE(s.OpenCollectLetter("10101001"));
    EXPECT_EQ(s.inboxLetter.read, "已读");
    EXPECT_TRUE(s.OpenGarmailLetter("10101003"));
    EXPECT_EQ(s.junkLetter.path1, "a.exe");  // only the inbox joins p
    EXPECT_FALSE(s.OpenCollectLetter("999"));
  });
  auto d = Dump();
  EXPECT_EQ(d["F1.1.read"], "已读");
  // Entries for inbox and junk letters have no `collector`; those for drafts, sent and deleted
  // letters do.
  EXPECT_EQ(d["L4.1"], "letter id,item,time,sender");
  EXPECT_EQ(d["L4.1.id"], "10101001");
  EXPECT_EQ(d["L4.2"], "letter id,item,time,sender");
  EXPECT_EQ(d.count("L4.3"), 0u);
}

TEST_F(MailboxTest, DraftOpeningLogsRecipientsAndSizes) {
  Seed();
  Apply([](CMailStore& s) {
    s.attachPath2 = "C:\\b.doc";
    s.attachSize2 = "99B";
    CLetter l = MakeLetter("d");
    l.attachment2 = "b.doc";
    s.SaveDraft(l);
    // A saved draft starts unread, so opening it writes the read-log entry checked below. Drafts
    // are also the one folder whose attachment sizes are read back.
    EXPECT_TRUE(s.OpenDraftLetter(s.newId));
    EXPECT_EQ(s.draftLetter.size2, "99B");
    EXPECT_EQ(s.draftLetter.path2, "C:\\b.doc");
  });
  auto d = Dump();
  EXPECT_EQ(d["L4.1"], "letter id,item,collector,time,sender");
  EXPECT_EQ(d["L4.1.collector"], "li@exam.cn");
}

TEST_F(MailboxTest, MissingChildReadsTheOneBefore) {
  Seed();
  Apply([](CMailStore& s) {
    // Drop `collector` of the first inbox letter.
    s.doc.ResetPos();
    // Root, folder group, inbox, first letter: each IntoElem goes one level down before the next
    // FindElem.
    s.doc.FindElem();
    s.doc.IntoElem();
    s.doc.FindElem();
    s.doc.IntoElem();
    s.doc.FindElem();
    s.doc.IntoElem();
    s.doc.FindElem("Collect");
    ASSERT_TRUE(s.doc.FindChildElem("collector"));
    s.doc.RemoveChildElem();
  });
  CMailStore s;
  ASSERT_EQ(s.Load(kPath), MailboxLoad::kLoaded);
  // The failed search for `collector` stays on `item` and returns its text. The search for
  // `content` goes on from there, so the later fields are still right.
  s.OpenCollectLetter("10101001");
  EXPECT_EQ(s.inboxLetter.collector, "会议通知");  // the subject, found before it
  EXPECT_EQ(s.inboxLetter.content, "第一行\n第二行 <&>");
}

TEST_F(MailboxTest, DeletingPerKind) {
  Seed();
  Apply([](CMailStore& s) {
    // An inbox letter goes to the deleted folder and into the Delete log. A junk letter leaves its
    // folder and is logged under ComDelete, block 7.
    EXPECT_TRUE(s.DeleteLetters("Collect", "10101001"));
    // The deleted letter's attachment path is left in the store's own field.
    EXPECT_EQ(s.attachPath1, "C:\\mail\\议程.doc");
    EXPECT_TRUE(s.DeleteLetters("Garmail", "10101003"));
    EXPECT_FALSE(s.DeleteLetters("Collect", "10101001"));  // gone
    EXPECT_FALSE(s.DeleteLetters("Inbox", "10101002"));    // no such kind
  });
  auto d = Dump();
  EXPECT_EQ(d["F1.1.id"], "10101002");
  EXPECT_EQ(d["F4.1"], std::string("DLetter ") + kDeletedOrder);
  EXPECT_EQ(d["F4.1.from"], "Collectbox");
  EXPECT_EQ(d["F4.1.attachment1"], "议程.doc {pathname=C:\\mail\\议程.doc}");
  EXPECT_EQ(d["L3.1"], std::string("letter ") + kDeletedOrder);
  EXPECT_EQ(d["L3.1.attachment1"], d["F4.1.attachment1"]);
  EXPECT_EQ(d.count("F5.1"), 0u);
  EXPECT_EQ(d["L7.1"], std::string("letter ") + kDeletedOrder);
  EXPECT_EQ(d["L7.1.from"], "Garmailbox");
  EXPECT_EQ(d["L7.1.attachment1"], "a.exe");  // no attributes

  // Purging removes the letter from the deleted folder and adds a second ComDelete entry, this
  // time without `read`.
  Apply([](CMailStore& s) { EXPECT_TRUE(s.PurgeDeletedLetter("10101001")); });
  d = Dump();
  EXPECT_EQ(d.count("F4.1"), 0u);
  EXPECT_EQ(d["L7.2"], "letter id,from,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender");
  EXPECT_EQ(d["L7.2.from"], "DeleteBox");
}

TEST_F(MailboxTest, AuthoringNeedsAuthoringRights) {
  Seed();
  Apply(
      [](CMailStore& s) {
        EXPECT_FALSE(s.ResetMailbox());
        EXPECT_FALSE(s.ClearLog());
        EXPECT_FALSE(s.SaveAccount("a", "b", "c"));
        // The folder name is valid, so the refusal comes from the rights and not from the name.
        EXPECT_FALSE(s.SaveTopic("收件箱", MakeLetter("x")));
        // Sending needs no authoring rights; its log entry is checked below.
        s.SendLetter(MakeLetter("x"));
      },
      MailStoreRights::kCandidate);
  auto d = Dump();
  EXPECT_EQ(d["account.login"], "zhang");
  EXPECT_EQ(d["L1.1.item"], "x");
}

TEST_F(MailboxTest, ResetRestartsTheCounterAndKeepsTheSentMark) {
  Seed();
  Apply([](CMailStore& s) {
    // Fill a folder, the send log and the read log first, so that the reset has something to
    // remove.
    s.SendLetter(MakeLetter("x"));
    s.OpenCollectLetter("10101001");
    EXPECT_TRUE(s.ResetMailbox());
    s.LoadCollectbox();
    EXPECT_TRUE(s.inboxList.empty());
  });
  auto d = Dump();
  EXPECT_EQ(d["count"], "10101000");
  // The send switched the empty mark off, and the reset does not put it back.
  EXPECT_EQ(d["folder3"], "Sendbox empty=否");
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(d.count("F" + std::to_string(k) + ".1"), 0u) << k;
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(d.count("L" + std::to_string(k) + ".1"), 0u) << k;
  EXPECT_EQ(d["account"], "login,mail,keyword");
  EXPECT_EQ(d["account.login"], "");
  Apply([](CMailStore& s) {
    s.SendLetter(MakeLetter("after"));
    // The counter restarts at 10101000, so the next id is 10101001, which a seeded letter had
    // before the reset.
    EXPECT_EQ(s.newId, "10101001");
  });
}

TEST_F(MailboxTest, AccountByPositionAndByName) {
  Seed();
  Apply([](CMailStore& s) {
    // Reorder: keyword first.
    ASSERT_TRUE(s.SaveAccount("li", "mail.cn", "pw"));
  });
  CMailStore s;
  s.LoadAccount(MailboxTest::kWebFolder);
  EXPECT_EQ(s.login, "li");
  EXPECT_EQ(s.mail, "mail.cn");
  EXPECT_EQ(s.keyword, "pw");
  // A second store that has not called LoadAccount, so the address must come from the file.
  CMailStore t;
  EXPECT_EQ(t.GetMailAddress(MailboxTest::kWebFolder), "mail.cn");
}

TEST_F(MailboxTest, DownloadEntriesPerFolderKey) {
  Seed();
  Apply([](CMailStore& s) {
    // The folder key decides the entry's layout: "collectbox" ends with `sender`, "sendbox" has
    // `collector` before the attachment, and "drafts" has neither.
    s.AddDownloadLog("1", "collectbox", "s", "li@x", "second.doc");
    s.AddDownloadLog("2", "sendbox", "s", "to@x", "a.doc");
    s.AddDownloadLog("3", "drafts", "s", "p", "a.doc");
  });
  auto d = Dump();
  EXPECT_EQ(d["L5.1"], "letter id,from,item,attachment1,sender");
  EXPECT_EQ(d["L5.1.attachment1"], "second.doc");
  EXPECT_EQ(d["L5.2"], "letter id,from,item,collector,attachment1");
  EXPECT_EQ(d["L5.3"], "letter id,from,item,attachment1");
}

TEST_F(MailboxTest, AuthoredLettersAndTheIdList) {
  Seed();
  Apply([](CMailStore& s) {
    CLetter l = MakeLetter("authored");
    l.id = "20000000";
    s.attachSize1 = "5B";
    // An authored letter keeps the id it was given, and the counter moves to it: 20000000 here, so
    // the next send gets 20000001.
    EXPECT_TRUE(s.SaveTopic("草稿箱", l));
    EXPECT_FALSE(s.SaveTopic("别处", l));
    s.ReadIdCounter();
    EXPECT_EQ(s.idCounter, "20000000");
    s.SendLetter(MakeLetter("next"));
    EXPECT_EQ(s.newId, "20000001");
    s.DeleteLetters("Collect", "10101002");
    s.GetAllIds();
    // Called twice to show that the list is rebuilt and not doubled. The ids come in folder order:
    // inbox, drafts, sent, deleted, junk.
    s.GetAllIds();
    EXPECT_EQ(s.ids, (std::vector<std::string>{"10101001", "20000000", "20000001", "10101002", "10101003"}));
  });
  auto d = Dump();
  EXPECT_EQ(d["F2.1"], "Draft id,item,collector,content,CC,MCC,attachment1,attachment2,attachment3,time,sender,read");
  // Authored letters keep their own sender, whereas SendLetter and SaveDraft write the fixed self
  // mark.
  EXPECT_EQ(d["F2.1.sender"], "某人");
  EXPECT_EQ(d["F2.1.read"], "未读");
  EXPECT_EQ(d["F2.1.attachment1"], " {pathname=,size=5B}");
}

TEST_F(MailboxTest, EveryMoveBetweenFolders) {
  using mailbox::FolderAt;
  // All 20 ordered pairs of different folders, each on a fresh mailbox so that the log entry is
  // the first in its block.
  for (int from = 1; from <= 5; ++from) {
    for (int to = 1; to <= 5; ++to) {
      if (from == to) continue;
      Seed();
      Apply([from, to](CMailStore& s) {
        CLetter l = MakeLetter("moving");
        l.id = "30000000";
        l.attachment1 = "a.doc";
        s.attachPath1 = "C:\\a.doc";
        s.attachSize1 = "7B";
        ASSERT_TRUE(s.SaveTopic(FolderAt(from).display, l));
        // Cleared so that the path found after the move must come from the letter in the file.
        s.attachPath1 = "";
        auto move = [&s](int source, std::string_view target) {
          switch (source) {
            case 1: return s.MoveFromCollectbox("30000000", target);
            case 2: return s.MoveFromDraftbox("30000000", target);
            case 3: return s.MoveFromSendbox("30000000", target);
            case 4: return s.MoveFromDeleteBox("30000000", target);
            default: return s.MoveFromGarMailbox("30000000", target);
          }
        };
        // A move to the same folder is refused before the letter is taken out, so the real move
        // after it still finds the letter.
        EXPECT_FALSE(move(from, FolderAt(from).display));
        EXPECT_TRUE(move(from, FolderAt(to).display));
      });
      auto d = Dump();
      const std::string folder = "F" + std::to_string(to);
      // Appended last in the target.
      std::string key;
      // Ends with `key` on the last letter of the target folder, since a move appends at the
      // bottom while a send inserts at the top.
      for (int i = 1; d.count(folder + "." + std::to_string(i)); ++i) key = folder + "." + std::to_string(i);
      ASSERT_FALSE(key.empty());
      EXPECT_EQ(d[key], std::string(FolderAt(to).letter) + " " + kMovedOrder);
      EXPECT_EQ(d[key + ".id"], "30000000");
      EXPECT_EQ(d[key + ".attachment1"], "a.doc {pathname=C:\\a.doc}");  // the size is dropped
      EXPECT_EQ(d["L6.1"], std::string("letter log,") + kMovedOrder);
      // For example, a move from folder 1 to folder 2 is logged as "收件箱-草稿箱".
      EXPECT_EQ(d["L6.1.log"], std::string(FolderAt(from).display) + "-" + FolderAt(to).display);
      EXPECT_EQ(d["F" + std::to_string(from) + ".1.id"] == "30000000", false);
    }
  }
}

TEST_F(MailboxTest, MissingStructureChangesNothing) {
  Seed();
  Apply([](CMailStore& s) {
    // Remove the log group's Moveto block and the Account.
    s.doc.ResetPos();
    // Enter the root, step over the folder group and the log group, then remove the third child.
    s.doc.FindElem();
    s.doc.IntoElem();
    s.doc.FindElem();
    s.doc.FindElem();
    s.doc.FindElem("Account");
    s.doc.RemoveElem();
  });
  Apply([](CMailStore& s) {
    s.LoadAccount(MailboxTest::kWebFolder);
    EXPECT_EQ(s.login, "");
    // Without the Account element there is nowhere to save a login, but resetting and sending
    // still succeed.
    EXPECT_FALSE(s.SaveAccount("a", "b", "c"));
    EXPECT_TRUE(s.ResetMailbox());
    EXPECT_TRUE(s.SendLetter(MakeLetter("x")));
  });
  auto d = Dump();
  EXPECT_TRUE(d.empty());  // the peer wants three groups: none was created
}

}  // namespace
}  // namespace webmail
