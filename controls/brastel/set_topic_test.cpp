// The authoring page as a question author drives it: letters written into
// each folder (recipient or sender "我"), the id counter and the id check,
// account-only saves, clearing the log and restoring the empty mailbox;
// the file is read by the independent Python reader after each step. The
// page exists only in authoring mode: a candidate's main page has neither
// the button nor the page.
#include <QTest>

#include <gtest/gtest.h>

#include "controls/brastel/brastel_testing.h"
#include "controls/brastel/set_topic.h"
#include "platform/qt/qt_text.h"
#include "tests/testkit/qt_app.h"

namespace brastel {
namespace {

using testing::G;
using testing::T;
using Kind = CDemoDlg::Kind;
using platform::ui::FromGbk;

// Runs during static initialisation, ahead of the fixtures, which create widgets.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Starts the main page in authoring mode, without which it does not open the topic page.
class SetTopicTest : public testing::PagesTest {
 protected:
  void SetUp() override { StartWith("UTF-8", true); }
  // Goes through the real button, so its checked state is exercised too. The result is null when
  // no topic page was opened, hence the ASSERT_NE after most calls.
  CSetTopic* OpenTopic() {
    main_->folderButton(Kind::kTopic)->click();
    return dynamic_cast<CSetTopic*>(main_->Page(Kind::kTopic));
  }
  // Leaves the id, the copies and the account fields alone, so a test can set those before or
  // after it. setEditText also accepts a folder name that is not in the list.
  void Fill(CSetTopic* page, const char* where) {
    page->sender->setText(FromGbk("li@exam.cn"));
    page->to->setText(FromGbk("zhang@exam.cn"));
    page->subject->setText(FromGbk("通知"));
    page->time->setText(FromGbk("昨天 10:00"));
    page->body->setPlainText(FromGbk("一\n二"));
    page->location->setEditText(FromGbk(where));
  }
  std::filesystem::path Resource() const { return root_.drive('D') / "MAIL" / "resource"; }
};

class CandidatePages : public testing::PagesTest {};

TEST_F(CandidatePages, HaveNeitherTheAuthoringButtonNorThePage) {
  EXPECT_FALSE(main_->folderButton(Kind::kTopic)->isVisibleTo(main_));
  // Opens the page directly, past the hidden button, to show that hiding the button is not the
  // only barrier. The search through the children then proves that no page was created and merely
  // left unregistered.
  main_->OpenPage(Kind::kTopic);
  EXPECT_EQ(main_->Page(Kind::kTopic), nullptr);
  for (QWidget* w : main_->findChildren<QWidget*>()) EXPECT_EQ(dynamic_cast<CSetTopic*>(w), nullptr);
}

TEST_F(SetTopicTest, LettersGoIntoTheChosenFolderWithTheirAttachments) {
  EXPECT_TRUE(main_->folderButton(Kind::kTopic)->isVisibleTo(main_));
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(main_->folderButton(Kind::kTopic)->isChecked());
  // The seed's counter is 10101005; the next id is offered, read-only.
  EXPECT_EQ(T(page->id->text()), "10101006");
  EXPECT_TRUE(page->id->isReadOnly());
  EXPECT_EQ(T(page->domain->text()), kDefaultMailDomain);

  const std::string plan = MakeFile("plan.txt", "the plan\n");
  // Takes the place of the file dialog, so OnAddAttachment runs without a user. The lambda refers
  // to plan, which must outlive the calls.
  Module().chooseOpenFile = [&] { return plan; };
  page->OnAddAttachment();
  EXPECT_EQ(T(page->names[0]->text()), "plan.txt");
  EXPECT_TRUE(page->removeLinks[0]->isVisibleTo(page));
  Fill(page, "收件箱");
  page->OnSave();
  EXPECT_EQ(Boxes().back(), G("保存成功"));
  // The page can still be read here because the save only queues its deletion; after the event
  // loop has run, the pointer must not be used.
  EXPECT_TRUE(page->isHidden());

  // Keys are F, the folder's number, a dot and the letter's position: F1 is the inbox, F3 sent, F4
  // deleted and F5 junk. L keys belong to the operation log.
  auto dump = Dump();
  EXPECT_EQ(dump["count"], "10101006");
  EXPECT_EQ(dump["F1.1.id"], "10101006") << "inserted before the folder's first letter";
  EXPECT_EQ(dump["F1.1.collector"], G("我")) << "the inbox's recipient is the candidate whatever was typed";
  EXPECT_EQ(dump["F1.1.sender"], "li@exam.cn");
  EXPECT_EQ(dump["F1.1.time"], G("昨天 10:00"));
  EXPECT_EQ(dump["F1.1.content"], G("一\r\\n二")) << "the edit's line ends";
  EXPECT_EQ(dump["F1.1.read"], G("未读"));
  // The size is that of the file made above: "the plan" and its line feed are 9 bytes.
  EXPECT_EQ(dump["F1.1.attachment1"], "plan.txt {pathname=D:\\MAIL\\resource\\10101006\\plan.txt,size=9B}");
  EXPECT_EQ(dump["F1.2.id"], "10101001");
  EXPECT_EQ(dump["L1"], "Send") << "no log entry";
  EXPECT_EQ(dump.count("L1.1"), 0u);
  std::ifstream copied(Resource() / "10101006" / "plan.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "the plan\n");
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(2)") << "the main page recounted";
  EXPECT_FALSE(main_->folderButton(Kind::kTopic)->isChecked());

  // The sent folder stores the sender as "我"; a forced id is kept as typed.
  page = OpenTopic();
  page->OnForceId();
  EXPECT_FALSE(page->id->isReadOnly());
  page->id->setText("20000001");
  Fill(page, "发件箱");
  page->OnSave();
  dump = Dump();
  EXPECT_EQ(dump["F3.1.id"], "20000001");
  EXPECT_EQ(dump["F3.1.sender"], G("我"));
  EXPECT_EQ(dump["F3.1.collector"], "zhang@exam.cn");
  // The counter follows the forced id, so the next page would offer 20000002.
  EXPECT_EQ(dump["count"], "20000001");
}

TEST_F(SetTopicTest, TheIdCheckFindsLettersOfEveryFolder) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  page->OnForceId();
  for (const char* id : {"10101001", "10101003"}) {  // inbox, junk
    // Emptied on each pass, so that the comparison below sees only this id's message.
    platform::ui::DefaultSink().Clear();
    page->id->setText(id);
    page->OnCheckId();
    EXPECT_EQ(Boxes(), std::vector<std::string>{G("此ID已存在")}) << id;
  }
  platform::ui::DefaultSink().Clear();
  // An unused id, a prefix of existing ids and an empty one: a prefix must not count as a match.
  for (const char* free : {"10101006", "1010100", ""}) {
    page->id->setText(free);
    page->OnCheckId();
  }
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SetTopicTest, AccountOnlySavesAndTheAccountBesideALetter) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  const std::string before = FileBytes();
  page->accountOnly->setChecked(true);
  page->login->setText("wang");
  // Removes the default domain, so the refusal is due to the domain alone; login and password are
  // filled in.
  page->domain->clear();
  page->password->setText("secret");
  page->OnSave();
  EXPECT_EQ(Boxes().back(), G("账号或密码不能为空"));
  EXPECT_EQ(FileBytes(), before);

  page->domain->setText("school.cn");
  Fill(page, "垃圾邮件");  // ignored: only the account is saved
  page->OnSave();
  EXPECT_EQ(Boxes().back(), G("保存成功"));
  auto dump = Dump();
  EXPECT_EQ(dump["account.login"], "wang");
  EXPECT_EQ(dump["account.mail"], "school.cn");
  EXPECT_EQ(dump["account.keyword"], "secret");
  // Junk already holds one letter, so a second entry would mean that the account-only save had
  // written one.
  EXPECT_EQ(dump.count("F5.2"), 0u) << "no letter";
  EXPECT_FALSE(page->isHidden());
  EXPECT_TRUE(page->login->text().isEmpty());
  EXPECT_TRUE(page->password->text().isEmpty());
  EXPECT_EQ(T(page->domain->text()), "school.cn");
  EXPECT_FALSE(page->accountOnly->isChecked());

  // A letter save with login and password also writes the account, the
  // domain as typed even when empty.
  page->login->setText("li");
  page->password->setText("pw");
  page->domain->clear();
  // The previous save unticked the account-only box and left the location at junk, so the same
  // call now writes a letter and then the account.
  page->OnSave();
  dump = Dump();
  EXPECT_EQ(dump["F5.1.id"], "10101006");
  EXPECT_EQ(dump["F5.1.sender"], "li@exam.cn") << "junk keeps sender and recipient as typed";
  EXPECT_EQ(dump["account.login"], "li");
  EXPECT_EQ(dump["account.mail"], "");
  EXPECT_EQ(dump["account.keyword"], "pw");
}

TEST_F(SetTopicTest, NoLocationOrAnUnknownOneWritesNoLetterButPlacesTheAttachments) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  const std::string source = MakeFile("a.txt", "abc");
  Module().chooseOpenFile = [&] { return source; };
  page->OnAddAttachment();
  const std::string before = FileBytes();
  for (const char* where : {"", "收件夹"}) {
    // Cleared at the start of each pass, so after the loop only the messages of the unknown folder
    // name remain to be checked.
    platform::ui::DefaultSink().Clear();
    Fill(page, where);
    page->OnSave();
    EXPECT_EQ(FileBytes(), before) << where;
    EXPECT_FALSE(page->isHidden());
    EXPECT_TRUE(std::filesystem::exists(Resource() / "10101006" / "a.txt"));
  }
  EXPECT_TRUE(Boxes().empty()) << "an unknown location says nothing";
  // The empty location is saved once more because its message from the first pass was cleared by
  // the second.
  Fill(page, "");
  page->OnSave();
  EXPECT_EQ(Boxes().back(), G("请选择保存位置"));
}

TEST_F(SetTopicTest, AForcedIdThatIsNotDigitsIsRefusedAndNothingIsWritten) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  const std::string source = MakeFile("a.txt", "abc");
  Module().chooseOpenFile = [&] { return source; };
  page->OnAddAttachment();
  page->OnForceId();
  const std::string before = FileBytes();
  // A letter among the digits, nothing at all, two path forms and a leading blank. The id names
  // the attachment folder, so each must be refused before a path is used.
  for (const char* id : {"1010100a", "", "..", "10101006\\..", " 10101006"}) {
    platform::ui::DefaultSink().Clear();
    page->id->setText(FromGbk(id));
    Fill(page, "收件箱");
    page->OnSave();
    EXPECT_EQ(Boxes(), std::vector<std::string>{kMessageBadId}) << id;
    EXPECT_EQ(FileBytes(), before) << id;
    EXPECT_FALSE(page->isHidden()) << id;
  }
  // The id check returns before the attachments are copied, so even the parent folder is never
  // created.
  EXPECT_FALSE(std::filesystem::exists(Resource())) << "no attachment folder either";
  EXPECT_EQ(Dump()["count"], "10101005");
}

TEST_F(SetTopicTest, ClearTheLogThenRestoreTheEmptyMailbox) {
  // A candidate's operations leave log entries and an attachment folder.
  Apply([](webmail::CMailStore& s) { s.DeleteLetters("Collect", "10101002"); }, webmail::MailStoreRights::kCandidate);
  // A file in a nested folder makes the restore show that it empties the attachments at every
  // depth.
  std::filesystem::create_directories(Resource() / "10101001" / "sub");
  std::ofstream(Resource() / "10101001" / "sub" / "x.doc") << "x";
  // Makes sure that there is a log entry to clear; otherwise its absence later would prove
  // nothing.
  ASSERT_EQ(Dump()["L3.1.id"], "10101002");

  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  page->OnClearLog();
  EXPECT_EQ(Boxes().back(), G("清除成功"));
  auto dump = Dump();
  EXPECT_EQ(dump.count("L3.1"), 0u);
  EXPECT_EQ(dump["F4.1.id"], "10101002") << "letters stay";

  page->OnRestoreMailbox();
  EXPECT_EQ(Boxes().back(), G("已恢复"));
  EXPECT_EQ(T(page->id->text()), "10101001");
  EXPECT_FALSE(page->isHidden());
  dump = Dump();
  // One below the id now shown on the page, so the first letter after a restore gets 10101001.
  EXPECT_EQ(dump["count"], "10101000");
  for (const char* key : {"F1.1", "F4.1", "F5.1"}) EXPECT_EQ(dump.count(key), 0u) << key;
  EXPECT_EQ(dump["account.login"], "");
  EXPECT_EQ(dump["account.mail"], "");
  EXPECT_EQ(dump["account.keyword"], "");
  // Only the contents go; the attachment folder itself remains.
  EXPECT_TRUE(std::filesystem::is_directory(Resource()));
  EXPECT_TRUE(std::filesystem::is_empty(Resource()));
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(0)");
}

TEST_F(SetTopicTest, ARestoreThatCannotBeWrittenKeepsLettersAndAttachments) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  std::filesystem::create_directories(Resource() / "10101001");
  // The file changed behind the page: its document may not overwrite it.
  Apply([](webmail::CMailStore& s) { s.SaveAccount("other", "x.cn", "1"); });
  // Taken after the other store's write, so equality below means that the page's failed save left
  // that change in place.
  const std::string before = FileBytes();
  page->OnRestoreMailbox();
  EXPECT_NE(Boxes().back(), G("已恢复"));
  EXPECT_EQ(FileBytes(), before);
  // The restore returns at the failed write, before it reaches the attachments.
  EXPECT_TRUE(std::filesystem::exists(Resource() / "10101001"));
}

TEST_F(SetTopicTest, CancelHidesThePageAndReleasesTheButton) {
  CSetTopic* page = OpenTopic();
  ASSERT_NE(page, nullptr);
  const std::string before = FileBytes();
  page->OnCancelTopic();
  EXPECT_TRUE(page->isHidden());
  EXPECT_FALSE(main_->folderButton(Kind::kTopic)->isChecked());
  EXPECT_EQ(FileBytes(), before);
  // The cancelled page was only hidden and is still held until now; once it is replaced, the page
  // pointer must not be used.
  main_->OpenPage(Kind::kCollect);  // the next page replaces it
  EXPECT_EQ(main_->Page(Kind::kTopic), nullptr);
}

}  // namespace
}  // namespace brastel
