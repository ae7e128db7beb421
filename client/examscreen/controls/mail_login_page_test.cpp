// The login page of a mail question against the registered web-mail
// control: the wrapper's members by their dispatch ids (the domain from
// the page's path, a refused and an accepted login, display), the page's
// folder and domain, and the authoring page offered only when the page
// asks for authoring. The control lives in the module the host loaded, so
// the tests look at widgets, message boxes and the mailbox file.
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include "client/examscreen/controls/mail_login_page.h"
#include "platform/qt/qt_text.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"
#include "webmail/mailbox_testing.h"

namespace velmora::examscreen {
namespace {

// Called for its effect: as a namespace-scope initialiser it runs before the tests start, and the
// variable is not read.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// The second case guards against a doubled slash, the third against an empty name turning into a
// lone slash.
TEST(PageUrlPath, DosPathsBecomeUrlPaths) {
  EXPECT_EQ(PageUrlPath("D:\\MAIL\\login.html"), "/D:/MAIL/login.html");
  EXPECT_EQ(PageUrlPath("/D:/MAIL/login.html"), "/D:/MAIL/login.html");
  EXPECT_EQ(PageUrlPath(""), "");
}

class MailLoginPageTest : public webmail::testing::MailboxTest {
 protected:
  // Saves the account zhang with password 123, which the logins below are checked against.
  // Registering the control is left to the tests, so that one of them can do without it.
  void SetUp() override {
    Seed();
    Apply([](webmail::CMailStore& s) { s.SaveAccount("zhang", "haldenmail.com", "123"); });
    // Message boxes shown before the test body would otherwise turn up in Boxes().
    platform::ui::DefaultSink().Clear();
  }
  // A failed assertion here returns from this helper only; the test that called it goes on.
  void Register() { ASSERT_EQ(velmora::test::RunRegsvr(root_, "BrastelCtrl.ocx", false), 0); }
  // Searches the whole widget tree by object name, not by caption; nullptr when no button has that
  // name.
  static QAbstractButton* Button(QWidget* w, const char* id) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
      if (b->objectName() == id) return b;
    return nullptr;
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : platform::ui::DefaultSink().boxes()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(MailLoginPageTest, AnUnregisteredControlIsReported) {
  // This test does not call Register(), and the reset keeps registrations held over from an
  // earlier test from counting.
  platform::registry::ResetForTests();
  CMailLoginPage page;
  std::string error;
  EXPECT_FALSE(page.Open("D:\\MAIL\\login.html", false, &error));
  EXPECT_EQ(error, "the web-mail control is not registered");
  // Open failed before it attached a control, so LogIn stops at its null check.
  EXPECT_FALSE(page.LogIn());
}

TEST_F(MailLoginPageTest, TheWrapperCallsTheControlByItsDispatchIds) {
  Register();
  std::unique_ptr<CControlWnd> made = CControlWnd::CreateObject("CBrastel");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->GetClsid(), "{4D4C9DC3-F47E-4D0D-A1BA-9D27CF04E835}");
  QWidget dialog;
  CBrastel brastel;
  ASSERT_TRUE(brastel.Create(QRect(0, 0, 1124, 700), &dialog, 1001));
  brastel.Show();
  brastel.Register();
  // Each call replaces the status, so this one belongs to Register, not to Show.
  EXPECT_EQ(brastel.GetLastStatus(), platform::com::S_OK);
  EXPECT_EQ(brastel.GetName("/D:/MAIL/login.html"), "haldenmail.com");
  EXPECT_FALSE(brastel.account("zhang", "12"));
  // A refused login is an answer, not a failed call: account returns false while the status stays
  // S_OK.
  EXPECT_EQ(brastel.GetLastStatus(), platform::com::S_OK);
  // Exactly one box is expected: the control itself reports the wrong password, and the wrapper
  // adds none.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"密码错误"});
  // The widget named 2011 is absent after the refused login and has to appear once display() has
  // run.
  EXPECT_EQ(brastel.GetControl()->findChild<QWidget*>("2011"), nullptr);
  EXPECT_TRUE(brastel.account("zhang", "123"));
  brastel.display();
  QWidget* main = brastel.GetControl()->findChild<QWidget*>("2011");
  ASSERT_NE(main, nullptr);
  // The page starts at 100 and is 1024 wide, so it ends at 1124, the width the control was created
  // with.
  EXPECT_EQ(main->geometry(), QRect(100, 0, 1024, 700));
  EXPECT_EQ(platform::ui::ToGbk(Button(main, "2031")->text()), "收件箱(1)");

  CBrastel missing;  // no control: zero answers, E_POINTER
  EXPECT_EQ(missing.GetName("/D:/MAIL/login.html"), "");
  EXPECT_FALSE(missing.account("zhang", "123"));
  EXPECT_EQ(missing.GetLastStatus(), platform::com::E_POINTER);
}

TEST_F(MailLoginPageTest, LoginThenTheMailboxAndAuthoringOnlyWhenAsked) {
  Register();
  {
    // The exam case runs first, and its page is gone before the authoring one opens. Open only
    // ever tells the module to switch authoring on, so in the reverse order the button could show
    // here too.
    CMailLoginPage page;
    std::string error;
    ASSERT_TRUE(page.Open("D:\\MAIL\\login.html", false, &error)) << error;
    EXPECT_EQ(platform::ui::ToGbk(page.domain->text()), "haldenmail.com");
    page.login->setText("zhang");
    page.password->setText("12");
    EXPECT_FALSE(page.LogIn());
    EXPECT_EQ(page.control()->findChild<QWidget*>("2011"), nullptr);
    page.password->setText("123");
    EXPECT_TRUE(page.LogIn());
    QWidget* main = page.control()->findChild<QWidget*>("2011");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Button(main, "2081"), nullptr);
    // isVisibleTo asks whether the button would show if main were shown, so the check works
    // although the page window is never shown.
    EXPECT_FALSE(Button(main, "2081")->isVisibleTo(main));
  }
  CMailLoginPage author;
  std::string error;
  // The URL form of the path is passed this time, which PageUrlPath hands on unchanged.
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
}  // namespace velmora::examscreen
