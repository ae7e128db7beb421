// The login dialog's paper steps: the photo, paper and saved-paper requests
// to the main dialog and their answers, the unpack result, the ready state
// in the database, the waiting screen and the hand-over of the records to
// the exam screen. Every step runs on the user-interface thread; only the
// unpack runs on the worker (paper_fetch.h). A failure ends in a restart of
// the login, except a failed unpack, which leaves the dialog as it is.
#include "client/app/login_dlg.h"

#include <optional>
#include <utility>

#include "client/app/option_shuffle.h"
#include "client/app/saved_paper_folders.h"
#include "client/app/wait_start_dlg.h"
#include "client/db/exam_site_db.h"
#include "client/db/sql_format.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"
#include "foundation/paper/exam_paper.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"

namespace client {

namespace tm = platform::time;
namespace ui = platform::ui;

namespace {

constexpr const char kNoExamFolder[] = "无法创建考生试卷目录。请检查本地硬盘写权限存在。重新登录。";

enum : uint32_t {
  WM_LOGIN_PAPER_RECEIVED = 0x402,
  WM_LOGIN_SAVED_PAPER_RECEIVED = 0x405,
  WM_LOGIN_PHOTO_RECEIVED = 0x40e,
};

#define FIELD(f) db::FieldText(f)

// The text into a fixed field, cut to fit, zero-terminated.
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  std::snprintf(field, N, "%s", text.c_str());
}

}  // namespace

std::string CLoginDlg::statusText() const { return status_->Text(); }

void CLoginDlg::SetStatus(const char* gbk) {
  status_->SetText(gbk);
  examscreen::CTransparentEdit::PumpMessagesFor(100);
}

ui::LParam CLoginDlg::OnMessage(uint32_t id, ui::WParam wParam, ui::LParam) {
  switch (id) {
    case WM_LOGIN_PHOTO_RECEIVED: OnPhotoReceived(wParam == 1); return 1;
    case WM_LOGIN_PAPER_RECEIVED: OnPaperReceived(wParam == 1); return 1;
    case WM_LOGIN_SAVED_PAPER_RECEIVED: OnSavedPaperReceived(wParam == 1); return 1;
    case paper::kUnpackDone: OnPaperUnpacked(static_cast<int>(wParam)); return 1;
    default: return 0;
  }
}

bool CLoginDlg::OwnRequestPhoto() {
  DeleteFolderTree(paperFolder_);
  tm::Sleep(1000);
  // The paper never goes in beside what the last candidate left.
  if (!ExamFolderCleared(paperFolder_)) {
    ShowLoginMessage(kMsgFolderNotCleared);
    return false;
  }
  bool made = false;
  for (int attempt = 0; attempt < 5 && !made; ++attempt) {
    made = platform::fs::CreateDirectories(paperFolder_);
    if (!made) tm::Sleep(500);
  }
  if (!made) {
    ShowLoginMessage(kNoExamFolder);
    return false;
  }
  SetStatus("正在下载考生照片...");
  return main_ && ui::MessageBus::Post(main_, WM_CLIENT_REQUEST_PHOTO,
                                       reinterpret_cast<ui::WParam>(state_.candidate.ExamineeID), 0);
}

void CLoginDlg::OnPhotoReceived(bool received) {
  if (!received) {
    ShowLoginMessage("无法下载照片。请检查考生照片存在。重新登录。");
    RestartLogin();
    return;
  }
  SetStatus("正在下载考生试卷...");
  const ui::LParam module = state_.settings.EnvValue21 > 1 ? state_.candidate.EMkCode : 0;
  if (main_) ui::MessageBus::Post(main_, WM_CLIENT_REQUEST_PAPER, static_cast<ui::WParam>(admission_.paperNumber), module);
}

void CLoginDlg::OnPaperReceived(bool received) {
  if (!received) {
    ShowLoginMessage("无法下载试卷。请检查考生试卷存在。重新登录。");
    RestartLogin();
    return;
  }
  SetStatus("正在处理考生试卷...");
  const std::string archive = paper::PaperArchiveName(paperFolder_, admission_.paperNumber,
                                                      state_.candidate.EMkCode, state_.settings.EnvValue21);
  if (!unpacker_.Start(archive, paperFolder_, handle_)) OnPaperUnpacked(paper::kUnpackFailed);
}

void CLoginDlg::OnPaperUnpacked(int result) {
  paper::PaperContext context;
  context.paperFolder = paperFolder_;
  context.key = paperKey_;
  context.examineeId = FIELD(state_.candidate.ExamineeID);
  context.testflag = FIELD(state_.candidate.testflag);
  context.paperCheckText = FIELD(state_.settings.EnvText16);
  context.paperNumber = admission_.paperNumber;
  if (state_.settings.TestSets[2] == '1') {
    context.shuffleChoices = [this] {
      CChoiceShuffler shuffler;
      return shuffler.ShuffleChoiceOptions(paperKey_, paperFolder_ + "SYSMENU.TTS", paperFolder_ + "KSSJ.TTS");
    };
  }
  // The status line of the backup shows while it runs.
  if (result == paper::kUnpacked) SetStatus("正在备份考生试卷...");
  const paper::ProcessOutcome outcome = paper::ProcessUnpackedPaper(result, context);
  if (outcome.next != paper::ProcessOutcome::kGoOn) {
    if (!outcome.message.empty()) ShowLoginMessage(outcome.message);
    if (outcome.next == paper::ProcessOutcome::kRestart) RestartLogin();
    return;  // an unpack failure leaves the login where it is
  }
  SetStatus("正在更新考生状态...");
  const bool ok = admission_.moved ? RequestSavedPaper() : MarkCandidateReady() && ShowPaper();
  if (!ok) RestartLogin();
}

bool CLoginDlg::RequestSavedPaper() {
  SetStatus("正在下载移机考生试卷...");
  admission_.moved = false;
  if (!platform::fs::CreateDirectories(paperFolder_)) {
    ShowLoginMessage(kNoExamFolder);
    return false;
  }
  // His question folders come back as he left them, not over the fresh ones.
  std::optional<std::string> aside = SetFreshFoldersAside(paperFolder_);
  if (!aside) {
    ShowLoginMessage(kNoExamFolder);
    return false;
  }
  freshAside_ = *aside;
  return main_ && ui::MessageBus::Post(main_, WM_CLIENT_REQUEST_SAVED_PAPER,
                                       reinterpret_cast<ui::WParam>(state_.candidate.ExamineeID), 0);
}

void CLoginDlg::OnSavedPaperReceived(bool received) {
  if (!received) {
    ShowLoginMessage("无法下载考生试卷复本。请检查考生试卷存在。重新登录。");
    RestartLogin();
    return;
  }
  const std::string aside = std::exchange(freshAside_, std::string());
  if (!aside.empty() && !TakeBackFreshFolders(paperFolder_, aside)) {
    ShowLoginMessage(kNoExamFolder);
    RestartLogin();
    return;
  }
  if (!ShowPaper()) RestartLogin();
}

bool CLoginDlg::OwnCheckLocalPaper() {
  return paper::CheckLocalPaper(paperFolder_, paperKey_, FIELD(state_.candidate.ExamineeID),
                                FIELD(state_.candidate.testflag), FIELD(state_.settings.EnvText16));
}

bool CLoginDlg::MarkCandidateReady() {
  db::CExamSiteDb db;
  db.AttachConnection(connectionHandle());
  const std::string testflag = FIELD(state_.candidate.testflag), id = FIELD(state_.candidate.ExamineeID);
  // A new candidate becomes ready only while his row still says new, so
  // that a second workstation logging the same candidate in loses.
  const int expected =
      state_.candidate.CurrCode == 5 || state_.settings.EnvValue6 == 1 ? db::CExamSiteDb::kAnyState : 0;
  if (!db.SetStudentCurrentState(testflag, id, 1, expected)) {
    ShowLoginMessage("无法更新考生就绪状态。可能本考生已在其他工作站登录。请检查考生当前状态。重新登录。");
    return false;
  }
  readyFlag_ = 1;
  std::string address, host;
  if (!GetLocalHostAddress(&address, &host) || host.empty()) {
    ShowLoginMessage("无法提交学生HOST相关信息。请检查网络连接。重新登录。");
    return false;
  }
  foundation::CExamPaper paperFile;
  paperFile.Open(GetPaperKey(), paperFolder_);
  int questions = 0;
  if (!paperFile.GetSysmenuCount(&questions)) questions = 0;
  if (!db.SetStudentReadyInfo(testflag, id, address, host, questions)) {
    ShowLoginMessage("无法提交考生题目数量信息。请检查网络连接。重新登录。");
    return false;
  }
  if (state_.settings.TestSets[0] == '0') {
    if (!db.SetStudentScrollIDInfo(testflag, id, admission_.paperNumber)) {
      ShowLoginMessage("无法提交考生试卷号信息。请检查网络连接。重新登录。");
      return false;
    }
    // The record handed to the exam screen carries the drawn paper as the
    // row does, so that its trace rows name the paper the candidate has.
    state_.candidate.TestID = admission_.paperNumber;
  }
  return true;
}

int32_t CLoginDlg::SecondsUntilStart() {
  db::CExamSiteDb db;
  db.AttachConnection(connectionHandle());
  std::string now;
  db.GetServerTime(&now);
  return client::SecondsUntilStart(state_.settings, state_.candidate, now);
}

bool CLoginDlg::OwnShowPaper() {
  const int32_t seconds = SecondsUntilStart();
  if (seconds > 0) {
    db::CExamSiteDb db;
    db.AttachConnection(connectionHandle());
    std::string rules;
    if (!db.GetExamDiscipline(FIELD(state_.settings.ExamID), &rules)) rules.clear();
    CWaitStartDlg waiting(this);
    waiting.SetCountdown(seconds);
    waiting.SetRecords(state_.settings, state_.candidate, state_.module);
    waiting.SetNotice(rules);
    waiting.exec();
    if (SecondsUntilStart() > 0) {
      ShowLoginMessage("无法展示试卷。等待开考界面倒计时结束异常。请重新登录。");
      return false;
    }
  }
  if (!HandOverToExamScreen()) {
    ShowLoginMessage("无法展示试卷。请检查试卷完整性和有效性。重新登录。");
    return false;
  }
  return true;
}

bool CLoginDlg::HandOverToExamScreen() {
  if (state_.settings.TestSets[8] == '0' && readyFlag_ == 1) {
    db::CExamSiteDb db;
    db.AttachConnection(connectionHandle());
    std::string serverTime;
    tm::LocalTime now;
    if (!db.GetServerTime(&serverTime) || !ParseServerTime(serverTime, &now)) return false;
    char date[16], start[8];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
    std::snprintf(start, sizeof start, "%02d:%02d", now.hour, now.minute);
    const EnvRuleEntry& slot = state_.slot;
    const std::string end = ExamEndTime(now, slot, state_.settings.EnvValue12);
    StudentInfoRecord& c = state_.candidate;
    Put(c.ExamDate, date);
    Put(c.TestCCID, FIELD(slot.TestCCID));
    Put(c.StartTime, start);
    Put(c.EndTime, end);
    if (!db.SetStudentTestCCIDInfo(FIELD(c.testflag), FIELD(c.ExamineeID), FIELD(c.TestCCID), start, end, date)) {
      ShowLoginMessage("无法提交考生场次信息。请检查网络连接。重新登录。");
      return false;
    }
  }
  if (!PassRecordsToExamScreen()) return false;
  return main_ && ui::MessageBus::Post(main_, WM_CLIENT_OPEN_EXAM_SCREEN, 0, 0);
}

bool CLoginDlg::PassRecordsToExamScreen() {
  if (!examScreen_ && examScreenSource_) examScreen_ = examScreenSource_();
  auto* screen = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(examScreen_);
  if (!screen || !screen->SetExamContext(state_.settings, state_.candidate, state_.slot, examRecord_)) {
    ShowLoginMessage("无法交换数据。(GD)");
    return false;
  }
  screen->SetResumeFlag(admission_.resume);
  return true;
}

}  // namespace client
