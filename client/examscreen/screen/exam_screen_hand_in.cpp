// CExamScreenDlg's time keeping and hand-in: the countdown and the
// Internet watch from the opening, the hand-in with the marking call (key
// lock, finish picture, review password), the stored and verified mark,
// the pack worker, the upload's ending (the backup on a worker of its own)
// and the score display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include <QCoreApplication>

#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_db.h"
#include "client/db/score_key.h"
#include "client/examscreen/screen/answer_pack.h"
#include "client/examscreen/screen/disk_room.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/score_report.h"
#include "client/link/client_messages.h"
#include "client/link/time_query.h"
#include "foundation/share/practice_result.h"
#include "helpers/kestrin/kestrin.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace velmora::examscreen {
namespace {

char Option(const EnvRuleInfo& settings, size_t position) {
  return position < sizeof settings.TestSets ? settings.TestSets[position] : '\0';
}

enum : int {
  kCloseNoServerTime = 3002, kCloseNoEarliest = 3003, kCloseStartNotStored = 3004, kCloseStateNotStored = 3006,
  kClosePackFailed = 3007, kCloseMarkNotStored = 3008,
};


// How often the hand-in looks whether the answers' backup has ended.
constexpr uint32_t kBackupPollMs = 10;
constexpr const char kStepMarking[] = "正在处理考试结果";
// The step a practice's Mark Scroll button names.
constexpr const char kStepScore[] = "评分";

// The block the stored results are read back into.
constexpr size_t kStoredMarkBlock = 102400;

constexpr const char kConfirmFirst[] = "首次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题";
constexpr const char kConfirmSecond[] = "再次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题";
constexpr const char kConfirmLast[] = "最终确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题";

bool Attach(void* connection, client::db::CExamSiteDb* db) {
  if (!connection) return false;
  db->AttachConnection(static_cast<client::db::ExamSiteConnection*>(connection)->handle());
  return true;
}

// Kestrin over a text: mode 1 enciphers to hexadecimal, 0 deciphers.
bool RunKestrin(const std::string& in, const std::string& key, int mode, std::string* out) {
  platform::module::Library library;
  if (!library.Load("Kestrin.dll")) return false;
  auto kestrin = library.Function<KestrinFunction>("Kestrin");
  if (!kestrin) return false;
  std::vector<char> block((in.size() + 7) / 8 * 16 + 2, 0);
  if (!kestrin(block.data(), in.c_str(), key.c_str(), mode)) return false;
  *out = block.data();
  return true;
}

// Ravelle's typing time, asked once more after a second; false after the
// message when it stays negative.
bool ReadTypingTime(CExamScreenDlg& screen, int key, const std::string& id, const std::string& folder, int* typing) {
  *typing = GetTypingTime(key, id, folder);
  if (*typing < 0) {
    platform::time::Sleep(1000);
    *typing = GetTypingTime(key, id, folder);
  }
  if (*typing >= 0) return true;
  char text[256];
  std::snprintf(text, sizeof text, kMessageTypingTime, *typing);
  screen.ShowMessage(text, 0, -1);
  return false;
}

}  // namespace

bool CExamScreenDlg::StartTimeKeeping() {
  if (review_) return true;
  int countdown = 0, early = 0;
  if (practice_) {
    countdown = ComputeSlotLength(candidate_);
  } else {
    client::db::CExamSiteDb db;
    std::string now;
    if (!Attach(database_, &db) || !db.GetServerTime(&now) || !ComputeTimeLimit(now, candidate_, &countdown)) {
      CloseExamScreen(kCloseNoServerTime, false);
      return false;
    }
    if (!ComputeEarliestHandIn(now, candidate_, settings_, &early)) {
      CloseExamScreen(kCloseNoEarliest, false);
      return false;
    }
  }
  CExamClock::Actions actions;
  actions.show = [this](const std::string& t) { clock_->SetText(t); };
  actions.enableScroll = [this] {
    if (CHLBtnST* b = button(IDC_SCROLL)) b->setEnabled(true);
  };
  actions.handIn = [this] { HandIn(1); };
  actions.warn = [this] { ShowMessage(kMessageOneMinute, 0, 20); };
  examClock_ = std::make_unique<CExamClock>(std::move(actions), IsExamMode(), countdown, early);
  if (IsExamMode() && candidate_.StudentValue20 == 5) {  // ProNum 5: record the start of work
    client::db::CExamSiteDb db;
    std::string now;
    Attach(database_, &db);
    const std::string start = db.GetServerTime(&now) && now.size() == 14 ? now.substr(8, 2) + ":" + now.substr(10, 2) : "";
    if (start.empty() || !db.SetStudentUStartTime(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), start)) {
      ShowMessage(kMessageNoStartTime, 0, 10);
      CloseExamScreen(kCloseStartNotStored, false);
      return false;
    }
    if (!db.SetStudentCurrentState(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), 2)) {
      ShowMessage(kMessageNoStartState, 0, 10);
      CloseExamScreen(kCloseStartNotStored, false);
      return false;
    }
  }
  examClock_->Start();
  if (Option(settings_, 19) == '1') {
    platform::ui::WindowHandle self = handle_;
    QWidget* owner = parentWidget();
    platform::ui::WindowHandle ownerHandle = owner ? platform::ui::MessageBus::HandleOf(owner) : 0;
    CInternetWatch::Actions watch;
    watch.probe = internetProbe ? internetProbe : [] { return client::IsInternetReachable(); };
    watch.requestBox = [self](int which) { platform::ui::MessageBus::Post(self, WM_EXAM_WATCH_BOX, which); };
    watch.stopExam = [ownerHandle] { platform::ui::MessageBus::Post(ownerHandle, client::WM_CLIENT_STOP_EXAM, 0, 0); };
    watch_ = std::make_unique<CInternetWatch>(std::move(watch));
    watch_->Start();
  }
  return true;
}

void CExamScreenDlg::OnWatchBox(int which) {
  ShowMessage(which == 1 ? kMessageInternetFirst : kMessageInternetSecond, 0, -1);
  if (watch_) watch_->BoxClosed();
}

void CExamScreenDlg::StopTimeKeeping() {
  if (examClock_) examClock_->Stop();
  if (watch_) watch_->Stop();
}

bool CExamScreenDlg::VerifyPaperOwner() {
  if (!IsExamMode()) return true;
  foundation::CExamPaper paper;
  foundation::KSHEAD head{};
  if (!paper.Open(paperKey_, Folder()) || !paper.GetKSHEAD(&head)) return false;
  uint8_t block[68] = {};
  std::memcpy(block, &head, std::min(sizeof block, sizeof head));
  return PaperOwnerMatches(block, candidate_, settings_, RecordText(settings_.PaperFolder));
}

bool CExamScreenDlg::SetKeyboardLock(bool on) {
  if (keyLock_) {
    if (on) {
      keyLock_->InstallHook();
      keyLock_->DisableEscapeKey(1, 1);
      keyLock_->DisableAllKeys(1, 1);
      keyLock_->HideDesktopIcons(1);
    } else {
      keyLock_->HideDesktopIcons(0);
      keyLock_->DisableEscapeKey(0, 1);
      keyLock_->DisableAllKeys(0, 1);
      keyLock_->UnInstallHook();
    }
  }
  keyboardLocked_ = on;
  return true;
}

void CExamScreenDlg::PumpMessages(uint32_t milliseconds) { platform::ui::MessageBus::PumpFor(milliseconds); }

void CExamScreenDlg::FinishStep(const char* gbk) {
  if (handInUi.finishStep) handInUi.finishStep(gbk);
}

std::string CExamScreenDlg::ScoreReport() {
  std::string report;
  const bool built = BuildScoreReport(RecordText(settings_.PaperFolder), RecordText(candidate_.ExamineeID),
                                      static_cast<unsigned char>(paperKey_), report, [this](int block, int question) {
                                        std::string rtf;
                                        paper_.GetQuestion_Rtf(block, question, &rtf);
                                        return rtf;
                                      });
  // A score without its lines would pass for the whole report.
  if (!built) ShowMessage(kMessageNoScoreReport, 0, 10);
  return report;
}

// The score display of practice and of a marking without hand-in.
void CExamScreenDlg::ShowScore() {
  FinishStep("正在展示评分结果");
  if (keyboardLocked_) SetKeyboardLock(false);
  const std::string report = "显示成绩" + ScoreReport();
  const std::string heading = ScoreHeading(Option(settings_, 22), marking_.total());
  if (!IsTestMode() && handInUi.scoreDialog) handInUi.scoreDialog(report, heading);
}

void CExamScreenDlg::HandIn(int type) {
  if (review_ || gone_) return;
  Busy busy(*this);
  if (handingIn_) {
    BeginHandIn(type);  // ignored, or queued behind a marking without hand-in
    return;
  }
  // A practice's 评分 on a full disk could not end: the person is told and
  // stays at the answers as they are, to free room and score again.
  const bool practiceScore = practice_ && type == 4;
  const std::string paperFolder = RecordText(settings_.PaperFolder);
  if (practiceScore && LacksMarkingRoom(paperFolder)) {
    ShowMessage(DiskFullMessage(paperFolder, kStepScore), 0, -1);
    return;
  }
  if (!VerifyPaperOwner()) {
    CloseExamScreen(kCloseHandInFailed, false);
    return;
  }
  if (type == 2) {
    for (const char* text : {kConfirmFirst, kConfirmSecond, kConfirmLast}) {
      if (ShowMessage(text, 1, 10) != 1) return;  // the exam goes on
    }
    if (gone_ || handingIn_) return;  // the countdown or the server handed in meanwhile
  }
  BeginHandIn(type);
  if (examClock_) examClock_->Stop();
  OnCommand(IDC_HANZI_EXIT);  // ends a running typing question
  fillIn_->SaveAll();         // a blank still being written
  if (typing_.GetControl()) typing_.HandIn();
  if (Option(settings_, 10) == '2' && handInUi.reviewPassword) handInUi.reviewPassword(RecordText(settings_.PaperFolder));
  if (QWidget* panel = handInUi.workPanel ? handInUi.workPanel() : nullptr; panel && panel->isVisible()) {
    panel->hide();
    platform::ui::MessageBus::Send(handle_, WM_EXAM_BACK_FROM_PANEL);
  }
  // An answer-sheet question still open would stay over the finish picture
  // and take answers that are never marked: it ends as the work panel does.
  if (endAnswerEntry) endAnswerEntry();
  if (handInUi.finishPicture) handInUi.finishPicture(true, candidate_);
  // Mark Scroll hands nothing in: the picture says what is being done.
  if (handInUi.finishHeading) handInUi.finishHeading(type == 4 ? kStepMarking : "");
  FinishStep(kStepMarking);
  SetKeyboardLock(true);
  // Only a practice's 评分 goes back to the answers; a hand-in keeps its retry.
  bool fullDisk = false;
  marking_.endsAfterFailure = practiceScore ? std::function<bool()>([&fullDisk, paperFolder] {
    return fullDisk = LacksMarkingRoom(paperFolder);
  })
                                            : std::function<bool()>();
  bool marked = false;
  {
    // The dispatcher's own box for a log it cannot write sends the person
    // to quit and log in again, which starts a practice afresh without the
    // answers: on a full disk the screen's own box below tells instead.
    std::optional<FullDiskBoxHold> hold;
    if (practiceScore) hold.emplace(paperFolder);
    marked = MarkAnswers(type >= 1 && type <= 4 ? type : 0);
  }
  marking_.endsAfterFailure = nullptr;
  if (!marked) {
    if (fullDisk) {
      // The disk filled while the marking ran: back to the answers.
      if (keyboardLocked_) SetKeyboardLock(false);
      ShowMessage(DiskFullMessage(paperFolder, kStepScore), 0, -1);
      EndMarkingOnly();
      return;
    }
    CloseExamScreen(kCloseHandInFailed, false);
    return;
  }
  if (gone_) return;  // the server stopped the exam while the marking ran
  if (type == 4) {
    ShowScore();  // the exam goes on (Mark Scroll shows the screen again)
    EndMarkingOnly();
    return;
  }
  if (practice_) {
    ShowScore();
    // The exit code that carries the result keeps its low 8 bits only: the
    // practice shell reads it whole from its block.
    const int result = PracticeCloseCode(marking_.total());
    foundation::WritePracticeResult(result);
    CloseExamScreen(result, true);
    return;
  }
  FinishStep("正在上传考试结果");
  reportText_.clear();
  reportText_ = ScoreReport();
  if (!StoreMarkResult()) {
    ShowMessage("无法更新考生试卷处理信息。(MF)。", 0, 10);
    CloseExamScreen(kCloseMarkNotStored, false);
    return;
  }
  if (!VerifyStoredMark()) {
    ShowMessage("校验考生试卷处理信息失败。请重新交卷", 0, 10);
    CloseExamScreen(kCloseMarkNotStored, false);
    return;
  }
  if (gone_) return;
  OnStartPack(1);
}

bool CExamScreenDlg::MarkAnswers(int type) {
  hide();
  if (IsExamMode() && type != 4) {
    client::db::CExamSiteDb db;
    StudentInfoRecord fresh{};
    if (!Attach(database_, &db) || !db.GetStudentInfo(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), &fresh)) {
      ShowMessage("无法获取考生信息（状态校验）。请检测网络。重新启动。", 0, 10);
      return false;
    }
    if (fresh.CurrCode == 5) {
      ShowMessage("当前考生已被设定为“补考”状态。当前试卷已声明作废，拒绝交卷。请考生重新登录，参加补考。", 0, 600);
      return false;
    }
    std::string now;
    db.GetServerTime(&now);
    const std::string end = EndTimeFromServerTime(now);
    if (end.empty() || !db.SetStudentUEndTime(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), end)) {
      ShowMessage("无法提交考生考试结束时间。请检测网络。重新启动。", 0, 10);
      return false;
    }
    std::snprintf(candidate_.StudentText16, sizeof candidate_.StudentText16, "%s", end.c_str());
  }
  CleanFileNames(RecordText(settings_.PaperFolder));
  const std::string folder = RecordText(settings_.PaperFolder), id = RecordText(candidate_.ExamineeID);
  int typing = 0;
  if (!ReadTypingTime(*this, paperKey_, id, folder, &typing)) return false;
  typingTime_ = typing;
  int sysmenu = 0, quizzes = 0;
  foundation::CExamPaper paper;
  if (paper.Open(paperKey_, Folder())) {
    paper.GetSysmenuCount(&sysmenu);
    paper.GetQuizTotalCount(&quizzes);
  }
  MarkingRequest r;
  r.resultsSize = MarkResultsSize(sysmenu, quizzes);
  r.typingMinutes = settings_.EnvValue11;
  r.typingTime = typing;
  r.examineeId = id;
  r.examineeName = RecordText(candidate_.ExamineeName);
  r.testId = candidate_.TestID;
  r.chineseInputMode = ChineseInputModeArgument(Option(settings_, 13));
  r.paperKey = paperKey_;
  r.paperFolder = folder;
  r.markingKind = markingKind_;
  r.requiredCount = settings_.EnvValue24;
  if (!marking_.showMessage) marking_.showMessage = [this](const std::string& t, int m, int s) { return ShowMessage(t, m, s); };
  marking_.runtimeLog = [folder, id](const std::string& note) { WriteRunTimeLog(folder, id, note); };
  return marking_.Mark(r);
}

bool CExamScreenDlg::StoreMarkResult() {
  const uint8_t key = static_cast<uint8_t>(paperKey_);
  const std::string folder = RecordText(settings_.PaperFolder), id = RecordText(candidate_.ExamineeID);
  int typing = 0;
  if (!ReadTypingTime(*this, paperKey_, id, folder, &typing)) return false;
  typingTime_ = typing;
  std::string log = marking_.log();
  std::string score;
  char total[64];
  std::snprintf(total, sizeof total, "%.2f", marking_.total());
  const std::string scoreKey = client::db::MakeScoreKey(RecordText(candidate_.ExamineeID), RecordText(candidate_.TestCCID),
                                                        RecordText(candidate_.ExamDate), RecordText(candidate_.testflag),
                                                        RecordText(candidate_.StudentText16));
  if (!RunKestrin(total, scoreKey.substr(0, 16), 1, &score)) {
    ShowMessage("无法调用Kestrin。(LF)", 0, 10);
    return false;
  }
  ScrambleBuffer(reinterpret_cast<uint8_t*>(log.data()), log.size(), 1, key);
  std::vector<uint8_t>& results = marking_.results();
  ScrambleBuffer(results.data(), results.size(), 1, key);
  client::db::CExamSiteDb db;
  if (!Attach(database_, &db) ||
      !db.SetStudentMarkInfo(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), score, log,
                             std::string(results.begin(), results.end()), marking_.typedCount(), typingTime_)) {
    ShowMessage("无法更新考生试卷处理信息。(LF)", 0, 10);
    return false;
  }
  return true;
}

bool CExamScreenDlg::VerifyStoredMark() {
  FinishStep("正在验证信息完整性");
  client::db::CExamSiteDb db;
  std::string stored, mark, code, testNum;
  if (!Attach(database_, &db)) return false;
  db.GetStudentMarkInfo(RecordText(candidate_.testflag), RecordText(candidate_.ExamineeID), &stored, &mark, &code, &testNum);
  // The stored results come back into a block of fixed size: a longer blob
  // is not what was stored here and does not verify.
  if (mark.size() > kStoredMarkBlock) return false;
  std::string plain;
  if (!RunKestrin(stored, code.substr(0, 16), 0, &plain)) return false;
  ScrambleBuffer(reinterpret_cast<uint8_t*>(mark.data()), mark.size(), 0, static_cast<uint8_t>(paperKey_));
  const double sum = SumMarkResults(reinterpret_cast<const uint8_t*>(mark.data()), mark.size(), std::atoi(testNum.c_str()));
  return ScoreTextMatches(plain, sum);
}

platform::ui::LParam CExamScreenDlg::OnStartPack(platform::ui::WParam wParam) {
  if (wParam != 1 || gone_) return 0;
  FinishStep("正在更新考生状态");
  FinishStep("正在处理考生答卷");
  const std::string folder = RecordText(settings_.PaperFolder), id = RecordText(candidate_.ExamineeID);
  const platform::ui::WindowHandle self = handle_;
  std::thread([folder, id, self, packed = hooks.packed] {
    const int code = PackAnswers(folder, id);
    if (packed) packed();
    platform::ui::MessageBus::Post(self, WM_EXAM_PACK_DONE, static_cast<platform::ui::WParam>(code));
  }).detach();
  return 1;
}

platform::ui::LParam CExamScreenDlg::OnPackDone(int code) {
  const std::string folder = RecordText(settings_.PaperFolder), id = RecordText(candidate_.ExamineeID);
  if (code != 0) {
    int seconds = -1;
    const char* text = PackErrorMessage(code, &seconds);
    ShowMessage(text, 0, seconds);
    ShowMessage(kMessagePackFailed, 0, 10);
    CloseExamScreen(kClosePackFailed, false);
    return 0;
  }
  // The worker may report before the archive can be opened: look again
  // while the screen's messages run.
  const std::string archive = AnswerArchivePath(folder, id);
  for (int misses = 0; !platform::fs::Exists(archive) || !IsFileWritable(archive);) {
    if (++misses == 5) {
      ShowMessage("本地的考生答卷压缩包不存在或无法通过写权限验证。请稍后重试。", 0, 10);
      CloseExamScreen(kClosePackFailed, false);
      return 0;
    }
    PumpMessages(3000);
    if (gone_) return 0;  // the server stopped the exam meanwhile: its database is closed
  }
  // An archive whose size cannot be read ends like a failed pack: the
  // close releases the key lock instead of leaving a hidden, locked screen.
  std::optional<uint64_t> size = platform::fs::FileSize(archive);
  if (!size) {
    ShowMessage("无法读取压缩包文件大小", 0, -1);
    CloseExamScreen(kClosePackFailed, false);
    return 0;
  }
  client::db::CExamSiteDb db;
  const bool attached = Attach(database_, &db);
  if (!attached || !db.SetStudentScrollPackSize(RecordText(candidate_.testflag), id, static_cast<long>(*size))) {
    ShowMessage("无法更新压缩包文件大小", 0, -1);
  }
  FinishStep("正在更新考生状态");
  if (!attached || !db.SetStudentCurrentState(RecordText(candidate_.testflag), id, 3)) {
    ShowMessage("无法更新考生当前状态。请监考机进行处理。(EXAM ED)", 0, 10);
    CloseExamScreen(kCloseStateNotStored, false);
    return 0;
  }
  FinishStep("正在上传考生答卷");
  if (QWidget* owner = parentWidget()) {
    platform::ui::MessageBus::Post(platform::ui::MessageBus::HandleOf(owner), client::WM_CLIENT_UPLOAD_ANSWERS,
                                   reinterpret_cast<platform::ui::WParam>(candidate_.ExamineeID));
  }
  return 1;
}

platform::ui::LParam CExamScreenDlg::OnUploadDone(int result) {
  const std::string id = RecordText(candidate_.ExamineeID);
  if (result != 1) {
    ShowMessage("无法上传答卷包。请监考机处理。", 0, 10);
    client::db::CExamSiteDb db;
    if (!Attach(database_, &db) || !db.SetStudentAbnormalState(RecordText(candidate_.testflag), id, "006")) {
      ShowMessage("无法更新考生异常状态。请监考机进行处理。", 0, 10);
    }
  }
  // Copying the answers and packing the copy take as long as the answers
  // are large: they run beside the screen's messages, so that the finish
  // picture stays painted and the client answers meanwhile.
  // A file in use is told in a box on this thread, and the backup waits for
  // the person's answer (the loop below keeps this thread's messages going).
  auto tell = [](const std::string& text) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&text] { platform::ui::MessageBox(text, "", platform::ui::MB_OK); },
        Qt::BlockingQueuedConnection);
  };
  std::future<bool> backup = std::async(std::launch::async, [folder = RecordText(settings_.PaperFolder), id, tell] {
    return BackupAnswerPack(folder, id, tell);
  });
  while (backup.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) PumpMessages(kBackupPollMs);
  const bool backedUp = backup.get();
  if (gone_) return 1;  // the server stopped the exam meanwhile: its database is closed
  FinishStep("正在清理环境");
  std::string address, host;
  client::db::CExamSiteDb site;
  if (handInUi.stationAddress && handInUi.stationAddress(&address, &host) && Attach(database_, &site)) {
    site.SetComputerInfo(address, host, 0);
  }
  if (Option(settings_, 9) == '1') {
    FinishStep("正在展示评分结果");
    if (keyboardLocked_) SetKeyboardLock(false);
    if (handInUi.scoreDialog) handInUi.scoreDialog(reportText_, ScoreHeading(Option(settings_, 22), marking_.total()));
  }
  CloseExamScreen(kCloseUploadEnded, backedUp);
  return 1;
}

}  // namespace velmora::examscreen
