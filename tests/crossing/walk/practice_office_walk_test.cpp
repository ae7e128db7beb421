// The practice edition's spreadsheet and word-processing questions worked
// by a person, every step through the window system of a 1024 x 768 Xvfb
// screen: a practice set installed by velmora-make-practice, the practice
// shell Corvane started and the first paper of 办公软件 chosen and started
// with its own controls, Velmora's exam screen in practice mode; for each
// question 下一题, 开始答题, the real LibreOffice module the question opens
// (which must show its window and run in the question's work folder), the
// answer typed, the file saved by the name typed, the module closed, the
// way back to the screen, 评分, and the total the result dialog shows read
// off the screen.
//
// The bundled set: the rules of samples/practice/办公软件/办公01.txt give the
// Excel question its 10 marks for the sheet named 成绩 with 张三 in A2 and
// 85.5 in B2, the Word question its 10 for a first paragraph in 黑体; the
// web question is left undone. A paper of the test's own (papers/two_sheets.txt)
// has two spreadsheet questions asking for answer.xlsx in folders of their
// own, then a Word question: each start is a LibreOffice of its own that
// saves into its own folder (read back with openpyxl and python-docx); one
// left running after its "Save Document?" was cancelled ends at 返回; none
// is left after 评分 nor after Velmora has ended through 离开. With the
// record kind '1', whose 返回 leaves LibreOffice running, one runs into 评分
// and one into 离开, and each ends there.
//
// The controls of the other programs' windows are found where their own
// layout code places them (the same code laid out here, never shown).
// Pictures: VELMORA_SHOT_DIR (practice_office_walk_*.png).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/app/mark_result_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/panel_layout.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "shell/corvane/corvane_dlg.h"
#include "shell/corvane/practice_set/practice_set.h"
#include "shell/corvane/shell_folders.h"
#include "tests/crossing/desktop_person.h"
#include "tests/crossing/person_home.h"
#include "tests/crossing/practice_install.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/program_folder.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbExam);

namespace fsys = std::filesystem;
using crossing::ShownWindow;
using velmora::examscreen::ScreenButtonPlace;
using velmora::examscreen::TemplateById;

// UTF-8 for the windows' titles and the typed texts; plain literals are GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The processes below pid, read from /proc.
std::vector<pid_t> DescendantsOf(pid_t pid) {
  std::vector<pid_t> found{pid};
  for (size_t at = 0; at < found.size(); ++at) {
    for (const fsys::directory_entry& e : fsys::directory_iterator("/proc", fsys::directory_options::skip_permission_denied)) {
      const pid_t child = std::atoi(e.path().filename().c_str());
      if (child <= 0) continue;
      std::ifstream stat(e.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const size_t close = line.rfind(')');
      int parent = 0;
      char state = 0;
      if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
      if (parent == found[at]) found.push_back(child);
    }
  }
  found.erase(found.begin());
  return found;
}

// A child of a twin window of the test's own: its rectangle within it.
template <class Child>
QRect PlaceOf(const QWidget& twin, bool last) {
  QRect place;
  for (Child* child : twin.findChildren<Child*>()) {
    if (child->isHidden() || child->parentWidget() != &twin) continue;
    if (place.isNull() || (last ? child->y() > place.y() : child->y() < place.y())) place = child->geometry();
  }
  return place;
}

// The profile a LibreOffice process runs on, from its command line.
std::string ProfileOf(pid_t pid) { return velmora::test::OfficeProfileOf(pid).string(); }

// Whether any process of the machine runs on one of the profiles.
bool OfficeRunsOn(const std::vector<std::string>& profiles) {
  for (const fsys::directory_entry& e : fsys::directory_iterator("/proc", fsys::directory_options::skip_permission_denied)) {
    const pid_t pid = std::atoi(e.path().filename().c_str());
    if (pid <= 0) continue;
    const std::string profile = ProfileOf(pid);
    if (!profile.empty() && std::find(profiles.begin(), profiles.end(), profile) != profiles.end()) return true;
  }
  return false;
}

// A saved file as a reader of its format reads it (Python's openpyxl,
// python-docx): the script's output.
std::string ReadBack(const char* script, const fsys::path& file) {
  std::string out;
  velmora::test::Run({"/usr/bin/python3", "-c", script, file.string()}, &out);
  return out;
}
constexpr char kReadSheet[] =
    "import openpyxl, sys\n"
    "s = openpyxl.load_workbook(sys.argv[1]).active\n"
    "print(s.title, s['A1'].value, s['A2'].value, s['B2'].value)\n";
constexpr char kReadDocument[] = "import docx, sys\nprint(docx.Document(sys.argv[1]).paragraphs[0].text)\n";
constexpr char kConfirmLeave[] = "执行“关闭”将不交卷，并直接退出考试。\r\n确认：退出\r\n返回：继续答题";

class PracticeOfficeWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_.emplace(root_.root() / "home");
  }
  // The set installed (none: the bundled one), the shell started, the
  // first paper of 办公软件 chosen and started; Velmora's exam screen found.
  void OpenFirstOfficePaper(const fsys::path& set = {}) {
    ASSERT_TRUE(crossing::InstallPracticeSet(root_, set));
    work_ = *platform::fs::ToNative(corvane::PracticeSettings().examFolder);
    // The shell ends every Velmora of its installation as it opens: this
    // one's is its own, so that other tests' clients run on.
    program_.emplace(root_.root() / "program", std::set<std::string>{"Corvane", "Velmora"});
    platform::process::StartOptions options;
    options.nullStdin = true;
    std::optional<platform::process::Process> started =
        platform::process::Start({(program_->folder() / "Corvane").string()}, options);
    ASSERT_TRUE(started);
    shell_ = *started;
    // The shell: group 办公软件 and its first paper chosen from the lists, then 开始考试.
    std::optional<ShownWindow> shell = crossing::AwaitWindow(shell_.pid(), U8(u8"Velmora"));
    ASSERT_TRUE(shell) << "the shell's dialog never showed";
    shellOrigin_ = shell->geometry.topLeft();
    const std::vector<std::string> groups = corvane::SubFolders(corvane::GroupsFolder());
    const auto group = std::find(groups.begin(), groups.end(), std::string("办公软件"));
    ASSERT_NE(group, groups.end());
    // Each list opens on a click; Home goes to its first line.
    ASSERT_TRUE(ClickShell(corvane::IDC_GROUPS));
    ASSERT_TRUE(crossing::Keys("Home"));
    for (auto g = groups.begin(); g != group; ++g) ASSERT_TRUE(crossing::Keys("Down"));
    ASSERT_TRUE(crossing::Keys("Return"));
    ASSERT_TRUE(ClickShell(corvane::IDC_PAPERS));
    ASSERT_TRUE(crossing::Keys("Home"));
    ASSERT_TRUE(crossing::Keys("Return"));
    velmora::test::SaveScreen("practice_office_walk_shell");
    ASSERT_TRUE(ClickShell(corvane::IDC_START));

    // Velmora's exam screen, whole-screen; its layout is the template of its
    // width (a template a few pixels taller than the screen is cut to it).
    ASSERT_TRUE(velmora::test::WaitFor(
        [&] {
          for (const ShownWindow& w : crossing::WindowsTitled(""))
            if (w.pid != shell_.pid() && w.pid > 0 && w.geometry.width() >= 1000 && w.geometry.height() >= 700) {
              screen_ = w;
              return true;
            }
          return false;
        },
        velmora::test::kEventWaitMs, std::chrono::milliseconds(100)))
        << "Velmora's exam screen never showed";
    velmora_ = screen_.pid;
    for (int id : {354, 421, 422})
      if (platform::ui::DluXToPixels(TemplateById(id).width, velmora::examscreen::ScreenUnits()) == screen_.geometry.width())
        template_ = &TemplateById(id);
    ASSERT_NE(template_, nullptr) << "no template of the screen's width " << screen_.geometry.width();
    velmora::test::SaveScreen("practice_office_walk_screen");
  }
  void TearDown() override {
    // What Velmora started in groups of their own (LibreOffice, also one
    // that never showed a window) ends with its group; Velmora, which the
    // shell waits for, is asked to end; then the shell.
    if (!shell_.valid()) return RestoreEnvironment();
    const pid_t ours = getpgrp();
    std::vector<pid_t> velmoras;
    for (pid_t p : DescendantsOf(shell_.pid())) {
      const pid_t group = getpgid(p);
      if (group > 0 && group != ours && group != getpgid(shell_.pid())) kill(-group, SIGKILL);
      else velmoras.push_back(p);
    }
    for (pid_t p : velmoras) kill(p, SIGTERM);
    if (shell_.Wait(60000) != platform::process::kWaitObject0) {
      shell_.Terminate();
      shell_.Wait(60000);
    }
    RestoreEnvironment();
  }
  void RestoreEnvironment() {
    home_.reset();
    unsetenv("VELMORA_ROOT");
  }

  // Clicks a control of the shell's dialog.
  bool ClickShell(int control) { return crossing::ClickOn(shellOrigin_ + corvane::ControlPixels(control).center()); }
  // Clicks a button of Velmora's exam screen.
  bool ClickScreen(int id) {
    const QRect place = platform::ui::DluToPixels(ScreenButtonPlace(*template_, id), velmora::examscreen::ScreenUnits());
    return crossing::ClickOn(screen_.geometry.topLeft() + place.center());
  }
  // Whether Velmora's exam screen is shown.
  bool ScreenShown() {
    for (const ShownWindow& w : crossing::WindowsTitled(""))
      if (w.pid == velmora_ && w.geometry == screen_.geometry) return true;
    return false;
  }
  // Velmora's window other than the exam screen (the work panel, a box):
  // viewable, titled as given, of the size its twin here has.
  std::optional<ShownWindow> VelmoraWindow(const std::string& title, const QSize& size) {
    std::optional<ShownWindow> found;
    velmora::test::WaitFor(
        [&] {
          for (const ShownWindow& w : crossing::WindowsTitled(title))
            if (w.pid == velmora_ && w.geometry.size() == size) found = w;
          return found.has_value();
        },
        velmora::test::kEventWaitMs, std::chrono::milliseconds(100));
    return found;
  }
  // Answers a box of Velmora's by its 确认 (the box laid out here too).
  void Confirm(const char* question) {
    client::CMessageBoxDlg twin;
    twin.Prepare(question, 1, 10, "");
    std::optional<ShownWindow> box = VelmoraWindow("HLVM_MSG", twin.size());
    ASSERT_TRUE(box) << "no box came";
    ASSERT_TRUE(crossing::ClickOn(box->geometry.topLeft() + twin.confirmButton()->geometry().center()));
  }

  // 下一题 (unless the question shown is the one) and 开始答题 on the
  // screen: the question's text changes, then the LibreOffice module named
  // in title shows its window, running in the folder, and the screen places
  // it beside its work panel.
  void StartNextQuestion(const std::string& title, const fsys::path& folder, const std::string& picture,
                         bool next = true) {
    const QRect text = platform::ui::DluToPixels(template_->editor, velmora::examscreen::ScreenUnits())
                           .translated(screen_.geometry.topLeft());
    const QImage before = velmora::test::ScreenPicture().copy(text);
    if (next) {
      ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_NEXT_QUIZ));
      ASSERT_TRUE(velmora::test::WaitFor([&] { return velmora::test::ScreenPicture().copy(text) != before; },
                                         velmora::test::kEventWaitMs, std::chrono::milliseconds(100)))
          << "下一题 showed no other question";
    }
    velmora::test::SaveScreen(picture + "_question");
    ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_QUIZ_START));
    // A first start under a loaded machine takes its time; the screen waits
    // a minute for the window, and so does this.
    std::optional<ShownWindow> app = crossing::AwaitWindow(0, title);
    ASSERT_TRUE(app) << title << " showed no window";
    std::error_code ec;
    EXPECT_EQ(fsys::read_symlink("/proc/" + std::to_string(app->pid) + "/cwd", ec), folder)
        << title << " does not run in the question's work folder";
    velmora::examscreen::CQuestionWorkPanel panelTwin;
    ASSERT_TRUE(VelmoraWindow("", panelTwin.size()))
        << "no work panel of " << panelTwin.width() << "x" << panelTwin.height();
    const QRect placed = velmora::examscreen::CornerLayout(QSize(velmora::test::kScreenWidth, velmora::test::kScreenHeight),
                                                          panelTwin.inputMethods()->size())
                             .app;
    ASSERT_TRUE(velmora::test::WaitFor([&] {
      std::optional<ShownWindow> now = crossing::WindowOf(app->pid, title);
      if (now) app_ = *now;
      return now && now->geometry == placed;
    })) << title << "'s window was not placed beside the panel";
    velmora::test::SaveScreen(picture);
  }
  // In Calc: 张三 typed into A2 and 85.5 into B2.
  void TypeANameAndAScore() {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::Keys("ctrl+Home"));
    ASSERT_TRUE(crossing::Keys("Down"));
    ASSERT_TRUE(crossing::TypeText(U8(u8"张三")));
    ASSERT_TRUE(crossing::Keys("Tab"));
    ASSERT_TRUE(crossing::TypeText("85.5"));
    ASSERT_TRUE(crossing::Keys("Return"));
  }
  // In Writer: "Velmora practice" typed, selected and set in 黑体 typed
  // into the font name box (the second box of the formatting row).
  void TypeAParagraphInHeiTi() {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::TypeText("Velmora practice"));
    ASSERT_TRUE(crossing::Keys("ctrl+a"));
    ASSERT_TRUE(crossing::ClickOn(app_.geometry.topLeft() + QPoint(300, 60), true));
    ASSERT_TRUE(crossing::Keys("ctrl+a"));
    ASSERT_TRUE(crossing::TypeText(U8(u8"黑体")));
    ASSERT_TRUE(crossing::Keys("Return"));
  }
  // Ctrl+S and the name typed as the person types it, in the type the
  // module offers; no question about the format follows. Waits for the
  // file; the dialog began in the question's folder.
  void SaveAs(const std::string& name, const fsys::path& file, const std::string& picture) {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::Keys("ctrl+s"));
    std::optional<ShownWindow> saveAs = crossing::AwaitWindow(app_.pid, "Save");
    ASSERT_TRUE(saveAs) << "no Save dialog";
    ASSERT_TRUE(crossing::Focus(*saveAs));
    ASSERT_TRUE(crossing::Keys("ctrl+a"));
    ASSERT_TRUE(crossing::TypeText(name));
    velmora::test::SaveScreen(picture + "_save_as");
    ASSERT_TRUE(crossing::Keys("Return"));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(file); })) << file << " was not saved";
    ASSERT_TRUE(crossing::AwaitWindow(app_.pid, file.filename().string())) << "the window does not name the saved file";
    EXPECT_FALSE(crossing::WindowOf(app_.pid, "File Format")) << "a question about the format";
  }
  // The module closed, then the way back to the screen.
  void CloseAndReturn(const std::string& picture) {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::Keys("ctrl+q"));
    const pid_t app = app_.pid;
    ASSERT_TRUE(velmora::test::WaitFor([&] { return kill(app, 0) != 0; })) << "LibreOffice did not end";
    ASSERT_NO_FATAL_FAILURE(ReturnToScreen(picture));
  }
  // The work panel's 返回 and its 确认 bring the screen back.
  void ReturnToScreen(const std::string& picture) {
    velmora::examscreen::CQuestionWorkPanel panelTwin;
    std::optional<ShownWindow> panel = VelmoraWindow("", panelTwin.size());
    ASSERT_TRUE(panel);
    velmora::test::SaveScreen(picture + "_panel");
    ASSERT_TRUE(crossing::ClickOn(panel->geometry.topLeft() +
                                  panelTwin.button(velmora::examscreen::IDC_PANEL_TO_MAIN)->geometry().center()));
    ASSERT_NO_FATAL_FAILURE(Confirm(velmora::examscreen::kToMainQuestion));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return ScreenShown(); })) << "the exam screen did not come back";
  }
  // 评分, the total the result dialog's heading shows, and its 返回: the
  // practice goes on at the screen.
  void ExpectScore(const std::string& total, const std::string& picture) {
    ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_MARK_SCROLL));
    std::optional<ShownWindow> result = crossing::AwaitWindow(velmora_, U8(u8"评分结果"));
    ASSERT_TRUE(result) << "no result dialog";
    client::CMarkResultDlg twin(nullptr);
    ASSERT_EQ(result->geometry.size(), twin.size());
    const QRect heading = PlaceOf<::examscreen::CTransparentEdit>(twin, false).translated(result->geometry.topLeft());
    std::string score;
    // The dialog paints once its report is in.
    velmora::test::WaitFor([&] { return (score = crossing::ReadScreen(heading, "0123456789.")) == total; },
                           velmora::test::kEventWaitMs, std::chrono::milliseconds(200));
    velmora::test::SaveScreen(picture);
    EXPECT_EQ(score, total) << "the heading read " << score;
    ASSERT_TRUE(crossing::ClickOn(result->geometry.topLeft() + PlaceOf<::examscreen::CHLBtnST>(twin, true).center()));
    EXPECT_TRUE(velmora::test::WaitFor([&] { return !crossing::WindowOf(velmora_, U8(u8"评分结果")) && ScreenShown(); }))
        << "the exam screen did not come back after the score";
    EXPECT_EQ(kill(velmora_, 0), 0) << "Velmora ended";
  }

  velmora::test::TempRoot root_;
  std::optional<velmora::test::OwnProgramFolder> program_;
  std::optional<crossing::PersonHome> home_;
  fsys::path work_;
  platform::process::Process shell_;
  QPoint shellOrigin_;
  pid_t velmora_ = 0;
  ShownWindow screen_, app_;
  const velmora::examscreen::ScreenTemplate* template_ = nullptr;
};

TEST_F(PracticeOfficeWalkTest, TheExcelAndWordQuestionsWorkedInLibreOfficeScoreTheirFullMarks) {
  ASSERT_NO_FATAL_FAILURE(OpenFirstOfficePaper());
  ASSERT_TRUE(fsys::is_directory(work_ / "XLS1")) << "paper 办公01 was not the one unpacked";

  // The Excel question, second on the paper: A2 张三, B2 85.5, the sheet
  // renamed 成绩 by a double click on its tab, saved as answer.xlsx.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Calc"), work_ / "XLS1", "practice_office_walk_calc"));
  ASSERT_NO_FATAL_FAILURE(TypeANameAndAScore());
  // Calc's first sheet tab sits right of the four scroll buttons and the
  // new-sheet button, above the status bar.
  ASSERT_TRUE(crossing::ClickOn(app_.geometry.bottomLeft() + QPoint(155, -33), true));
  std::optional<ShownWindow> rename = crossing::AwaitWindow(app_.pid, "Rename Sheet");
  ASSERT_TRUE(rename) << "no Rename Sheet dialog";
  ASSERT_TRUE(crossing::Focus(*rename));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  ASSERT_TRUE(crossing::TypeText(U8(u8"成绩")));
  velmora::test::SaveScreen("practice_office_walk_calc_rename");
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !crossing::WindowOf(app_.pid, "Rename Sheet"); }));
  // A bare name: Calc adds the extension of the Excel type it offers.
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer", work_ / "XLS1" / "answer.xlsx", "practice_office_walk_calc"));
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_calc"));
  ASSERT_NO_FATAL_FAILURE(ExpectScore("10.00", "practice_office_walk_score_excel"));

  // The Word question, next: a paragraph typed, selected and set in 黑体
  // in the font name box, saved as answer.docx.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Writer"), work_ / "DOC1", "practice_office_walk_writer"));
  ASSERT_NO_FATAL_FAILURE(TypeAParagraphInHeiTi());
  velmora::test::SaveScreen("practice_office_walk_writer_font");
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer", work_ / "DOC1" / "answer.docx", "practice_office_walk_writer"));
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_writer"));
  ASSERT_NO_FATAL_FAILURE(ExpectScore("20.00", "practice_office_walk_score_word"));
}

// Two spreadsheet questions asking for answer.xlsx, then a Word question,
// each in a LibreOffice of its own that saves where and as the question
// asks; one left running after the person cancelled its "Save Document?"
// ends at 返回; none outlives 评分 or Velmora.
TEST_F(PracticeOfficeWalkTest, EachQuestionsLibreOfficeIsItsOwnAndSavesWhereAndAsTheQuestionAsks) {
  // The bundled set with the test's paper as the only one of 办公软件.
  const fsys::path set = root_.root() / "set";
  fsys::copy(velmora::test::SourceDir() / "samples/practice", set, fsys::copy_options::recursive);
  const fsys::path group = set / U8(u8"办公软件");
  for (const fsys::directory_entry& e : fsys::directory_iterator(group))
    if (e.path().filename().string().rfind(U8(u8"办公"), 0) == 0) fsys::remove(e.path());
  fsys::copy_file(velmora::test::SourceDir() / "tests/crossing/walk/papers/two_sheets.txt", group / U8(u8"办公01.txt"));
  ASSERT_NO_FATAL_FAILURE(OpenFirstOfficePaper(set));
  ASSERT_TRUE(fsys::is_directory(work_ / "XLS2")) << "the test's paper was not the one unpacked";
  std::vector<std::string> profiles;

  // The first question, shown at the opening: A2 张三, B2 85.5, saved by
  // the name the question gives, typed whole.
  ASSERT_NO_FATAL_FAILURE(
      StartNextQuestion(U8(u8"LibreOffice Calc"), work_ / "XLS1", "practice_office_walk_sheets_first", false));
  profiles.push_back(ProfileOf(app_.pid));
  ASSERT_FALSE(profiles.back().empty()) << "LibreOffice runs on the person's own profile";
  ASSERT_NO_FATAL_FAILURE(TypeANameAndAScore());
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer.xlsx", work_ / "XLS1" / "answer.xlsx", "practice_office_walk_sheets_first"));
  EXPECT_EQ(ReadBack(kReadSheet, work_ / "XLS1" / "answer.xlsx"), U8(u8"Sheet1 None 张三 85.5\n"));
  const std::string first = velmora::test::ReadFile(work_ / "XLS1" / "answer.xlsx");
  const pid_t firstApp = app_.pid;
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_sheets_first"));

  // The second: a LibreOffice of its own, whose Save As begins in its own
  // folder, where the same name makes a file of its own.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Calc"), work_ / "XLS2", "practice_office_walk_sheets_second"));
  EXPECT_NE(app_.pid, firstApp);
  profiles.push_back(ProfileOf(app_.pid));
  EXPECT_NE(profiles[1], profiles[0]);
  ASSERT_TRUE(crossing::Focus(app_));
  ASSERT_TRUE(crossing::Keys("ctrl+Home"));
  ASSERT_TRUE(crossing::TypeText(U8(u8"李四")));
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer.xlsx", work_ / "XLS2" / "answer.xlsx", "practice_office_walk_sheets_second"));
  EXPECT_EQ(ReadBack(kReadSheet, work_ / "XLS2" / "answer.xlsx"), U8(u8"Sheet1 李四 None None\n"));
  EXPECT_EQ(velmora::test::ReadFile(work_ / "XLS1" / "answer.xlsx"), first) << "the first question's answer changed";
  // One more change, Ctrl+Q, and Cancel at "Save Document?": LibreOffice
  // runs on, until 返回 ends it.
  ASSERT_TRUE(crossing::Focus(app_));
  ASSERT_TRUE(crossing::TypeText("1"));
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_TRUE(crossing::Keys("ctrl+q"));
  std::optional<ShownWindow> ask = crossing::AwaitWindow(app_.pid, "Save Document?");
  ASSERT_TRUE(ask) << "no Save Document? question";
  velmora::test::SaveScreen("practice_office_walk_sheets_save_changes");
  ASSERT_TRUE(crossing::Focus(*ask));
  ASSERT_TRUE(crossing::Keys("Escape"));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !crossing::WindowOf(app_.pid, "Save Document?"); }));
  const pid_t second = app_.pid, secondGroup = getpgid(second);
  ASSERT_EQ(kill(second, 0), 0) << "LibreOffice ended at the Cancel";
  ASSERT_NO_FATAL_FAILURE(ReturnToScreen("practice_office_walk_sheets_second"));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return kill(-secondGroup, 0) != 0; })) << "LibreOffice outlived 返回";
  EXPECT_TRUE(velmora::test::WaitFor([&] { return !fsys::exists(profiles[1]); })) << "its profile outlived it";

  // The Word question: a fresh LibreOffice in its own folder; a paragraph
  // set in 黑体, saved as answer.docx.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Writer"), work_ / "DOC1", "practice_office_walk_sheets_writer"));
  EXPECT_NE(app_.pid, second);
  profiles.push_back(ProfileOf(app_.pid));
  EXPECT_NE(profiles[2], profiles[1]);
  ASSERT_NO_FATAL_FAILURE(TypeAParagraphInHeiTi());
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer.docx", work_ / "DOC1" / "answer.docx", "practice_office_walk_sheets_writer"));
  EXPECT_EQ(ReadBack(kReadDocument, work_ / "DOC1" / "answer.docx"), "Velmora practice\n");
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_sheets_writer"));

  // 评分: all three questions' marks; then no LibreOffice of theirs runs.
  ASSERT_NO_FATAL_FAILURE(ExpectScore("30.00", "practice_office_walk_sheets_score"));
  EXPECT_FALSE(OfficeRunsOn(profiles)) << "LibreOffice outlived the hand-in";
  // 离开 and its 确认: Velmora ends, and nothing of LibreOffice's is left.
  ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_LEAVE));
  ASSERT_NO_FATAL_FAILURE(Confirm(kConfirmLeave));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return kill(velmora_, 0) != 0; })) << "Velmora did not end";
  EXPECT_FALSE(OfficeRunsOn(profiles)) << "LibreOffice outlived Velmora";
  for (const std::string& profile : profiles) EXPECT_FALSE(fsys::exists(profile)) << profile;
}

// With the record kind '1' (test settings position 22) 返回 leaves the
// question's LibreOffice running: one runs into 评分, which ends it with
// its profile, and one into 离开, which ends it as Velmora ends.
TEST_F(PracticeOfficeWalkTest, ALibreOfficeLeftRunningEndsAtTheScoreAndWithVelmora) {
  const fsys::path set = root_.root() / "set";
  fsys::copy(velmora::test::SourceDir() / "samples/practice", set, fsys::copy_options::recursive);
  velmora::test::WriteFile(set / "control.dat", "<TESTSETS>00122101111000000000001</TESTSETS>\r\n");
  ASSERT_NO_FATAL_FAILURE(OpenFirstOfficePaper(set));
  ASSERT_TRUE(fsys::is_directory(work_ / "XLS1")) << "paper 办公01 was not the one unpacked";

  // The Excel question: Calc started, nothing done, 返回; Calc runs on.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Calc"), work_ / "XLS1", "practice_office_walk_left_calc"));
  std::vector<std::string> profiles = {ProfileOf(app_.pid)};
  ASSERT_FALSE(profiles.back().empty());
  ASSERT_NO_FATAL_FAILURE(ReturnToScreen("practice_office_walk_left_calc"));
  ASSERT_TRUE(OfficeRunsOn(profiles)) << "返回 ended LibreOffice: nothing runs into 评分";
  ASSERT_NO_FATAL_FAILURE(ExpectScore("0.00", "practice_office_walk_left_score"));
  EXPECT_FALSE(OfficeRunsOn(profiles)) << "LibreOffice outlived the marking";
  EXPECT_FALSE(fsys::exists(profiles[0])) << profiles[0];

  // The Word question: Writer started, 返回 (Writer runs on), 离开.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Writer"), work_ / "DOC1", "practice_office_walk_left_writer"));
  profiles = {ProfileOf(app_.pid)};
  ASSERT_FALSE(profiles.back().empty());
  ASSERT_NO_FATAL_FAILURE(ReturnToScreen("practice_office_walk_left_writer"));
  ASSERT_TRUE(OfficeRunsOn(profiles)) << "返回 ended LibreOffice: nothing runs into 离开";
  ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_LEAVE));
  ASSERT_NO_FATAL_FAILURE(Confirm(kConfirmLeave));
  EXPECT_TRUE(velmora::test::WaitFor([&] { return kill(velmora_, 0) != 0; })) << "Velmora did not end";
  EXPECT_FALSE(OfficeRunsOn(profiles)) << "LibreOffice outlived Velmora";
  EXPECT_FALSE(fsys::exists(profiles[0])) << profiles[0];
}

}  // namespace
