// A web-mail question: the page login.html of the question's folder, which
// hosts the web-mail control, opens as a window of the screen's own; the
// candidate logs in there and works in the mailbox until the way back
// from the work panel closes it.
#include <cstring>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/question_start.h"

namespace velmora::examscreen {

bool CExamScreenDlg::OpenMailQuestion() {
  const ExamQuestionItem& q = current_;
  std::string page(q.documentPath, strnlen(q.documentPath, sizeof q.documentPath));
  if (page.empty()) {
    const std::string paperFolder(settings_.PaperFolder, strnlen(settings_.PaperFolder, sizeof settings_.PaperFolder));
    const std::string folder(q.folderName, strnlen(q.folderName, sizeof q.folderName));
    page = QuestionWorkFolder(paperFolder, folder) + "\\login.html";
  }
  auto opened = std::make_unique<CMailLoginPage>();
  std::string error;
  if (!opened->Open(page, false, &error)) {
    ShowMessage(kMessageProgramNotStarted, 0, 10);
    return false;
  }
  mailQuestionPage_ = std::move(opened);
  mailQuestionPage_->resize(1130, 720);
  mailQuestionPage_->show();
  return true;
}

void CExamScreenDlg::CloseMailQuestion() { mailQuestionPage_.reset(); }

}  // namespace velmora::examscreen
