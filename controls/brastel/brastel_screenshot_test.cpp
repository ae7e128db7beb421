// The pages on an Xvfb display inside the control, compared with the
// golden images in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked
// at before they are kept): the main page before any page opens, the
// inbox with an unread and a read letter, a letter view, the compose page
// filled in, the sent confirmation, the junk folder, the drafts, sent and
// deleted folders with the compose page on a draft and the sent, deleted
// and junk letter views, and the authoring page filled in (authoring
// mode).
#include <QCursor>

#include <gtest/gtest.h>

#include "controls/brastel/brastel_testing.h"
#include "controls/brastel/folder_page.h"
#include "controls/brastel/letter_view.h"
#include "controls/brastel/set_topic.h"
#include "controls/brastel/write_page.h"
#include "platform/time/clock.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace brastel {
namespace {

using Kind = CDemoDlg::Kind;
using platform::ui::FromGbk;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

class BrastelScreenshot : public testing::PagesTest {
 protected:
  void SetUp() override {
    QCursor::setPos(1300, 900);
    PagesTest::SetUp();
  }
  ::testing::AssertionResult Matches(const char* name) {
    // The control (1124 x 700) is larger than the test display: it is shown
    // and painted there, and rendered whole by Qt from that state.
    velmora::test::Grab(control_.get());
    const QImage shot = control_->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return velmora::test::MatchesGolden(shot, std::string("controls/brastel/golden/") + name + ".png");
  }
};

TEST_F(BrastelScreenshot, MainPage) { EXPECT_TRUE(Matches("main_page")); }

TEST_F(BrastelScreenshot, InboxPage) {
  main_->OpenPage(Kind::kCollect);
  EXPECT_TRUE(Matches("inbox_page"));
}

TEST_F(BrastelScreenshot, LetterView) {
  main_->OpenPage(Kind::kCollect);
  dynamic_cast<CFolderPage*>(main_->Page(Kind::kCollect))->OpenRow(0);
  EXPECT_TRUE(Matches("letter_view"));
}

TEST_F(BrastelScreenshot, ComposePage) {
  main_->OpenPage(Kind::kWrite);
  auto* write = dynamic_cast<CWrite*>(main_->Page(Kind::kWrite));
  write->to->setText(FromGbk("li@haldenmail.com"));
  write->subject->setText(FromGbk("周报"));
  write->body->setPlainText(FromGbk("本周完成了三项工作。"));
  write->SetSlot(0, {"plan.txt", "C:\\plan.txt", "9B"});
  EXPECT_TRUE(Matches("compose_page"));
}

TEST_F(BrastelScreenshot, SentConfirmation) {
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  main_->OpenPage(Kind::kWrite);
  auto* write = dynamic_cast<CWrite*>(main_->Page(Kind::kWrite));
  write->to->setText(FromGbk("li@haldenmail.com"));
  write->OnSend();
  EXPECT_TRUE(Matches("sent_confirmation"));
  platform::time::SetClock(nullptr);
}

TEST_F(BrastelScreenshot, JunkPage) {
  main_->OpenPage(Kind::kGarmail);
  EXPECT_TRUE(Matches("junk_page"));
}

// The other folders hold letters written through the store as the pages
// write them.
class FilledScreenshot : public BrastelScreenshot {
 protected:
  void SetUp() override {
    BrastelScreenshot::SetUp();
    Apply([](webmail::CMailStore& s) {
      webmail::CLetter draft;
      draft.collector = "wang@haldenmail.com";
      draft.item = "草稿：下周安排";
      draft.content = "周一开会。\r\n周三交报告。";
      draft.time = "24-05-09 08:15:00";
      s.SaveDraft(draft);
      webmail::CLetter sent;
      sent.collector = "li@haldenmail.com";
      sent.CC = "wang@haldenmail.com";
      sent.item = "周报";
      sent.content = "本周完成了三项工作。";
      sent.time = "24-05-09 17:40:00";
      sent.attachment1 = "plan.txt";
      s.attachPath1 = "C:\\plan.txt";
      s.attachSize1 = "9B";
      s.SendLetter(sent);
    }, webmail::MailStoreRights::kCandidate);
    Apply([](webmail::CMailStore& s) { s.DeleteLetters("Collect", "10101002"); },
          webmail::MailStoreRights::kCandidate);
    main_->OnMailMessage(UM_REFRESH_COUNTS);
  }
  void OpenRow(Kind kind) {
    main_->OpenPage(kind);
    dynamic_cast<CFolderPage*>(main_->Page(kind))->OpenRow(0);
  }
};

TEST_F(FilledScreenshot, DraftsPage) {
  main_->OpenPage(Kind::kDraft);
  EXPECT_TRUE(Matches("drafts_page"));
}

TEST_F(FilledScreenshot, DraftInTheComposePage) {
  OpenRow(Kind::kDraft);
  EXPECT_TRUE(Matches("draft_compose_page"));
}

TEST_F(FilledScreenshot, SentPage) {
  main_->OpenPage(Kind::kSend);
  EXPECT_TRUE(Matches("sent_page"));
}

TEST_F(FilledScreenshot, SentLetterView) {
  OpenRow(Kind::kSend);
  EXPECT_TRUE(Matches("sent_letter_view"));
}

TEST_F(FilledScreenshot, DeletedPage) {
  main_->OpenPage(Kind::kDeleteBox);
  EXPECT_TRUE(Matches("deleted_page"));
}

TEST_F(FilledScreenshot, DeletedLetterView) {
  OpenRow(Kind::kDeleteBox);
  EXPECT_TRUE(Matches("deleted_letter_view"));
}

TEST_F(FilledScreenshot, JunkLetterView) {
  OpenRow(Kind::kGarmail);
  EXPECT_TRUE(Matches("junk_letter_view"));
}

class AuthoringScreenshot : public BrastelScreenshot {
 protected:
  void SetUp() override {
    QCursor::setPos(1300, 900);
    StartWith("UTF-8", true);
  }
};

TEST_F(AuthoringScreenshot, AuthoringPage) {
  main_->OpenPage(Kind::kTopic);
  auto* page = dynamic_cast<CSetTopic*>(main_->Page(Kind::kTopic));
  ASSERT_NE(page, nullptr);
  page->sender->setText(FromGbk("li@haldenmail.com"));
  page->to->setText(FromGbk("zhang@haldenmail.com"));
  page->subject->setText(FromGbk("会议通知"));
  page->time->setText(FromGbk("24-05-06 09:30:00"));
  page->body->setPlainText(FromGbk("请于周五下午参加例会。"));
  page->location->setCurrentIndex(page->location->findText(FromGbk("收件箱")));
  page->login->setText("zhang");
  EXPECT_TRUE(Matches("authoring_page"));
}

}  // namespace
}  // namespace brastel
