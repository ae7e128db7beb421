// CExamScreenDlg's remaining commands and its modes: the option buttons of
// the objective questions, demonstration, attachment, typing end, hand-up,
// leaving, previous/next, marking without hand-in, the unanswered list,
// the test mode and the station address. Programs are started with an
// argument vector, never through a command interpreter.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstring>

#include "client/examscreen/screen/application_path.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/objective_answers.h"
#include "client/examscreen/screen/question_start.h"
#include "client/link/client_messages.h"
#include "client/link/socket_address.h"
#include "foundation/share/share_text.h"
#include "platform/desktop/office_end.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

namespace {

namespace reg = platform::registry;

constexpr const char kNoDemo[] = "未发现操作演示录像文件。请返回。";
constexpr const char kHandUpNotice[] =
    "本功能仅对正式考试版开放。\r\n用于向监考教师机发送举手消息，请求帮助。\r\n确认：返回答题主界面";
constexpr const char kConfirmTypingEnd[] =
    "结束录入，剩余打字时间将全部扣除，不允许再次录入。\r\n确认：结束录入\r\n返回：继续录入";
constexpr const char kConfirmLeave[] = "执行“关闭”将不交卷，并直接退出考试。\r\n确认：退出\r\n返回：继续答题";
constexpr const char kUnansweredTitle[] = "客观题未做题目";
constexpr const char kDefaultOpener[] = "xdg-open";
// The first two are closing codes for CloseExamScreen; the third is a length in milliseconds.
enum : int { kLeavePractice = 400000, kLeaveReview = 200, kTestModeTimerMs = 2500 };

std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

// An empty text becomes a single separator, and an existing one is not doubled.
std::string WithSeparator(std::string text) {
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

// A record field filled to its full width has no terminator, so the length is limited by the
// width.
std::string FixedText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
// The field must be a real array: for a pointer, sizeof would give the pointer's size as the
// width.
#define FIXED(f) FixedText(f, sizeof f)

// The value after the first "=" of the last line that holds the key and an
// "=" ("" when none); the item is upper-cased and its lines trimmed.
std::string KeyLineValue(std::string_view item, std::string_view key) {
  // The value comes back in upper case as well, and the key must be given in upper case:
  // "RecFile=talk.wav" yields "TALK.WAV".
  std::string text = Trimmed(platform::text::UpperAscii(item));
  if (text.empty()) return {};
  // The added line end lets the loop read the last line like the others.
  text += "\n";
  std::string value;
  size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    const std::string line = Trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    const size_t equals = line.find('=');
    if (equals != std::string::npos && line.find(key) != std::string::npos) value = line.substr(equals + 1);
  }
  return value;
}

}  // namespace

// The search is case-sensitive and accepts the word anywhere in the command line.
bool CExamScreenDlg::IsTestMode() { return platform::process::CommandLine().find("TUXBEL") != std::string::npos; }

void CExamScreenDlg::StartTestModeTimer() {
  if (!practice_ || !IsTestMode()) return;
  testModeTimer_ = platform::ui::MakeWindowTimer([this] {
    // Stopped before the hand-in, so that it fires once even if the hand-in takes longer than the
    // period.
    testModeTimer_->Stop();
    HandIn(1);
  });
  testModeTimer_->Start(kTestModeTimerMs);
}

bool CExamScreenDlg::GetApplicationPath(int kind, std::string* path) { return examscreen::GetApplicationPath(kind, path); }

bool CExamScreenDlg::ListUnansweredQuestions(const std::vector<ExamQuestionItem>& list, std::string* text) {
  return examscreen::ListUnansweredQuestions(list, text);
}

// On failure neither output is touched. Outside the exam mode the answer is fixed and needs no
// name lookup.
bool CExamScreenDlg::GetStationAddress(std::string* address, std::string* host) const {
  if (!IsExamMode()) {
    *address = "127.0.0.1";
    *host = "MyPC";
    return true;
  }
  // Zeroed and given one byte less than its size, so the name stays terminated even when it is cut
  // off.
  char name[260] = {};
  if (gethostname(name, sizeof name - 1) != 0) return false;
  const uint32_t found = client::HostToAddress(name);
  if (found == 0) return false;
  in_addr in{};
  // HostToAddress gives the address in host order, with 0 for a failed lookup; inet_ntop needs
  // network order.
  in.s_addr = htonl(found);
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in, dotted, sizeof dotted);
  *address = dotted;
  *host = name;
  return true;
}

void CExamScreenDlg::ShowCountdown() {
  if (clock_ && examClock_) clock_->SetText(FormatCountdown(examClock_->countdown()));
}

std::string CExamScreenDlg::DecodeGapText(const std::string& scrambled) { return foundation::DecodeShareText(scrambled); }

// Read from the registry at each call, so a changed setting counts from the next attachment on.
std::string CExamScreenDlg::AttachmentOpener() {
  reg::HKEY key = 0;
  std::string opener;
  if (reg::OpenKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client", reg::KEY_READ, &key) == reg::kOk) {
    uint32_t type = 0;
    // A value of another type is treated like a missing one.
    if (reg::QueryValue(key, "AttachmentOpener", &type, &opener) != reg::kOk || type != reg::REG_SZ) opener.clear();
    reg::CloseKey(key);
  }
  // A registry string can include its terminator in its length. Cutting there keeps the NUL out of
  // the program name.
  if (const size_t nul = opener.find('\0'); nul != std::string::npos) opener.resize(nul);
  opener = Trimmed(opener);
  // The whole text is one program name, blanks included; it is not split into arguments.
  return opener.empty() ? kDefaultOpener : opener;
}

// False means only that the id is not in this table; how a handler ended is not reported.
bool CExamScreenDlg::OnScreenCommand(int id) {
  switch (id) {
    case IDC_QUIZ_RESET: OnQuizReset(); return true;
    case IDC_QUIZ_DEMO: OnQuizDemo(); return true;
    case IDC_HAND_UP: OnHandUp(); return true;
    case IDC_HANZI_EXIT: OnHanziExit(); return true;
    case IDC_REC_FILE: OnRecFile(); return true;
    case IDC_LEAVE: OnLeave(); return true;
    case IDC_PREV_QUIZ: OnPrevQuiz(); return true;
    case IDC_NEXT_QUIZ: OnNextQuiz(); return true;
    case IDC_MARK_SCROLL: OnMarkScroll(); return true;
    case IDC_CHECK_QUIZ: OnCheckQuiz(); return true;
    case IDC_ATTACH: OnViewAttach(); return true;
    default: return false;
  }
}

platform::ui::LParam CExamScreenDlg::OnForceHandIn(platform::ui::WParam, platform::ui::LParam) {
  // The number tells HandIn what asked: 1 is the test-mode timer, 3 this forced hand-in, 4 marking
  // without leaving.
  HandIn(3);
  return 1;
}

// The pressed button has already switched itself, so only the others are changed here. Pressing
// the one that is on therefore leaves none on.
platform::ui::LParam CExamScreenDlg::OnOptionToggled(platform::ui::WParam letter, platform::ui::LParam) {
  const char pressed = static_cast<char>(letter & 0xFF);
  // For these two types one option excludes the others; elsewhere several may stay on.
  if (current_.categoryType == 0 || current_.categoryType == 3) {
    for (CToggleIconButton* o : options_) {
      if (o && o->letter() != pressed) o->SetOff();
    }
  }
  if (selected_) SaveOptionAnswer();
  return 1;
}

bool CExamScreenDlg::SaveOptionAnswer() {
  std::array<bool, 6> on{};
  // A button that does not exist counts as off.
  for (int i = 0; i < 6; ++i) on[i] = options_[i] && options_[i]->IsOn();
  const std::optional<std::string> answer = OptionAnswerText(current_.categoryType, on);
  // No text at all means a type without options, and nothing is written. All options off gives a
  // blank answer, which is written and clears the earlier one.
  if (!answer) return true;
  foundation::CExamPaper paper;
  paper.Open(paperKey_, FIXED(settings_.PaperFolder));
  paper.SetChoiceQuizResult(current_.categoryIndex, current_.questionIndex, *answer);
  return true;
}

// An 'F' item names a folder beside the program's own folder; without one the program is looked
// for in the question's folder.
void CExamScreenDlg::OnQuizDemo() {
  if (!selected_) return;
  foundation::CExamPaper paper;
  paper.Open(paperKey_, FIXED(settings_.PaperFolder));
  std::string item;
  paper.GetQuestion_Info(current_.categoryIndex, current_.questionIndex, 'F', &item);
  item = Trimmed(item);
  std::string path;
  if (!item.empty()) {
    // The folder above the program's folder.
    std::string above = programFolder_;
    while (!above.empty() && above.back() == '\\') above.pop_back();
    // C:\A\B with item X leads to C:\A\X\HLDEMO.EXE. A folder without a separator leaves nothing
    // above it; resizing to npos would throw.
    above.resize(above.rfind('\\') == std::string::npos ? 0 : above.rfind('\\'));
    path = WithSeparator(above + "\\" + item) + "HLDEMO.EXE";
  } else {
    std::string folder = FIXED(current_.folderName);
    // The folder above already ends in a separator, so a leading one is dropped.
    if (!folder.empty() && folder.front() == '\\') folder.erase(0, 1);
    path = WithSeparator(WithSeparator(FIXED(settings_.PaperFolder)) + folder) + "HLDEMO.EXE";
  }
  if (!platform::fs::Exists(path)) {
    ShowMessage(kNoDemo, 0, 10);
    return;
  }
  platform::process::StartOptions options;
  options.hideWindow = false;
  platform::process::Start({path}, options);
}

void CExamScreenDlg::OnHandUp() {
  if (!IsExamMode()) {
    ShowMessage(kHandUpNotice, 0, 10);
    return;
  }
  if (QWidget* owner = parentWidget()) {
    // Posted, not sent. The message carries the address of the candidate number in this dialog's
    // record, not a copy of the text.
    platform::ui::MessageBus::Post(platform::ui::MessageBus::HandleOf(owner), client::WM_CLIENT_HAND_UP,
                                   reinterpret_cast<platform::ui::WParam>(candidate_.ExamineeID), 0);
  }
}

void CExamScreenDlg::OnHanziExit() {
  if (settings_.TestSets[13] == '1') {
    // A hidden button means there is no typing to end, so the panel and the buttons stay as they
    // are.
    if (button(IDC_HANZI_EXIT)->isHidden()) return;
    // Every answer but 1 continues the typing.
    if (ShowMessage(kConfirmTypingEnd, 1, 10) != 1) return;
    if (typing_.GetControl()) typing_.ExitTyping(0);
  } else if (typing_.GetControl()) {
    typing_.ExitTyping(1);
  }
  // Without the confirming setting this point is reached even when typing has no control, so the
  // navigation comes back in each case.
  panel_->show();
  button(IDC_HANZI_EXIT)->hide();
  for (int id : {IDC_PREV_QUIZ, IDC_NEXT_QUIZ}) button(id)->show();
  // The hand-in and the marking run this too; a choice question shown then
  // has no start button (its selection hid it).
  if (current_.categoryType == foundation::kCategoryOperation) button(IDC_QUIZ_START)->show();
}

void CExamScreenDlg::OnRecFile() {
  std::string item;
  paper_.GetQuestion_Info(current_.categoryIndex, current_.questionIndex, 'B', &item);
  const std::string file = KeyLineValue(item, "RECFILE");
  // A question without a 'B' item or without the key has no recording, and the button does
  // nothing.
  if (file.empty()) return;
  const std::string path = WithSeparator(WithSeparator(FIXED(settings_.PaperFolder)) + FIXED(current_.folderName)) + file;
  if (commandHooks.recordPanel) commandHooks.recordPanel(path);
}

// Practice asks first and review closes at once. In the exam mode neither branch applies, so only
// the demonstration is ended and the screen stays.
void CExamScreenDlg::OnLeave() {
  KillProcessByName("HLDEMO.EXE");
  if (practice_) {
    if (ShowMessage(kConfirmLeave, 1, 10) == 1) CloseExamScreen(kLeavePractice, true);
  } else if (review_) {
    CloseExamScreen(kLeaveReview, true);
  }
}

void CExamScreenDlg::OnPrevQuiz() {
  // The navigator reports false at the end of the group; the notice is given two seconds.
  if (!navigator_.SelectPrevious()) ShowMessage("已是本大题的第一题", 0, 2);
}

void CExamScreenDlg::OnNextQuiz() {
  if (!navigator_.SelectNext()) ShowMessage("已是本大题的最后一题", 0, 2);
}

void CExamScreenDlg::OnMarkScroll() {
  const bool allowed = practice_ || (IsExamMode() && settings_.EnvValue6 == 1);
  if (!allowed) return;
  // The clock rests during the marking, so the candidate loses no time and the countdown cannot
  // start a hand-in of its own meanwhile.
  if (examClock_) examClock_->Stop();
  HandIn(4);
  // After closing, the rest would show the screen again and restart its clock.
  if (gone_) return;  // the hand-in closed the screen
  if (commandHooks.hideFinishPicture) commandHooks.hideFinishPicture();
  show();
  if (examClock_) examClock_->Start();
}

void CExamScreenDlg::OnCheckQuiz() {
  // The answered marks as the paper has them now.
  for (ExamQuestionItem& item : list_) {
    // Operation questions have no stored answer to look for.
    if (item.categoryType == foundation::kCategoryOperation) continue;
    int done = 0;
    // When the check itself fails, the mark keeps its earlier value.
    if (paper_.CheckQuestionHaveDone(item.categoryIndex, item.questionIndex, &done)) item.answered = done == 1 ? 1 : 0;
  }
  std::string text;
  ListUnansweredQuestions(list_, &text);
  if (commandHooks.showReport) commandHooks.showReport(kUnansweredTitle, text);
}

void CExamScreenDlg::OnViewAttach() {
  foundation::CExamPaper paper;
  paper.Open(paperKey_, FIXED(settings_.PaperFolder));
  std::string item;
  paper.GetQuestion_Info(current_.categoryIndex, current_.questionIndex, 'L', &item);
  // An empty item leaves the bare folder with its separator, which matches no kind below.
  const std::string attachment = WithSeparator(FIXED(settings_.PaperFolder)) + Trimmed(item);
  // Only the last three characters count, in lower case: "a.DOC" is a document, while "plan.docx"
  // ends in "ocx" and is refused.
  const std::string ending =
      platform::text::LowerAscii(attachment.size() >= 3 ? attachment.substr(attachment.size() - 3) : attachment);
  const int kind = ending == "xls" ? 4 : ending == "doc" ? 2 : ending == "ppt" ? 5 : 0;
  // Left before the screen is hidden, so it stays as it was.
  if (kind == 0) return;
  std::string program;
  GetApplicationPath(kind, &program);  // looked up as ever; the opener setting opens the file
  hide();
  std::vector<std::string> rtf;
  for (const ExamQuestionItem& entry : list_) {
    // Several entries can share one place in a group; the panel gets the texts of them all, in
    // list order.
    if (entry.groupIndex != current_.groupIndex || entry.indexInGroup != current_.indexInGroup) continue;
    std::string text;
    paper.GetQuestion_Rtf(entry.categoryIndex, entry.questionIndex, &text);
    rtf.push_back(std::move(text));
  }
  const std::string folderLine = WorkFolderLine(FIXED(settings_.PaperFolder), false);
  const int seconds = examClock_ ? examClock_->countdown() : 0;
  const bool open = commandHooks.workPanel ? commandHooks.workPanel(rtf, folderLine, seconds) : true;
  // With a panel that agreed, the screen stays hidden behind it. It returns when the panel said
  // back or when there is no panel.
  if (!open || !commandHooks.workPanel) show();
  if (!open) return;
  const std::optional<std::filesystem::path> native = platform::fs::ToNative(attachment);
  // A path with no counterpart on this system opens nothing.
  if (!native) return;
  platform::process::StartOptions options;
  options.hideWindow = false;
  // The opened program must not read from this program's input.
  options.nullStdin = true;
  if (const std::string owner = platform::desktop::QuestionOwnerEntry(); !owner.empty())
    options.extraEnv.push_back(owner);  // ended with the question programs of a killed Velmora
  // Opener and file are two separate arguments, so blanks and quotes in the file name need no
  // escaping.
  platform::process::Start({AttachmentOpener(), native->string()}, options);
}

}  // namespace velmora::examscreen
