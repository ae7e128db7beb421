// The control as the browser's page uses it: created by class identifier
// through the control host from the registered module, its dispatch
// members by id (GetName's folder, account's messages, display), the
// registry that Show prepares, and a missing mailbox.
#include <QTest>

#include <gtest/gtest.h>

#include "controls/brastel/brastel_testing.h"
#include "platform/controlhost/control_host.h"
#include "platform/controlhost/system_controls.h"
#include "platform/registry/registry.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"

namespace brastel {
namespace {

using platform::com::HostedControl;
using platform::com::Variant;
using testing::G;
using testing::T;

// This initialiser runs while the test program loads, before gtest starts a test, because a
// QWidget such as the fixture's parent_ cannot be built without a Qt application.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

TEST(BrastelFolder, FromThePagePath) {
  // The last case shows that each "login.html" goes, not just the file name at the end:
  // "/D:/login.html/x/login.html" becomes "\D:\login.html\x\login.html", then "\D:\\x\", then
  // "D:\\x\" once the first character is dropped. Another page name such as index.html stays in
  // the result, and an empty path gives an empty folder.
  const std::pair<const char*, const char*> cases[] = {
      {"/D:/a/b/login.html", "D:\\a\\b\\"},
      {"/C:/exam/mail/login.html", "C:\\exam\\mail\\"},
      {"/D:/a/index.html", "D:\\a\\index.html"},
      {"", ""},
      {"/D:/login.html/x/login.html", "D:\\\\x\\"},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(WebFolderOfPath(path), folder) << path;
}

class BrastelModule : public webmail::testing::MailboxTest {
 protected:
  void SetUp() override {
    // Registration comes first because NewControl finds the module by its class identifier. The
    // assertion is fatal, so a failed registration skips the test body.
    ASSERT_EQ(velmora::test::RunRegsvr(root_, "BrastelCtrl.ocx", false), 0);
    Seed();
    // The tests below rely on these values: GetName answers with this domain, and only "zhang"
    // with "123" logs in.
    Apply([](webmail::CMailStore& s) { s.SaveAccount("zhang", "haldenmail.com", "123"); });
  }
  HostedControl* NewControl() {
    HostedControl* control = platform::com::CreateControl(platform::com::controls::kBrastel.clsid, &parent_);
    EXPECT_FALSE(control->IsPlaceholder());
    return control;
  }
  QWidget parent_;
};

TEST_F(BrastelModule, LoginAndDisplayThroughTheDispatchTable) {
  HostedControl* control = NewControl();
  // Show ran when the module made its first control.
  platform::registry::ResetForTests();
  // Starting at 1 makes the later check for 0 prove that the value was really read.
  uint32_t lockdown = 1;
  EXPECT_EQ(platform::registry::GetDword(platform::registry::HKEY_CURRENT_USER,
                                         "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\"
                                         "FEATURE_LOCALMACHINE_LOCKDOWN",
                                         "iexplore.exe", &lockdown),
            0);
  EXPECT_EQ(lockdown, 0u);
  platform::registry::HKEY key = 0;
  EXPECT_EQ(platform::registry::OpenKey(platform::registry::HKEY_CLASSES_ROOT, "RegeditOcx",
                                        platform::registry::KEY_READ, &key),
            0);
  platform::registry::CloseKey(key);

  EXPECT_EQ(control->invoke(5, {Variant(std::string("/D:/MAIL/login.html"))})->ToText(), "haldenmail.com");
  EXPECT_FALSE(control->invoke(4, {Variant(std::string("zhang")), Variant(std::string("1234"))})->ToBool());
  EXPECT_FALSE(control->invoke(4, {Variant(std::string("li")), Variant(std::string("1234"))})->ToBool());
  // Two refused logins must not have created the main page.
  EXPECT_EQ(control->findChild<QWidget*>("2011"), nullptr);
  EXPECT_TRUE(control->invoke(4, {Variant(std::string("zhang")), Variant(std::string("123"))})->ToBool());
  // A null argument yields an error variant, which differs from the false of a refused login.
  EXPECT_TRUE(control->invoke(4, {Variant::Null(), Variant(std::string("123"))})->type() == platform::automation::VariantType::kError);
  // An unassigned id returns no variant at all, while id 6 exists and returns an empty one.
  EXPECT_FALSE(control->invoke(2).has_value());
  EXPECT_TRUE(control->invoke(6)->IsEmpty());
  control->invoke(3);
  QWidget* main = control->findChild<QWidget*>("2011");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->geometry(), QRect(100, 0, 1024, 700));
  EXPECT_NE(control->findChild<QPushButton*>("2031"), nullptr);
  EXPECT_EQ(T(control->findChild<QPushButton*>("2031")->text()), "收件箱(1)");
  // A later control of the logged-in process shows the main page at once.
  HostedControl* second = NewControl();
  EXPECT_NE(second->findChild<QWidget*>("2011"), nullptr);
}

TEST_F(BrastelModule, UnloadingTheModuleRemovesTheSetupKey) {
  // The registration tool loads the module in a process of its own; the
  // module goes when that process ends.
  namespace reg = platform::registry;
  reg::HKEY key = 0;
  // The key is made by hand because this test creates no control. It must follow SetUp, whose own
  // registration run also loads and unloads the module and would remove it.
  ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, "RegeditOcx", 0, reg::KEY_ALL_ACCESS, &key), 0);
  reg::CloseKey(key);
  ASSERT_EQ(velmora::test::RunRegsvr(root_, "BrastelCtrl.ocx", false), 0);
  EXPECT_NE(reg::OpenKey(reg::HKEY_CLASSES_ROOT, "RegeditOcx", reg::KEY_READ, &key), 0);
}

class BrastelAccount : public testing::PagesTest {};

// For "li" with "1" both parts are wrong, yet one box appears and it names the account. "li" with
// "123" gives the same box, although that password belongs to zhang.
TEST_F(BrastelAccount, TheLoginMessageWinsOverThePasswordOne) {
  // The sink is shared by the process, so earlier boxes would upset the exact comparison below.
  platform::ui::DefaultSink().Clear();
  EXPECT_FALSE(control_->account("zhang", "1"));
  EXPECT_FALSE(control_->account("li", "1"));
  EXPECT_FALSE(control_->account("li", "123"));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{G("密码错误"), G("账号错误"), G("账号错误")}));
  for (const auto& box : platform::ui::DefaultSink().boxes()) EXPECT_EQ(box.title, G("提示"));
}

TEST_F(BrastelAccount, AMissingMailboxGivesZeroCountsAndWritesNothing) {
  std::filesystem::remove(Native());
  EXPECT_EQ(control_->GetName("/D:/MAIL/login.html"), "");
  EXPECT_TRUE(control_->account("", ""));
  control_->display();
  // display() may have put up a new window, so main_ is fetched again before the page helpers are
  // used.
  main_ = CbrastelCtrl::MainPage();
  EXPECT_EQ(Text(CDemoDlg::Kind::kCollect), "收件箱(0)");
  EXPECT_EQ(Text(CDemoDlg::Kind::kDraft), "草稿箱(0)");
  auto* write = Open<QWidget>(CDemoDlg::Kind::kWrite);
  ASSERT_NE(write, nullptr);
  // Checked last, so it covers the login, the display and the opened write page together: none of
  // them may create the mailbox file.
  EXPECT_FALSE(std::filesystem::exists(Native()));
}

}  // namespace
}  // namespace brastel
