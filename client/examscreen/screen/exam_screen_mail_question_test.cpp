// A web-mail question (kind 151) on the exam screen: QUIZ_START opens the
// login page of the question's folder with the registered web-mail
// control, the domain of the folder's mailbox beside the login, the work
// panel without an application window; the candidate logs in and the
// mailbox shows; the way back closes the page. Without the control the
// start stops with the program message.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_start.h"
#include "foundation/xml/xml_mask.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "webmail/mail_store.h"

namespace velmora::examscreen {
namespace {

// Each test builds a one-question paper folder on the test root's D: drive, opens a practice-sized
// exam screen on it, selects the question and clicks its start button. What the screen would show
// in a message box or hand to the work panel is collected in vectors instead, so a test compares
// these with the state of the login page. Control registration must happen before the click,
// because the page needs the control while it opens.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;
// The same key writes the paper and is given to the screen in Open; with different values the
// screen could not read its questions.
constexpr int kKey = 0x29;

velmora::test::PaperDescription Paper() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  velmora::test::PaperQuestion q;
  q.text = "web mail&&Z&&\r\nMAILQ";
  q.tag = "OP1";
  p.categories = {{"电子邮件操作题", 4, CExamScreenDlg::kKindWebMail, "", {q}}};
  p.folders = {"MAILQ"};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  return p;
}

class MailQuestionTest : public velmora::test::ExamScreenSuite {
 protected:
  // The order matters: the folder is emptied, the paper creates MAILQ, and only then can the peer
  // seed a mailbox in it. The store then adds the account zhang at haldenmail.com, which the login
  // test uses, so the client's store must also accept a file it did not write.
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, folder_, &error)) << error;
    // The question's mailbox, written by the independent peer.
    const fsys::path mailbox = folder_ / "MAILQ" / "MailboxManger.xml";
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/webmail/mailbox_peer.py").string(), "seed",
                                  mailbox.string(), std::to_string(foundation::kXmlFileMask), "UTF-8"}),
              0);
    webmail::CMailStore store(webmail::MailStoreRights::kAuthoring);
    ASSERT_EQ(store.Update("D:\\KS\\MAILQ\\MailboxManger.xml",
                           [](webmail::CMailStore& s) { s.SaveAccount("zhang", "haldenmail.com", "123"); }),
              webmail::MailboxSave::kSaved);
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    // The settings are digit characters, so the default is the character '0' and not a zero byte.
    std::memset(settings_.TestSets, '0', 30);
    settings_.TestSets[3] = '2';
    std::strcpy(candidate_.ExamineeID, "0001");
    // Shared by the tests of the process, so a window left by an earlier one must not reach this
    // screen.
    AppWindow() = {};
  }
  // The screen's hooks capture this fixture and append to messages_ and panels_, which are
  // declared after screen_ and would be destroyed before it. Ending the screen here keeps them
  // alive for as long as it can call back.
  void TearDown() override { screen_.reset(); }

  void Open() {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, entry_, {});
    screen_->SetPaperKey(kKey);
    screen_->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    screen_->questionStartHooks.showWorkPanel = [this](CExamScreenDlg&, const CExamScreenDlg::WorkPanelRequest& r) {
      panels_.push_back(r);
    };
    ASSERT_TRUE(screen_->Create(422));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    for (const ExamQuestionItem& q : screen_->questions())
      if (q.kind == CExamScreenDlg::kKindWebMail) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    ASSERT_EQ(screen_->currentQuestion().kind, CExamScreenDlg::kKindWebMail);
    // Drops whatever opening and selecting reported, so that the tests see only the messages of
    // the start.
    messages_.clear();
  }
  void Start() { screen_->button(IDC_QUIZ_START)->click(); }

  fsys::path folder_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::string> messages_;
  std::vector<CExamScreenDlg::WorkPanelRequest> panels_;
};

TEST_F(MailQuestionTest, TheLoginPageOfTheQuestionOpensTheMailboxAndGoesWithTheWayBack) {
  ASSERT_TRUE(platform::com::registerServer("BrastelCtrl.ocx").ok());
  Open();
  Start();
  EXPECT_TRUE(messages_.empty());
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].appWindow, 0u);
  // The panel names the native path behind D:\KS\MAILQ, converted to GBK like the rest of the
  // text.
  EXPECT_EQ(panels_[0].workFolderText, "本题工作目录：" + platform::text::Utf8ToGbkLossy(platform::fs::ToNative("D:\\KS\\MAILQ")->string()));
  CMailLoginPage* page = screen_->mailQuestionPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(platform::ui::ToGbk(page->domain->text()), "haldenmail.com");
  page->login->setText("zhang");
  page->password->setText("123");
  ASSERT_TRUE(page->LogIn());
  QWidget* main = page->control()->findChild<QWidget*>("2011");
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->isVisible());
  // Nothing of the authoring page in an exam.
  QWidget* topic = main->findChild<QWidget*>("2081");
  ASSERT_NE(topic, nullptr);
  // Asked relative to main, so the answer does not depend on the windows above it.
  EXPECT_FALSE(topic->isVisibleTo(main));

  // This destroys the page, so page, main and topic must not be used afterwards. No events are
  // processed before the checks: the page has to be gone when Send returns.
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_BACK_FROM_PANEL);
  EXPECT_EQ(screen_->mailQuestionPage(), nullptr);
  EXPECT_FALSE(screen_->isHidden());
}

TEST_F(MailQuestionTest, WithoutTheControlTheStartStopsWithTheProgramMessage) {
  // Removes a registration that another test in this process may have made, so the result does not
  // depend on test order.
  platform::registry::ResetForTests();
  Open();
  Start();
  EXPECT_EQ(messages_, std::vector<std::string>{kMessageProgramNotStarted});
  EXPECT_TRUE(panels_.empty());
  // The screen takes over a page only after it opened, so a failed start leaves none behind.
  EXPECT_EQ(screen_->mailQuestionPage(), nullptr);
}

}  // namespace
}  // namespace velmora::examscreen
