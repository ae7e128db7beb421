#include "client/app/exam_screen_parts_ui.h"

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/question_work_panel.h"

namespace client {

using velmora::examscreen::CExamScreenDlg;

void ConnectScreenParts(CExamScreenDlg& screen) {
  CExamScreenDlg* s = &screen;
  screen.questionStartHooks.showWorkPanel = [](CExamScreenDlg& owner, const CExamScreenDlg::WorkPanelRequest& r) {
    velmora::examscreen::CQuestionWorkPanel* panel = owner.workPanel();
    if (!panel) return;
    panel->SetQuestionText(r.questionRtf);
    panel->SetWorkFolderText(r.workFolderText);
    panel->SetAppWindow(r.appWindow);
    panel->StartClock(r.seconds);
    panel->ShowPanel();
  };
  screen.questionStartHooks.initBrowserQuestion = [s](const ExamQuestionItem& item, const std::string& sectionP) {
    return s->PrepareWebQuestion(item, sectionP);
  };
  screen.questionStartHooks.closeQuestionApp = [s](const ExamQuestionItem& item) { s->CloseQuestionApp(item); };
  screen.commandHooks.foundWindow = [] { return static_cast<uint64_t>(velmora::examscreen::AppWindow().window); };
  screen.commandHooks.recordPanel = [s](const std::string& path) { s->RecordInPanel(path); };
  screen.commandHooks.initFavorites = [s](const std::string& sectionP, const std::string& folder,
                                          const std::string& paper) {
    return s->browserEnv().InitFavorites(sectionP, folder, paper);
  };
  screen.commandHooks.applyBrowserSection = [s](const std::string& section) {
    return s->browserEnv().IESettings().ApplySection(section, "");
  };
  screen.commandHooks.hideFinishPicture = [s] {
    if (s->handInUi.finishPicture) s->handInUi.finishPicture(false, s->candidate());
  };
  screen.handInUi.workPanel = [s]() -> QWidget* { return s->workPanel(); };
  screen.marking().closeQuestionApps = [] { CExamScreenDlg::CloseQuestionApps(); };
}

}  // namespace client
