/*
 * Plays a parsed script against the exam screen from the Qt event loop. The constructor starts two
 * timers: one-shot timers chain RunNext from step to step, and a repeating poll lets AnswerDialogs
 * work inside the nested loop of a modal dialog. Run chooses the action by the step's kind: file
 * steps work on paths appended to folder_, and screen steps send events to the real widgets. A
 * step that fails is reported and the chain goes on, while a hand-in ends it and leaves the rest
 * to the poll. Step texts are GBK, so they are converted before they are printed or given to Qt.
 */
#include "client/app/scripted_candidate.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/app/mark_result_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "foundation/paper/mark_results.h"
#include "foundation/paper/paper_records.h"
#include "base/tirrel/shell_dll_interface.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/process/process.h"
#include "platform/registry/shell_folders.h"
#include "platform/qt/message_bus.h"
#include "platform/text/text.h"

namespace client {

namespace {

using velmora::examscreen::CExamScreenDlg;

// Time between two steps, so that a person watching the screen sees them.
constexpr int kStepMs = 300;
// A folder of a few files is packed at once; the bound is for a stuck zip.
constexpr uint32_t kZipWaitMs = 60000;
// One poll answers one dialog, so a dialog that opens behind another waits for a later poll.
constexpr int kDialogPollMs = 200;

// A press and a release in the middle of the widget, as a mouse gives them.
void ClickWithMouse(QWidget* widget) {
  // The centre is in the widget's own coordinates: a 40 by 20 button is hit at (20, 10). sendEvent
  // delivers at once, so the widget's handlers have run when this returns, and callers may check
  // the effect straight away.
  const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
  const QPointF global = widget->mapToGlobal(centre);
  QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  // On release the changed button is still the left one, but the set of buttons held down is
  // empty.
  QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// Keys as a keyboard gives them to the widget that has the focus: ASCII
// characters as key presses, other characters as an input method commits
// them (a person types Chinese through one).
void TypeKeys(QWidget* target, const QString& text) {
  // Collects a run of characters that are not printable ASCII and sends it as one commit. It must
  // go out before the next key press, or the order is lost: "ab考试c" becomes the keys a and b, one
  // commit of 考试, then the key c. Control characters such as a line break also travel in a commit.
  QString composed;
  const auto commit = [&] {
    if (composed.isEmpty()) return;
    QInputMethodEvent event;
    event.setCommitString(composed);
    QApplication::sendEvent(target, &event);
    composed.clear();
  };
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
      commit();
      // Qt names letter keys by their capitals, so "a" is sent with key code 0x41 while its text
      // stays "a". The text carries the case, and no Shift is reported for a capital.
      const int key = c.isLetter() ? c.toUpper().unicode() : c.unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &release);
    } else {
      composed += c;
    }
  }
  // A text that ends in composed characters has no later key press to send them.
  commit();
}

// The widget the keys go to: the focus, which the step has put there.
QWidget* KeyTarget(QWidget* expected) {
  // Both paths return the expected widget; the check only spares a needless focus change.
  QWidget* focus = QApplication::focusWidget();
  if (focus == expected) return focus;
  expected->setFocus(Qt::OtherFocusReason);  // a window without the focus (offscreen): as a click gives it
  return expected;
}

// Flushed line by line, so that a log read through a pipe shows a step before its effects.
void Say(const std::string& utf8) {
  std::printf("    [candidate] %s\n", utf8.c_str());
  std::fflush(stdout);
}

}  // namespace

// The owner becomes the QObject parent and deletes the candidate. The screen is held by a
// QPointer, which turns null if the screen is destroyed first.
CScriptedCandidate::CScriptedCandidate(QObject* owner, CExamScreenDlg* screen, std::string paperFolder,
                                       std::vector<CandidateStep> steps)
    : QObject(owner), screen_(screen), folder_(std::move(paperFolder)), steps_(std::move(steps)) {
  // Steps name files relative to the candidate folder and are simply appended, so the separator
  // must be there.
  if (!folder_.empty() && folder_.back() != '\\') folder_ += '\\';
  // Dialogs run their own loops: they are answered from a timer of their own.
  connect(&dialogs_, &QTimer::timeout, this, [this] { AnswerDialogs(); });
  dialogs_.start(kDialogPollMs);
  // The first step runs only once control is back in the event loop. StartFromEnvironment relies
  // on this: it sets scriptFolder_ after the constructor has returned.
  QTimer::singleShot(kStepMs, this, [this] { RunNext(); });
}

CScriptedCandidate::~CScriptedCandidate() = default;

// An unset or empty variable gives null without any output; an unreadable file or a script that
// does not parse is reported on standard error first. The whole script is parsed before anything
// starts, so a bad line near its end keeps the earlier steps from running too.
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
  auto* candidate = new CScriptedCandidate(owner, screen, paperFolder, std::move(*steps));
  // Made absolute now, so a later change of the working folder does not matter. FilesFolder falls
  // back on it.
  candidate->scriptFolder_ = platform::fs::FromNative(std::filesystem::absolute(path).parent_path());
  return candidate;
}

// next_ moves on before the step runs, so a step is tried once whether it succeeds or not. The
// reference stays valid because steps_ is not changed after construction.
void CScriptedCandidate::RunNext() {
  if (!screen_ || next_ >= steps_.size()) return;
  const CandidateStep& step = steps_[next_++];
  std::string why;
  if (!Run(step, &why)) Say("line " + std::to_string(step.line) + " not done: " + why);
  // The next step is scheduled only after this one has returned, so steps do not overlap. After a
  // hand-in, done or not, nothing more is scheduled, and steps listed behind it do not run.
  if (step.kind != CandidateStep::kHandIn) QTimer::singleShot(kStepMs, this, [this] { RunNext(); });
}

// Does one step. On false, why holds the reason that RunNext prints, and whatever the step had
// already changed stays changed.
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
    // Unlike kWrite, the text is stored as UTF-8. The strict conversion is used, so text that is
    // not valid GBK fails the step and no file is written.
    case CandidateStep::kEdit: {
      Say("saves " + utf8(step.first) + " in the text editor");
      std::optional<std::string> text = platform::text::GbkToUtf8(step.second);
      if (text && platform::fs::WriteFileAtomic(folder_ + step.first, *text)) return true;
      *why = "the file could not be saved";
      return false;
    }
    case CandidateStep::kDesktopDir: {
      Say("makes the folder " + utf8(step.first) + " on the desktop");
      const std::string desktop = DesktopFolder();
      if (!desktop.empty() && platform::fs::CreateDirectories(platform::fs::JoinPath(desktop, step.first))) return true;
      *why = "no folder on the desktop";
      return false;
    }
    case CandidateStep::kAttrib:
      Say("sets the attributes " + step.second + " of " + utf8(step.first));
      return ChangeAttributes(step, why);
    case CandidateStep::kZip:
      Say("compresses " + utf8(step.second) + " into " + utf8(step.first));
      return Compress(step, why);
    case CandidateStep::kShortcut: {
      Say("makes the shortcut " + utf8(step.first) + " on the desktop to " + utf8(step.second));
      const std::string desktop = DesktopFolder();
      if (!desktop.empty() &&
          CQbxDllInterface::CreateShellLink(desktop.c_str(), "", step.first.c_str(), (folder_ + step.second).c_str()))
        return true;
      *why = "the shortcut could not be made";
      return false;
    }
    case CandidateStep::kType:
      Say("types the text of " + utf8(step.first) + " into the typing box");
      return Type(step, why);
    case CandidateStep::kFill:
      Say("fills blank " + std::to_string(step.blank) + " of " + utf8(step.first) + " with \"" + utf8(step.second) + "\"");
      return Fill(step, why);
    // The source lies in FilesFolder, outside the candidate folder; only the target is below
    // folder_.
    case CandidateStep::kSave: {
      Say("saves " + utf8(step.second) + ", made with its application, as " + utf8(step.first));
      const std::string from = FilesFolder() + step.second;
      const std::string to = folder_ + step.first;
      platform::fs::CreateDirectories(to.substr(0, to.find_last_of('\\')));
      if (platform::fs::CopyFile(from, to, false)) return true;
      *why = "the made file " + utf8(from) + " could not be copied";
      return false;
    }
    // Touches neither files nor screen: the tag and its reason are kept for PrintResult.
    case CandidateStep::kZero:
      zeros_.emplace_back(step.first, step.second);
      return true;
    case CandidateStep::kHandIn: {
      Say("hands in (" + utf8("交卷") + ")");
      velmora::examscreen::CHLBtnST* button = screen_->button(velmora::examscreen::IDC_SCROLL);
      if (!button || !button->isEnabled()) {
        *why = "the hand-in button is not there";
        return false;
      }
      // From the event loop: the hand-in runs its dialogs modally.
      QTimer::singleShot(0, button, [button] { button->click(); });
      // True means only that the click is queued. The button is the context of the timer, so the
      // click is dropped if the button is destroyed before then.
      return true;
    }
  }
  // Reached only by a kind without a case above; why stays empty then.
  return false;
}

// Read at each use rather than kept. Callers take an empty result as having no desktop.
std::string CScriptedCandidate::DesktopFolder() {
  return platform::registry::ReadShellFolder(platform::registry::HKEY_CURRENT_USER, "Desktop");
}

// Starts from the attributes the file has now, so those the step does not name keep their state.
bool CScriptedCandidate::ChangeAttributes(const CandidateStep& step, std::string* why) {
  const std::string path = folder_ + step.first;
  uint32_t attributes = platform::fs::GetAttributes(path);
  if (attributes == platform::fs::kInvalidAttributes) {
    *why = "no such file";
    return false;
  }
  // The text is pairs of sign and letter without separators. "+R-h" sets read-only at i = 0 and
  // clears hidden at i = 2, because masking out 0x20 turns h into H. A letter other than R or H
  // means archive, a sign other than + clears, and an odd last character is ignored.
  for (size_t i = 0; i + 1 < step.second.size(); i += 2) {
    const char letter = static_cast<char>(step.second[i + 1] & ~0x20);
    const uint32_t bit = letter == 'R'   ? platform::fs::kAttrReadOnly
                         : letter == 'H' ? platform::fs::kAttrHidden
                                         : platform::fs::kAttrArchive;
    attributes = step.second[i] == '+' ? attributes | bit : attributes & ~bit;
  }
  // The directory bit describes what the entry is and is not a setting, so it is not passed back.
  // If no bit is left, the explicit normal value is passed instead of 0.
  attributes &= ~platform::fs::kAttrDirectory;
  if (platform::fs::SetAttributes(path, attributes == 0 ? platform::fs::kAttrNormal : attributes)) return true;
  *why = "the attributes could not be set";
  return false;
}

bool CScriptedCandidate::Compress(const CandidateStep& step, std::string* why) {
  const std::string_view archiveFolder = platform::fs::ParentFolder(step.first);
  if (archiveFolder != platform::fs::ParentFolder(step.second)) {
    *why = "the archive is not made beside the folder";
    return false;
  }
  // The archiver runs zip in the folder's parent, so that the names in the
  // archive start with the folder's own.
  platform::process::StartOptions options;
  options.workDir = folder_ + std::string(archiveFolder);
  // With no input to read and its output discarded, zip can neither wait for an answer nor mix its
  // messages into the candidate's log.
  options.nullStdin = true;
  options.stdoutPath = options.stderrPath = "NUL";
  const auto name = [](const std::string& path) {
    return platform::text::GbkToUtf8Lossy(platform::fs::LastComponent(path));
  };
  std::optional<platform::process::Process> zip =
      platform::process::Start({"zip", "-qr", name(step.first), name(step.second)}, options);
  // Success needs all three: zip started, it ended within the limit, and its exit code is 0.
  if (zip && zip->Wait(kZipWaitMs) == platform::process::kWaitObject0 && zip->exitCode() == 0) return true;
  // A zip that ran into the time limit would otherwise go on writing the archive while later steps
  // run.
  if (zip) zip->Terminate();
  *why = "zip did not make the archive";
  return false;
}

// Sets the options to exactly the wanted letters, whatever was on before. It selects the question
// itself instead of calling Select, because operation questions must be refused before the screen
// changes.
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
    // The message gives no result that is used here, so the screen's current question is compared
    // to make sure the presses below go to the right one.
    if (!screen_->questionSelected() || !platform::text::EqualsNoCase(screen_->currentQuestion().QuizID, step.first)) {
      *why = "the question could not be selected";
      return false;
    }
    // The wanted letters pressed first, then any other that is still on.
    for (bool wanted : {true, false}) {
      // With A on and "BC" wanted, the first pass presses B and C and the second presses A. The
      // state is read again before each press, so an option that another press has already
      // switched off is not pressed back on. Only capitals A to F count.
      for (char letter = 'A'; letter <= 'F'; ++letter) {
        auto* option = screen_->option(letter);
        const bool want = step.second.find(letter) != std::string::npos;
        if (!option || want != wanted || option->IsOn() == want) continue;
        // Tested only for an option that would have to change. Options pressed before this point
        // stay as they are.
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

// Shared by Type and Fill. The first question with this tag, compared without case, decides the
// result, and its category is not checked.
bool CScriptedCandidate::Select(const std::string& tag, std::string* why) {
  for (const ExamQuestionItem& item : screen_->questions()) {
    if (!platform::text::EqualsNoCase(item.QuizID, tag)) continue;
    // What the navigation panel sends when the question is clicked.
    platform::ui::MessageBus::Send(screen_->handle(), velmora::examscreen::WM_EXAM_SELECT_QUESTION,
                                   static_cast<platform::ui::WParam>(item.indexInGroup), item.groupIndex);
    if (screen_->questionSelected() && platform::text::EqualsNoCase(screen_->currentQuestion().QuizID, tag)) return true;
    *why = "the question could not be selected";
    return false;
  }
  *why = "no such question on the paper";
  return false;
}

// The order is fixed: select the question, press start, find the box, type, then leave through the
// exit button.
bool CScriptedCandidate::Type(const CandidateStep& step, std::string* why) {
  if (!Select(step.first, why)) return false;
  velmora::examscreen::CHLBtnST* start = screen_->button(velmora::examscreen::IDC_QUIZ_START);
  if (!start || !start->isVisible() || !start->isEnabled()) {
    *why = "the typing question offers no start";
    return false;
  }
  ClickWithMouse(start);
  // Looked up after the start click, whose handlers have run by now; a box still hidden or
  // read-only ends the step before any key is sent.
  auto* box = screen_->findChild<QPlainTextEdit*>("typing");
  if (!box || !box->isVisible() || box->isReadOnly()) {
    *why = "no typing box to type into";
    return false;
  }
  TypeKeys(KeyTarget(box), QString::fromStdString(platform::text::GbkToUtf8Lossy(step.second)));
  // Leaving is optional: the step counts as done even without a visible exit button.
  velmora::examscreen::CHLBtnST* exit = screen_->button(velmora::examscreen::IDC_HANZI_EXIT);
  if (exit && exit->isVisible()) ClickWithMouse(exit);
  return true;
}

bool CScriptedCandidate::Fill(const CandidateStep& step, std::string* why) {
  if (!Select(step.first, why)) return false;
  velmora::examscreen::CFillInEntries* entries = screen_->fillInEntries();
  // The script counts blanks from 1 and entries from 0, so blank 1 is entry(0).
  QWidget* entry = entries ? entries->entry(step.blank - 1) : nullptr;
  if (!entry || !entry->isVisible()) {
    *why = "the question has no blank " + std::to_string(step.blank);
    return false;
  }
  ClickWithMouse(entry);
  QWidget* target = KeyTarget(entry);
  if (auto* text = qobject_cast<QLineEdit*>(entry)) {
    text->selectAll();  // the blank's old text goes
    TypeKeys(target, QString::fromStdString(platform::text::GbkToUtf8Lossy(step.second)));
  } else {
    // An entry that is not a line edit gets one key at most: "BC" types only B. The byte is taken
    // without GBK conversion, so it has to be ASCII.
    TypeKeys(target, QString::fromStdString(step.second.substr(0, 1)));
  }
  // Leaving the blank keeps its text.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(target, &tab);
  // If Tab did not move the focus on, it is dropped here, so the entry loses it either way.
  if (target->hasFocus()) target->clearFocus();
  return true;
}

// The variable wins over the script's own folder and is read at each call. The result ends in a
// backslash unless it is empty.
std::string CScriptedCandidate::FilesFolder() const {
  const char* files = std::getenv(kCandidateFilesVariable);
  std::string folder = files && *files ? platform::fs::FromNative(files) : scriptFolder_;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Without a modal widget both casts give null and nothing happens; modal dialogs of other types
// are left open.
void CScriptedCandidate::AnswerDialogs() {
  QWidget* modal = QApplication::activeModalWidget();
  if (auto* box = dynamic_cast<CMessageBoxDlg*>(modal)) {
    const std::string text = foundation::TerminalText(box->logic().text());
    // Only the first line is logged. Without a line break find gives npos, and substr then takes
    // the whole text.
    Say("confirms the message \"" + text.substr(0, text.find('\n')) + "\"");
    box->confirmButton()->click();
  } else if (auto* score = dynamic_cast<CMarkResultDlg*>(modal)) {
    // Printed before the click, because the results are read through the screen, which may go away
    // once the dialog closes.
    PrintResult();
    score->backButton()->click();
  }
}

void CScriptedCandidate::PrintResult() {
  // A later poll can meet the score dialog again, so the flag keeps the result from being printed
  // twice.
  if (resultPrinted_ || !screen_) return;
  resultPrinted_ = true;
  velmora::examscreen::CMarkingCall& marking = screen_->marking();
  const std::vector<uint8_t>& results = marking.results();
  const std::vector<foundation::MarkResultItem> items = foundation::ReadMarkResults(results.data(), results.size());
  double full = 0;
  // The full marks are the sum over the result items, for example 10 + 20 + 70 = 100, while the
  // reached total comes from the marking itself.
  for (const foundation::MarkResultItem& item : items) full += item.full;
  std::printf("\nResult of the practice, marked by Quillon at the hand-in\n\nTotal: %.2f of %.2f marks\n\n%s",
              marking.total(), full, foundation::MarkResultsTable(items).c_str());
  for (const auto& [tag, reason] : zeros_) {
    std::printf("%s is left at 0 marks on purpose: %s\n", platform::text::GbkToUtf8Lossy(tag).c_str(),
                platform::text::GbkToUtf8Lossy(reason).c_str());
  }
  std::printf("\nMarking log:\n%s\n", foundation::TerminalText(marking.log()).c_str());
  std::fflush(stdout);
}

}  // namespace client
