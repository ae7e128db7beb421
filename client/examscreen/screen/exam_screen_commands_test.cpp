// The exam screen's commands on a paper written by the paper fixture: each
// button of the command table reaches its handler, the option buttons
// write the answer (read back by the Python paper reader), the attachment
// and demonstration programs are started with an argument vector (a
// stand-in opener records what it got), the reset refills a question from
// its backup through the real Folkirk (compared with diff -r), the modes
// and the test-mode timer on fake timers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/objective_answers.h"
#include "client/link/client_messages.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

// Runs during static initialisation, before gtest builds a fixture: owner_ is a widget member, and
// Qt needs its application object first.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
// The paper writer, the screen and the Python reader must all use this key to understand the same
// paper.
constexpr int kKey = 0x29;
namespace fsys = std::filesystem;
namespace reg = platform::registry;

// The last argument is the answer already stored in the paper; left out, the question counts as
// unanswered.
velmora::test::PaperQuestion Q(std::string text, std::string tag, std::string standard = "", std::string given = "") {
  velmora::test::PaperQuestion q;
  q.text = std::move(text);
  q.tag = std::move(tag);
  q.standard = std::move(standard);
  q.candidate = std::move(given);
  return q;
}

// Blanks, quotes and a Chinese name: one argument all the same (a double
// quote cannot be part of a Windows file name).
constexpr const char kAttachment[] = "my plan 'final' 计划.DOC";  // GBK, as the paper has it
// The same name in UTF-8, as the file system has it. The cast is needed because a u8 literal may
// have char8_t elements.
const std::string kAttachmentOnDisk = reinterpret_cast<const char*>(u8"my plan 'final' 计划.DOC");

// A category's place in the list is its index, which differs from its type: the true/false
// category has type 3 but index 2. Tests that read answers back use the index.
velmora::test::PaperDescription Paper() {
  velmora::test::PaperDescription p;
  p.candidateId = "0001";
  velmora::test::PaperCategory single{"单项选择题", 0, 0, "2", {}};
  // The first question carries an attachment and a recording and is answered with B. The second is
  // open, has no 'B' item, and its attachment has an ending the screen does not accept.
  single.questions = {
      Q(std::string("first&&H&&\r\nA\r\nB\r\nC\r\nD&&L&&\r\n ") + kAttachment + " &&B&&\r\nx=1\r\nRecFile=talk.wav",
        "DX1", "B", "B"),
      Q("second&&H&&\r\nA\r\nB&&L&&\r\nplan.docx", "DX2", "A")};
  velmora::test::PaperCategory multiple{"多项选择题", 1, 0, "2", {Q("multi&&H&&\r\nA\r\nB\r\nC\r\nD\r\nE\r\nF", "DD1", "AC")}};
  velmora::test::PaperCategory judge{"判断题", 3, 0, "1", {Q("judge", "PD1", "Y", "N")}};
  // Three operation questions in different folders, so that a reset can be tried with plain files,
  // with browser settings, and with the image editor's preference mark.
  velmora::test::PaperCategory word{"Word操作题", 4, 2, "", {Q("word&&Z&&\r\nWord", "OP1")}};
  velmora::test::PaperCategory web{"IE操作题", 4, 7, "", {Q("web&&Z&&\r\nIE&&P&&\r\n[Start Page]\r\nhttp://a/", "OP2")}};
  velmora::test::PaperCategory photo{"图像操作题", 4, 9, "", {Q("photo&&Z&&\r\nPS", "OP3")}};
  p.categories = {single, multiple, judge, word, web, photo};
  p.files = {{"Temp.TTS", std::string(12, '\0')},
             {"Word/test.doc", "original doc"},
             {"Word/pic/a.bmp", "picture"},
             {"IE/index.htm", "<html></html>"},
             {"PS/a.psd", "psd"}};
  return p;
}

// A Python program under a given name that writes its arguments, one per
// line, to the file named by VELMORA_ARGS_OUT.
void WriteRecorder(const fsys::path& path) {
  // Written under a temporary name and then renamed: RecordedArgs waits for the file to exist and
  // must not find it half written.
  velmora::test::WriteFile(path,
                           "#!/usr/bin/python3\n"
                           "import os, sys\n"
                           "with open(os.environ['VELMORA_ARGS_OUT'] + '.tmp', 'w') as f:\n"
                           "    f.write(''.join(a + '\\n' for a in sys.argv[1:]))\n"
                           "os.rename(os.environ['VELMORA_ARGS_OUT'] + '.tmp', os.environ['VELMORA_ARGS_OUT'])\n");
  // The screen starts this file directly as a program, so it needs the execute permission.
  fsys::permissions(path, fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::others_read);
}

class ExamScreenCommandsTest : public velmora::test::ExamScreenSuite {
 protected:
  void SetUp() override {
    paper_ = root_->drive('D') / "KS/EXAM";
    backup_ = root_->drive('D') / "KS/HLBACKUP";
    // Closing a practice or review screen deletes folders, and other tests change files, so each
    // test starts from nothing.
    fsys::remove_all(root_->drive('D') / "KS");
    peer_ = root_->root() / "standin";
    fsys::remove_all(peer_);
    fsys::create_directories(peer_);
    // Names the folder in which StandinCalls later finds the number of marking calls.
    setenv("VELMORA_QUILLON_STANDIN", peer_.c_str(), 1);
    argsOut_ = root_->root() / "args.txt";
    fsys::remove(argsOut_);
    setenv("VELMORA_ARGS_OUT", argsOut_.c_str(), 1);
    std::strcpy(settings_.PaperFolder, "D:\\KS\\EXAM");
    // The settings are characters, compared with '1' by the screen, so "off" is the digit '0' and
    // not a zero byte.
    std::memset(settings_.TestSets, '0', 30);
    std::strcpy(candidate_.ExamineeID, "0001");
    std::strcpy(candidate_.testflag, "T2014");
    // A slot of 90 minutes, so a practice screen has 5400 seconds and does not run out during a
    // test.
    std::strcpy(candidate_.StartTime, "08:00");
    std::strcpy(candidate_.EndTime, "09:30");
    owner_.resize(10, 10);
    ownerHandle_ = platform::ui::MessageBus::Attach(&owner_, [this](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
      if (id == client::WM_CLIENT_CHILD_CLOSED) closed_.push_back(static_cast<int>(w));
      // The message brings only a pointer, so the text is copied into the vector at once.
      if (id == client::WM_CLIENT_HAND_UP) handUps_.push_back(reinterpret_cast<const char*>(w));
      return platform::ui::LParam(1);
    });
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, paper_, &error)) << error;
    // Copied while the paper is untouched; the reset tests compare against this state.
    fsys::copy(paper_, backup_, fsys::copy_options::recursive);
    // A command line without the test-mode word, so a practice screen starts no automatic hand-in.
    platform::process::SetCommandLine("Velmora.exe");
  }
  void TearDown() override {
    platform::ui::MessageBus::Detach(ownerHandle_);
    platform::process::SetCommandLine("Velmora.exe");
  }

  enum Mode { kExam, kPractice, kReview };
  // Context, key and modes are set before Create, which opens the paper with them. With neither
  // flag set the screen is in the exam mode.
  std::unique_ptr<CExamScreenDlg> Open(Mode mode = kExam) {
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings_, candidate_, entry_, {});
    screen->SetPaperKey(kKey);
    screen->SetPracticeMode(mode == kPractice);
    screen->SetReviewMode(mode == kReview);
    screen->marking().dllName = "QuillonStandin.dll";
    // No box appears. Prepared answers are given in order, and 1 (confirm) when none is left.
    screen->messageBox = [this](const std::string& text, int mode, int seconds) {
      messages_.push_back({text, mode, seconds});
      if (answers_.empty()) return 1;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    EXPECT_TRUE(screen->Create(422));
    Drain();
    messages_.clear();  // the opening's own notices (no database for the trace rows)
    return screen;
  }
  // Finds the question by its tag, so tests need not know its place in a group. Messages caused by
  // the selection are dropped, so a test sees only those of its own action.
  void Select(CExamScreenDlg& screen, const char* tag) {
    for (const ExamQuestionItem& item : screen.questions()) {
      if (std::strcmp(item.QuizID, tag) == 0) {
        screen.OnSelectQuestion(item.indexInGroup, item.groupIndex);
        Drain();
        messages_.clear();
        return;
      }
    }
    ADD_FAILURE() << "no question " << tag;
  }
  // The events are handled before returning, because a hand-up is posted and would otherwise still
  // be waiting.
  void Click(CExamScreenDlg& screen, int id) {
    ASSERT_NE(screen.button(id), nullptr) << id;
    screen.button(id)->click();
    Drain();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
  }
  // The candidate bytes of a list question as the Python reader sees them,
  // without the blanks of the unused slots.
  std::string PythonCandidateBytes(int category, int question) {
    std::string dump;
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/paper/paper_struct.py").string(), "dump",
                                  paper_.string(), std::to_string(kKey)},
                                 &dump),
              0);
    const std::string prefix = "question " + std::to_string(category) + " " + std::to_string(question) + " ";
    const size_t line = dump.find(prefix);
    // A mark that is no possible answer, so a missing question cannot pass for a blank one.
    if (line == std::string::npos) return "?";
    // 10 is the length of "candidate=".
    const size_t at = dump.find("candidate=", line) + 10;
    std::string bytes;
    // Two hexadecimal digits make one byte, so "44" becomes "D". One blank is kept at the end, so
    // a cleared answer reads " " and not "".
    for (size_t i = at; i + 1 < dump.size() && dump[i] != ' '; i += 2)
      bytes += static_cast<char>(std::stoi(dump.substr(i, 2), nullptr, 16));
    while (bytes.size() > 1 && bytes.back() == ' ') bytes.pop_back();
    return bytes;
  }
  int StandinCalls() {
    // No file yet means that the marking has not been called.
    return fsys::exists(peer_ / "calls") ? std::atoi(velmora::test::ReadFile(peer_ / "calls").c_str()) : 0;
  }
  std::vector<std::string> RecordedArgs() {
    // The program was started without waiting for it. Its file appears even when it got no
    // arguments, so the wait also proves that it ran.
    EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(argsOut_); }));
    std::vector<std::string> args;
    std::string text = velmora::test::ReadFile(argsOut_), line;
    // One line is one argument; an argument split at a blank would show as two entries.
    for (char c : text) {
      if (c == '\n') {
        args.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return args;
  }
  // diff ends with 0 only when neither tree has a file the other lacks and the contents agree.
  bool SameTree(const fsys::path& a, const fsys::path& b) { return velmora::test::Run({"diff", "-r", a.string(), b.string()}) == 0; }
  void Drain() {
    // Handling one event can post another, hence several rounds.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  struct Message {
    std::string text;
    int mode, seconds;
  };
  fsys::path paper_, backup_, peer_, argsOut_;
  // Tests change these before Open, which passes them to the screen.
  EnvRuleInfo settings_{};
  StudentInfoRecord candidate_{};
  EnvRuleEntry entry_{};
  QWidget owner_;
  platform::ui::WindowHandle ownerHandle_ = 0;
  std::vector<int> closed_;
  std::vector<std::string> handUps_;
  std::vector<Message> messages_;
  std::deque<int> answers_;
};

TEST_F(ExamScreenCommandsTest, SingleChoiceKeepsOneOptionAndWritesIt) {
  auto screen = Open();
  Select(*screen, "DX1");
  ASSERT_TRUE(screen->option('B')->IsOn());
  // D pressed: the button switches itself on and tells the screen.
  screen->option('D')->SetOn();
  // Switching the button does not tell the screen. The message is sent, not posted, so the answer
  // is in the paper when the call returns.
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_OPTION_TOGGLED, 'D', 0);
  EXPECT_FALSE(screen->option('B')->IsOn());
  EXPECT_TRUE(screen->option('D')->IsOn());
  EXPECT_EQ(PythonCandidateBytes(0, 0), "D");
  screen->option('D')->SetOff();
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_OPTION_TOGGLED, 'D', 0);
  // Nothing is on any more, so a blank replaces the D.
  EXPECT_EQ(PythonCandidateBytes(0, 0), " ");
}

TEST_F(ExamScreenCommandsTest, MultipleChoiceAndTrueFalseAnswers) {
  auto screen = Open();
  Select(*screen, "DD1");
  screen->option('A')->SetOn();
  screen->option('C')->SetOn();
  // Only C is announced, yet A is saved too: the screen reads the state of all its buttons.
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_OPTION_TOGGLED, 'C', 0);
  EXPECT_TRUE(screen->option('A')->IsOn());  // several may be on
  EXPECT_EQ(PythonCandidateBytes(1, 0), "Y Y");  // "Y Y   " in six slots
  // The text function without a screen. Of two options on in a true/false question the first wins,
  // and a type without options gives no text, which differs from a blank one.
  const struct {
    std::array<bool, 6> on;
    int type;
    std::optional<std::string> text;
  } rows[] = {
      {{true, false, true, false, false, false}, 1, "Y Y   "}, {{false, true, false, true, false, false}, 0, "B"},
      {{}, 0, " "},                                            {{true, true, false, false, false, false}, 3, "Y"},
      {{false, true, false, false, false, false}, 3, "N"},     {{}, 3, " "},
      {{true, false, false, false, false, false}, 4, std::nullopt}};
  for (const auto& row : rows) EXPECT_EQ(OptionAnswerText(row.type, row.on), row.text) << row.type;

  Select(*screen, "PD1");
  ASSERT_TRUE(screen->option('B')->IsOn());  // given N
  screen->option('A')->SetOn();
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_OPTION_TOGGLED, 'A', 0);
  EXPECT_FALSE(screen->option('B')->IsOn());
  // The category index is 2, although its type is 3.
  EXPECT_EQ(PythonCandidateBytes(2, 0), "Y");
}

TEST_F(ExamScreenCommandsTest, AttachmentOpensThroughTheOpenerAsOneArgument) {
  // The blank in the folder name shows that the opener setting is not split into words.
  const fsys::path opener = root_->root() / "bin dir/opener";
  WriteRecorder(opener);
  reg::HKEY key = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client", 0, reg::KEY_ALL_ACCESS, &key, nullptr),
            reg::kOk);
  ASSERT_EQ(reg::SetString(key, "AttachmentOpener", opener.string()), reg::kOk);
  reg::CloseKey(key);
  // Written under its UTF-8 name; the screen has to get there from the GBK name in the paper.
  velmora::test::WriteFile(paper_ / kAttachmentOnDisk, "doc");

  auto screen = Open(kPractice);
  Select(*screen, "DX1");
  std::vector<std::string> panelRtf;
  std::string panelLine;
  // The hook runs in the middle of the command, which is the only moment to see the screen hidden.
  screen->commandHooks.workPanel = [&](const std::vector<std::string>& rtf, const std::string& line, int seconds) {
    panelRtf = rtf;
    panelLine = line;
    EXPECT_GT(seconds, 0);
    EXPECT_TRUE(screen->isHidden());  // the screen steps aside for the panel
    return true;
  };
  Click(*screen, IDC_ATTACH);
  // Blanks, quotes and Chinese characters arrive as a single argument, as no shell takes part.
  EXPECT_EQ(RecordedArgs(), std::vector<std::string>{(paper_ / kAttachmentOnDisk).string()});
  // Only one entry of the list stands at this question's place in its group.
  ASSERT_EQ(panelRtf.size(), 1u);
  EXPECT_NE(panelRtf[0].find("first"), std::string::npos);
  EXPECT_EQ(panelLine, "本题工作目录：" + platform::text::Utf8ToGbkLossy(platform::fs::ToNative("D:\\KS\\EXAM")->string()));

  // The panel's "back" shows the screen again and opens nothing.
  fsys::remove(argsOut_);
  screen->commandHooks.workPanel = [](const std::vector<std::string>&, const std::string&, int) { return false; };
  Click(*screen, IDC_ATTACH);
  EXPECT_FALSE(screen->isHidden());
  // A .docx attachment is no attachment kind: nothing happens.
  Select(*screen, "DX2");
  bool panel = false;
  // The assignment both notes the call and agrees to open.
  screen->commandHooks.workPanel = [&](const std::vector<std::string>&, const std::string&, int) { return panel = true; };
  Click(*screen, IDC_ATTACH);
  EXPECT_FALSE(panel);
  EXPECT_FALSE(screen->isHidden());
  QApplication::processEvents();
  EXPECT_FALSE(fsys::exists(argsOut_));
  reg::DeleteKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Velmora\\Client");
  // Without the key the default applies. Deleting it also keeps the setting from later tests.
  EXPECT_EQ(CExamScreenDlg::AttachmentOpener(), "xdg-open");
}

TEST_F(ExamScreenCommandsTest, DemonstrationStartsTheQuestionsProgramOrTellsItIsMissing) {
  auto screen = Open();
  Select(*screen, "OP1");
  EXPECT_TRUE(screen->button(IDC_QUIZ_DEMO)->isHidden());  // no program, no button
  // Called directly, since the hidden button is not what a candidate could press.
  screen->OnQuizDemo();
  EXPECT_EQ(Texts(), std::vector<std::string>{"未发现操作演示录像文件。请返回。"});
  WriteRecorder(paper_ / "Word/HLDEMO.EXE");
  // Selected again, because the selection decides whether the button is shown.
  Select(*screen, "OP1");
  ASSERT_FALSE(screen->button(IDC_QUIZ_DEMO)->isHidden());
  Click(*screen, IDC_QUIZ_DEMO);
  EXPECT_TRUE(messages_.empty());
  // The program got no arguments beyond its own name.
  EXPECT_EQ(RecordedArgs(), std::vector<std::string>{});
}

TEST_F(ExamScreenCommandsTest, HandUpGoesToTheMainDialogOnlyInTheExam) {
  auto exam = Open(kExam);
  Click(*exam, IDC_HAND_UP);
  EXPECT_EQ(handUps_, std::vector<std::string>{"0001"});
  EXPECT_TRUE(messages_.empty());
  // The exam screen is gone before the others open on the same paper and owner.
  exam.reset();
  for (Mode mode : {kPractice, kReview}) {
    auto screen = Open(mode);
    Click(*screen, IDC_HAND_UP);
    ASSERT_EQ(messages_.size(), 1u);
    // rfind from position 0 tests for a beginning, so the rest of the notice is left open.
    EXPECT_EQ(messages_[0].text.rfind("本功能仅对正式考试版开放。", 0), 0u);
    EXPECT_EQ(messages_[0].seconds, 10);
    messages_.clear();
  }
  // Still only the hand-up from the exam screen.
  EXPECT_EQ(handUps_.size(), 1u);
}

TEST_F(ExamScreenCommandsTest, LeavingByMode) {
  {
    auto exam = Open(kExam);
    // In the exam mode the button gives neither a question nor a closing.
    Click(*exam, IDC_LEAVE);
    EXPECT_TRUE(closed_.empty());
    EXPECT_TRUE(messages_.empty());
  }
  {
    auto practice = Open(kPractice);
    // 2 is the answer for going back, so the folders must still be there afterwards.
    answers_ = {2};
    Click(*practice, IDC_LEAVE);
    EXPECT_EQ(Texts(), std::vector<std::string>{"执行“关闭”将不交卷，并直接退出考试。\r\n确认：退出\r\n返回：继续答题"});
    EXPECT_TRUE(closed_.empty());
    EXPECT_TRUE(fsys::exists(paper_));
    answers_ = {1};
    Click(*practice, IDC_LEAVE);
    EXPECT_EQ(closed_, std::vector<int>{400000});
    // Leaving removes the paper and its backup without a hand-in.
    EXPECT_FALSE(fsys::exists(paper_));
    EXPECT_FALSE(fsys::exists(backup_));
    EXPECT_TRUE(fsys::exists(root_->drive('D') / "KS"));  // the folder above stays
  }
  closed_.clear();
  std::string error;
  // The practice screen has just deleted the paper, so the review screen needs a new one. It
  // closes without asking.
  ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, paper_, &error)) << error;
  auto review = Open(kReview);
  Click(*review, IDC_LEAVE);
  EXPECT_EQ(closed_, std::vector<int>{200});
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(fsys::exists(paper_));
}

TEST_F(ExamScreenCommandsTest, PreviousAndNextAtTheEndsOfAGroup) {
  auto screen = Open();
  Select(*screen, "DX1");
  // DX1 is the first of its group, so the selection stays and only the notice comes.
  Click(*screen, IDC_PREV_QUIZ);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "已是本大题的第一题");
  EXPECT_EQ(messages_[0].seconds, 2);
  messages_.clear();
  Click(*screen, IDC_NEXT_QUIZ);
  // One step forward from DX1 proves that the notice had not moved the selection.
  EXPECT_STREQ(screen->currentQuestion().QuizID, "DX2");
}

TEST_F(ExamScreenCommandsTest, MarkScrollByMode) {
  {
    auto review = Open(kReview);
    Click(*review, IDC_MARK_SCROLL);
    EXPECT_EQ(StandinCalls(), 0);
  }
  {
    auto exam = Open(kExam);  // EnvValue6 is not 1
    Click(*exam, IDC_MARK_SCROLL);
    EXPECT_EQ(StandinCalls(), 0);
  }
  auto practice = Open(kPractice);
  bool finishHidden = false;
  practice->commandHooks.hideFinishPicture = [&] { finishHidden = true; };
  Click(*practice, IDC_MARK_SCROLL);
  EXPECT_EQ(StandinCalls(), 1);
  // The paper was marked, but the main dialog got no closing code: the candidate goes on working.
  EXPECT_TRUE(closed_.empty());
  EXPECT_TRUE(finishHidden);
  EXPECT_FALSE(practice->isHidden());
  ASSERT_NE(practice->examClock(), nullptr);
  // The clock was stopped for the marking and has to run again afterwards.
  EXPECT_TRUE(practice->examClock()->running());
}

TEST_F(ExamScreenCommandsTest, CheckQuizListsTheUnansweredObjectiveQuestions) {
  auto screen = Open();
  std::vector<std::pair<std::string, std::string>> reports;
  screen->commandHooks.showReport = [&](const std::string& title, const std::string& text) {
    reports.emplace_back(title, text);
  };
  Click(*screen, IDC_CHECK_QUIZ);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, "客观题未做题目");
  const std::string& text = reports[0].second;
  // DX2 and DD1 are open; DX1 and PD1 answered; operation questions never listed.
  std::vector<std::string> lines;
  // The report has one line for each unanswered question, each ended by a line break.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 2u) << text;
  // The name is filled up to 20 bytes before the tab: five characters of two bytes each and ten
  // blanks.
  EXPECT_EQ(lines[0].substr(0, 21), std::string("单项选择题") + std::string(10, ' ') + "\t");
  EXPECT_EQ(lines[1].substr(0, 21), std::string("多项选择题") + std::string(10, ' ') + "\t");

  Select(*screen, "DX2");
  screen->option('A')->SetOn();
  platform::ui::MessageBus::Send(screen->handle(), WM_EXAM_OPTION_TOGGLED, 'A', 0);
  // The command reads the answered marks from the paper again, so an answer given after opening
  // counts, and the category drops out of the report.
  Click(*screen, IDC_CHECK_QUIZ);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1].second.find("单项选择题"), std::string::npos);
}

TEST_F(ExamScreenCommandsTest, RecordingButtonGivesThePanelTheFile) {
  auto screen = Open();
  std::vector<std::string> panels;
  screen->commandHooks.recordPanel = [&](const std::string& path) { panels.push_back(path); };
  Select(*screen, "DX1");
  Click(*screen, IDC_REC_FILE);
  // Upper case, because the line of the item is upper-cased before the value is cut out. The
  // question's folder is empty, so the file lies directly in the paper folder.
  EXPECT_EQ(panels, std::vector<std::string>{"D:\\KS\\EXAM\\TALK.WAV"});
  Select(*screen, "DX2");  // no 'B' item
  // The earlier path must stay the only one, as this question has nothing to play.
  screen->OnRecFile();
  EXPECT_EQ(panels.size(), 1u);
}

TEST_F(ExamScreenCommandsTest, TypingEndAsksOnlyInTheConfirmingMode) {
  settings_.TestSets[13] = '1';
  auto screen = Open();
  Select(*screen, "OP1");  // typing runs on a practical question
  // click() works on a hidden button too, so it is the handler that has to refuse.
  Click(*screen, IDC_HANZI_EXIT);  // hidden: nothing happens
  EXPECT_TRUE(messages_.empty());
  // Shown by hand, standing for typing in progress; no typing runs here.
  screen->button(IDC_HANZI_EXIT)->show();
  answers_ = {2};
  screen->OnHanziExit();
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FALSE(screen->button(IDC_HANZI_EXIT)->isHidden());  // BACK keeps typing
  answers_ = {1};
  screen->OnHanziExit();
  EXPECT_TRUE(screen->button(IDC_HANZI_EXIT)->isHidden());
  // The start button is among them because OP1 is an operation question.
  for (int id : {IDC_PREV_QUIZ, IDC_NEXT_QUIZ, IDC_QUIZ_START}) EXPECT_FALSE(screen->button(id)->isHidden()) << id;
  EXPECT_FALSE(screen->navPanel()->isHidden());

  settings_.TestSets[13] = '0';
  // No question is selected here, and without the confirming setting the button goes away with no
  // box.
  auto other = Open();
  other->button(IDC_HANZI_EXIT)->show();
  messages_.clear();
  other->OnHanziExit();
  EXPECT_TRUE(messages_.empty());  // no question asked
  EXPECT_TRUE(other->button(IDC_HANZI_EXIT)->isHidden());
}

TEST_F(ExamScreenCommandsTest, ResetRefillsTheQuestionFromItsBackup) {
  auto screen = Open();
  Select(*screen, "OP1");
  std::vector<std::string> codes;
  // Captured by reference, so the second click can be confirmed with the same hook.
  int confirm = 2;
  screen->commandHooks.codeBox = [&](const std::string&, int mode, int seconds, const std::string& code) {
    codes.push_back(code);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(seconds, 15);
    return confirm;
  };
  // One file is changed and one added: a reset that only copied the backup over the folder would
  // leave new.txt behind.
  velmora::test::WriteFile(paper_ / "Word/test.doc", "the candidate's work");
  velmora::test::WriteFile(paper_ / "Word/new.txt", "added");
  Click(*screen, IDC_QUIZ_RESET);  // not confirmed
  EXPECT_EQ(codes, std::vector<std::string>{"OK"});
  EXPECT_TRUE(messages_.empty());
  // The question is asked before anything is changed.
  EXPECT_EQ(velmora::test::ReadFile(paper_ / "Word/test.doc"), "the candidate's work");

  confirm = 1;
  Click(*screen, IDC_QUIZ_RESET);
  EXPECT_EQ(Texts(), std::vector<std::string>{"试题重置完毕。请点击“开始操作”重新答题。\r\n\r\n确认：继续"});
  // Equal in both directions, so the added file is gone as well.
  EXPECT_TRUE(SameTree(paper_ / "Word", backup_ / "Word"));
}

TEST_F(ExamScreenCommandsTest, ResetWithoutItsBackupTouchesNothing) {
  auto screen = Open();
  Select(*screen, "OP1");
  screen->commandHooks.codeBox = [](const std::string&, int, int, const std::string&) { return 1; };
  // The backup is missing for this question only. The reset has to find that out before it deletes
  // the candidate's files.
  fsys::remove_all(backup_ / "Word");
  velmora::test::WriteFile(paper_ / "Word/test.doc", "the candidate's work");
  Click(*screen, IDC_QUIZ_RESET);
  EXPECT_EQ(Texts(), std::vector<std::string>{"无法调用重置试题，试题备份文件夹内容缺失。"});
  EXPECT_EQ(velmora::test::ReadFile(paper_ / "Word/test.doc"), "the candidate's work");
}

TEST_F(ExamScreenCommandsTest, ResetOfAPaperFolderWithoutABackupNameTouchesNothing) {
  // Without "\EXAM" the backup would be the paper folder itself.
  const fsys::path plain = root_->drive('D') / "PLAIN";
  fsys::remove_all(plain);
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(Paper(), kKey, plain, &error)) << error;
  // Set before Open, because the screen takes the folder from these settings.
  std::strcpy(settings_.PaperFolder, "D:\\PLAIN");
  auto screen = Open();
  Select(*screen, "OP1");
  screen->commandHooks.codeBox = [](const std::string&, int, int, const std::string&) { return 1; };
  velmora::test::WriteFile(plain / "Word/test.doc", "the candidate's work");
  Click(*screen, IDC_QUIZ_RESET);
  EXPECT_EQ(Texts(), std::vector<std::string>{"无法调用重置试题，试题备份文件夹内容缺失。"});
  // The candidate's text proves that the folder was not emptied in favour of itself.
  EXPECT_EQ(velmora::test::ReadFile(plain / "Word/test.doc"), "the candidate's work");
  // SetUp clears only the KS folder, so this one is removed here.
  fsys::remove_all(plain);
}

TEST_F(ExamScreenCommandsTest, ResetOfABrowserQuestionRebuildsItsSettings) {
  auto screen = Open();
  Select(*screen, "OP2");
  screen->commandHooks.codeBox = [](const std::string&, int, int, const std::string&) { return 1; };
  std::vector<std::string> favourites, sections;
  bool favouritesOk = false;
  screen->commandHooks.initFavorites = [&](const std::string& p, const std::string& folder, const std::string& paper) {
    // The favourites get the section without its marker, together with the question's folder and
    // the paper folder.
    favourites = {p, folder, paper};
    return favouritesOk;
  };
  screen->commandHooks.applyBrowserSection = [&](const std::string& text) {
    sections.push_back(text);
    return true;
  };
  Click(*screen, IDC_QUIZ_RESET);
  EXPECT_EQ(favourites, (std::vector<std::string>{"[Start Page]\r\nhttp://a/", "IE", "D:\\KS\\EXAM"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"无法初始化IE浏览器收藏夹，请重试。"});
  // A failure at the favourites ends the reset before the browser settings are touched.
  EXPECT_TRUE(sections.empty());
  messages_.clear();
  // The hook reads this by reference, so the same screen succeeds at the second try.
  favouritesOk = true;
  Click(*screen, IDC_QUIZ_RESET);
  // This hook gets the section with its marker, unlike the favourites.
  EXPECT_EQ(sections, std::vector<std::string>{"&&P&&\r\n[Start Page]\r\nhttp://a/"});
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(ExamScreenCommandsTest, ResetOfAnImageEditorQuestionDropsItsPreferenceMark) {
  auto screen = Open();
  Select(*screen, "OP3");
  screen->commandHooks.codeBox = [](const std::string&, int, int, const std::string&) { return 1; };
  // A leftover mark in the paper folder itself, outside the question's folder, so refilling that
  // folder alone would not remove it.
  velmora::test::WriteFile(paper_ / "P_R.txt", "prefs");
  platform::time::FakeClock clock;
  // Sleeps through platform::time during the reset cost no real time. The normal clock is back
  // before the checks.
  platform::time::SetClock(&clock);
  Click(*screen, IDC_QUIZ_RESET);
  platform::time::SetClock(nullptr);
  EXPECT_FALSE(fsys::exists(paper_ / "P_R.txt"));
  EXPECT_TRUE(SameTree(paper_ / "PS", backup_ / "PS"));
}

TEST_F(ExamScreenCommandsTest, ForcedHandInAndTheTestModeTimer) {
  {
    auto review = Open(kReview);
    platform::ui::MessageBus::Send(review->handle(), WM_EXAM_FORCE_HANDIN, 0, 0);
    // The forced hand-in message does not lead to marking in review.
    EXPECT_EQ(StandinCalls(), 0);
  }
  EXPECT_FALSE(CExamScreenDlg::IsTestMode());
  // The same word in small letters must not switch the mode on.
  platform::process::SetCommandLine("Velmora.exe [HLX] x [HLY] tuxbel");
  EXPECT_FALSE(CExamScreenDlg::IsTestMode());
  platform::process::SetCommandLine("Velmora.exe [HLX] x [HLY] TUXBEL");
  EXPECT_TRUE(CExamScreenDlg::IsTestMode());

  platform::time::FakeClock clock;
  platform::ui::ClockTimers timers(clock);
  // Replaced before Open, so that the timers the screen creates run on the fake clock.
  platform::ui::TimerSource* previous = platform::ui::SetTimerSource(&timers);
  auto practice = Open(kPractice);
  // One millisecond short of the 2500 ms: nothing may have happened yet.
  timers.Advance(2499);
  EXPECT_TRUE(closed_.empty());
  timers.Advance(1);
  Drain();
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_EQ(closed_, std::vector<int>{304250});
  // The screen and its timers go first, while the fake timer source still exists.
  practice.reset();
  platform::ui::SetTimerSource(previous);
}

TEST_F(ExamScreenCommandsTest, StationAddressByMode) {
  auto practice = Open(kPractice);
  // Filled beforehand, to show that both outputs are overwritten.
  std::string address = "x", host = "y";
  EXPECT_TRUE(practice->GetStationAddress(&address, &host));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_EQ(host, "MyPC");
  practice.reset();
  auto exam = Open(kExam);
  ASSERT_TRUE(exam->GetStationAddress(&address, &host));
  std::string hostname;
  velmora::test::Run({"hostname"}, &hostname);
  // The command ends its output with a line break, which is added here for the comparison.
  EXPECT_EQ(host + "\n", hostname);
  std::string resolved;
  velmora::test::Run({"getent", "ahostsv4", host}, &resolved);
  EXPECT_EQ(resolved.substr(0, address.size() + 1), address + " ");
}

TEST_F(ExamScreenCommandsTest, CountdownTextAndGapText) {
  platform::time::FakeClock clock;
  platform::ui::ClockTimers timers(clock);
  platform::ui::TimerSource* previous = platform::ui::SetTimerSource(&timers);
  std::strcpy(candidate_.StartTime, "08:00");
  // Exactly one hour, the smallest count shown with three parts.
  std::strcpy(candidate_.EndTime, "09:00");  // 3600 s
  auto practice = Open(kPractice);
  practice->ShowCountdown();
  EXPECT_EQ(practice->clock()->text(), "01:00:00");
  timers.Advance(1000);
  practice->ShowCountdown();
  // The tick itself showed the old count before lowering it; ShowCountdown writes the lowered
  // 3599.
  EXPECT_EQ(practice->clock()->text(), "59:59");
  practice.reset();
  platform::ui::SetTimerSource(previous);
  // The writer's scrambling, undone; a malformed text gives nothing.
  std::string encoded;
  // The 13 characters are filled with three "~" to 16, each group of four is reordered to its
  // characters 2, 0, 3 and 1, and the fill count is added as a digit. The first group "[HL]"
  // becomes "L[]H".
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys\n"
                                "t=b'[HL]CPU[/HL]x'\n"
                                "n=(4-len(t)%4)%4\n"
                                "t+=b'~'*n\n"
                                "o=b''.join(bytes([t[i+2],t[i],t[i+3],t[i+1]]) for i in range(0,len(t),4))\n"
                                "sys.stdout.buffer.write(o+str(n).encode())"},
                               &encoded),
            0);
  EXPECT_EQ(CExamScreenDlg::DecodeGapText(encoded), "[HL]CPU[/HL]x");
  EXPECT_EQ(CExamScreenDlg::DecodeGapText("abc"), "");
}

}  // namespace
}  // namespace velmora::examscreen
