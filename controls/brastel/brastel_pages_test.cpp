// The pages driven as a candidate drives them: compose and send (with an
// attachment), save a draft and send it, read, reply, move, delete, empty
// the deleted folder; after each step the mailbox file is read by the
// independent Python reader and the unread counts on the main page follow
// it. Bad input: a 10,000-character subject, GBK and UTF-8 mailboxes, a
// missing attachment, blank recipients, a fourth attachment, a damaged
// mailbox file.
#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <set>

#include <gtest/gtest.h>

#include "controls/brastel/brastel_testing.h"
#include "controls/brastel/folder_page.h"
#include "controls/brastel/letter_view.h"
#include "controls/brastel/write_page.h"
#include "platform/qt/qt_text.h"
#include "tests/testkit/qt_app.h"

namespace brastel {
namespace {

using testing::G;
using testing::T;
using Kind = CDemoDlg::Kind;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class BrastelPages : public testing::PagesTest {};

TEST_F(BrastelPages, MainPageShowsTheUnreadCountsAndOnePageAtATime) {
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(1)");
  EXPECT_EQ(Text(Kind::kDraft), "草稿箱(0)");
  EXPECT_TRUE(main_->welcome()->isVisibleTo(main_));
  main_->collectButton()->click();
  QWidget* inbox = main_->Page(Kind::kCollect);
  ASSERT_NE(inbox, nullptr);
  EXPECT_TRUE(main_->folderButton(Kind::kCollect)->isChecked());
  EXPECT_FALSE(main_->welcome()->isVisibleTo(main_));
  // "写信" replaces it and clears every pushed look.
  main_->writeButton()->click();
  EXPECT_EQ(main_->Page(Kind::kCollect), nullptr);
  ASSERT_NE(main_->Page(Kind::kWrite), nullptr);
  for (Kind k : {Kind::kCollect, Kind::kDraft, Kind::kSend, Kind::kDeleteBox, Kind::kGarmail, Kind::kTopic})
    EXPECT_FALSE(main_->folderButton(k)->isChecked());
  // The same folder twice: one fresh page.
  main_->folderButton(Kind::kDraft)->click();
  QWidget* first = main_->Page(Kind::kDraft);
  main_->folderButton(Kind::kDraft)->click();
  EXPECT_NE(main_->Page(Kind::kDraft), first);
  int pages = 0;
  for (QWidget* w : main_->findChildren<QWidget*>()) pages += dynamic_cast<CFolderPage*>(w) != nullptr;
  EXPECT_EQ(pages, 1);
}

TEST_F(BrastelPages, ComposeAndSendWithAnAttachment) {
  const std::string source = MakeFile("plan.txt", "the plan\n");
  auto* write = Open<CWrite>(Kind::kWrite);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(T(write->sender->text()), "zhang@haldenmail.com");
  Module().chooseOpenFile = [&] { return source; };
  write->OnAddAttachment();
  EXPECT_EQ(T(write->names[0]->text()), "plan.txt");
  write->to->setText(platform::ui::FromGbk("li@haldenmail.com"));
  write->cc->setText(platform::ui::FromGbk("wang@haldenmail.com"));
  write->subject->setText(platform::ui::FromGbk("周报"));
  write->body->setPlainText(platform::ui::FromGbk("第一行\n第二行"));
  write->OnSend();
  ASSERT_NE(write->sentPage(), nullptr);
  EXPECT_TRUE(write->sentPage()->isVisibleTo(write));
  EXPECT_FALSE(write->to->isVisibleTo(write));

  auto dump = Dump();
  EXPECT_EQ(dump["F3.1.item"], G("周报"));
  EXPECT_EQ(dump["F3.1.collector"], "li@haldenmail.com");
  EXPECT_EQ(dump["F3.1.CC"], "wang@haldenmail.com");
  EXPECT_NE(dump["F3.1.content"].find(G("第一行")), std::string::npos);
  EXPECT_NE(dump["F3.1.content"].find(G("第二行")), std::string::npos);
  EXPECT_EQ(dump["F3.1.attachment1"].substr(0, 8), "plan.txt");
  const std::string id = dump["F3.1.id"];
  EXPECT_EQ(id, "10101006") << "the seed's counter is 10101005";
  EXPECT_FALSE(dump["L1.1"].empty()) << "the Send log has the entry";
  std::ifstream copied(root_.drive('D') / "MAIL" / "resource" / id / "plan.txt");
  std::string text((std::istreambuf_iterator<char>(copied)), {});
  EXPECT_EQ(text, "the plan\n");
}

TEST_F(BrastelPages, RecipientsOfNothingOrOneBlankAreRefused) {
  const std::string before = FileBytes();
  auto* write = Open<CWrite>(Kind::kWrite);
  for (const char* to : {"", " "}) {
    platform::ui::DefaultSink().Clear();
    write->to->setText(to);
    write->OnSend();
    EXPECT_EQ(Boxes(), std::vector<std::string>{G("收件人不能为空")});
    EXPECT_EQ(write->sentPage(), nullptr);
  }
  EXPECT_EQ(FileBytes(), before);
  write->to->setText(platform::ui::FromGbk("  "));
  write->OnSend();
  EXPECT_EQ(Dump()["F3.1.collector"], "  ");
}

TEST_F(BrastelPages, AttachmentSlotsAndAMissingFile) {
  auto* write = Open<CWrite>(Kind::kWrite);
  std::string next;
  Module().chooseOpenFile = [&] { return next; };
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    next = MakeFile(name, name);
    write->OnAddAttachment();
  }
  EXPECT_EQ(T(write->names[2]->text()), "c.txt");
  next = MakeFile("d.txt", "d");
  write->OnAddAttachment();
  EXPECT_EQ(Boxes().back(), G("附件添加不能超过3个"));
  write->OnRemoveAttachment(1);
  write->OnAddAttachment();
  EXPECT_EQ(T(write->names[1]->text()), "d.txt");
  // Cancelled: nothing changes.
  next.clear();
  write->OnRemoveAttachment(0);
  write->OnAddAttachment();
  EXPECT_TRUE(write->names[0]->text().isEmpty());
  // A file that is not there is refused with a message.
  next = "C:\\att\\gone.txt";
  write->OnAddAttachment();
  EXPECT_EQ(Boxes().back(), G("无法打开附件文件"));
  EXPECT_TRUE(write->names[0]->text().isEmpty());
  // One that went away after it was chosen: the letter names it, the
  // store's folder lacks it, nothing else is lost.
  std::filesystem::remove(root_.drive('C') / "att" / "c.txt");
  write->to->setText(platform::ui::FromGbk("li@haldenmail.com"));
  write->OnSend();
  auto dump = Dump();
  EXPECT_EQ(dump["F3.1.attachment3"].substr(0, 5), "c.txt");
  const auto folder = root_.drive('D') / "MAIL" / "resource" / dump["F3.1.id"];
  EXPECT_FALSE(std::filesystem::exists(folder / "c.txt"));
  EXPECT_TRUE(std::filesystem::exists(folder / "d.txt"));
}

TEST_F(BrastelPages, DraftsCountAndSendingADraftRemovesIt) {
  auto* write = Open<CWrite>(Kind::kWrite);
  write->to->setText(platform::ui::FromGbk("li@haldenmail.com"));
  write->subject->setText(platform::ui::FromGbk("草稿一"));
  write->OnSaveDraft();
  write->OnSaveDraft();
  EXPECT_EQ(Boxes().back(), G("已保存草稿箱"));
  auto dump = Dump();
  EXPECT_EQ(dump["F2.1.item"], G("草稿一"));
  EXPECT_EQ(dump["F2.2.item"], G("草稿一"));
  EXPECT_NE(dump["F2.1.id"], dump["F2.2.id"]);
  EXPECT_EQ(Text(Kind::kDraft), "草稿箱(2)");

  auto* drafts = Open<CFolderPage>(Kind::kDraft);
  ASSERT_EQ(drafts->list()->RowCount(), 2);
  EXPECT_EQ(T(drafts->countLabel()->text()), "(共2封)");
  drafts->OpenRow(0);
  auto* fromDraft = dynamic_cast<CWrite*>(drafts->cover());
  ASSERT_NE(fromDraft, nullptr);
  EXPECT_EQ(T(fromDraft->subject->text()), "草稿一");
  // Opened (and so read), it is still in the box and still counted.
  QApplication::processEvents();
  EXPECT_EQ(Text(Kind::kDraft), "草稿箱(2)");
  fromDraft->OnSend();
  dump = Dump();
  EXPECT_EQ(dump.count("F2.2"), 0u);
  EXPECT_EQ(dump["F3.1.item"], G("草稿一"));
  EXPECT_EQ(Text(Kind::kDraft), "草稿箱(1)");
}

TEST_F(BrastelPages, ADamagedMailboxIsToldEverywhereAndLosesNothing) {
  const std::string told = G("邮箱文件已损坏，不能打开");
  auto damage = [&](const std::string& good) {
    std::ofstream(Native(), std::ios::binary | std::ios::trunc) << good.substr(0, good.size() / 2);
    platform::ui::DefaultSink().Clear();
  };
  // A draft with an attachment.
  const std::string plan = MakeFile("plan.txt", "the plan\n");
  auto* write = Open<CWrite>(Kind::kWrite);
  Module().chooseOpenFile = [&] { return plan; };
  write->OnAddAttachment();
  write->to->setText(platform::ui::FromGbk("li@haldenmail.com"));
  write->subject->setText(platform::ui::FromGbk("草稿一"));
  write->OnSaveDraft();
  const std::string draftId = Dump()["F2.1.id"];
  const auto draftFolder = root_.drive('D') / "MAIL" / "resource" / draftId;
  ASSERT_TRUE(std::filesystem::exists(draftFolder / "plan.txt"));
  const std::string good = FileBytes();

  // Saving the page's draft again over a damaged file copies nothing into
  // the folder of the draft it saved before, and says why.
  damage(good);
  write->OnRemoveAttachment(0);
  const std::string other = MakeFile("other.txt", "other\n");
  Module().chooseOpenFile = [&] { return other; };
  write->OnAddAttachment();
  write->OnSaveDraft();
  EXPECT_FALSE(std::filesystem::exists(draftFolder / "other.txt"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{G("邮件未能保存：") + told});
  std::ofstream(Native(), std::ios::binary | std::ios::trunc) << good;

  // Sending the draft keeps it and its attachments.
  auto* drafts = Open<CFolderPage>(Kind::kDraft);
  drafts->OpenRow(0);
  auto* fromDraft = dynamic_cast<CWrite*>(drafts->cover());
  ASSERT_NE(fromDraft, nullptr);
  damage(good);
  fromDraft->OnSend();
  EXPECT_TRUE(std::filesystem::exists(draftFolder / "plan.txt"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{G("邮件未能保存：") + told});
  EXPECT_EQ(fromDraft->sentPage(), nullptr);
  EXPECT_EQ(FileBytes(), good.substr(0, good.size() / 2));

  // The folder page and the main page agree on nothing, and the page says why.
  platform::ui::DefaultSink().Clear();
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  EXPECT_EQ(T(inbox->countLabel()->text()), "(共0封)");
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(0)");
  EXPECT_EQ(Boxes(), std::vector<std::string>{told});

  // No account gets in, the right one included, and none is blamed.
  platform::ui::DefaultSink().Clear();
  EXPECT_FALSE(control_->account("zhang", "123"));
  EXPECT_FALSE(control_->account("", ""));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{told, told}));

  // Mended, the draft sends and only then its folder goes.
  std::ofstream(Native(), std::ios::binary | std::ios::trunc) << good;
  drafts = Open<CFolderPage>(Kind::kDraft);
  drafts->OpenRow(0);
  fromDraft = dynamic_cast<CWrite*>(drafts->cover());
  ASSERT_NE(fromDraft, nullptr);
  fromDraft->OnSend();
  ASSERT_NE(fromDraft->sentPage(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(draftFolder));
  const auto dump = Dump();
  EXPECT_EQ(dump.count("F2.1"), 0u);
  EXPECT_EQ(dump.at("F3.1.item"), G("草稿一"));
  EXPECT_TRUE(std::filesystem::exists(root_.drive('D') / "MAIL" / "resource" / dump.at("F3.1.id") / "plan.txt"));
}

TEST_F(BrastelPages, ReadReplyMoveDeleteAndEmpty) {
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  ASSERT_EQ(inbox->list()->RowCount(), 2);
  EXPECT_FALSE(inbox->list()->topLevelItem(0)->icon(0).isNull());
  EXPECT_TRUE(inbox->list()->topLevelItem(1)->icon(0).isNull());

  // Read: the letter is marked read on disk and the count drops.
  inbox->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(inbox->cover());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(T(view->sender->text()), "li@exam.cn");
  EXPECT_EQ(T(view->body->toPlainText()), "第一行\n第二行 <&>");
  EXPECT_TRUE(view->downloadLinks[0]->isVisibleTo(view));
  EXPECT_EQ(Dump()["F1.1.read"], G("已读"));
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(0)");

  // Download of an attachment whose file is missing: a message, logged.
  std::string saved = (root_.drive('C') / "x.doc").string();
  Module().chooseSaveFile = [](const std::string&) { return std::string("C:\\x.doc"); };
  view->OnDownload(0);
  EXPECT_EQ(Boxes().back(), G("附件不存在，无法下载"));
  EXPECT_FALSE(std::filesystem::exists(saved));

  // Reply.
  CWrite* reply = view->OnReply();
  EXPECT_EQ(T(reply->to->text()), "li@exam.cn");
  EXPECT_EQ(T(reply->subject->text()), "reply:会议通知");
  reply->body->setPlainText(platform::ui::FromGbk("收到"));
  reply->OnSend();
  auto dump = Dump();
  EXPECT_EQ(dump["F3.1.item"], G("reply:会议通知"));
  EXPECT_EQ(dump["F3.1.collector"], "li@exam.cn");

  // Forward: subject, quoted header and the attachment slots.
  view->OnMailMessage(UM_RESTORE_COLLECTLETTER);
  CWrite* forward = view->OnForward();
  EXPECT_EQ(T(forward->subject->text()), "转发:会议通知");
  EXPECT_TRUE(T(forward->body->toPlainText()).find("--------转发的邮件--------\n\n发件人:li@exam.cn") !=
              std::string::npos);
  EXPECT_EQ(T(forward->names[0]->text()), "议程.doc");
  EXPECT_TRUE(forward->to->text().isEmpty());
  forward->to->setText(platform::ui::FromGbk("wang@haldenmail.com"));
  forward->OnSend();
  dump = Dump();
  EXPECT_EQ(dump["F3.1.item"], "转发:会议通知") << "the newest letter comes first";
  EXPECT_EQ(dump["F3.1.attachment1"].substr(0, 8), "议程.doc");

  // Move the read letter to junk from the inbox page.
  inbox = Open<CFolderPage>(Kind::kCollect);
  inbox->list()->SetChecked(1, true);
  inbox->OnMoveTo(G("垃圾邮件"));
  dump = Dump();
  EXPECT_EQ(dump["F1.1.id"], "10101001");
  EXPECT_EQ(dump.count("F1.2"), 0u);
  EXPECT_EQ(dump["F5.2.id"], "10101002");
  EXPECT_EQ(T(inbox->countLabel()->text()), "(共1封)");

  // Delete the other by select-all.
  inbox->OnSelectAll();
  inbox->OnDelete();
  dump = Dump();
  EXPECT_EQ(dump.count("F1.1"), 0u);
  EXPECT_EQ(dump["F4.1.id"], "10101001");
  EXPECT_EQ(Text(Kind::kCollect), "收件箱(0)");

  // Junk letter deleted from its view goes to the deleted folder... for good.
  auto* junk = Open<CFolderPage>(Kind::kGarmail);
  ASSERT_EQ(junk->list()->RowCount(), 2);
  junk->OpenRow(0);
  auto* junkView = dynamic_cast<CLetterView*>(junk->cover());
  ASSERT_NE(junkView, nullptr);
  junkView->OnDelete();  // walks on to the next row
  EXPECT_EQ(junkView->currentId(), "10101002");
  dump = Dump();
  EXPECT_EQ(dump["F5.1.id"], "10101002");
  EXPECT_EQ(dump.count("F5.2"), 0u);

  // Empty the deleted folder.
  std::filesystem::create_directories(root_.drive('D') / "MAIL" / "resource" / "10101001");
  auto* deleted = Open<CFolderPage>(Kind::kDeleteBox);
  ASSERT_EQ(deleted->list()->RowCount(), 1);
  deleted->OnSelectAll();
  deleted->OnDelete();
  dump = Dump();
  EXPECT_EQ(dump.count("F4.1"), 0u);
  EXPECT_EQ(deleted->list()->RowCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(root_.drive('D') / "MAIL" / "resource" / "10101001"));
}

TEST_F(BrastelPages, DeletePassesOfTheDraftsDeletedAndJunkPages) {
  // Drafts, newest first: 10101011, one without an id, 10101010.
  Apply([](webmail::CMailStore& s) {
    webmail::CLetter draft = webmail::testing::MakeLetter("a");
    draft.id = "10101010";
    s.SaveDraft(draft);  // clears the folder's empty mark
    s.DeleteLetters("Draft", s.newId);
    for (const char* id : {"10101010", "", "10101011"}) {
      draft.id = id;
      s.SaveTopic("草稿箱", draft);
    }
  });
  auto* drafts = Open<CFolderPage>(Kind::kDraft);
  ASSERT_EQ(drafts->list()->RowCount(), 3);
  drafts->OnSelectAll();
  drafts->OnDelete();
  auto dump = Dump();
  EXPECT_EQ(dump["F2.1.id"], "10101011") << "the pass ended at the draft without an id";
  EXPECT_EQ(dump["F2.2.id"], "");
  EXPECT_EQ(dump.count("F2.3"), 0u);
  EXPECT_EQ(drafts->list()->RowCount(), 2);

  // The deleted page deletes for good: a ComDelete entry with the
  // attachment paths, and the letter's attachment folder goes.
  Apply([](webmail::CMailStore& s) { s.DeleteLetters("Collect", "10101001"); }, webmail::MailStoreRights::kCandidate);
  const auto resource = root_.drive('D') / "MAIL" / "resource";
  std::filesystem::create_directories(resource / "10101001");
  std::filesystem::create_directories(resource / "10101002");
  auto* deleted = Open<CFolderPage>(Kind::kDeleteBox);
  ASSERT_GE(deleted->list()->RowCount(), 2);
  deleted->list()->SetChecked(deleted->list()->RowCount() - 1, true);
  const std::string purged = T(deleted->list()->Id(deleted->list()->RowCount() - 1));
  deleted->OnDelete();
  dump = Dump();
  EXPECT_EQ(dump["L7.1.id"], purged);
  EXPECT_EQ(dump["L7.1.from"], "DeleteBox");
  EXPECT_EQ(dump["L7.1.attachment1"], G("议程.doc {pathname=C:\\mail\\议程.doc}")) << "the joined path";
  EXPECT_FALSE(std::filesystem::exists(resource / purged));

  // The junk page's lower delete button deletes like the upper one.
  auto* junk = Open<CFolderPage>(Kind::kGarmail);
  ASSERT_EQ(junk->list()->RowCount(), 1);
  junk->list()->SetChecked(0, true);
  for (QAbstractButton* b : junk->findChildren<QAbstractButton*>())
    if (b->objectName() == "244") b->click();
  dump = Dump();
  EXPECT_EQ(dump.count("F5.1"), 0u);
  EXPECT_EQ(dump["L7.2.id"], "10101003");
}

TEST_F(BrastelPages, ADownloadCopiesTheAttachmentAndTheViewWalksTheRows) {
  const auto resource = root_.drive('D') / "MAIL" / "resource" / "10101001";
  std::filesystem::create_directories(resource);
  std::ofstream(resource / "agenda.doc", std::ios::binary) << "agenda bytes";
  Apply([](webmail::CMailStore& s) {
    // The inbox letter's attachment under a plain name.
    webmail::CLetter letter = webmail::testing::MakeLetter("plain");
    letter.id = "10101001";
    letter.attachment1 = "agenda.doc";
    s.DeleteLetters("Collect", "10101001");
    s.SaveTopic("收件箱", letter);
  });
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  ASSERT_EQ(inbox->list()->RowCount(), 2);
  inbox->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(inbox->cover());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->currentId(), "10101001");
  Module().chooseSaveFile = [](const std::string& name) {
    EXPECT_EQ(name, "agenda.doc");
    return std::string("C:\\saved.doc");
  };
  view->OnDownload(0);
  EXPECT_EQ(Boxes().back(), G("下载成功"));
  std::ifstream saved(root_.drive('C') / "saved.doc", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "agenda bytes");
  auto dump = Dump();
  EXPECT_EQ(dump["L5.1.id"], "10101001");
  EXPECT_EQ(dump["L5.1.attachment1"], "agenda.doc");

  // Moving walks to the next row; after the last the page comes back.
  view->OnMoveTo(G("垃圾邮件"));
  EXPECT_EQ(view->currentId(), "10101002");
  view->OnMoveTo(G("垃圾邮件"));
  dump = Dump();
  EXPECT_EQ(dump.count("F1.1"), 0u);
  std::set<std::string> junk;
  for (const char* key : {"F5.1.id", "F5.2.id", "F5.3.id"}) junk.insert(dump[key]);
  EXPECT_EQ(junk, (std::set<std::string>{"10101001", "10101002", "10101003"}));
}

TEST_F(BrastelPages, CancellingAReplyRestoresTheLetterViewAndWritesNothing) {
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  inbox->OpenRow(1);
  auto* view = dynamic_cast<CLetterView*>(inbox->cover());
  ASSERT_NE(view, nullptr);
  const std::string before = FileBytes();
  CWrite* reply = view->OnReply();
  ASSERT_NE(reply, nullptr);
  EXPECT_FALSE(view->body->isVisibleTo(view));
  reply->body->setPlainText(QStringLiteral("never sent"));
  reply->OnCancelWrite();
  EXPECT_TRUE(view->body->isVisibleTo(view));
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(BrastelPages, ALongSubjectIsKeptWholeAndShown) {
  const QString subject(10000, QChar(0x4E2D));  // 中 x 10000
  auto* write = Open<CWrite>(Kind::kWrite);
  write->to->setText(platform::ui::FromGbk("li@haldenmail.com"));
  write->subject->setMaxLength(32767);
  write->subject->setText(subject);
  write->OnSend();
  EXPECT_EQ(Dump()["F3.1.item"], platform::ui::ToGbk(subject));
  auto* sent = Open<CFolderPage>(Kind::kSend);
  sent->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(sent->cover());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->subject->toolTip(), subject);
  EXPECT_LT(view->subject->text().size(), subject.size());  // elided on screen
}

TEST_F(BrastelPages, SelectAllAfterADeleteAndKeysThatCloseNothing) {
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  ASSERT_EQ(inbox->list()->RowCount(), 2);
  auto* all = inbox->findChild<CShowButton*>("209");
  ASSERT_NE(all, nullptr);
  inbox->list()->SetChecked(1, true);
  inbox->OnDelete();
  EXPECT_EQ(Module().selectAllState, 1);
  EXPECT_FALSE(all->ticked);
  ASSERT_EQ(inbox->list()->RowCount(), 1);
  // The first click after a delete checks nothing and leaves the face
  // unticked; the second checks every row and ticks it.
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_FALSE(inbox->list()->IsChecked(0));
  EXPECT_FALSE(all->ticked);
  QTest::mouseClick(all, Qt::LeftButton);
  EXPECT_TRUE(inbox->list()->IsChecked(0));
  EXPECT_TRUE(all->ticked);

  // Enter and Esc close neither the page nor a letter view.
  const std::string before = FileBytes();
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(inbox, key);
  EXPECT_FALSE(inbox->isHidden());
  inbox->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(inbox->cover());
  ASSERT_NE(view, nullptr);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) QTest::keyClick(view, key);
  EXPECT_FALSE(view->isHidden());
  EXPECT_EQ(inbox->cover(), view);
  EXPECT_NE(FileBytes(), before) << "only the opening wrote the read mark";
  EXPECT_EQ(Dump()["F1.1.read"], G("已读"));
}

TEST_F(BrastelPages, ACheckBoxClickOnlyTicksAndTheMoveMenuHangsFromItsButton) {
  control_->show();
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  QApplication::processEvents();
  CMyList* list = inbox->list();
  const std::string before = FileBytes();
  const QRect row = list->visualItemRect(list->topLevelItem(0));
  QStyleOptionViewItem option;
  option.rect = row;
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QPoint box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
  EXPECT_TRUE(list->IsChecked(0));
  EXPECT_EQ(inbox->cover(), nullptr);
  EXPECT_EQ(FileBytes(), before) << "nothing opened, nothing written";
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 300, row.center().y()));
  ASSERT_NE(dynamic_cast<CLetterView*>(inbox->cover()), nullptr);
  EXPECT_EQ(Dump()["F1.1.read"], G("已读"));

  // The move-to menu below the top button, above the bottom one; dismissed
  // without a choice it still sets the select-all state to 1.
  inbox = Open<CFolderPage>(Kind::kCollect);
  QApplication::processEvents();
  for (const char* id : {"2411", "2451"}) {
    auto* button = inbox->findChild<CShowButton*>(id);
    ASSERT_NE(button, nullptr);
    Module().selectAllState = 0;
    QRect menu;
    QTimer::singleShot(0, [&] {
      if (QWidget* popup = QApplication::activePopupWidget()) {
        menu = popup->geometry();
        popup->close();
      }
    });
    button->click();
    EXPECT_EQ(Module().selectAllState, 1) << id;
    ASSERT_TRUE(menu.isValid()) << id;
    const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
    EXPECT_EQ(menu.left(), b.left()) << id;
    if (std::string(id) == "2411") EXPECT_EQ(menu.top(), b.bottom() + 1);
    else EXPECT_EQ(menu.bottom() + 1, b.top());
  }
}

TEST_F(BrastelPages, TheDeletedViewsNextLetterReachesTheFileWithTheNextWrite) {
  // Three unread letters in the deleted folder, as an author puts them
  // there (the sent and deleted views walk alike).
  Apply([](webmail::CMailStore& s) {
    for (const char* id : {"20000001", "20000002", "20000003"}) {
      webmail::CLetter letter = webmail::testing::MakeLetter(id);
      letter.id = id;
      s.SaveTopic(G("已删除"), letter);
    }
  });
  auto* sent = Open<CFolderPage>(Kind::kDeleteBox);
  ASSERT_EQ(sent->list()->RowCount(), 3);
  const std::string second = T(sent->list()->Id(1)), third = T(sent->list()->Id(2));
  sent->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(sent->cover());
  ASSERT_NE(view, nullptr);
  auto readIds = [&] {
    std::set<std::string> ids;
    const auto dump = Dump();
    for (int i = 1; dump.count("L4." + std::to_string(i) + ".id"); ++i) ids.insert(dump.at("L4." + std::to_string(i) + ".id"));
    return ids;
  };
  view->OnDelete();
  EXPECT_EQ(view->currentId(), second);
  EXPECT_EQ(readIds().count(second), 0u) << "shown, not yet written";
  // Back would leave it out; a move writes it together with the move.
  view->OnMoveTo(G("收件箱"));
  EXPECT_EQ(view->currentId(), third);
  EXPECT_EQ(readIds().count(second), 1u);
  EXPECT_EQ(readIds().count(third), 0u);
  view->OnBack();
  EXPECT_EQ(readIds().count(third), 0u);
}

class BrastelEncodings : public testing::PagesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override { StartWith(GetParam()); }
};

TEST_P(BrastelEncodings, ChineseHeadersShowAndSurviveAWrite) {
  auto* inbox = Open<CFolderPage>(Kind::kCollect);
  ASSERT_EQ(inbox->list()->RowCount(), 2);
  EXPECT_EQ(T(inbox->list()->topLevelItem(0)->text(1)), "会议通知");
  inbox->OpenRow(0);
  auto* view = dynamic_cast<CLetterView*>(inbox->cover());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(T(view->names[0]->text()), "议程.doc");
  auto dump = Dump();
  EXPECT_EQ(dump["F1.1.item"], G("会议通知"));
  EXPECT_EQ(dump["F1.2.item"], G("Re: 计划"));
  EXPECT_EQ(dump["F1.1.read"], G("已读"));
}

INSTANTIATE_TEST_SUITE_P(Declared, BrastelEncodings, ::testing::Values("UTF-8", "GB2312", "none"));

}  // namespace
}  // namespace brastel
