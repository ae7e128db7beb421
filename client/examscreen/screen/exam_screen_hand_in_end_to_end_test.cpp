// End to end: the main dialog linked to the exam-server emulator
// (tests/peers/examserver) and connected to a real MariaDB opens the exam
// screen on a paper of two web-page questions; the candidate's answers lie
// in the paper folder. The server orders the collection of the answers:
// the exam screen hands in, the real Quillon marks the paper, the mark is
// stored and verified, the answers are packed by Squale and uploaded to
// the emulator through the main dialog's link. The score in the database,
// deciphered by the cipher model, equals the sum of the stored results
// that Python computes. When the server drops the link before the upload,
// the hand-in ends as a failed upload and the packed answers stay on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <optional>

#include "client/app/client_main_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/app/login_testutil.h"
#include "client/app/machine_layers.h"
#include "client/app/server_requests.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_testutil.h"
#include "client/link/client_messages.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/qt_message_sink.h"
#include "tests/peers/examserver/exam_server_await.h"
#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/qt_app.h"

namespace velmora::examscreen {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace fsys = std::filesystem;
using test::HandInPaper;
using velmora::test::ExamServerPeer;
using velmora::test::ServerEvent;

constexpr const char* kArchive = "D:\\KS\\0001PB\\0001.HLC";

class HandInEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!site_.Create("velmora_handin_e2e", &why)) VELMORA_DB_SKIP_UNLESS_REQUIRED(why);
    ASSERT_TRUE(paper_.Write(&why)) << why;
    paper_.AnswerQuestions();
    ASSERT_TRUE(site_.Sql(HandInPaper::SiteRows()));
    ASSERT_TRUE(peer_.running());
    main_.SetDisplay(&display_);
    main_.SetPower(&power_);
    main_.SetExitFunction([this](int code) { exits_.push_back(code); });
    // A refused practice start sets the dialog up without its own connection.
    platform::process::SetCommandLine("Velmora.exe [HLX]1,x[HLY]");
    ASSERT_TRUE(main_.OnInitDialog());
    exits_.clear();
    platform::process::SetCommandLine("Velmora.exe");
    velmora::test::WriteFile(*platform::fs::ToNative(main_.programFolder() + "HLVMVer.dat"), "  v5.0a \r\n");
    client::db::ExamSiteAccount account;
    account.user = site_.user();
    account.password = site_.password();
    account.port = site_.port();
    main_.SetDatabaseAccount(account);
    main_.SetServerAddress("127.0.0.1");
    main_.SetServerPort(std::to_string(peer_.tcpPort()));
    ASSERT_TRUE(main_.OpenServerLink());
    ASSERT_TRUE(peer_.WaitEvent("connected"));
    main_.RequestVersion();
    ASSERT_TRUE(peer_.WaitEvent("comm", [](const ServerEvent& e) { return e.Field("code") == "1501"; }));
    ASSERT_TRUE(peer_.Command("comm code=1502 text=" +
                              ExamServerPeer::Hex(site_.database() + ",," +
                                                  std::to_string(HandInPaper::kKey + client::kPaperKeyOffset))));
    ASSERT_TRUE(main_.ConnectDatabase("127.0.0.1")) << main_.lastError();
    ASSERT_TRUE(main_.LoadTestSettings());
    ASSERT_EQ(main_.paperKey(), HandInPaper::kKey);

    // What the login hands over, then the main dialog opens the screen.
    client::db::CExamSiteDb db;
    db.AttachConnection(main_.databaseHandle());
    StudentInfoRecord candidate{};
    ASSERT_TRUE(db.GetStudentInfo(HandInPaper::kFlag, "0001", &candidate)) << db.GetLastErrorText();
    screen_ = &main_.ExamScreen();
    screen_->SetExamContext(main_.testSettings(), candidate, EnvRuleEntry{}, {});
    screen_->messageBox = [this](const std::string& text, int, int) {
      messages_.push_back(text);
      return 1;
    };
    platform::ui::MessageBus::Send(main_.handle(), client::WM_CLIENT_OPEN_EXAM_SCREEN);
    ASSERT_FALSE(screen_->windowGone()) << Last();
    ASSERT_EQ(screen_->questions().size(), 2u);
  }

  // The server orders the collection of the answers: the upload of the
  // archive once the screen has gone; nullopt when either does not come
  // within boundMs.
  std::optional<ServerEvent> CollectAnswers(uint32_t boundMs = velmora::test::kEventWaitMs) {
    QPointer<CExamScreenDlg> screen(screen_);
    const size_t from = peer_.EventCount();
    if (!peer_.Command("comm code=1203")) return std::nullopt;
    std::optional<ServerEvent> upload = Await("file", IsAnswerArchive, from, boundMs);
    if (!upload || !QTest::qWaitFor([&] { return screen.isNull() || screen->windowGone(); }, static_cast<int>(boundMs)))
      return std::nullopt;
    return upload;
  }
  std::string Last() const { return messages_.empty() ? std::string() : messages_.back(); }
  std::optional<ServerEvent> Await(const std::string& kind, const std::function<bool(const ServerEvent&)>& match,
                                   size_t from, uint32_t boundMs = velmora::test::kEventWaitMs) {
    return velmora::test::AwaitWithEvents(peer_, kind, match, from, boundMs);
  }
  static bool IsAnswerArchive(const ServerEvent& e) {
    return e.Bytes("target") == "Answers\\0001\\0001.HLC" && e.Field("type") == "SCRL";
  }
  std::string Sha256Of(const std::string& path) {
    std::string out;
    velmora::test::Run({"sha256sum", paper_.Native(path).string()}, &out);
    return out.substr(0, 64);
  }

  velmora::test::ExamSiteTestDb site_;
  HandInPaper paper_;
  ExamServerPeer peer_;
  client::RecordingDisplay display_{1366, 768};
  client::RecordingPower power_;
  std::vector<int> exits_;
  client::CClientMainDlg main_;
  CExamScreenDlg* screen_ = nullptr;
  std::vector<std::string> messages_;
};

TEST_F(HandInEndToEndTest, CollectedAnswersAreMarkedStoredPackedAndUploaded) {
  const std::optional<ServerEvent> upload = CollectAnswers();
  ASSERT_TRUE(upload) << Last();
  EXPECT_TRUE(messages_.empty()) << Last();

  // The server got the archive as it lies on disk; it holds the answers.
  EXPECT_EQ(upload->Field("sha256"), Sha256Of(kArchive));
  EXPECT_EQ(test::UnpackedAnswer(kArchive, "WEB2\\index.htm"), HandInPaper::FailingPage());
  // The database: finished, the end time, the archive's size, a score
  // that equals the sum of the stored results.
  const test::StoredMark stored = test::ReadStoredMark(site_, HandInPaper::kFlag, "0001", HandInPaper::kKey);
  EXPECT_EQ(stored.endTime, "09:00");
  EXPECT_DOUBLE_EQ(stored.resultSum, HandInPaper::kExpectedTotal);
  char total[16];
  std::snprintf(total, sizeof total, "%.2f", stored.resultSum);
  EXPECT_EQ(stored.plainScore, total);
  EXPECT_EQ(site_.Rows("select CurrCode, Code, Remark from studentinfo"),
            "3\t0\t" + std::to_string(*platform::fs::FileSize(kArchive)) + "\n");
  EXPECT_TRUE(platform::fs::Exists(BackupArchivePath(HandInPaper::kFolder, "0001")));
  EXPECT_TRUE(exits_.empty());
}

// An answer of 16 MB that does not compress: the archive passes 10 MB, and
// its size (eight digits and more) is stored as the hand-in reports it, with
// no message to the candidate.
TEST_F(HandInEndToEndTest, AnArchiveOfTenMegabytesOrMoreHasItsSizeStored) {
  std::string noise;
  ASSERT_EQ(velmora::test::Run({"head", "-c", "16777216", "/dev/urandom"}, &noise), 0);
  ASSERT_EQ(noise.size(), 16u << 20);
  velmora::test::WriteFile(paper_.Native(std::string(HandInPaper::kFolder) + "\\WEB1\\video.bin"), noise);
  // Marking, packing and sending 16 MB take the sanitized build 45 s on a
  // busy two-core machine: the wait is four times the usual one.
  const std::optional<ServerEvent> upload = CollectAnswers(4 * velmora::test::kEventWaitMs);
  ASSERT_TRUE(upload) << Last();
  EXPECT_TRUE(messages_.empty()) << Last();
  EXPECT_EQ(upload->Field("sha256"), Sha256Of(kArchive));
  const uintmax_t size = fsys::file_size(paper_.Native(kArchive));
  EXPECT_GE(size, 10000000u);
  EXPECT_EQ(site_.Rows("select CurrCode, Remark from studentinfo"), "3\t" + std::to_string(size) + "\n");
  EXPECT_EQ(test::UnpackedAnswer(kArchive, "WEB1\\video.bin"), noise);
  // The candidate's row still reads whole.
  client::db::CExamSiteDb db;
  db.AttachConnection(main_.databaseHandle());
  StudentInfoRecord candidate{};
  EXPECT_TRUE(db.GetStudentInfo(HandInPaper::kFlag, "0001", &candidate)) << db.GetLastErrorText();
}

TEST_F(HandInEndToEndTest, AnUploadTheServerInterruptedLeavesTheAnswersForARetry) {
  QPointer<CExamScreenDlg> screen(screen_);
  // The server drops the link and takes no new one (the client tries again
  // at once); the candidate's time runs out meanwhile.
  size_t from = peer_.EventCount();
  ASSERT_TRUE(peer_.Command("listen on=0"));
  ASSERT_TRUE(peer_.Command("close client=last"));
  ASSERT_TRUE(Await("closed", {}, from));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main_.IsServerConnected(); }, velmora::test::kEventWaitMs));
  screen_->HandIn(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull() || screen->windowGone(); }, velmora::test::kEventWaitMs));
  EXPECT_EQ(messages_, std::vector<std::string>{"无法上传答卷包。请监考机处理。"});
  EXPECT_EQ(site_.Rows("select CurrCode, Code from studentinfo"), "3\t6\n");

  // The packed answers are still there, whole, for the recollection that
  // the server orders once the link is back.
  ASSERT_TRUE(platform::fs::Exists(kArchive));
  EXPECT_EQ(test::UnpackedAnswer(kArchive, "WEB1\\index.htm"), HandInPaper::PassingPage());
  EXPECT_EQ(test::UnpackedAnswer(kArchive, "WEB2\\index.htm"), HandInPaper::FailingPage());
  EXPECT_TRUE(platform::fs::Exists(BackupArchivePath(HandInPaper::kFolder, "0001")));
}

// The answer folder holds a tree 3,000 folders deep (paths past 4,096
// bytes) and an empty folder: the hand-in marks, packs, uploads and backs
// up in time, and both archives hold the tree whole and the empty folder.
// How long the screen's thread went without answering a timer is printed.
TEST_F(HandInEndToEndTest, ATreeDeeperThanAPathCanNameIsHandedInAndBackedUpWhole) {
  const std::string folder = HandInPaper::kFolder;
  const std::string empty = "\xe5\xa4\x87\xe4\xbb\xbd";  // WIN1\备份, as the name is on disk
  ASSERT_TRUE(velmora::test::MakeDeepChain(paper_.Native(folder + "\\deep"), 3000, "bottom"));
  fsys::create_directories(paper_.Native(folder + "\\WIN1") / empty);
  QElapsedTimer since;
  qint64 longest = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, since.restart()); });
  since.start();
  tick.start(10);
  const std::optional<ServerEvent> upload = CollectAnswers();
  tick.stop();
  velmora::test::RemoveDeepChain(paper_.Native(folder + "\\deep"));
  ASSERT_TRUE(upload) << Last();
  std::printf("the screen's thread answered no timer for at most %lld ms\n", static_cast<long long>(longest));
  EXPECT_TRUE(messages_.empty()) << Last();
  for (const std::string& archive : {std::string(kArchive), BackupArchivePath(folder, "0001")}) {
    SCOPED_TRACE(archive);
    EXPECT_EQ(test::UnpackedAnswer(archive, "WEB2\\index.htm"), HandInPaper::FailingPage());
    const fsys::path out = paper_.Native(archive + ".unpacked");
    EXPECT_EQ(velmora::test::ReadDeepChain(out / "deep"), std::make_pair(3000, std::string("bottom")));
    EXPECT_TRUE(fsys::is_directory(out / "WIN1" / empty) && fsys::is_empty(out / "WIN1" / empty));
    velmora::test::RemoveDeepChain(out / "deep");
  }
}

// At the end of a slot the countdown's hand-in and the server's collection
// order coincide. Quillon's marking dialog runs its own event loop (as in
// the program), where the collection arrives: it is ignored, and the one
// hand-in ends with one upload and the candidate finished.
TEST_F(HandInEndToEndTest, TheCountdownAndTheCollectionOrderTogetherUploadOnce) {
  QPointer<CExamScreenDlg> screen(screen_);
  platform::ui::QtModalHost host;
  platform::ui::ModalHost* previous = platform::ui::SetModalHost(&host);
  const size_t from = peer_.EventCount();
  platform::ui::MessageBus::Post(screen_->handle(), WM_EXAM_FORCE_HANDIN);  // the collection order (1203)
  screen_->HandIn(1);                                                        // the countdown at zero
  auto upload = Await("file", IsAnswerArchive, from);
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull() || screen->windowGone(); }, velmora::test::kEventWaitMs));
  platform::ui::SetModalHost(previous);
  ASSERT_TRUE(upload) << Last();
  EXPECT_TRUE(messages_.empty()) << Last();
  QTest::qWait(200);  // a second upload would have started by now
  size_t uploads = 0;
  const std::vector<ServerEvent> events = peer_.Events();
  for (size_t i = from; i < events.size(); ++i) uploads += events[i].kind == "file" && IsAnswerArchive(events[i]);
  EXPECT_EQ(uploads, 1u);
  EXPECT_EQ(site_.Rows("select CurrCode from studentinfo"), "3\n");
}

// The server stops the exam (1205) while the hand-in waits for its new
// archive, which another program holds open for a moment (the pack step
// looks again while the screen's messages run): after the stop nothing of
// the closed screen shows, no box about the database the stop closed; the
// hand-in ends quietly. The boxes are the client's own windows, looked for
// among the application's.
TEST_F(HandInEndToEndTest, AServerStopWhileTheHandInPacksLeavesNothingOfTheScreen) {
  QPointer<CExamScreenDlg> screen(screen_);
  screen_->messageBox = [this](const std::string& text, int mode, int seconds) {
    client::CMessageBoxDlg box(screen_);
    return box.Show(text, mode, seconds, "");
  };
  platform::fs::File holder;
  std::atomic<bool> held{false};
  bool stopSent = false, released = false;
  std::vector<std::string> boxes;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = dynamic_cast<client::CMessageBoxDlg*>(w);
      if (!box || !box->isVisible()) continue;
      boxes.push_back(box->logic().text());
      box->done(client::MessageBoxLogic::kBack);
    }
    // Once the archive is held the stop comes; once the stop is in, the
    // archive is let go.
    if (held && !stopSent) stopSent = peer_.Command("comm code=1205");
    if (stopSent && !released && (screen.isNull() || screen->windowGone())) {
      holder.Close();
      released = true;
    }
  });
  watch.start(5);
  screen_->hooks.packed = [&] {
    held = holder.Open(kArchive, platform::fs::kAccessRead, platform::fs::kShareRead, platform::fs::kOpenExisting);
  };
  const std::string state = site_.Rows("select CurrCode, Remark from studentinfo");
  ASSERT_TRUE(peer_.Command("comm code=1203"));  // collect the answers
  // The screen goes once its hand-in has returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen.isNull(); }, velmora::test::kEventWaitMs)) << Last();
  EXPECT_TRUE(held && stopSent && released);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(site_.Rows("select CurrCode, Remark from studentinfo"), state);  // the hand-in went no further
}

}  // namespace
}  // namespace velmora::examscreen
