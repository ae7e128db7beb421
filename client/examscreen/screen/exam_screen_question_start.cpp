// QUIZ_START of a practical question: the question's servers and browser,
// its program, document or work folder, the wait for the application's
// window, and the work panel; and the way back from the panel.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/question_apps.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/score_report.h"
#include "platform/desktop/office_end.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/time/clock.h"
#include "simulation/picture/pontrax.h"

namespace velmora::examscreen {
namespace {

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool IsOperation(const ExamQuestionItem& q) { return q.categoryType == foundation::kCategoryOperation; }

QRect DesktopRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

}  // namespace

std::string CExamScreenDlg::Section(char item) const {
  std::string text;
  const_cast<foundation::CExamPaper&>(paper_).GetQuestion_Info(current_.categoryIndex, current_.questionIndex, item,
                                                               &text);
  return text;
}

bool CExamScreenDlg::GetFrontPagePath(std::string* path) { return ReadFrontPagePath(path); }

bool CExamScreenDlg::GetDreamweaverPath(std::string* path) { return ReadDreamweaverPath(path); }

void CExamScreenDlg::OnQuizStart() {
  const ExamQuestionItem& q = current_;
  const bool operation = IsOperation(q);
  const std::string paperFolder = Text(settings_.PaperFolder);
  const char startMode = settings_.TestSets[3];
  if (operation && q.kind == foundation::kKindChineseInput) {
    WriteRunTimeLog(paperFolder, Text(candidate_.ExamineeID), "HANZI_START");
    typing_.PrepareStart();
    typing_.StartTyping();
    button(IDC_QUIZ_START)->hide();
    button(IDC_HANZI_EXIT)->setEnabled(true);
    button(IDC_HANZI_EXIT)->show();
    panel_->hide();
    button(IDC_PREV_QUIZ)->hide();
    button(IDC_NEXT_QUIZ)->hide();
    return;
  }
  if (operation && q.kind >= 1024 && q.kind <= 1031) {
    StartAnswerEntry();
    return;
  }
  if (operation && q.kind == 141) {
    AppWindow().window = 0;  // no application window of its own
    if (StartPictureSimulation()) ShowWorkPanel();
    return;
  }
  if (operation && q.kind == kKindWebMail) {
    AppWindow().window = 0;  // the page is the screen's own window
    if (OpenMailQuestion()) ShowWorkPanel();
    return;
  }
  std::string awaited = operation ? AwaitedTitleForKind(q.kind, settings_.TestSets[15]) : "";
  if (operation && q.kind == 31) {
    std::string program;
    const bool frontPage = settings_.TestSets[15] == '0';
    // Without the Windows editor the desktop's web editor stands in.
    if (!(frontPage ? GetFrontPagePath(&program) : GetDreamweaverPath(&program)) &&
        (program = WebEditorStandIn(frontPage)).empty()) {
      ShowMessage(WithWorkFolder(frontPage ? kMessageNoFrontPage : kMessageNoDreamweaver,
                                 QuestionWorkFolder(paperFolder, Text(q.folderName))),
                  0, 10);
      return;
    }
    SetField(current_.programPath, sizeof current_.programPath, program);
  }
  if (operation && (q.kind == 0 || q.kind == 1050)) {
    const std::string work = QuestionWorkFolder(paperFolder, Text(q.folderName));
    SetField(current_.documentPath, sizeof current_.documentPath, work);
    awaited = std::string(platform::fs::LastComponent(work));
  }
  if (operation && startMode == '2' && Text(current_.documentPath).empty()) {
    // A question without a document of its own opens the answer file once
    // it has been saved, so that the work goes on in it.
    const std::string name = AnswerFileOfRules(Section('D'));
    const std::string answer = QuestionWorkFolder(paperFolder, Text(q.folderName)) + "\\" + name;
    if (!name.empty() && platform::fs::Exists(answer) && !platform::fs::IsDirectory(answer))
      SetField(current_.documentPath, sizeof current_.documentPath, answer);
  }
  if (operation && !StartQuestionServers()) return;
  if (!OpenQuestionApplication()) {
    // Nothing will show a window: the servers go at once, as after a
    // search that gave up.
    questionEnv_.StopAllServers();
    return;
  }
  AppWindow().window = 0;
  if (startMode == '2') {
    // A Linux stand-in for the Windows program shows a title of its own.
    if (std::string title = StandInTitle(Text(current_.programPath), Text(current_.documentPath)); !title.empty())
      awaited = title;
  }
  if (startMode == '0') awaited = std::string(platform::fs::LastComponent(QuestionWorkFolder(paperFolder, Text(q.folderName))));
  if (startMode == '1') awaited.clear();
  AppWindow().awaitedTitle = awaited;
  if (startMode == '1') {
    RestartWorkTimer();
    ShowWorkPanel();
    return;
  }
  if (awaited.empty()) {
    questionEnv_.StopAllServers();
    return;
  }
  Busy busy(*this);  // the screen stays while events run during the wait
  const bool found = AwaitQuestionWindow();
  if (gone_ || handingIn_) {
    // The countdown or the server ended the exam meanwhile.
    EndQuestionProgram();
    return;
  }
  if (!found) {
    // An application that shows no window cannot be worked in: it goes,
    // and the person learns where the question's files are.
    EndQuestionProgram();
    questionEnv_.StopAllServers();
    ShowMessage(ProgramNotStartedMessage(QuestionWorkFolder(paperFolder, Text(q.folderName))), 0, 10);
    return;
  }
  RestartWorkTimer();
  ShowWorkPanel();
}

// The search for the application's window. Between its looks the screen's
// events run, so that its clock goes on, while the screen takes no input;
// a program that ends with a failure ends the wait.
bool CExamScreenDlg::AwaitQuestionWindow() {
  setEnabled(false);
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const bool found = SearchAppWindow([this] {
    constexpr int kSteps = 10;
    for (int i = 0; i < kSteps; ++i) {
      QCoreApplication::processEvents();
      if (gone_ || handingIn_) return false;
      if (questionProgram_ && questionProgram_->Wait(0) == platform::process::kWaitObject0 &&
          questionProgram_->exitCode().value_or(0) != 0)
        return false;
      platform::time::Sleep(1000 / kSteps);
    }
    return true;
  });
  QGuiApplication::restoreOverrideCursor();
  setEnabled(true);
  return found;
}

void CExamScreenDlg::EndQuestionProgram() {
  if (questionProgram_) questionProgram_->TerminateGroup();
  questionProgram_.reset();
}

// Step 6 and 7 of the start: the simulated servers and the browser of the
// question's kind; false (with the kind's message shown) stops the start.
bool CExamScreenDlg::StartQuestionServers() {
  const ExamQuestionItem& q = current_;
  const std::string paperFolder = Text(settings_.PaperFolder), folder = Text(q.folderName);
  const std::string candidate = Text(candidate_.ExamineeID);
  if (q.kind == 150 && !questionEnv_.StartFtpServer(Section('W'), folder, paperFolder, candidate)) {
    ShowMessage(kMessageFtpServer, 0, 10);
    return false;
  }
  if (q.kind == 8 && !questionEnv_.StartMailServer(Section('S'), folder, paperFolder)) {
    ShowMessage(kMessageMailServer, 0, 10);
    return false;
  }
  if (q.kind == 7) {
    if (!questionEnv_.StartWebServer(Section('T'), folder, paperFolder, candidate)) {
      ShowMessage(kMessageWebServer, 0, 10);
      return false;
    }
    if (questionStartHooks.initBrowserQuestion && !questionStartHooks.initBrowserQuestion(q, Section('P'))) {
      ShowMessage(kMessageFavorites, 0, 10);
      return false;
    }
  }
  return true;
}

// Steps 8 and 9: the program with its document, or the work folder in the
// folder opener; false (with a message) when nothing could be started.
bool CExamScreenDlg::OpenQuestionApplication() {
  const char startMode = settings_.TestSets[3];
  if (questionProgram_ && questionProgram_->Wait(0) == platform::process::kWaitObject0) questionProgram_.reset();
  if (startMode == '2') {
    const std::string program = Text(current_.programPath);
    const std::string work = QuestionWorkFolder(Text(settings_.PaperFolder), Text(current_.folderName));
    std::optional<platform::process::Process> started =
        program.empty() ? std::nullopt : StartQuestionProgram(program, Text(current_.documentPath), work);
    if (!started) {
      ShowMessage(ProgramNotStartedMessage(work), 0, 10);
      return false;
    }
    questionProgram_ = started;
  } else if (startMode == '0') {
    const std::string folder =
        platform::fs::WithSeparator(platform::fs::WithSeparator(Text(settings_.PaperFolder)) + Text(current_.folderName));
    if (!platform::fs::IsDirectory(folder)) {
      ShowMessage(kMessageNoWorkFolder, 0, 10);
      return false;
    }
    if (!OpenFolderWithOpener(folder)) {
      ShowMessage(ProgramNotStartedMessage(folder), 0, 10);
      return false;
    }
  }
  return true;
}

void CExamScreenDlg::ShowWorkPanel() {
  if (!questionStartHooks.showWorkPanel) return;  // no panel to come back from: the screen stays
  desktopRect_ = DesktopRect();
  hide();
  WorkPanelRequest request;
  if (const ExamQuestionItem* item = FindQuestion(list_, current_.indexInGroup, current_.groupIndex)) {
    paper_.GetQuestion_Rtf(item->categoryIndex, item->questionIndex, &request.questionRtf);
    // The panel has room for the folder a person opens on this machine.
    request.workFolderText = WorkFolderLine(QuestionWorkFolder(Text(settings_.PaperFolder), Text(item->folderName)), false);
  }
  request.appWindow = AppWindow().window;
  request.seconds = examClock_ ? examClock_->countdown() : 0;
  questionStartHooks.showWorkPanel(*this, request);
}

void CExamScreenDlg::StartAnswerEntry() {
  if (!questionStartHooks.answerEntry) return;
  desktopRect_ = DesktopRect();
  hide();
  std::string rtf;
  paper_.GetQuestion_Rtf(current_.categoryIndex, current_.questionIndex, &rtf);
  const int mode = current_.kind <= 1026 ? 1 : 0;
  questionStartHooks.answerEntry(*this, current_, mode, rtf, examClock_ ? examClock_->countdown() : 0);
}

bool CExamScreenDlg::StartPictureSimulation() {
  const std::string folder = QuestionWorkFolder(Text(settings_.PaperFolder), Text(current_.folderName));
  std::string rule;
  if (!platform::fs::Exists(folder + "\\SimRule.DAT") || !platform::fs::ReadWholeFile(folder + "\\SimRule.DAT", rule) ||
      rule.empty()) {
    return false;
  }
  // The simulation keeps the texts while it runs: they live here.
  simRuleText_ = rule;
  simParameterText_ = "考试目录=" + folder + ";考试信息目录=" + folder;
  simLogPath_ = "%考试信息目录%\\SimRun.DAT";
  DllPontraxRun(simRuleText_.c_str(), simParameterText_.c_str(), simLogPath_.c_str());
  return true;
}

bool CExamScreenDlg::ClosePictureSimulation() {
  if (IsOperation(current_) && current_.kind == 141) DllPontraxCloseDlg();
  return true;
}

platform::ui::LParam CExamScreenDlg::OnBackFromPanel(platform::ui::WParam, platform::ui::LParam) {
  if (settings_.TestSets[22] != '1' && questionStartHooks.closeQuestionApp) questionStartHooks.closeQuestionApp(current_);
  questionEnv_.StopAllServers();
  platform::time::Sleep(500);
  if (IsOperation(current_) && current_.kind == 7 && questionStartHooks.saveBrowserQuestion) {
    questionStartHooks.saveBrowserQuestion(current_, Section('D'));
  }
  ClosePictureSimulation();
  CloseMailQuestion();
  show();
  return 1;
}

void CExamScreenDlg::CloseQuestionEnvironment() {
  // The stand-ins started for questions do not outlive the screen (nor
  // does their profile), whether or not their question was left; nor does
  // what an earlier Velmora, killed, left running.
  EndStandIns();
  platform::desktop::EndLeftOffices();
  platform::desktop::EndLeftQuestionPrograms();
  questionProgram_.reset();
  questionEnv_.StopAllServers();
  questionEnv_.RemoveHostsBlock();
}

}  // namespace velmora::examscreen
