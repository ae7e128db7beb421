/*
 * Fills the hooks through which an exam screen's question start, commands, hand-in and marking
 * call each other. Most hooks forward to the screen itself, while the work panel and the
 * answer-entry dialog are filled here before or as they are shown. The screen pointer the hooks
 * capture is not owned, so they must not be called after the screen is gone.
 */
#include "client/app/exam_screen_parts_ui.h"

#include <QPointer>

#include <memory>

#include "client/app/answer_entry_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/question_work_panel.h"

namespace client {

using velmora::examscreen::CExamScreenDlg;
using velmora::examscreen::CQuestionWorkPanel;

namespace {

// The work panel over the question's texts, its work-folder line, the
// application's window (0: none, so that no earlier question's stays) and
// the countdown; false when the screen has no panel.
bool ShowWorkPanel(CExamScreenDlg& screen, const std::vector<std::string>& rtf, const std::string& folderLine,
                   platform::windows::WindowId appWindow, int seconds) {
  CQuestionWorkPanel* panel = screen.workPanel();
  if (!panel) return false;
  // An empty list sets neither the text nor the folder line.
  for (const std::string& text : rtf) {
    panel->SetQuestionText(text);
    panel->SetWorkFolderText(folderLine);
  }
  panel->SetAppWindow(appWindow);
  panel->StartClock(seconds);
  return panel->ShowPanel();
}

// The answer-entry dialog (343) of the answer-sheet kinds. The screen keeps
// one from the first such start on, a child of itself; each start fills it
// anew, its back button shows the screen again, and the screen's close
// ends it.
void OpenAnswerEntry(CExamScreenDlg& screen, QPointer<CAnswerEntryDlg>& dialog, const ExamQuestionItem& item,
                     int mode, const std::string& rtf, int seconds) {
  if (!dialog) dialog = new CAnswerEntryDlg(&screen);
  // Gap mode follows practice mode and is set before the texts load: in the parts test "sheet one
  // HLGAP0001 end" then reads "sheet one alpha end", from the block's entry [HLGAP0001|alpha].
  dialog->SetAnswerSheetPath(screen.answerSheetPath());
  dialog->SetGapMode(screen.IsPracticeMode());
  dialog->Open();
  // The mode picks the layout: in the parts test kind 1025 arrives with mode 1 and shows area
  // 1109, kind 1030 with mode 0 and shows area 1111.
  dialog->ShowAnswerArea(item.categoryIndex, item.questionIndex, mode);
  dialog->LoadEditors(rtf);
  dialog->StartClock(seconds);
}

}  // namespace

void ConnectScreenParts(CExamScreenDlg& screen) {
  CExamScreenDlg* s = &screen;
  screen.hooks.programForKind = [](int kind, std::string* program) {
    return CExamScreenDlg::GetApplicationPath(kind, program);
  };
  screen.questionStartHooks.showWorkPanel = [](CExamScreenDlg& owner, const CExamScreenDlg::WorkPanelRequest& r) {
    ShowWorkPanel(owner, {r.questionRtf}, r.workFolderText, r.appWindow, r.seconds);
  };
  // Shared by the opening and the ending hook, so the close finds the dialog a start created.
  auto answerEntry = std::make_shared<QPointer<CAnswerEntryDlg>>();
  screen.questionStartHooks.answerEntry = [answerEntry](CExamScreenDlg& owner, const ExamQuestionItem& item, int mode,
                                                        const std::string& rtf, int seconds) {
    OpenAnswerEntry(owner, *answerEntry, item, mode, rtf, seconds);
  };
  screen.endAnswerEntry = [answerEntry] {
    if (!*answerEntry) return;
    CloseModelessDialog(*answerEntry);
    // Deletion waits for the event loop, so events still running in the dialog can finish; the
    // QPointer turns null only then.
    answerEntry->data()->deleteLater();
  };
  screen.questionStartHooks.initBrowserQuestion = [s](const ExamQuestionItem& item, const std::string& sectionP) {
    return s->PrepareWebQuestion(item, sectionP);
  };
  screen.questionStartHooks.saveBrowserQuestion = [s](const ExamQuestionItem& item, const std::string& sectionD) {
    s->SaveWebQuestion(item, sectionD);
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
  // Window 0 replaces the one an earlier question's start found, such as 0x4242 in the attachment
  // test; the result tells the command whether the panel showed.
  screen.commandHooks.workPanel = [s](const std::vector<std::string>& rtf, const std::string& folderLine,
                                      int seconds) { return ShowWorkPanel(*s, rtf, folderLine, 0, seconds); };
  screen.commandHooks.hideFinishPicture = [s] {
    // Looked up at call time, so the hand-in callbacks may be connected before or after this
    // function runs.
    if (s->handInUi.finishPicture) s->handInUi.finishPicture(false, s->candidate());
  };
  screen.handInUi.workPanel = [s]() -> QWidget* { return s->workPanel(); };
  screen.marking().closeQuestionApps = [] { CExamScreenDlg::CloseQuestionApps(); };
}

}  // namespace client
