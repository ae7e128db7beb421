// The login dialog's paper steps over a real MariaDB exam-site database and
// a paper packed by Squale: a typed login asks for the photo and the paper,
// the archive is unpacked, checked and backed up, the candidate is marked
// ready in the database and the exam screen opens on the paper of three
// categories; the unpacked folder equals the source (diff -r, cmp). Bad
// input: a paper that did not arrive or has no Temp.TTS restarts the login,
// a broken archive shows its message and the login stays.
#include "client/app/login_dlg.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "client/app/login_testutil.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/module/module.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
constexpr int kKey = 0x37;

namespace fsys = std::filesystem;
using client::test::Sets;
using velmora::examscreen::CExamScreenDlg;

class RecordingLoginDlg : public client::CLoginDlg {
 public:
  void ShowLoginMessage(const std::string& text) override { messages.push_back(text); }
  int RunLoginConfirm(const EnvRuleInfo&, const StudentInfoRecord&, const ElectModRecord&,
                      const std::string&) override {
    return 1;
  }
  bool InternetReachable() override { return false; }
  std::vector<std::string> messages;
};

velmora::test::PaperQuestion Q(std::string text, std::string tag, std::string standard = "") {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  q.standard = std::move(standard);
  return q;
}

std::string TempTts(const std::string& check) {
  std::string block(1128, '\0');
  block.replace(40, check.size(), check);
  return block;
}

// A single choice list, a true/false list and a Word operation question.
velmora::test::PaperDescription ThreeCategories(bool withTempTts) {
  velmora::test::PaperDescription p;
  p.candidateId = "0000";
  velmora::test::PaperCategory a{"单项选择题", 0, 0, "2", {}};
  a.questions = {Q("{\\rtf1 first}&&H&&\r\nA\r\nB", "DX1", "B"), Q("second&&H&&\r\nA\r\nB", "DX2", "A")};
  velmora::test::PaperCategory b{"判断题", 3, 0, "1", {Q("judge", "PD1", "Y")}};
  velmora::test::PaperCategory c{"Word操作题", 4, 2, "", {Q("word&&Z&&\r\nWord", "OP1")}};
  p.categories = {a, b, c};
  if (withTempTts) p.files.push_back({"Temp.TTS", TempTts(" paper-07 ")});
  p.files.push_back({"Word\\a.txt", "some words"});
  return p;
}

class PaperStepsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_paperflow", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(client::test::Connect(site_, connection_, &why)) << why;
    fsys::remove_all(root_->drive('D') / "EXAM");
    fsys::remove_all(root_->drive('D') / "HLBACKUP");
    client::SetPaperKey(kKey);
    ASSERT_TRUE(site_.Sql(
        "insert into testenvset set ExamID='T1', PaperFolder='D:\\\\EXAM\\\\KS', EnvText16='PAPER-07',"
        " EnvValue12=90, EnvValue21=1, TestSets='" + Sets({{7, '1'}, {12, '0'}, {8, '0'}}) + "';"
        "insert into sceneno values ('T1','1',2026,12,14,0,0,23,59,12,12,1);"
        "insert into studentinfo set testflag='T1', ExamineeID='1001', CurrCode=0;"
        "insert into systemstate values ('002', '20261214090000')"));
    main_.setObjectName("main");
    mainHandle_ = platform::ui::MessageBus::Attach(&main_, [this](uint32_t id, platform::ui::WParam w,
                                                                  platform::ui::LParam l) {
      posted_.push_back({id, w, l});
      if (id == client::WM_CLIENT_UPLOAD_PAPER_FILES)  // sent: the texts live only during the call
        notices_.emplace_back(reinterpret_cast<const char*>(w), l ? reinterpret_cast<const char*>(l) : "-");
      return platform::ui::LParam(1);
    });
    dialog_ = new RecordingLoginDlg;
    dialog_->SetConnection(connection_.handle());
    dialog_->SetMainDialog(mainHandle_);
    dialog_->SetExamScreenSource([this] {
      screen_ = std::make_unique<CExamScreenDlg>(&main_);
      screen_->messageBox = [this](const std::string& text, int, int) {
        screenMessages_.push_back(text);
        return 1;
      };
      return static_cast<QWidget*>(screen_.get());
    });
  }
  void TearDown() override {
    screen_.reset();
    delete dialog_.data();
    platform::ui::MessageBus::Detach(mainHandle_);
  }

  // Packs the paper into the exam folder as the server would send it; the
  // source folder stays for the comparison.
  void SendPaper(const velmora::test::PaperDescription& paper) {
    source_ = root_->drive('D') / "SRC" / "SUBTEST.0012";
    fsys::remove_all(source_);
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, source_, &error)) << error;
    platform::module::Library squale("Squale.dll");
    auto pack = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(pack);
    ASSERT_TRUE(pack("D:\\SRC\\SUBTEST.0012", "D:\\EXAM\\KS\\SUBTEST.0012.HLC", 0));
  }
  // Runs the login up to the photo request.
  void LogIn() {
    ASSERT_TRUE(dialog_->OnInitDialog());
    dialog_->show();
    dialog_->ticketBox()->setPlainText("1001");
    dialog_->OnOK();
    ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PHOTO})) << Messages();
    EXPECT_STREQ(reinterpret_cast<const char*>(Posted(client::WM_CLIENT_REQUEST_PHOTO)->w), "1001");
    EXPECT_TRUE(fsys::is_directory(Exam()));
  }
  void Deliver(uint32_t id, platform::ui::WParam w) {
    platform::ui::MessageBus::Post(dialog_->handle(), id, w, 0);
  }
  // Waits until the login reaches one of the messages to the main dialog.
  bool WaitPosted(std::initializer_list<uint32_t> ids) {
    return QTest::qWaitFor([&] {
      for (uint32_t id : ids)
        if (Posted(id)) return true;
      return false;
    }, 60000);
  }
  struct Message {
    uint32_t id;
    platform::ui::WParam w;
    platform::ui::LParam l;
  };
  const Message* Posted(uint32_t id) const {
    for (const Message& m : posted_)
      if (m.id == id) return &m;
    return nullptr;
  }
  std::string Messages() const {
    std::string all;
    if (dialog_)
      for (const std::string& m : dialog_->messages) all += m + "\n";
    return all;
  }
  static fsys::path Exam() { return root_->drive('D') / "EXAM" / "KS"; }

  static velmora::test::TempRoot* root_;
  velmora::test::ExamSiteTestDb site_;
  client::db::ExamSiteConnection connection_;
  QWidget main_;
  platform::ui::WindowHandle mainHandle_ = 0;
  std::vector<Message> posted_;
  std::vector<std::pair<std::string, std::string>> notices_;
  QPointer<RecordingLoginDlg> dialog_;
  std::unique_ptr<CExamScreenDlg> screen_;
  std::vector<std::string> screenMessages_;
  fsys::path source_;
};

velmora::test::TempRoot* PaperStepsTest::root_ = nullptr;

TEST_F(PaperStepsTest, LoginFetchesChecksAndHandsThePaperToTheExamScreen) {
  // The question-files notice is on (byte value 1 at position 16).
  ASSERT_TRUE(site_.Sql("update testenvset set TestSets=INSERT(TestSets, 17, 1, CHAR(1))"));
  LogIn();
  Deliver(0x40e, 1);  // the photo arrived
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  EXPECT_EQ(Posted(client::WM_CLIENT_REQUEST_PAPER)->w, 12u);
  EXPECT_EQ(Posted(client::WM_CLIENT_REQUEST_PAPER)->l, 0);
  SendPaper(ThreeCategories(true));
  Deliver(0x402, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_OPEN_EXAM_SCREEN, client::WM_CLIENT_RESTART_LOGIN})) << Messages();
  ASSERT_TRUE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN)) << Messages();
  EXPECT_TRUE(dialog_->messages.empty()) << Messages();
  EXPECT_EQ(dialog_->readyFlag(), 1);

  // The unpacked paper is the source; KSSJ.TTS differs only in its header.
  EXPECT_FALSE(fsys::exists(Exam() / "SUBTEST.0012.HLC"));
  EXPECT_EQ(velmora::test::Run({"diff", "-r", "-x", "KSSJ.TTS", source_.string(), Exam().string()}), 0);
  EXPECT_EQ(velmora::test::Run({"cmp", "-i", "68", (source_ / "KSSJ.TTS").string(), (Exam() / "KSSJ.TTS").string()}),
            0);
  EXPECT_EQ(velmora::test::Run({"diff", "-r", Exam().string(), (root_->drive('D') / "HLBACKUP" / "KS").string()}), 0);

  // Ready in the database with the slot written onto the candidate.
  EXPECT_EQ(site_.Rows("select CurrCode, TestID, TestNum, TestCCID, ExamDate <> '', EndTime <> '' from studentinfo"),
            "1\t12\t3\t1\t1\t1\n");

  // The exam screen opens on the handed records.
  ASSERT_TRUE(screen_);
  platform::time::FakeClock clock;
  platform::ui::ClockTimers timers(clock);
  platform::ui::TimerSource* previous = platform::ui::SetTimerSource(&timers);
  screen_->SetPaperKey(kKey);
  screen_->SetDatabase(&connection_);
  ASSERT_TRUE(screen_->Create(422)) << (screenMessages_.empty() ? "" : screenMessages_.back());
  std::set<int> categories;
  for (const ExamQuestionItem& item : screen_->questions()) categories.insert(item.categoryIndex);
  EXPECT_EQ(categories, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(screen_->questions().size(), 4u);
  ASSERT_TRUE(QTest::qWaitFor([this] { return screen_->questionSelected(); }, 30000));

  // Leaving a question writes its trace row; the files notice goes out
  // only after ten seconds at an operation question.
  using velmora::examscreen::WM_EXAM_SELECT_QUESTION;
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_SELECT_QUESTION, 0, 1);  // true/false
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_SELECT_QUESTION, 0, 2);  // operation
  EXPECT_STREQ(screen_->currentQuestion().QuizID, "OP1");
  timers.Advance(9000);
  EXPECT_FALSE(screen_->workTime());
  timers.Advance(1000);
  EXPECT_TRUE(screen_->workTime());
  EXPECT_TRUE(notices_.empty());
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_SELECT_QUESTION, 1, 0);  // second choice
  EXPECT_EQ(notices_, (std::vector<std::pair<std::string, std::string>>{{"1001", "Word"}}));
  // Inside one choice list nothing is sent, however long the candidate stays.
  timers.Advance(20000);
  platform::ui::MessageBus::Send(screen_->handle(), WM_EXAM_SELECT_QUESTION, 0, 0);
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_TRUE(screenMessages_.empty()) << screenMessages_.front();
  EXPECT_EQ(site_.Rows("select TestTypeID, TestSeq, TestID, Number, CZTType, AnswerNum from traceinfo order by TestSeq"),
            "0\t0\t12\t2\t0\t0\n3\t1\t12\t1\t0\t0\n4\t2\t12\t1\t2\t1\n");
  screen_.reset();
  platform::ui::SetTimerSource(previous);
}

TEST_F(PaperStepsTest, PaperNotReceivedRestartsWithItsMessage) {
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  Deliver(0x402, 0);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_RESTART_LOGIN}));
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{"无法下载试卷。请检查考生试卷存在。重新登录。"});
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "0\n");
}

TEST_F(PaperStepsTest, PaperWithoutTempTtsRestartsWithoutAMessage) {
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  SendPaper(ThreeCategories(false));
  Deliver(0x402, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_RESTART_LOGIN, client::WM_CLIENT_OPEN_EXAM_SCREEN}));
  EXPECT_TRUE(Posted(client::WM_CLIENT_RESTART_LOGIN));
  EXPECT_FALSE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN));
  EXPECT_TRUE(dialog_->messages.empty()) << Messages();
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "0\n");
}

TEST_F(PaperStepsTest, BrokenArchiveShowsItsMessageAndTheLoginStays) {
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  velmora::test::WriteFile(Exam() / "SUBTEST.0012.HLC", "not an archive");
  Deliver(0x402, 1);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->messages.empty(); }, 60000));
  EXPECT_EQ(dialog_->messages,
            std::vector<std::string>{"无法展开试卷。请确认硬盘写权限。本地考试工作目录夹被独占，请手动删除EF"});
  QApplication::processEvents();  // a restart would have been posted with the message
  EXPECT_FALSE(Posted(client::WM_CLIENT_RESTART_LOGIN));
  EXPECT_FALSE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN));
  EXPECT_TRUE(dialog_->loginButton()->isHidden());
}

}  // namespace
