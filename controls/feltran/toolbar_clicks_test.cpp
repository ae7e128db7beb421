// The formatting toolbar as a person uses it: the editor shown on the
// test's own 1024 x 768 Xvfb screen, text selected by dragging the mouse
// or with Shift and the arrow keys, the buttons clicked where they are on
// the screen, all through the X server (xdotool, XTest). What a click did
// is read from the RTF the editor writes: the control words of the text's
// run and of its paragraph (RTF's own words: \b, \i, \ul, \super, \sub,
// \qc, \qr, \pnlvlblt). A shot of the screen is left beside the test
// program as toolbar_clicks.png. A table put into a cell with the table
// button is saved as a nested table, in the form the RTF format's
// documentation gives for Word's nested tables (RTF 1.9.1, "Nested
// Tables": the inner cells' paragraphs at \itap2, each ending with
// \nestcell, each inner row ending with {\*\nesttableprops \trowd ...
// \cellxN ... \nestrow}{\nonesttables \par}), and LibreOffice reads it so.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "controls/feltran/editor_testutil.h"
#include "controls/feltran/format_toolbar.h"
#include "controls/feltran/rich_editor_wnd.h"
#include "controls/feltran/rtf_testutil.h"
#include "platform/fs/fs.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

using feltran::CRichEditorWnd;

// The control words of the run that ends with text, and those of its
// paragraph (from its \pard to the run).
struct RunWords {
  std::set<std::string> run, paragraph;
};

std::set<std::string> Words(const std::string& rtf) {
  std::set<std::string> words;
  static const QRegularExpression word(QStringLiteral("\\\\([a-z]+)(-?[0-9]+)?"));
  for (auto it = word.globalMatch(QString::fromStdString(rtf)); it.hasNext();) {
    const auto m = it.next();
    words.insert(m.captured(1).toStdString() + (m.captured(2) == "0" ? "0" : ""));
  }
  return words;
}

RunWords WordsOf(const std::string& rtf, const std::string& text) {
  RunWords found;
  const size_t end = rtf.find(" " + text + "}");
  if (end == std::string::npos) return found;
  const size_t open = rtf.rfind('{', end);
  const size_t pard = rtf.rfind("\\pard", open);
  found.run = Words(rtf.substr(open, end - open));
  if (pard != std::string::npos) found.paragraph = Words(rtf.substr(pard, open - pard));
  return found;
}

class ToolbarClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(editor_.CreateEditor(QRect(40, 60, 640, 300)));
    editor_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor_));
    editor_.activateWindow();
    ASSERT_TRUE(Until([&] { return QApplication::activeWindow() == &editor_; }));
  }

  static bool Until(const std::function<bool()>& done) {
    return velmora::test::WaitFor([&] {
      QCoreApplication::processEvents();
      return done();
    });
  }

  static void X(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(velmora::test::Run(argv), 0);
  }

  // The screen point of a character position of the text (its middle
  // height, at its left edge).
  QPoint TextPoint(int position) {
    QTextCursor c(editor_.edit()->document());
    c.setPosition(position);
    const QRect r = editor_.edit()->cursorRect(c);
    return editor_.edit()->viewport()->mapToGlobal(QPoint(r.left() + 1, r.center().y()));
  }

  static std::vector<std::string> Move(QPoint p) {
    return {"mousemove", std::to_string(p.x()), std::to_string(p.y())};
  }

  // Selects the characters from..to by dragging the mouse over them.
  void Drag(int from, int to) {
    std::vector<std::string> args = Move(TextPoint(from));
    for (const char* a : {"mousedown", "1"}) args.push_back(a);
    for (const std::string& a : Move(TextPoint(to))) args.push_back(a);
    for (const char* a : {"mouseup", "1"}) args.push_back(a);
    X(args);
    ASSERT_TRUE(Until([&] {
      const QTextCursor c = editor_.edit()->textCursor();
      return c.selectionStart() == std::min(from, to) && c.selectionEnd() == std::max(from, to);
    })) << "selection " << editor_.edit()->textCursor().selectionStart() << "-"
        << editor_.edit()->textCursor().selectionEnd();
  }

  // Clicks at the end of the text and selects the count characters before
  // it with Shift+Left.
  void SelectLastWithKeys(int count) {
    const int end = editor_.edit()->document()->characterCount() - 1;
    std::vector<std::string> args = Move(TextPoint(end) + QPoint(20, 0));
    for (const char* a : {"click", "1", "key", "--delay", "20"}) args.push_back(a);
    for (int i = 0; i < count; ++i) args.push_back("shift+Left");
    X(args);
    ASSERT_TRUE(Until([&] {
      const QTextCursor c = editor_.edit()->textCursor();
      return c.selectionStart() == end - count && c.selectionEnd() == end;
    }));
  }

  // Clicks the toolbar button of the command and waits for the click to
  // have been taken.
  void ClickButton(int command) {
    QAction* action = editor_.toolbar()->Button(command);
    ASSERT_NE(action, nullptr);
    QWidget* button = editor_.toolbar()->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    int clicks = 0;
    const auto connection = QObject::connect(action, &QAction::triggered, [&] { ++clicks; });
    std::vector<std::string> args = Move(button->mapToGlobal(button->rect().center()));
    for (const char* a : {"click", "1"}) args.push_back(a);
    X(args);
    const bool taken = Until([&] { return clicks == 1; });
    QObject::disconnect(connection);
    ASSERT_TRUE(taken) << "button " << command << " did not take the click";
  }

  CRichEditorWnd editor_;
};

TEST_F(ToolbarClicks, EffectsTurnOnAndOffOnTheSelectedText) {
  struct Case {
    int command;
    const char* word;  // the RTF word the effect writes
  } cases[] = {
      {CRichEditorWnd::kCmdBold, "b"},
      {CRichEditorWnd::kCmdItalic, "i"},
      {CRichEditorWnd::kCmdUnderline, "ul"},
      {CRichEditorWnd::kCmdSuperscript, "super"},
      {CRichEditorWnd::kCmdSubscript, "sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    editor_.SetPlainText("plain word");
    Drag(6, 10);
    ClickButton(c.command);
    std::string rtf = editor_.GetRtfText();
    EXPECT_EQ(WordsOf(rtf, "word").run.count(c.word), 1u) << rtf;
    EXPECT_EQ(WordsOf(rtf, "plain").run.count(c.word), 0u) << rtf;
    EXPECT_TRUE(editor_.toolbar()->IsPressed(c.command));
    // The second click takes it off again; the button follows.
    ClickButton(c.command);
    rtf = editor_.GetRtfText();
    EXPECT_EQ(Words(rtf).count(c.word), 0u) << rtf;
    EXPECT_FALSE(editor_.toolbar()->IsPressed(c.command));
  }
}

TEST_F(ToolbarClicks, EffectsOnTextSelectedWithTheKeyboard) {
  editor_.SetPlainText("x2");
  SelectLastWithKeys(1);
  ClickButton(CRichEditorWnd::kCmdSuperscript);
  ClickButton(CRichEditorWnd::kCmdBold);
  std::string rtf = editor_.GetRtfText();
  const RunWords two = WordsOf(rtf, "2");
  EXPECT_EQ(two.run.count("super"), 1u) << rtf;
  EXPECT_EQ(two.run.count("b"), 1u) << rtf;
  EXPECT_EQ(WordsOf(rtf, "x").run.count("super"), 0u) << rtf;
  // Subscript on superscript text makes it subscript.
  ClickButton(CRichEditorWnd::kCmdSubscript);
  rtf = editor_.GetRtfText();
  EXPECT_EQ(WordsOf(rtf, "2").run.count("sub"), 1u) << rtf;
  EXPECT_EQ(WordsOf(rtf, "2").run.count("super"), 0u) << rtf;
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript));
  EXPECT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSubscript));
}

// The pressed state follows the caret moved with the keys, and new text
// starts with the state of its own first character.
TEST_F(ToolbarClicks, ButtonsFollowTheCaretAndNewText) {
  editor_.SetPlainText("x2 plain");
  Drag(1, 2);
  ClickButton(CRichEditorWnd::kCmdSuperscript);
  ASSERT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript));
  X({"key", "End"});
  EXPECT_TRUE(Until([&] { return editor_.edit()->textCursor().position() == 8; }));
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript)) << "caret in plain text";
  X({"key", "--delay", "20", "Home", "Right", "Right"});
  EXPECT_TRUE(Until([&] { return editor_.edit()->textCursor().position() == 2; }));
  EXPECT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript)) << "caret after the 2";
  ClickButton(CRichEditorWnd::kCmdBold);
  editor_.SetPlainText("fresh text");
  QCoreApplication::processEvents();
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdSuperscript)) << "new text";
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdBold)) << "new text";
  velmora::test::SaveScreen("toolbar_follows_caret");
}

TEST_F(ToolbarClicks, AlignmentAndBulletsOfTheParagraph) {
  struct Case {
    int command;
    const char* word;  // the paragraph's RTF word, "" for none
  } cases[] = {
      {CRichEditorWnd::kCmdAlignCenter, "qc"}, {CRichEditorWnd::kCmdAlignRight, "qr"},
      {CRichEditorWnd::kCmdAlignCenter, "qc"}, {CRichEditorWnd::kCmdAlignCenter, "qc"},  // pressed again: stays
      {CRichEditorWnd::kCmdAlignLeft, ""},
  };
  editor_.SetPlainText("a paragraph");
  Drag(2, 5);
  for (const Case& c : cases) {
    ClickButton(c.command);
    const std::string rtf = editor_.GetRtfText();
    const auto words = WordsOf(rtf, "paragraph").paragraph;
    for (const char* w : {"qc", "qr", "qj"}) EXPECT_EQ(words.count(w), std::string(c.word) == w ? 1u : 0u) << w << " " << rtf;
    for (int button : {CRichEditorWnd::kCmdAlignLeft, CRichEditorWnd::kCmdAlignCenter, CRichEditorWnd::kCmdAlignRight})
      EXPECT_EQ(editor_.toolbar()->IsPressed(button), button == c.command) << button;
  }
  ClickButton(CRichEditorWnd::kCmdBullets);
  std::string rtf = editor_.GetRtfText();
  EXPECT_EQ(WordsOf(rtf, "paragraph").paragraph.count("pnlvlblt"), 1u) << rtf;
  EXPECT_TRUE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdBullets));
  ClickButton(CRichEditorWnd::kCmdBold);
  const QImage shot = editor_.screen()->grabWindow(0, 0, 0, velmora::test::kScreenWidth, velmora::test::kScreenHeight).toImage();
  shot.save(QString::fromStdString((platform::fs::ProgramFolder() / "toolbar_clicks.png").string()), "PNG");
  ClickButton(CRichEditorWnd::kCmdBullets);
  rtf = editor_.GetRtfText();
  EXPECT_EQ(Words(rtf).count("pnlvlblt"), 0u) << rtf;
  EXPECT_FALSE(editor_.toolbar()->IsPressed(CRichEditorWnd::kCmdBullets));
}

// The first table inside a cell, or null.
QTextTable* TableIn(const QTextTableCell& cell) {
  for (auto it = cell.begin(); !it.atEnd(); ++it)
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) return table;
  return nullptr;
}

TEST_F(ToolbarClicks, TableInACellIsSavedAsANestedTable) {
  using feltran::test::CellText;
  feltran::test::ScriptedDialogs dialogs;
  dialogs.tableSizes = {std::pair{3, 2}, std::pair{3, 2}};
  editor_.SetPlainText("");
  QTextDocument* doc = editor_.edit()->document();
  std::vector<std::string> args = Move(TextPoint(0));
  args.push_back("click");
  args.push_back("1");
  X(args);
  ClickButton(CRichEditorWnd::kCmdInsertTable);
  QTextTable* outer = feltran::test::FirstTable(*doc);
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->rows(), 2);
  ASSERT_EQ(outer->columns(), 3);
  const QRectF outerBefore = doc->documentLayout()->frameBoundingRect(outer);

  // Into the first cell with the mouse, the table button again.
  const auto clickAt = [&](int position) {
    std::vector<std::string> a = Move(TextPoint(position));
    a.push_back("click");
    a.push_back("1");
    X(a);
    ASSERT_TRUE(Until([&] { return editor_.edit()->textCursor().position() == position; }));
  };
  clickAt(outer->cellAt(0, 0).firstCursorPosition().position());
  ClickButton(CRichEditorWnd::kCmdInsertTable);
  QTextTable* inner = TableIn(outer->cellAt(0, 0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->rows(), 2);
  ASSERT_EQ(inner->columns(), 3);
  // The candidate types into the inner cells and into an outer one.
  const auto type = [&](QTextTable* table, int r, int c, const std::string& text) {
    clickAt(table->cellAt(r, c).firstCursorPosition().position());
    X({"type", "--delay", "20", text});
    ASSERT_TRUE(Until([&] { return CellText(table, r, c) == QString::fromStdString(text); })) << text;
  };
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) type(inner, r, c, "n" + std::to_string(r + 1) + std::to_string(c + 1));
  type(outer, 1, 2, "outer");

  // The inner table fits its cell: the outer table keeps its width, within
  // the edit.
  const QRectF outerAfter = doc->documentLayout()->frameBoundingRect(outer);
  EXPECT_NEAR(outerAfter.width(), outerBefore.width(), 0.5);
  EXPECT_LE(outerAfter.right(), editor_.edit()->viewport()->width());
  editor_.edit()->viewport()->repaint();
  QGuiApplication::sync();
  const QImage shot = editor_.screen()->grabWindow(0, 0, 0, velmora::test::kScreenWidth, velmora::test::kScreenHeight).toImage();
  shot.save(QString::fromStdString((platform::fs::ProgramFolder() / "nested_table.png").string()), "PNG");

  // Saved with the file dialog, as the control's Save does.
  velmora::test::TempRoot root;
  const std::filesystem::path saved = root.root() / "answer.rtf";
  dialogs.fileNames = {saved.string()};
  std::string name;
  ASSERT_TRUE(editor_.SaveRtfFile(name));
  ASSERT_EQ(name, saved.string());
  const std::string rtf = velmora::test::ReadFile(saved);
  // Every inner row defined in its cell's own measure: no edge past the
  // outer cell's width (its right edge, the outer row's first \cellx).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(rtf, m, std::regex("\\\\cellx([0-9]+)"))) << rtf;
  const int outerCell = std::stoi(m[1]);
  int innerRows = 0;
  static const std::regex nestRow("\\{\\\\\\*\\\\nesttableprops([^}]*)\\\\nestrow\\}\\{\\\\nonesttables ?\\\\par\\}");
  for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), nestRow); it != std::sregex_iterator(); ++it) {
    ++innerRows;
    const std::string row = (*it)[1];
    int edges = 0;
    static const std::regex cellx("\\\\cellx([0-9]+)");
    for (auto e = std::sregex_iterator(row.begin(), row.end(), cellx); e != std::sregex_iterator(); ++e) {
      ++edges;
      EXPECT_LE(std::stoi((*e)[1]), outerCell) << row;
    }
    EXPECT_EQ(edges, 3) << row;
  }
  EXPECT_EQ(innerRows, 2) << rtf;
  EXPECT_NE(rtf.find("\\itap2"), std::string::npos);
  EXPECT_NE(rtf.find("n23"), std::string::npos);

  // Opened again: the inner table with the typed texts, in its cell.
  editor_.ClearText();
  dialogs.fileNames = {saved.string()};
  name.clear();
  ASSERT_TRUE(editor_.LoadRtfFile(name));
  outer = feltran::test::FirstTable(*doc);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->rows(), 2);
  EXPECT_EQ(outer->columns(), 3);
  EXPECT_EQ(CellText(outer, 1, 2), "outer");
  inner = TableIn(outer->cellAt(0, 0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->rows(), 2);
  ASSERT_EQ(inner->columns(), 3);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(CellText(inner, r, c), QStringLiteral("n%1%2").arg(r + 1).arg(c + 1));

  // LibreOffice reads the saved file with the same inner table (as a Word
  // document, read with python-docx).
  if (!std::filesystem::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(saved, "docx", root.root() / "lo", &output), 0) << output;
  static constexpr char kInner[] =
      "import docx, sys\n"
      "outer = docx.Document(sys.argv[1]).tables[0]\n"
      "print(len(outer.rows), len(outer.columns), outer.cell(1, 2).text)\n"
      "for inner in outer.cell(0, 0).tables:\n"
      "    for row in inner.rows:\n"
      "        print(' '.join(cell.text for cell in row.cells))\n";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", kInner, (root.root() / "lo/answer.docx").string()},
                               &output),
            0)
      << output;
  EXPECT_EQ(output, "2 3 outer\nn11 n12 n13\nn21 n22 n23\n");
}

}  // namespace
