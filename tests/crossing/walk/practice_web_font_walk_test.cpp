// Two questions of the bundled practice paper 办公01 (samples/practice)
// worked by a person in LibreOffice on a 1024 x 768 Xvfb screen, every step
// a key or a click through the window system: the paper installed by
// velmora-make-practice and unpacked as the candidate's folder, LibreOffice
// started for the question as the exam screen starts it (the Windows
// program's stand-in, in the question's work folder), the answer saved
// there, LibreOffice closed, and the paper marked by the real dispatcher.
//  - The web question as its text tells it, and past it as a person goes
//    on: the 2 x 3 table inserted by the menus, the page saved as
//    index.htm, a look at its HTML source and back at the page, a word
//    typed into the table, and Ctrl+Q answered with Save: Writer/Web writes
//    the rows and columns the rules' 行数=2 and 列数=3 read at every save,
//    so the page keeps its 10.
//  - The Word question's font chosen from Writer's font list: 黑体 is in it
//    (the set-up's fonts), and picking it there saves it as the East Asian
//    font of the text, which the rules' FontName=黑体 gives 10.
// Pictures: VELMORA_SHOT_DIR (practice_web_font_walk_*.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/examscreen/screen/question_start.h"
#include "platform/automation/application_versions.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "tests/crossing/desktop_person.h"
#include "tests/crossing/person_home.h"
#include "tests/crossing/practice_install.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbExam);

namespace fsys = std::filesystem;
using crossing::ShownWindow;

// UTF-8 for the windows' titles and the typed texts; plain literals are GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The text of the bundled paper's question with the tag (UTF-8).
std::string BundledQuestionText(const std::string& tag) {
  velmora::test::PaperDescription paper;
  std::string error;
  const std::string source =
      velmora::test::ReadFile(velmora::test::SourceDir() / "samples/practice" / U8(u8"办公软件") / U8(u8"办公01.txt"));
  EXPECT_TRUE(velmora::test::ParsePaperDescription(source, &paper, &error)) << error;
  for (const auto& category : paper.categories)
    for (const auto& question : category.questions)
      if (question.tag == tag) return platform::text::GbkToUtf8Lossy(question.text);
  ADD_FAILURE() << "no question " << tag;
  return {};
}

class PracticeWebFontWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(crossing::InstallPracticeSet(root_));
    home_.emplace(root_.root() / "home");
    std::optional<fsys::path> paper = crossing::UnpackPracticePaper("办公软件", "办公01");
    ASSERT_TRUE(paper) << "paper 办公01 was not unpacked";
    paper_ = *paper;
  }
  void TearDown() override {
    if (office_.valid()) {
      office_.TerminateGroup();
      office_.Wait(60000);
    }
    home_.reset();
    unsetenv("VELMORA_ROOT");
  }

  // The question's program (a Windows program this machine lacks, so its
  // LibreOffice stand-in) started on a new document in the question's work
  // folder of the paper; its window.
  void StartQuestionProgram(const std::string& program, const std::string& question) {
    const std::string title = velmora::examscreen::StandInTitle(program, "");
    ASSERT_FALSE(title.empty()) << program << " has no stand-in";
    std::optional<platform::process::Process> started =
        velmora::examscreen::StartQuestionProgram(program, "", "D:\\KS\\0001\\" + question);
    ASSERT_TRUE(started) << title << " did not start";
    office_ = *started;
    std::optional<ShownWindow> window = crossing::AwaitWindow(0, title);
    ASSERT_TRUE(window) << title << " showed no window";
    window_ = *window;
    ASSERT_TRUE(crossing::Focus(window_));
  }
  // Presses the keys that open a menu or a list, or clicks at the point of
  // the window, and waits until it shows over the place (of the window),
  // which changes: menus and drop-down lists are override-redirect windows,
  // which no window list holds.
  void OpenPopup(const std::string& keys, const QPoint& click, const QRect& place) {
    const QRect area = place.translated(window_.geometry.topLeft());
    const QImage before = velmora::test::ScreenPicture().copy(area);
    ASSERT_TRUE(keys.empty() ? crossing::ClickOn(window_.geometry.topLeft() + click) : crossing::Keys(keys));
    ASSERT_TRUE(velmora::test::WaitFor([&] { return velmora::test::ScreenPicture().copy(area) != before; },
                                       velmora::test::kEventWaitMs, std::chrono::milliseconds(100)))
        << keys << " opened nothing";
  }
  // A dialog of LibreOffice's, focused.
  ShownWindow Dialog(const std::string& title) {
    std::optional<ShownWindow> dialog = crossing::AwaitWindow(window_.pid, title);
    EXPECT_TRUE(dialog) << "no " << title << " dialog";
    if (!dialog) return {};
    EXPECT_TRUE(crossing::Focus(*dialog));
    return *dialog;
  }
  // xdotool's key names, one combination after the other.
  static bool Press(std::initializer_list<const char*> combos) {
    for (const char* combo : combos)
      if (!crossing::Keys(combo)) return false;
    return true;
  }
  // Waits for the file the window saved, and for the window naming it.
  void AwaitSaved(const fsys::path& file) {
    ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(file); })) << file << " was not saved";
    std::optional<ShownWindow> named = crossing::AwaitWindow(window_.pid, file.filename().string());
    ASSERT_TRUE(named) << "the window does not name " << file.filename();
    window_ = *named;
  }
  bool Gone(const std::string& title) {
    return velmora::test::WaitFor([&] { return !crossing::WindowOf(window_.pid, title); });
  }
  // Ctrl+Q, and LibreOffice ends (nothing left unsaved to ask about).
  void Quit() {
    ASSERT_TRUE(crossing::Focus(window_));
    ASSERT_TRUE(crossing::Keys("ctrl+q"));
    const pid_t pid = window_.pid;
    ASSERT_TRUE(velmora::test::WaitFor([&] { return kill(pid, 0) != 0; })) << "LibreOffice did not end";
  }
  // The paper marked by the dispatcher: the question's score.
  float Score(const std::string& tag) {
    std::string log;
    std::optional<std::map<std::string, float>> scores = crossing::MarkUnpackedPaper(3, &log);
    EXPECT_TRUE(scores) << log;
    if (!scores || !scores->count(tag)) return -1;
    return (*scores)[tag];
  }

  velmora::test::TempRoot root_;
  std::optional<crossing::PersonHome> home_;
  fsys::path paper_;
  platform::process::Process office_;
  ShownWindow window_;
};

TEST_F(PracticeWebFontWalkTest, TheWebQuestionKeepsItsFullMarksThroughALookAndACloseWithSave) {
  // The steps below are those the question's text names, and only those.
  const std::string text = BundledQuestionText("WEB1");
  for (const char8_t* step : {u8"Table > Insert Table", u8"Columns 填 3", u8"Rows 填 2", u8"File > Save As",
                              u8"index.htm", u8"Automatic file name extension", u8"View > HTML Source", u8"Save"})
    ASSERT_NE(text.find(U8(step)), std::string::npos) << "the question does not tell " << U8(step) << ":\n" << text;
  ASSERT_NO_FATAL_FAILURE(StartQuestionProgram(velmora::examscreen::WebEditorStandIn(true), "WEB1"));

  // Table > Insert Table (its key, Ctrl+F12): 2 rows, then back to the
  // columns before them (Alt+C is Cancel's key as well): 3.
  ASSERT_TRUE(crossing::Keys("ctrl+F12"));
  ASSERT_TRUE(Dialog("Insert Table").id);
  ASSERT_TRUE(Press({"alt+r", "ctrl+a"}) && crossing::TypeText("2"));
  ASSERT_TRUE(Press({"shift+Tab", "ctrl+a"}) && crossing::TypeText("3"));
  velmora::test::SaveScreen("practice_web_font_walk_insert_table");
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_TRUE(Gone("Insert Table"));

  // File > Save As (Ctrl+Shift+S): index.htm typed whole; the automatic
  // extension is unticked in the question's LibreOffice, HTML kept.
  const fsys::path page = paper_ / "WEB1" / "index.htm";
  ASSERT_TRUE(crossing::Focus(window_) && crossing::Keys("ctrl+shift+s"));
  ASSERT_TRUE(Dialog("Save").id);
  ASSERT_TRUE(crossing::Keys("ctrl+a") && crossing::TypeText("index.htm"));
  velmora::test::SaveScreen("practice_web_font_walk_save_as");
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_NO_FATAL_FAILURE(AwaitSaved(page));
  const std::string saved = velmora::test::ReadFile(page);

  // View > HTML Source: its letter M (Formatting Marks has it too, so it
  // only selects), then Return; the page's HTML shows. The same again
  // goes back to the page.
  const QRect firstLine = QRect(0, 48, 300, 18).translated(window_.geometry.topLeft());
  const auto sourceShown = [&] { return crossing::ReadScreen(firstLine, "").find("DOCTYPE") != std::string::npos; };
  ASSERT_TRUE(crossing::Focus(window_));
  ASSERT_NO_FATAL_FAILURE(OpenPopup("alt+v", {}, QRect(66, 20, 196, 60)));
  ASSERT_TRUE(Press({"m", "Return"}));
  ASSERT_TRUE(velmora::test::WaitFor(sourceShown, velmora::test::kEventWaitMs, std::chrono::milliseconds(200)))
      << "the HTML source did not show";
  velmora::test::SaveScreen("practice_web_font_walk_source");
  ASSERT_TRUE(crossing::Focus(window_));
  ASSERT_NO_FATAL_FAILURE(OpenPopup("alt+v", {}, QRect(66, 20, 196, 60)));
  ASSERT_TRUE(Press({"m", "Return"}));
  ASSERT_TRUE(velmora::test::WaitFor([&] { return !sourceShown(); }, velmora::test::kEventWaitMs,
                                     std::chrono::milliseconds(200)))
      << "the page did not come back";

  // A word into the table, then Ctrl+Q: LibreOffice asks to save the
  // changed page, Return is its Save, and the page is written again.
  ASSERT_TRUE(crossing::Focus(window_) && crossing::TypeText("Velmora"));
  velmora::test::SaveScreen("practice_web_font_walk_page_again");
  ASSERT_TRUE(crossing::Keys("ctrl+q"));
  ASSERT_TRUE(Dialog("Save Document").id);
  velmora::test::SaveScreen("practice_web_font_walk_save_on_close");
  ASSERT_TRUE(crossing::Keys("Return"));
  const pid_t pid = window_.pid;
  ASSERT_TRUE(velmora::test::WaitFor([&] { return kill(pid, 0) != 0; })) << "LibreOffice did not end";
  const std::string closed = velmora::test::ReadFile(page);
  ASSERT_NE(closed, saved) << "the close saved nothing";
  ASSERT_NE(closed.find("Velmora"), std::string::npos) << closed;

  EXPECT_EQ(Score("WEB1"), 10.0f) << closed;
}

TEST_F(PracticeWebFontWalkTest, HeiTiPickedFromWritersFontListIsTheSavedEastAsianFont) {
  ASSERT_NO_FATAL_FAILURE(StartQuestionProgram("WINWORD.EXE", "DOC1"));
  ASSERT_TRUE(crossing::TypeText(U8(u8"计算机基础")));
  ASSERT_TRUE(crossing::Keys("ctrl+a"));
  // The font name box's drop-down button, right of the second box of the
  // formatting row: the list opens on the text's font. 黑体 sorts last (the
  // Latin names come first, and 宋 before 黑): pages down to its end.
  ASSERT_NO_FATAL_FAILURE(OpenPopup("", QPoint(386, 60), QRect(222, 75, 368, 120)));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(crossing::Keys("Page_Down"));
  velmora::test::SaveScreen("practice_web_font_walk_font_list");
  ASSERT_TRUE(crossing::Keys("Return"));

  // Ctrl+S: answer, in the question's format (Word 2007-365, .docx), which
  // its LibreOffice saves in without asking.
  const fsys::path document = paper_ / "DOC1" / "answer.docx";
  ASSERT_TRUE(crossing::Focus(window_) && crossing::Keys("ctrl+s"));
  ASSERT_TRUE(Dialog("Save").id);
  ASSERT_TRUE(crossing::Keys("ctrl+a") && crossing::TypeText("answer") && crossing::Keys("Return"));
  ASSERT_NO_FATAL_FAILURE(AwaitSaved(document));
  ASSERT_NO_FATAL_FAILURE(Quit());

  // The run's fonts as python-docx reads them.
  std::string fonts;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys, docx\n"
                                "from docx.oxml.ns import qn\n"
                                "for run in docx.Document(sys.argv[1]).paragraphs[0].runs:\n"
                                "    print(run.text, run._element.rPr.rFonts.get(qn('w:eastAsia')))\n",
                                document.string()},
                               &fonts),
            0);
  EXPECT_EQ(fonts, U8(u8"计算机基础 黑体\n")) << "黑体 was not the list's last name (scripts/setup.sh installs it)";
  ASSERT_EQ(platform::automation::InstallApplicationVersions(), platform::registry::kOk);
  EXPECT_EQ(Score("DOC1"), 10.0f);
}

}  // namespace
