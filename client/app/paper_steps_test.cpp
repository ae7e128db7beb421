// The login dialog's paper steps over a real MariaDB exam-site database and
// a paper packed by Squale: a typed login asks for the photo and the paper,
// the archive is unpacked, checked and backed up, the candidate is marked
// ready in the database and the exam screen opens on the paper of three
// categories; the unpacked folder equals the source (diff -r, cmp). Bad
// input: a paper that did not arrive or has no Temp.TTS restarts the login,
// a broken archive shows its message and the login stays, and what the
// exam folder keeps of another candidate stops the login before the photo.
#include "client/app/login_dlg.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "client/app/exam_folder_cases_testutil.h"
#include "client/app/login_dlg_testutil.h"
#include "client/app/login_testutil.h"
#include "client/app/wait_start_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "helpers/squale/squale.h"
#include "platform/controlhost/register_server.h"
#include "platform/module/module.h"
#include "tests/fixtures/examsite/exam_site_fixture.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/peers/paper/paper_struct_dump.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
constexpr int kKey = 0x37;

namespace fsys = std::filesystem;
using client::test::Sets;
using velmora::examscreen::CExamScreenDlg;

using client::test::Q;
using client::test::RecordingLoginDlg;
using client::test::TempTts;
using client::test::ThreeCategories;

// A single choice list of four options each, marked for shuffling.
velmora::test::PaperDescription ChoicePaper() {
  auto question = [](const std::string& stem, const std::string& answer) {
    std::string text = "{\\rtf1\\ansi " + stem + "\\par\\pard";
    for (char k = 'A'; k <= 'D'; ++k) text += "\\par HL_" + std::string(1, k) + "=" + stem + "-" + char(k | 0x20);
    return Q(text + "\\par }&&H&&", "DX" + stem, answer);
  };
  velmora::test::PaperDescription p;
  p.candidateId = "0000";
  velmora::test::PaperCategory single{"单项选择题", 0, 0, "2", {question("q1", "B"), question("q2", "D")}};
  p.categories = {single};
  p.files.push_back({"Temp.TTS", TempTts("paper-07")});
  return p;
}

// What the waiting screen showed while its countdown ran.
struct WaitingSeen {
  bool shown = false;
  std::string title, firstClock, lastClock, id, rules;
};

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
    dialog_->SetConnection(&connection_);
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
    poll_.stop();
    screen_.reset();
    delete dialog_.data();
    platform::ui::MessageBus::Detach(mainHandle_);
    if (previousTimers_) platform::ui::SetTimerSource(previousTimers_);
  }

  // Window timers on the fake clock from now on.
  void UseFakeTimers() { previousTimers_ = platform::ui::SetTimerSource(&timers_); }
  // Once the waiting screen is up (modal, from whatever loop runs then): its
  // first tick, the ticks up to the one that shows 1 s, `beforeEnd`, and the
  // tick that ends it. A countdown of 60 seconds is expected.
  void RunWaitingScreen(WaitingSeen* seen, std::function<void()> beforeEnd) {
    poll_.disconnect();
    QObject::connect(&poll_, &QTimer::timeout, [this, seen, beforeEnd] {
      auto* waiting = dynamic_cast<client::CWaitStartDlg*>(QApplication::activeModalWidget());
      if (!waiting) return;
      poll_.stop();
      seen->shown = true;
      seen->title = waiting->windowTitle().toStdString();
      seen->id = waiting->box(1062)->Text();
      seen->rules = waiting->box(1140)->Text();
      timers_.Advance(1000);
      seen->firstClock = waiting->clock()->text();
      timers_.Advance(59000);
      seen->lastClock = waiting->clock()->text();
      beforeEnd();
      timers_.Advance(1000);
    });
    poll_.start(10);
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
  // A new login dialog in place of the last one, nothing posted yet and no
  // exam screen.
  void StartOver() {
    posted_.clear();
    screen_.reset();
    delete dialog_.data();
    dialog_ = new RecordingLoginDlg;
    dialog_->SetConnection(&connection_);
    dialog_->SetMainDialog(mainHandle_);
    dialog_->SetExamScreenSource([this] {
      screen_ = std::make_unique<CExamScreenDlg>(&main_);
      return static_cast<QWidget*>(screen_.get());
    });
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
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  QTimer poll_;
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
  SendPaper(ThreeCategories(" paper-07 "));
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
  // Server time 09:00, 90 minutes, the slot ends at 23:59: now + 90.
  EXPECT_EQ(site_.Rows("select CurrCode, TestID, TestNum, TestCCID, ExamDate, StartTime, EndTime from studentinfo"),
            "1\t12\t3\t1\t2026-12-14\t09:00\t10:30\n");
  EXPECT_TRUE(screen_->extraRecord().IsZero());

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
  ASSERT_TRUE(QTest::qWaitFor([this] { return screen_->questionSelected(); }, velmora::test::kEventWaitMs));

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
  SendPaper(ThreeCategories(std::nullopt));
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

// A ready candidate whose slot starts a minute later waits on the waiting
// screen; when its countdown ends the server clock decides: the start has
// come (the exam screen opens) or not (the message, and the login restarts).
// A slot that has started shows no waiting screen.
TEST_F(PaperStepsTest, WaitingScreenCountsDownToTheStart) {
  ASSERT_TRUE(site_.Sql("update testenvset set examdiscipline='rules of the room', TestSets='" +
                        Sets({{7, '1'}, {12, '0'}, {8, '1'}}) + "'"));
  struct Case {
    const char* start;
    bool clockReachesStart;
    bool waits, opens;
  } cases[] = {
      {"09:01", true, true, true},
      {"09:01", false, true, false},
      {"09:00", false, false, true},
  };
  UseFakeTimers();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + (c.clockReachesStart ? " reached" : ""));
    ASSERT_TRUE(site_.Sql("update systemstate set value='20261214090000';"
                          "update studentinfo set CurrCode=1, TestCCID='1', ExamDate='2026-12-14', StartTime='" +
                          std::string(c.start) + "', EndTime='10:30'"));
    StartOver();
    WaitingSeen seen;
    RunWaitingScreen(&seen, [&] {
      if (c.clockReachesStart) {
        ASSERT_TRUE(site_.Sql("update systemstate set value='20261214090100'"));
      }
    });
    ASSERT_TRUE(dialog_->OnInitDialog());
    dialog_->ticketBox()->setPlainText("1001");
    dialog_->OnOK();  // the waiting screen runs inside
    poll_.stop();
    EXPECT_EQ(seen.shown, c.waits);
    if (c.waits) {
      EXPECT_EQ(seen.title, "HLVM_WAIT");
      EXPECT_EQ(seen.firstClock, "01:00");
      EXPECT_EQ(seen.lastClock, "00:01");
      EXPECT_EQ(seen.id, "1001");
      EXPECT_EQ(seen.rules, "rules of the room");
    }
    ASSERT_TRUE(WaitPosted({client::WM_CLIENT_OPEN_EXAM_SCREEN, client::WM_CLIENT_RESTART_LOGIN}));
    EXPECT_EQ(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN) != nullptr, c.opens);
    EXPECT_EQ(Posted(client::WM_CLIENT_RESTART_LOGIN) != nullptr, !c.opens);
    if (c.opens) {
      EXPECT_TRUE(dialog_->messages.empty()) << Messages();
      ASSERT_TRUE(screen_);
      EXPECT_STREQ(screen_->candidate().ExamineeID, "1001");
      EXPECT_TRUE(screen_->extraRecord().IsZero());
      EXPECT_FALSE(screen_->resumeFlag());
    } else {
      EXPECT_EQ(dialog_->messages, std::vector<std::string>{"无法展示试卷。等待开考界面倒计时结束异常。请重新登录。"});
    }
    // A ready candidate keeps his row: no slot is written onto him.
    EXPECT_EQ(site_.Rows("select CurrCode, StartTime, EndTime from studentinfo"),
              "1\t" + std::string(c.start) + "\t10:30\n");
  }
}

// A candidate moved to this computer (in the exam, Code 3) fetches the
// paper of his TestID, then his saved paper; his row is not marked ready.
TEST_F(PaperStepsTest, MovedCandidateFetchesHisSavedPaper) {
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  EXPECT_EQ(Posted(client::WM_CLIENT_REQUEST_PAPER)->w, 12u);
  SendPaper(ThreeCategories(" paper-07 "));
  Deliver(0x402, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_SAVED_PAPER, client::WM_CLIENT_RESTART_LOGIN})) << Messages();
  ASSERT_TRUE(Posted(client::WM_CLIENT_REQUEST_SAVED_PAPER)) << Messages();
  EXPECT_STREQ(reinterpret_cast<const char*>(Posted(client::WM_CLIENT_REQUEST_SAVED_PAPER)->w), "1001");
  EXPECT_EQ(dialog_->statusText(), "正在下载移机考生试卷...");
  EXPECT_FALSE(dialog_->admission().moved) << "cleared once the saved paper is asked for";
  EXPECT_FALSE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN));
  EXPECT_EQ(fsys::exists(root_->drive('D') / "HLBACKUP" / "KS" / "KSSJ.TTS"), true);

  Deliver(0x405, 1);  // the saved paper arrived
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_OPEN_EXAM_SCREEN, client::WM_CLIENT_RESTART_LOGIN}));
  ASSERT_TRUE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN)) << Messages();
  EXPECT_TRUE(dialog_->messages.empty()) << Messages();
  EXPECT_EQ(dialog_->readyFlag(), -1);
  EXPECT_EQ(site_.Rows("select CurrCode, Code, TestID, TestNum is null, EndTime is null from studentinfo"),
            "2\t3\t12\t1\t1\n");
  ASSERT_TRUE(screen_);
  EXPECT_FALSE(screen_->resumeFlag());
}

// A moved candidate's paper goes only where nothing of the last candidate's
// stays (the admission's table): what is left goes first, however deep; an
// empty folder that cannot itself go (a mount point) is no leftover; what
// stays stops the login before the photo is asked for, rather than leave
// him among another's files.
TEST_F(PaperStepsTest, MovedCandidateStartsOnlyWhereNothingOfTheLastCandidateStays) {
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
  for (const auto& c : client::test::ExamFolderCases()) {
    SCOPED_TRACE(c.label);
    StartOver();
    fsys::remove_all(Exam());
    std::string why;
    std::shared_ptr<void> hold = c.leave(Exam(), &why);
    if (!hold) {
      std::printf("case not made here: %s: %s\n", c.label, why.c_str());
      continue;
    }
    ASSERT_TRUE(dialog_->OnInitDialog());
    dialog_->show();
    dialog_->ticketBox()->setPlainText("1001");
    dialog_->OnOK();
    ASSERT_TRUE(WaitPosted({client::WM_CLIENT_RESTART_LOGIN, client::WM_CLIENT_REQUEST_PHOTO})) << Messages();
    if (c.cleared) {
      EXPECT_TRUE(dialog_->messages.empty()) << Messages();
      EXPECT_TRUE(Posted(client::WM_CLIENT_REQUEST_PHOTO));
      EXPECT_TRUE(fsys::is_directory(Exam()) && fsys::is_empty(Exam()));
    } else {
      EXPECT_EQ(dialog_->messages, std::vector<std::string>{"无法清理残余的考生工作目录，请重新启动，手动清除后重试。CODE:1"});
      EXPECT_FALSE(Posted(client::WM_CLIENT_REQUEST_PHOTO));
      EXPECT_TRUE(Posted(client::WM_CLIENT_RESTART_LOGIN));
      EXPECT_TRUE(fsys::exists(Exam()));
    }
    hold.reset();
    fsys::remove_all(Exam());
  }
}

TEST_F(PaperStepsTest, SavedPaperNotReceivedRestartsWithItsMessage) {
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=3, TestID=12"));
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  SendPaper(ThreeCategories(" paper-07 "));
  Deliver(0x402, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_SAVED_PAPER, client::WM_CLIENT_RESTART_LOGIN})) << Messages();
  Deliver(0x405, 0);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_RESTART_LOGIN}));
  EXPECT_EQ(dialog_->messages, std::vector<std::string>{"无法下载考生试卷复本。请检查考生试卷存在。重新登录。"});
  EXPECT_FALSE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN));
}

// A candidate resuming after a power failure (in the exam, Code 2) goes
// straight from his paper on disk to the exam screen with the resume flag;
// another candidate's paper on disk refuses him.
TEST_F(PaperStepsTest, ResumeTakesThePaperOnDiskAndSetsTheResumeFlag) {
  ASSERT_TRUE(site_.Sql("update studentinfo set CurrCode=2, Code=2, TestID=12, ProNum=5"));
  for (const char* owner : {"1001", "1002"}) {
    SCOPED_TRACE(owner);
    fsys::remove_all(Exam());
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(ThreeCategories(" paper-07 "), kKey, Exam(), &error)) << error;
    ASSERT_TRUE(client::paper::WriteKsHead("D:\\EXAM\\KS\\", kKey, client::paper::MakeKsHead(owner, "T1", 12)));
    StartOver();
    ASSERT_TRUE(dialog_->OnInitDialog());
    dialog_->ticketBox()->setPlainText("1001");
    dialog_->OnOK();
    ASSERT_TRUE(WaitPosted({client::WM_CLIENT_OPEN_EXAM_SCREEN, client::WM_CLIENT_RESTART_LOGIN}));
    EXPECT_FALSE(Posted(client::WM_CLIENT_REQUEST_PHOTO));
    if (std::string(owner) == "1001") {
      ASSERT_TRUE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN)) << Messages();
      EXPECT_TRUE(dialog_->messages.empty()) << Messages();
      ASSERT_TRUE(screen_);
      EXPECT_TRUE(screen_->resumeFlag());
      EXPECT_EQ(site_.Rows("select CurrCode, ProNum from studentinfo"), "2\t0\n");
    } else {
      EXPECT_TRUE(Posted(client::WM_CLIENT_RESTART_LOGIN));
      EXPECT_EQ(dialog_->messages,
                std::vector<std::string>{"无法进行断电续考。重新登录失败。原因是本地已不存在考生试卷。"});
    }
  }
}

// The choice preparation byte (third of the settings) shuffles the options of the unpacked paper
// before it is backed up; the independent Python reader sees every option
// relabelled " X . " with its text kept and the answer letter following it.
TEST_F(PaperStepsTest, LoginShufflesTheChoiceOptions) {
  ASSERT_TRUE(site_.Sql("update testenvset set TestSets='" + Sets({{2, '1'}, {7, '1'}, {12, '0'}, {8, '0'}}) + "'"));
  LogIn();
  Deliver(0x40e, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_REQUEST_PAPER}));
  SendPaper(ChoicePaper());
  Deliver(0x402, 1);
  ASSERT_TRUE(WaitPosted({client::WM_CLIENT_OPEN_EXAM_SCREEN, client::WM_CLIENT_RESTART_LOGIN})) << Messages();
  ASSERT_TRUE(Posted(client::WM_CLIENT_OPEN_EXAM_SCREEN)) << Messages();

  auto before = velmora::test::DumpPaper(source_, kKey);
  auto after = velmora::test::DumpPaper(Exam(), kKey);
  ASSERT_EQ(after.size(), 2u);
  for (auto& [at, question] : after) {
    const std::string stem = "q" + std::to_string(at.second + 1);
    const std::map<char, std::string> options = velmora::test::LabelledOptions(question.text);
    std::set<std::string> texts;
    for (auto& [label, text] : options) texts.insert(text);
    EXPECT_EQ(texts, (std::set<std::string>{stem + "-a", stem + "-b", stem + "-c", stem + "-d"})) << question.text;
    EXPECT_EQ(options.size(), 4u);
    EXPECT_EQ(question.text.find("HL_"), std::string::npos);
    // The answer letter names the option that was right before.
    const char was = before[at].standard[0];
    const char now = question.standard[0];  // a single choice uses the first slot only
    ASSERT_EQ(options.count(now), 1u) << now;
    EXPECT_EQ(options.at(now), stem + "-" + char(was | 0x20));
    EXPECT_EQ(question.offset, before[at].offset);
    EXPECT_EQ(question.length, before[at].length);
  }
  // The backup holds the shuffled paper.
  EXPECT_EQ(velmora::test::Run({"diff", "-r", Exam().string(), (root_->drive('D') / "HLBACKUP" / "KS").string()}), 0);
}

}  // namespace
