// The login page's stand-in against the registered control module: the
// page's folder and domain, a refused and an accepted login, and the
// authoring page offered only when the host asks for authoring. The
// control lives in the module the host loaded, so the test looks only at
// widgets and at the mailbox file.
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/brastel/host/mail_host.h"
#include "platform/qt/qt_text.h"
#include "platform/registry/registry.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"
#include "webmail/mailbox_testing.h"

namespace brastel {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

TEST(PageUrlPath, DosPathsBecomeUrlPaths) {
  EXPECT_EQ(PageUrlPath("D:\\MAIL\\login.html"), "/D:/MAIL/login.html");
  EXPECT_EQ(PageUrlPath("/D:/MAIL/login.html"), "/D:/MAIL/login.html");
  EXPECT_EQ(PageUrlPath(""), "");
}

class MailHostTest : public webmail::testing::MailboxTest {
 protected:
  void SetUp() override {
    Seed();
    Apply([](webmail::CMailStore& s) { s.SaveAccount("zhang", "haldenmail.com", "123"); });
  }
  static QAbstractButton* Button(QWidget* w, const char* id) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->objectName() == id) return b;
    return nullptr;
  }
};

TEST_F(MailHostTest, AnUnregisteredControlIsReported) {
  platform::registry::ResetForTests();
  CMailHost host;
  std::string error;
  EXPECT_FALSE(host.Open("D:\\MAIL\\login.html", false, &error));
  EXPECT_EQ(error, "the web-mail control is not registered");
}

TEST_F(MailHostTest, LoginThenTheMailboxAndAuthoringOnlyWhenAsked) {
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "BrastelCtrl.ocx", false), 0);
  {
    CMailHost host;
    std::string error;
    ASSERT_TRUE(host.Open("D:\\MAIL\\login.html", false, &error)) << error;
    EXPECT_EQ(platform::ui::ToGbk(host.domain->text()), "haldenmail.com");
    host.login->setText("zhang");
    host.password->setText("12");
    EXPECT_FALSE(host.LogIn());
    EXPECT_EQ(host.control()->findChild<QWidget*>("2011"), nullptr);
    host.password->setText("123");
    EXPECT_TRUE(host.LogIn());
    QWidget* main = host.control()->findChild<QWidget*>("2011");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Button(main, "2081"), nullptr);
    EXPECT_FALSE(Button(main, "2081")->isVisibleTo(main));
  }
  CMailHost author;
  std::string error;
  ASSERT_TRUE(author.Open("/D:/MAIL/login.html", true, &error)) << error;
  author.login->setText("zhang");
  author.password->setText("123");
  ASSERT_TRUE(author.LogIn());
  QWidget* main = author.control()->findChild<QWidget*>("2011");
  ASSERT_NE(main, nullptr);
  QAbstractButton* topic = Button(main, "2081");
  ASSERT_NE(topic, nullptr);
  EXPECT_TRUE(topic->isVisibleTo(main));
  topic->click();
  EXPECT_NE(main->findChild<QWidget*>("215"), nullptr);
}

}  // namespace
}  // namespace brastel
