// The exam screen's side of leaving a question: the trace row of the
// question left and the question-files notice to the main dialog, with
// timer 3 that tells ten seconds of work at the current question.
#include <cstring>

#include "client/db/exam_site_connection.h"
#include "client/db/trace_info_db.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/link/client_messages.h"

namespace velmora::examscreen {

bool CExamScreenDlg::UpdateQuestionTrace() {
  // The database is the main dialog's connection (SetDatabase).
  client::db::CTraceInfoDb trace;
  if (database_) trace.AttachConnection(static_cast<client::db::ExamSiteConnection*>(database_)->handle());
  const std::string folder(settings_.PaperFolder, strnlen(settings_.PaperFolder, sizeof settings_.PaperFolder));
  if (trace.UpdateTraceInfo(current_, paperKey_, candidate_, folder)) return true;
  ShowMessage("无法更新试题进度跟踪信息。请监考机进行处理。", 0, 10);
  ShowMessage(trace.GetLastErrorText(), 0, 10);
  return false;
}

bool CExamScreenDlg::NotifyQuestionLeft(int indexInGroup, int group) {
  const ExamQuestionItem* next = nullptr;
  for (const ExamQuestionItem& item : list_)
    if (item.indexInGroup == indexInGroup && item.groupIndex == group) next = &item;
  // A pair in no entry compares as a question of no type.
  const int nextType = next ? next->categoryType : -1;
  const bool sameType = nextType == current_.categoryType;
  if (sameType && current_.categoryType != foundation::kCategoryOperation && !firstSelection_) return false;
  if (workTime_) {
    const bool workFolder =
        current_.categoryType == foundation::kCategoryOperation && current_.kind != foundation::kKindChineseInput;
    platform::ui::MessageBus::Send(platform::ui::MessageBus::HandleOf(parentWidget()),
                                   client::WM_CLIENT_UPLOAD_PAPER_FILES,
                                   reinterpret_cast<platform::ui::WParam>(candidate_.ExamineeID),
                                   workFolder ? reinterpret_cast<platform::ui::LParam>(current_.folderName) : 0);
    workTime_ = false;
  }
  if (firstSelection_) {
    firstSelection_ = false;
    RestartWorkTimer();
  } else if (!sameType) {
    RestartWorkTimer();
  }
  return true;
}

void CExamScreenDlg::RestartWorkTimer() {
  if (!workTimer_) {
    workTimer_ = platform::ui::MakeWindowTimer([this] {
      if (--workTicks_ <= 0) {
        workTimer_->Stop();
        workTime_ = true;
      }
    });
  }
  workTimer_->Stop();
  workTime_ = false;
  workTicks_ = 10;
  workTimer_->Start(1000);
}

}  // namespace velmora::examscreen
