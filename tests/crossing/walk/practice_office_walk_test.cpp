// The practice edition's spreadsheet and word-processing questions worked
// by a person, every step through the window system of a 1024 x 768 Xvfb
// screen: the bundled set installed by velmora-make-practice, the practice
// shell Corvane started and paper 1 of 办公软件 chosen and started with its
// own controls, Velmora's exam screen in practice mode; for each question
// 下一题, 开始答题, the real LibreOffice module the question opens (which must
// show its window and run in the question's work folder), the answer typed,
// the file saved keeping the Office format, the module closed, the way back
// to the screen, 评分, and the total the result dialog shows read off the
// screen. The rules of samples/practice/办公软件/办公01.txt give the Excel
// question its 10 marks for the sheet named 成绩 with 张三 in A2 and 85.5 in
// B2, the Word question its 10 for a first paragraph in 黑体; the web
// question is left undone.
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

class PracticeOfficeWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(crossing::InstallPracticeSet(root_));
    home_.emplace(root_.root() / "home");
    work_ = *platform::fs::ToNative(corvane::PracticeSettings().examFolder);
    platform::process::StartOptions options;
    options.nullStdin = true;
    std::optional<platform::process::Process> shell =
        platform::process::Start({(velmora::test::BinDir() / "Corvane").string()}, options);
    ASSERT_TRUE(shell);
    shell_ = *shell;
  }
  void TearDown() override {
    // What Velmora started in groups of their own (LibreOffice, also one
    // that never showed a window) ends with its group; Velmora, which the
    // shell waits for, is asked to end; then the shell.
    const pid_t ours = getpgrp();
    std::vector<pid_t> velmoras;
    for (pid_t p : DescendantsOf(shell_.pid())) {
      const pid_t group = getpgid(p);
      if (group > 0 && group != ours && group != getpgid(shell_.pid())) kill(-group, SIGKILL);
      else velmoras.push_back(p);
    }
    for (pid_t p : velmoras) kill(p, SIGTERM);
    if (shell_.valid() && shell_.Wait(60000) != platform::process::kWaitObject0) {
      shell_.Terminate();
      shell_.Wait(60000);
    }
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

  // 下一题 and 开始答题 on the screen: the question's text changes, then the
  // LibreOffice module named in title shows its window, running in the
  // folder, and the screen places it beside its work panel.
  void StartNextQuestion(const std::string& title, const fsys::path& folder, const std::string& picture) {
    const QRect text = platform::ui::DluToPixels(template_->editor, velmora::examscreen::ScreenUnits())
                           .translated(screen_.geometry.topLeft());
    const QImage before = velmora::test::ScreenPicture().copy(text);
    ASSERT_TRUE(ClickScreen(velmora::examscreen::IDC_NEXT_QUIZ));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return velmora::test::ScreenPicture().copy(text) != before; },
                                       velmora::test::kEventWaitMs, std::chrono::milliseconds(100)))
        << "下一题 showed no other question";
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
  // Ctrl+S names the new file and picks its type by the type list's first
  // entry with that letter; the module asks whether to keep the format: yes
  // (its default button). Waits for the file.
  void SaveAs(const std::string& name, const std::string& typeLetter, const fsys::path& file, const std::string& picture) {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::Keys("ctrl+s"));
    std::optional<ShownWindow> saveAs = crossing::AwaitWindow(app_.pid, "Save");
    ASSERT_TRUE(saveAs) << "no Save dialog";
    ASSERT_TRUE(crossing::Focus(*saveAs));
    ASSERT_TRUE(crossing::Keys("ctrl+a"));
    ASSERT_TRUE(crossing::TypeText(name));
    ASSERT_TRUE(crossing::Keys("Tab"));   // the file type list
    ASSERT_TRUE(crossing::Keys("Home"));
    ASSERT_TRUE(crossing::Keys(typeLetter));
    velmora::test::SaveScreen(picture + "_save_as");
    ASSERT_TRUE(crossing::Keys("Return"));
    std::optional<ShownWindow> keep = crossing::AwaitWindow(app_.pid, "File Format");
    ASSERT_TRUE(keep) << "no question about the format: no Office type was chosen";
    velmora::test::SaveScreen(picture + "_keep_format");
    ASSERT_TRUE(crossing::Focus(*keep));
    ASSERT_TRUE(crossing::Keys("Return"));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(file); })) << file << " was not saved";
    ASSERT_TRUE(crossing::AwaitWindow(app_.pid, file.filename().string())) << "the window does not name the saved file";
  }
  // The module closed; the work panel's 返回 and its 确认 bring the screen back.
  void CloseAndReturn(const std::string& picture) {
    ASSERT_TRUE(crossing::Focus(app_));
    ASSERT_TRUE(crossing::Keys("ctrl+q"));
    const pid_t app = app_.pid;
    ASSERT_TRUE(velmora::test::WaitFor([&] { return kill(app, 0) != 0; })) << "LibreOffice did not end";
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
  std::optional<crossing::PersonHome> home_;
  fsys::path work_;
  platform::process::Process shell_;
  QPoint shellOrigin_;
  pid_t velmora_ = 0;
  ShownWindow screen_, app_;
  const velmora::examscreen::ScreenTemplate* template_ = nullptr;
};

TEST_F(PracticeOfficeWalkTest, TheExcelAndWordQuestionsWorkedInLibreOfficeScoreTheirFullMarks) {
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
  ASSERT_TRUE(fsys::is_directory(work_ / "XLS1")) << "paper 办公01 was not the one unpacked";
  velmora::test::SaveScreen("practice_office_walk_screen");

  // The Excel question, second on the paper: A2 张三, B2 85.5, the sheet
  // renamed 成绩 by a double click on its tab, saved as answer.xlsx.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Calc"), work_ / "XLS1", "practice_office_walk_calc"));
  ASSERT_TRUE(crossing::Focus(app_));
  ASSERT_TRUE(crossing::Keys("ctrl+Home"));
  ASSERT_TRUE(crossing::Keys("Down"));
  ASSERT_TRUE(crossing::TypeText(U8(u8"张三")));
  ASSERT_TRUE(crossing::Keys("Tab"));
  ASSERT_TRUE(crossing::TypeText("85.5"));
  ASSERT_TRUE(crossing::Keys("Return"));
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
  // "E": Excel 2007-365 (.xlsx).
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer", "E", work_ / "XLS1" / "answer.xlsx", "practice_office_walk_calc"));
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_calc"));
  ASSERT_NO_FATAL_FAILURE(ExpectScore("10.00", "practice_office_walk_score_excel"));

  // The Word question, next: a paragraph typed, selected and set in 黑体
  // in the font name box, saved as answer.docx.
  ASSERT_NO_FATAL_FAILURE(StartNextQuestion(U8(u8"LibreOffice Writer"), work_ / "DOC1", "practice_office_walk_writer"));
  ASSERT_TRUE(crossing::Focus(app_));
  ASSERT_TRUE(crossing::TypeText("Velmora practice"));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  // Writer's font name box: the second box of the formatting row.
  ASSERT_TRUE(crossing::ClickOn(app_.geometry.topLeft() + QPoint(300, 60), true));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  ASSERT_TRUE(crossing::TypeText(U8(u8"黑体")));
  ASSERT_TRUE(crossing::Keys("Return"));
  velmora::test::SaveScreen("practice_office_walk_writer_font");
  // "W": Word 2007-365 (.docx).
  ASSERT_NO_FATAL_FAILURE(SaveAs("answer", "W", work_ / "DOC1" / "answer.docx", "practice_office_walk_writer"));
  ASSERT_NO_FATAL_FAILURE(CloseAndReturn("practice_office_walk_writer"));
  ASSERT_NO_FATAL_FAILURE(ExpectScore("20.00", "practice_office_walk_score_word"));
}

}  // namespace
