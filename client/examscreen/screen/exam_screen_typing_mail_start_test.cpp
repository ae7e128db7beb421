// QUIZ_START of the typing question and of the mail question on the exam
// screen over papers written by the paper fixture:
// - the typing question: the run-time log line, the typing control (the
//   registered stand-in) taking the candidate's keys, and its answer file
//   read back by an independent reader written from the file's format
//   (tests/peers/typing/hz_hla_reader.py) and by the hand-in's reader;
// - the mail question: inside a network namespace of the test, the POP3
//   and SMTP servers on their real ports 110 and 25, reached by Python's
//   poplib and smtplib at the address and ports of the mail account that
//   the start wrote (read by reg_dump.py), their logs decoded by the
//   servers' independent decoder; a port already taken gives the mail
//   message, and a retry once it is free succeeds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/hand_in.h"
#include "client/examscreen/screen/question_start.h"
#include "client/servers/servers_testing.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;

constexpr int kKey = 0x29;

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

velmora::test::PaperQuestion Q(std::string text, std::string tag) {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  return q;
}

// The POP3 server's replies: one mail of 61 octets.
constexpr const char kMail[] =
    "From: teacher@haldenmail.com\r\nSubject: notice\r\n\r\nCome at 9.\r\n";
constexpr const char kResponses[] =
    "HALDENPOP_0001\r\n+OK Password required for exam.\r\n"
    "HALDENPOP_0002\r\n+OK exam has 1 message.\r\n"
    "HALDENPOP_0003\r\n+OK 1 61\r\n"
    "HALDENPOP_0004\r\n+OK 1 messages (61 octets)\r\n"
    "HALDENPOP_0005\r\n1 61\r\n.\r\n"
    "HALDENPOP_0006\r\n+OK 61 octets\r\n"
    "HALDENPOP_0007\r\n";

// A typing question, a mail question (its store "\store" under the
// question folder) and another question to come back to.
velmora::test::PaperDescription Paper() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  p.categories = {
      {"中文录入题", 4, 1, "", {Q("{\\rtf1 春眠不觉晓}", "OP1")}},
      {"邮件操作题", 4, 8, "", {Q("mail question&&Z&&\r\nMAILQ&&S&&\r\nidxpath=\\store", "OP2")}},
      {"其他操作题", 4, 21, "", {Q("other&&Z&&\r\nWork 1", "OP3")}},
  };
  p.folders = {"MAILQ", "Work 1"};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  p.files.push_back({"MAILQ/mailresponsion.dat", std::string(kResponses) + kMail + ".\r\n"});
  return p;
}

class QuizStartKindsTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    folder_ = root_->drive('D') / "KS";
    fsys::remove_all(folder_);
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, folder_, &error)) << error;
    std::strcpy(settings_.PaperFolder, "D:\\KS");
    std::memset(settings_.TestSets, '0', 30);
    settings_.TestSets[3] = '1';  // start nothing, await nothing
    settings_.EnvValue11 = 5;     // typing minutes
    std::strcpy(candidate_.ExamineeID, "0001");
    clock_.SetNow({2026, 12, 14, 1, 10, 5, 0, 0});
    platform::time::SetClock(&clock_);
    platform::windows::Fake().Clear();
    platform::windows::SetBackend(&platform::windows::Fake());
  }
  void TearDown() override {
    screen_.reset();
    platform::time::SetClock(nullptr);
    platform::windows::SetBackend(nullptr);
  }

  void Open(int templateId = 422) {
    screen_ = std::make_unique<CExamScreenDlg>(&owner_);
    screen_->SetExamContext(settings_, candidate_, EnvRuleEntry{}, {});
    screen_->SetPaperKey(kKey);
    screen_->messageBox = [this](const std::string& text, int, int seconds) {
      messages_.emplace_back(text, seconds);
      return 1;
    };
    screen_->questionStartHooks.showWorkPanel = [this](CExamScreenDlg&, const CExamScreenDlg::WorkPanelRequest& r) {
      panels_.push_back(r);
    };
    ASSERT_TRUE(screen_->Create(templateId));
    screen_->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void Select(int kind) {
    for (const ExamQuestionItem& q : screen_->questions()) {
      if (q.kind == kind) screen_->OnSelectQuestion(q.indexInGroup, q.groupIndex);
    }
    ASSERT_EQ(screen_->currentQuestion().kind, kind);
    messages_.clear();  // leaving a question writes its trace, which has no database here
  }
  void Click(int id) {
    CHLBtnST* b = screen_->button(id);
    ASSERT_TRUE(b->isEnabled() && b->isVisibleTo(screen_.get())) << id;
    b->click();
  }
  bool Shown(int id) const { return screen_->button(id)->isVisibleTo(screen_.get()); }

  fsys::path folder_;
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  QWidget owner_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::pair<std::string, int>> messages_;
  std::vector<CExamScreenDlg::WorkPanelRequest> panels_;
  platform::time::FakeClock clock_;
};

// The answer file through the independent reader: the sections by name.
std::map<std::string, std::string> ReadTypingFile(const fsys::path& file, int key) {
  std::string json;
  velmora::test::Run({velmora::test::Python(), "-c",
                      "import json, subprocess, sys\n"
                      "r = subprocess.run([sys.executable] + sys.argv[1:], capture_output=True)\n"
                      "d = json.loads(r.stdout) if r.returncode == 0 else {}\n"
                      "for k in sorted(d): print(k + '\\t' + d[k].replace('\\n', '\\\\n'))\n",
                      (velmora::test::SourceDir() / "tests/peers/typing/hz_hla_reader.py").string(), file.string(),
                      std::to_string(key)},
                     &json);
  std::map<std::string, std::string> sections;
  std::istringstream in(json);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) sections[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return sections;
}

TEST_F(QuizStartKindsTest, TypingQuestionStartsInTheScreenAndLeavesItsAnswerFile) {
  Open();
  Select(1);
  ASSERT_TRUE(Shown(IDC_QUIZ_START)) << "the typing control is ready to start";
  QPlainTextEdit* typing = screen_->findChild<QPlainTextEdit*>("typing");
  ASSERT_NE(typing, nullptr) << "the registered typing control is hosted";
  EXPECT_TRUE(typing->isReadOnly()) << "no typing before the start";

  Click(IDC_QUIZ_START);
  EXPECT_TRUE(messages_.empty()) << messages_[0].first;
  EXPECT_TRUE(panels_.empty()) << "the typing question stays on the screen";
  EXPECT_FALSE(screen_->isHidden());
  EXPECT_FALSE(Shown(IDC_QUIZ_START));
  EXPECT_TRUE(Shown(IDC_HANZI_EXIT));
  EXPECT_TRUE(screen_->button(IDC_HANZI_EXIT)->isEnabled());
  EXPECT_FALSE(screen_->navPanel()->isVisibleTo(screen_.get()));
  EXPECT_FALSE(Shown(IDC_PREV_QUIZ));
  EXPECT_FALSE(Shown(IDC_NEXT_QUIZ));
  EXPECT_EQ(velmora::test::ReadFile(folder_ / "RunTimeLog.log"), "2026.12.14 10:05 ExamID=0001  HANZI_START\r\n");

  // The candidate types for 95 seconds, then ends the typing.
  ASSERT_FALSE(typing->isReadOnly());
  // The Chinese through the input method, as a candidate's IME commits it.
  QInputMethodEvent chinese;
  chinese.setCommitString(QString::fromUtf8(Utf8(u8"春眠不觉晓")));
  QApplication::sendEvent(typing, &chinese);
  QTest::keyClicks(typing, "abc");
  clock_.Advance(95000);
  Click(IDC_HANZI_EXIT);
  EXPECT_TRUE(messages_.empty()) << "mode byte '0' asks nothing";
  EXPECT_TRUE(typing->isReadOnly());
  EXPECT_TRUE(screen_->navPanel()->isVisibleTo(screen_.get()));
  EXPECT_FALSE(Shown(IDC_HANZI_EXIT));
  EXPECT_TRUE(Shown(IDC_PREV_QUIZ));
  EXPECT_TRUE(Shown(IDC_NEXT_QUIZ));
  EXPECT_TRUE(Shown(IDC_QUIZ_START));

  const fsys::path file = folder_ / "0001HZ.HLA";
  ASSERT_TRUE(fsys::exists(file));
  std::map<std::string, std::string> sections = ReadTypingFile(file, kKey);
  EXPECT_EQ(sections["ticket"], "0001");
  EXPECT_EQ(sections["standard"], Utf8(u8"春眠不觉晓"));
  EXPECT_EQ(sections["answer"], Utf8(u8"春眠不觉晓abc"));
  ASSERT_FALSE(sections["time"].empty());
  EXPECT_EQ(std::stoi(sections["time"]), 5 * 60);
  EXPECT_EQ(std::stoi(sections["time"]) - std::stoi(sections["remaining"]), 95) << "the time spent typing";
  // Read with another key, the file has no markers.
  EXPECT_TRUE(ReadTypingFile(file, kKey + 1).empty());
  // The hand-in reads the same time spent through the typing-answer library.
  EXPECT_EQ(GetTypingTime(kKey, "0001", "D:\\KS"), 95);
}

// As a person works the typing question: picks it, clicks QUIZ_START, sees
// the text to copy above the box (both shown, inside a 1024 x 768 screen),
// and types into the focused box with key presses.
TEST_F(QuizStartKindsTest, APersonSeesTheTypingBoxAndTypesIntoIt) {
  Open(354);  // the template of a 1024 x 768 desktop
  screen_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(screen_.get()));
  Select(1);
  QWidget* start = screen_->button(IDC_QUIZ_START);
  ASSERT_TRUE(start->isVisible());
  QTest::mouseClick(start, Qt::LeftButton);
  QApplication::processEvents();

  auto* text = screen_->findChild<QTextEdit*>("typingText");
  QPlainTextEdit* box = screen_->findChild<QPlainTextEdit*>("typing");
  ASSERT_TRUE(text && box);
  EXPECT_TRUE(text->isVisible()) << "the text to copy is shown";
  EXPECT_TRUE(box->isVisible()) << "the typing box is shown";
  EXPECT_EQ(text->toPlainText().trimmed().toStdString(), Utf8(u8"春眠不觉晓"));
  // The screen placed at the top left of a 1024 x 768 desktop (whether the
  // whole screen fits is the dialog units' matter).
  const QRect screenRect(0, 0, 1024, 768);
  for (QWidget* w : {static_cast<QWidget*>(text), static_cast<QWidget*>(box)}) {
    const QRect r(w->mapTo(screen_.get(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(screenRect.contains(r)) << "inside the screen";
    EXPECT_GT(r.height(), 20);
  }
  EXPECT_EQ(QApplication::focusWidget(), box) << "the box has the focus";

  // The keys go where the focus is, as a person's do.
  QTest::keyClicks(QApplication::focusWidget(), "chunmian");
  EXPECT_EQ(box->toPlainText().toStdString(), "chunmian");
  screen_->grab().save("exam_screen_typing_question.png");  // beside the test program, to look at
  clock_.Advance(30000);
  Click(IDC_HANZI_EXIT);
  EXPECT_TRUE(text->isVisible()) << "the text and the typed answer stay in view";
  std::map<std::string, std::string> sections = ReadTypingFile(folder_ / "0001HZ.HLA", kKey);
  EXPECT_EQ(sections["answer"], "chunmian");

  // Another question hides the typing control; the question editor is seen.
  Select(21);
  EXPECT_FALSE(box->isVisible());
}

// Runs the test in a network namespace of its own with the loopback
// interface up, so that the servers take their real ports without meeting
// anything else of this machine; the process returns to its namespace at
// the end. Needs root (CI runs as root).
class MailStartInNamespaceTest : public QuizStartKindsTest {
 protected:
  void SetUp() override {
    QuizStartKindsTest::SetUp();
    home_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home_ < 0 || unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no network namespace of our own (needs root)";
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags |= IFF_UP, ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    if (s >= 0) close(s);
    ASSERT_TRUE(up) << "loopback not up";
    ASSERT_TRUE(servers::testing::MakeMailIdentity());
  }
  void TearDown() override {
    QuizStartKindsTest::TearDown();  // the screen and its servers go first
    if (home_ >= 0) {
      EXPECT_EQ(setns(home_, CLONE_NEWNET), 0);
      close(home_);
    }
  }
  // Values of the first key of HKEY_CURRENT_USER (as reg_dump.py reads
  // the store's file) whose path contains the text and that has the value.
  std::map<std::string, std::string> UserKey(const std::string& pathPart, const std::string& having) {
    std::string out;
    velmora::test::Run({velmora::test::Python(), (velmora::test::SourceDir() / "tests/peers/controls/reg_dump.py").string(),
                        (root_->root() / "registry" / "HKEY_CURRENT_USER.reg").string()},
                       &out);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      if (line.find(pathPart) == std::string::npos || line.find(" | " + having + "=") == std::string::npos) continue;
      std::map<std::string, std::string> values;
      for (size_t at = line.find(" | "); at != std::string::npos;) {
        const size_t next = line.find(" | ", at + 3);
        const std::string item = line.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
        const size_t eq = item.find('=');
        values[item.substr(0, eq)] = item.substr(eq + 1);
        at = next;
      }
      return values;
    }
    return {};
  }
  static int DwordValue(const std::string& text) {
    return text.rfind("dword:", 0) == 0 ? std::stoi(text.substr(6), nullptr, 16) : -1;
  }
  std::string DecodedLog(const char* name) { return servers::testing::DecodeLog((folder_ / "MAILQ" / name).string()); }

  int home_ = -1;
};

TEST_F(MailStartInNamespaceTest, MailServersRunOnTheirPortsForTheQuestionsMailAccount) {
  // Port 25 is taken: the mail message, no panel.
  const int holder = servers::net::OpenListener(servers::net::ServerAddress(), 25, 1);
  ASSERT_GE(holder, 0);
  Open();
  Select(8);
  Click(IDC_QUIZ_START);
  EXPECT_EQ(messages_, (std::vector<std::pair<std::string, int>>{{kMessageMailServer, 10}}));
  EXPECT_TRUE(panels_.empty());
  EXPECT_FALSE(screen_->questionEnv().smtpServer().IsRunning());
  servers::net::CloseSocket(holder);

  // Freed, the retry the message asks for starts both.
  messages_.clear();
  Click(IDC_QUIZ_START);
  EXPECT_TRUE(messages_.empty()) << messages_[0].first;
  ASSERT_EQ(panels_.size(), 1u);
  EXPECT_EQ(panels_[0].workFolderText, "本题工作目录：" + platform::text::Utf8ToGbkLossy(platform::fs::ToNative("D:\\KS\\MAILQ")->string()));

  // The mail client's store and its one account, read from the store's file.
  EXPECT_EQ(UserKey("Outlook Express\\5.0", "Store Root")["Store Root"], "D:\\KS\\MAILQ\\STORE");
  std::map<std::string, std::string> account = UserKey("Internet Account Manager\\Accounts\\", "POP3 Server");
  ASSERT_FALSE(account.empty());
  EXPECT_EQ(account["POP3 Server"], "127.0.0.1");
  EXPECT_EQ(account["SMTP Server"], "127.0.0.1");
  const int pop3Port = DwordValue(account["POP3 Port"]), smtpPort = DwordValue(account["SMTP Port"]);
  EXPECT_EQ(pop3Port, 110);
  EXPECT_EQ(smtpPort, 25);

  // Python's poplib and smtplib at the account's ports.
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), servers::testing::PeerScript("mail_peer.py"), "pop3",
                                std::to_string(pop3Port)},
                               &out),
            0)
      << out;
  EXPECT_EQ(out,
            "welcome +OK HALDEN POP3 proxy\n"
            "stat (1, 61)\n"
            "list +OK 1 messages (61 octets) ['1 61']\n"
            "retr +OK 61 octets 4\n"
            "quit +OK HALDEN Server signed off.\n");
  const fsys::path letter = root_->root() / "letter.eml";
  velmora::test::WriteFile(letter, "From: exam@haldenmail.com\r\nSubject: reply\r\n\r\nI will come.\r\n");
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), servers::testing::PeerScript("mail_peer.py"), "smtp",
                                std::to_string(smtpPort), letter.string()},
                               &out),
            0)
      << out;
  EXPECT_EQ(out, "sent\n");
  ASSERT_TRUE(servers::testing::WaitUntil([&] { return screen_->questionEnv().smtpServer().SessionCount() == 0; }));

  // The servers' logs in the question folder, decoded independently.
  const std::string pop3Log = DecodedLog("pop3_oper.log"), smtpLog = DecodedLog("smtp_oper.log");
  EXPECT_EQ(pop3Log.rfind("PASS secret\r\nSTAT\r\nRETR 1\r\nHALDEN_MAIL_BEGIN\r\n", 0), 0u) << pop3Log;
  EXPECT_NE(pop3Log.find("MAIL_SUBJECT:notice\r\n"), std::string::npos) << pop3Log;
  EXPECT_NE(smtpLog.find("HALDEN_MAIL_BEGIN\r\nMAIL FROM:<sender@example.org>\r\nRCPT TO:<exam@haldenmail.com>\r\n"),
            std::string::npos)
      << smtpLog;
  EXPECT_NE(smtpLog.find("MAIL_SUBJECT:reply\r\n"), std::string::npos) << smtpLog;

  // "To Main": both servers stop; nothing answers on 110 or 25.
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_BACK_FROM_PANEL);
  EXPECT_FALSE(screen_->questionEnv().pop3Server().IsRunning());
  EXPECT_FALSE(screen_->questionEnv().smtpServer().IsRunning());
  EXPECT_FALSE(servers::testing::RawClient(110).ok());
  EXPECT_FALSE(servers::testing::RawClient(25).ok());

  // The candidate comes back to the question: both start again on the
  // ports that the first visit's sessions used.
  Click(IDC_QUIZ_START);
  EXPECT_TRUE(messages_.empty()) << messages_[0].first;
  EXPECT_EQ(panels_.size(), 2u);
  servers::testing::RawClient pop3(110), smtp(25);
  ASSERT_TRUE(pop3.ok() && smtp.ok());
  EXPECT_EQ(pop3.Line(), "+OK HALDEN POP3 proxy\r\n");
  EXPECT_EQ(smtp.Line(), "220 HALDEN ESMTP Postfix\r\n");
}

}  // namespace
}  // namespace velmora::examscreen
