#include "client/app/scripted_candidate.h"

#include <QApplication>
#include <QMouseEvent>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/app/mark_result_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "foundation/paper/mark_results.h"
#include "foundation/paper/paper_records.h"
#include "platform/fs/fs.h"
#include "platform/qt/message_bus.h"
#include "platform/text/text.h"

namespace client {

namespace {

using velmora::examscreen::CExamScreenDlg;

// Time between two steps, so that a person watching the screen sees them.
constexpr int kStepMs = 300;
constexpr int kDialogPollMs = 200;

// A press and a release in the middle of the widget, as a mouse gives them.
void ClickWithMouse(QWidget* widget) {
  const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

void Say(const std::string& utf8) {
  std::printf("    [candidate] %s\n", utf8.c_str());
  std::fflush(stdout);
}

}  // namespace

CScriptedCandidate::CScriptedCandidate(QObject* owner, CExamScreenDlg* screen, std::string paperFolder,
                                       std::vector<CandidateStep> steps)
    : QObject(owner), screen_(screen), folder_(std::move(paperFolder)), steps_(std::move(steps)) {
  if (!folder_.empty() && folder_.back() != '\\') folder_ += '\\';
  // Dialogs run their own loops: they are answered from a timer of their own.
  connect(&dialogs_, &QTimer::timeout, this, [this] { AnswerDialogs(); });
  dialogs_.start(kDialogPollMs);
  QTimer::singleShot(kStepMs, this, [this] { RunNext(); });
}

CScriptedCandidate::~CScriptedCandidate() = default;

CScriptedCandidate* CScriptedCandidate::StartFromEnvironment(QObject* owner, CExamScreenDlg* screen,
                                                             const std::string& paperFolder) {
  const char* path = std::getenv(kScriptedCandidateVariable);
  if (!path || !*path) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "scripted candidate: cannot read %s\n", path);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  std::optional<std::vector<CandidateStep>> steps = ParseCandidateScript(text.str(), &error);
  if (!steps) {
    std::fprintf(stderr, "scripted candidate: %s: %s\n", path, error.c_str());
    return nullptr;
  }
  Say("script " + std::string(path) + ", " + std::to_string(steps->size()) + " steps");
  return new CScriptedCandidate(owner, screen, paperFolder, std::move(*steps));
}

void CScriptedCandidate::RunNext() {
  if (!screen_ || next_ >= steps_.size()) return;
  const CandidateStep& step = steps_[next_++];
  std::string why;
  if (!Run(step, &why)) Say("line " + std::to_string(step.line) + " not done: " + why);
  if (step.kind != CandidateStep::kHandIn) QTimer::singleShot(kStepMs, this, [this] { RunNext(); });
}

bool CScriptedCandidate::Run(const CandidateStep& step, std::string* why) {
  const auto utf8 = [](const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); };
  switch (step.kind) {
    case CandidateStep::kChoose:
      Say("answers " + utf8(step.first) + " with " + step.second + " on the answer sheet");
      return Choose(step, why);
    case CandidateStep::kCopy:
      Say("copies " + utf8(step.first) + " to " + utf8(step.second));
      if (platform::fs::CopyFile(folder_ + step.first, folder_ + step.second, false)) return true;
      *why = "the copy failed";
      return false;
    case CandidateStep::kMove:
      Say("moves " + utf8(step.first) + " to " + utf8(step.second));
      if (platform::fs::MoveFile(folder_ + step.first, folder_ + step.second)) return true;
      *why = "the move failed";
      return false;
    case CandidateStep::kWrite: {
      Say("writes " + utf8(step.first));
      const std::string path = folder_ + step.first;
      const size_t slash = path.find_last_of('\\');
      platform::fs::CreateDirectories(path.substr(0, slash));
      if (platform::fs::WriteFileAtomic(path, step.second)) return true;
      *why = "the file could not be written";
      return false;
    }
    case CandidateStep::kHandIn: {
      Say("hands in (" + utf8("交卷") + ")");
      velmora::examscreen::CHLBtnST* button = screen_->button(velmora::examscreen::IDC_SCROLL);
      if (!button || !button->isEnabled()) {
        *why = "the hand-in button is not there";
        return false;
      }
      // From the event loop: the hand-in runs its dialogs modally.
      QTimer::singleShot(0, button, [button] { button->click(); });
      return true;
    }
  }
  return false;
}

bool CScriptedCandidate::Choose(const CandidateStep& step, std::string* why) {
  for (const ExamQuestionItem& item : screen_->questions()) {
    if (!platform::text::EqualsNoCase(item.QuizID, step.first)) continue;
    if (item.categoryType == foundation::kCategoryOperation) {
      *why = "not a question of the answer sheet";
      return false;
    }
    // What the navigation panel sends when the question is clicked.
    platform::ui::MessageBus::Send(screen_->handle(), velmora::examscreen::WM_EXAM_SELECT_QUESTION,
                                   static_cast<platform::ui::WParam>(item.indexInGroup), item.groupIndex);
    if (!screen_->questionSelected() || !platform::text::EqualsNoCase(screen_->currentQuestion().QuizID, step.first)) {
      *why = "the question could not be selected";
      return false;
    }
    // The wanted letters pressed first, then any other that is still on.
    for (bool wanted : {true, false}) {
      for (char letter = 'A'; letter <= 'F'; ++letter) {
        auto* option = screen_->option(letter);
        const bool want = step.second.find(letter) != std::string::npos;
        if (!option || want != wanted || option->IsOn() == want) continue;
        if (option->isHidden()) {
          *why = std::string("the question has no option ") + letter;
          return false;
        }
        ClickWithMouse(option);
      }
    }
    return true;
  }
  *why = "no such question on the paper";
  return false;
}

void CScriptedCandidate::AnswerDialogs() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* box = dynamic_cast<CMessageBoxDlg*>(modal)) {
    const std::string text = foundation::TerminalText(box->logic().text());
    Say("confirms the message \"" + text.substr(0, text.find('\n')) + "\"");
    box->confirmButton()->click();
  } else if (auto* score = dynamic_cast<CMarkResultDlg*>(modal)) {
    PrintResult();
    score->backButton()->click();
  }
}

void CScriptedCandidate::PrintResult() {
  if (resultPrinted_ || !screen_) return;
  resultPrinted_ = true;
  velmora::examscreen::CMarkingCall& marking = screen_->marking();
  const std::vector<uint8_t>& results = marking.results();
  std::printf("\nResult of the practice, marked by Quillon at the hand-in\n\nTotal: %.2f\n\n%s\nMarking log:\n%s\n",
              marking.total(), foundation::MarkResultsTable(foundation::ReadMarkResults(results.data(), results.size())).c_str(),
              foundation::TerminalText(marking.log()).c_str());
  std::fflush(stdout);
}

}  // namespace client
