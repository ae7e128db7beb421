// The Feltran control through the control host and the exam screen's
// wrapper: registration, its members case by case, the exam screen's gap
// protocol, RTF files through the file dialog, and the insertions' refusals.
// Narrow literals in this file are GBK, as the control's texts are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <filesystem>

#include "client/examscreen/controls/feltran.h"
#include "controls/feltran/editor_testutil.h"
#include "controls/feltran/feltran_ctrl.h"
#include "controls/feltran/rich_editor_wnd.h"
#include "controls/feltran/rtf_testutil.h"
#include "platform/controlhost/control_host.h"
#include "platform/controlhost/register_server.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/peers/controls/control_testing.h"

namespace {

using platform::com::HostedControl;
using platform::com::Variant;
using velmora::examscreen::CFeltran;
namespace fs = std::filesystem;

// The fixture keeps two ways into one control: feltran_ is the exam screen's wrapper with named
// methods, control_ is the bare control whose members are invoked by number. Tests mix both, so
// the two have to refer to the same object at any time.
class FeltranControl : public ::testing::Test, velmora::test::WithApplication {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    // Registration happens once for the suite and comes before the first SetUp, whose Create
    // depends on the class being registered.
    ASSERT_TRUE(platform::com::registerServer("Feltran.ocx").ok());
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    platform::fs::SetSystemRoot(root_->root());
    platform::registry::ResetForTests();
    // Message boxes recorded by an earlier test are dropped here, so that a test can count its own
    // from zero.
    platform::ui::DefaultSink().Clear();
    // A fatal assertion in SetUp makes the framework skip the test body, so no test goes on with
    // control_ still null.
    ASSERT_TRUE(feltran_.Create(QRect(0, 0, 400, 300), &dialog_, 1001));
    control_ = feltran_.GetControl();
    dialog_.resize(420, 320);
    dialog_.show();
  }
  // The scripted dialogs reach a control built into this program; the
  // module's control keeps its own (Qt) dialogs.
  void UseControlOfThisProgram() {
    // The dialog is the parent and so owns the new control; nothing here deletes it.
    auto* local = new feltran::CFeltranCtrl(&dialog_);
    local->setGeometry(0, 0, 400, 300);
    local->show();
    feltran_.Attach(local);
    // control_ has to follow the wrapper to the new control. Without this line invoke and Editor()
    // would reach the first control while feltran_ worked on the second.
    control_ = local;
  }
  // The cast is unchecked and relies on the registered class being CFeltranCtrl, which the first
  // test establishes with a dynamic_cast.
  feltran::CRichEditorWnd* Editor() { return static_cast<feltran::CFeltranCtrl*>(control_)->editor(); }
  // Reads the whole text through member 16. The result arrives in the argument list, where the
  // call replaces the empty text put there beforehand.
  std::string Txt() {
    std::vector<Variant> args{Variant("")};
    control_->invoke(16, args);
    return args[0].ToText();
  }

  static velmora::test::TempRoot* root_;
  // Declared before feltran_, so it is destroyed after it and the wrapper never outlives its
  // parent window.
  QWidget dialog_;
  CFeltran feltran_;
  HostedControl* control_ = nullptr;
};
velmora::test::TempRoot* FeltranControl::root_ = nullptr;

TEST_F(FeltranControl, IsTheRealControlWithTheMembersInOrder) {
  EXPECT_NE(dynamic_cast<feltran::CFeltranCtrl*>(control_), nullptr);
  const char* names[] = {"GetRtf",     "SetRtf",      "Save",        "Load",      "AppendRtf",   "ShowRuler",
                         "ShowToolbar", "InsertPicture", "InsertObject", "InsertTable", "SetReadOnly", "GetReadOnly",
                         "CountBlank", "ClearRtf",    "SetTxt",      "GetTxt",    "SetBkGnd",    "GetSelTxt",
                         "InsertTxt",  "SetSel",      "FindText"};
  const auto members = control_->Members();
  // Fatal, because the code below indexes up to members[21]. The 22 are the 21 numbered members
  // and the About box, which comes last and is checked apart from the loop.
  ASSERT_EQ(members.size(), 22u);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(members[i].id, i + 1);
    EXPECT_EQ(members[i].name, names[i]);
  }
  EXPECT_EQ(members[21].id, -552);
  EXPECT_EQ(members[21].name, "AboutBox");
  // The class entry names this module, not the stand-in's.
  std::string server;
  ASSERT_EQ(platform::registry::GetString(
                platform::registry::HKEY_CLASSES_ROOT,
                std::string("CLSID\\") + platform::com::controls::kFeltran.clsid + "\\InprocServer32", "", &server),
            0);
  // Just the end of the path is compared, so the directory the module is in does not matter.
  EXPECT_TRUE(server.ends_with("/libFeltran.so")) << server;
  EXPECT_EQ(server.find("Standin"), std::string::npos) << server;
  // The type library by its name.
  std::string library;
  ASSERT_EQ(platform::registry::GetString(platform::registry::HKEY_CLASSES_ROOT,
                                          "TypeLib\\{07283DDB-DCF5-4F9D-B86C-AAE42B89B024}\\1.0", "", &library),
            0);
  EXPECT_EQ(library, "FELTRANLib");
}

TEST_F(FeltranControl, GetRtfAndSetRtfResults) {
  std::vector<Variant> none;
  // An empty argument list stands for the missing argument, and the Null variant below for the
  // null one; both have to give 1, which is distinct from the 2 for a refused text.
  EXPECT_EQ(control_->invoke(1, none)->ToInt32(), 1);
  EXPECT_EQ(control_->invoke(2, none)->ToInt32(), 1);
  std::vector<Variant> null{Variant::Null()};
  EXPECT_EQ(control_->invoke(2, null)->ToInt32(), 1);
  // The escaped bytes are GBK: d6 d0 ce c4 are the two characters of 中文. The closing \par is what
  // comes back as CR LF in the plain text.
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 "
                    "\\'d6\\'d0\\'ce\\'c4 text\\par}";
  EXPECT_EQ(feltran_.SetRtf(rtf), 0);
  EXPECT_EQ(Txt(), "中文 text\r\n");
  // What these four share is that the first character is not an opening brace. Even a single space
  // before valid RTF is refused, and a refusal must leave the former text in place.
  struct Case {
    std::string text;
    int16_t result;
  } refused[] = {{"", 2}, {" {\\rtf1 x}", 2}, {"rtf1", 2}, {"\\rtf1 {x}", 2}};
  for (Case& c : refused) {
    EXPECT_EQ(feltran_.SetRtf(c.text), c.result) << c.text;
    EXPECT_EQ(Txt(), "中文 text\r\n") << "unchanged after " << c.text;
  }
  std::string out;
  EXPECT_EQ(feltran_.GetRtf(out), 0);
  EXPECT_TRUE(out.starts_with("{\\rtf1\\ansi\\ansicpg936")) << out;
  // Chinese characters are written as decimal Unicode escapes, 中 being U+4E2D or 20013 and 文 being
  // U+6587 or 25991. The \'3f after each is a question mark for readers that do not know the
  // escape.
  EXPECT_NE(out.find("\\u20013\\'3f\\u25991\\'3f text"), std::string::npos) << out;
  // A text that starts with a brace but is no RTF goes in as plain text.
  std::string brace = "{plain";
  EXPECT_EQ(feltran_.SetRtf(brace), 0);
  EXPECT_EQ(Txt(), "{plain");
}

TEST_F(FeltranControl, AppendRtfJoinsWithoutTouchingTheEditor) {
  std::string rtf = "{\\rtf1 keep}";
  feltran_.SetRtf(rtf);
  std::string empty, src = "{\\rtf1 src}";
  // An empty destination simply becomes the source.
  EXPECT_TRUE(feltran_.AppendRtf(empty, src));
  EXPECT_EQ(empty, "{\\rtf1 src}");
  std::string d = "{\\rtf1 first}\r\n";
  EXPECT_TRUE(feltran_.AppendRtf(d, src));
  // The destination loses its closing brace and the line end after it, so that more could follow
  // inside the same group. Nothing of the 11-character source is added.
  EXPECT_EQ(d, "{\\rtf1 first");
  // Joined as the exam screen joins pieces: both texts read back.
  std::string a, b;
  Editor()->SetPlainText("甲");
  feltran_.GetRtf(a);
  Editor()->SetPlainText("乙");
  feltran_.GetRtf(b);
  // The size is checked before the join because a very short source adds nothing, as shown above;
  // the control's own output has to be well beyond that.
  ASSERT_GT(b.size(), 60u);
  feltran_.AppendRtf(a, b);
  EXPECT_EQ(feltran_.SetRtf(a), 0);
  // The two characters stand side by side: the join brings in no paragraph break.
  EXPECT_EQ(Txt(), "甲乙");
}

// The result dialog joins texts with AppendRtf: each part keeps its own
// fonts and colours although their tables number them alike.
TEST_F(FeltranControl, JoinedTextsKeepEachPartsFontsAndColours) {
  // Both texts use \f1 and \cf1, but here they mean Arial and red, in the second text Courier New
  // and green. A join that kept just the first tables would show the second part in Arial and red.
  std::string a = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                  "{\\colortbl ;\\red255\\green0\\blue0;}\\f1\\cf1 first part}";
  std::string b = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Courier New;}}"
                  "{\\colortbl ;\\red0\\green128\\blue0;}\\f1\\cf1 second part}";
  ASSERT_EQ(feltran_.SetRtf(a), 0);
  // Each text goes through the control first, so AppendRtf gets RTF in the form GetRtf writes, as
  // in real use, and not the handwritten source.
  feltran_.GetRtf(a);
  ASSERT_EQ(feltran_.SetRtf(b), 0);
  feltran_.GetRtf(b);
  ASSERT_TRUE(feltran_.AppendRtf(a, b));
  ASSERT_EQ(feltran_.SetRtf(a), 0);
  const QTextDocument& doc = *Editor()->edit()->document();
  EXPECT_EQ(doc.toPlainText(), "first partsecond part");
  const struct {
    const char* text;
    const char* font;
    QColor colour;
  } parts[] = {{"first part", "Arial", QColor(255, 0, 0)}, {"second part", "Courier New", QColor(0, 128, 0)}};
  for (const auto& p : parts) {
    // The format is looked up by searching for the part's text, so the check does not depend on
    // character positions.
    const QTextCharFormat f = feltran::test::FormatAt(doc, feltran::test::Find(doc, p.text));
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), p.font) << p.text;
    EXPECT_EQ(f.foreground().color(), p.colour) << p.text;
  }
}

// A table inserted with the caret in a table cell: what is typed in it is
// in GetRtf and comes back with SetRtf.
TEST_F(FeltranControl, TextTypedIntoATableInsideACellIsKept) {
  feltran::test::ScriptedDialogs dialogs;
  UseControlOfThisProgram();
  QTextEdit* edit = Editor()->edit();
  // The pair is columns, then rows: this answers the coming dialog with one row of two cells. The
  // answer must be queued before member 10 opens the dialog.
  dialogs.tableSizes.push_back(std::make_pair(2, 1));
  control_->invoke(10);
  QTextTable* outer = feltran::test::FirstTable(*edit->document());
  ASSERT_NE(outer, nullptr);
  // The caret goes into the first cell so that the second table is inserted inside the first and
  // not after it.
  edit->setTextCursor(outer->cellAt(0, 0).firstCursorPosition());
  QTest::keyClicks(edit, "outer");
  dialogs.tableSizes.push_back(std::make_pair(2, 1));
  control_->invoke(10);
  QTextTable* inner = nullptr;
  // A nested table is a child frame of the outer one in Qt's document model, which is how it is
  // told from the outer table here.
  for (QTextFrame* frame : outer->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) inner = table;
  ASSERT_NE(inner, nullptr);
  // Row 0, column 1: the second cell of the inner table, so the test also covers text that is not
  // in the first cell.
  edit->setTextCursor(inner->cellAt(0, 1).firstCursorPosition());
  QTest::keyClicks(edit, "typed inside");
  std::string rtf;
  ASSERT_EQ(feltran_.GetRtf(rtf), 0);
  EXPECT_NE(rtf.find("typed inside"), std::string::npos);
  // Clearing first proves that the text found afterwards comes from the RTF and is not left over.
  feltran_.ClearRtf();
  ASSERT_EQ(feltran_.SetRtf(rtf), 0);
  const std::string text = Txt();
  EXPECT_NE(text.find("outer"), std::string::npos) << text;
  EXPECT_NE(text.find("typed inside"), std::string::npos) << text;
}

TEST_F(FeltranControl, CountBlankCountsCapitalLettersInBrackets) {
  // Full-width and ASCII brackets both count, with spaces around the letter allowed. The
  // lower-case (b) does not, which leaves A and C and gives 2.
  std::vector<Variant> args{Variant("题目（ A ）和(b)以及( C )。")};
  control_->invoke(15, args);
  EXPECT_EQ(control_->invoke(13)->ToInt32(), 2);
  feltran_.ClearRtf();
  EXPECT_EQ(Txt(), "");
  EXPECT_EQ(control_->invoke(13)->ToInt32(), 0);
}

TEST_F(FeltranControl, TheExamScreensGapProtocol) {
  std::string question = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                         "\\f0 \\'c7\\'eb\\'cc\\'ee HLGAP0001 \\b \\'bd\\'e1\\'ca\\'f8\\b0\\par}";
  ASSERT_EQ(feltran_.SetRtf(question), 0);
  // Selects the whole text, 0 being the start and -1 the end, before the search.
  feltran_.SetSel(0, -1);
  // The result counts characters, not GBK bytes: two Chinese characters and a space come first, so
  // the mark is at 3, where a byte count would give 5.
  const int32_t at = feltran_.FindText("HLGAP");
  EXPECT_EQ(at, 3);  // 请填 and a space before it
  // The mark is nine characters long, HLGAP and four digits, so the selection runs from 3 to 12.
  feltran_.SetSel(at, at + 9);
  std::string selected;
  feltran_.GetSelTxt(selected);
  EXPECT_EQ(selected, "HLGAP0001");
  std::string answer = "答案";
  // The inserted text replaces the selected mark.
  feltran_.InsertTxt(answer);
  // With -1 for both ends the caret goes behind the last character, so the next insertion lands
  // after the paragraph break.
  feltran_.SetSel(-1, -1);
  std::string tail = "尾";
  feltran_.InsertTxt(tail);
  feltran_.SetSel(0, 0);
  EXPECT_EQ(Txt(), "请填 答案 结束\r\n尾");
  std::string rtf;
  feltran_.GetRtf(rtf);
  // The RTF is loaded into a separate document to show that the output itself, not just the
  // editor, holds the answer and that the words after the gap are still bold.
  auto doc = feltran::test::Load(rtf);
  EXPECT_EQ(doc->toPlainText(), feltran::test::U(u"请填 答案 结束\n尾"));
  EXPECT_TRUE(feltran::test::FormatAt(*doc, doc->find(feltran::test::U(u"结束")).selectionStart()).font().bold());
  // Absent text: -1, and the whole text stays selected.
  EXPECT_EQ(feltran_.FindText("NOSUCHMARK"), -1);
  feltran_.GetSelTxt(selected);
  EXPECT_EQ(selected, "请填 答案 结束\r\n尾");
  // Search ignores case, as the edit's search without the match-case flag.
  EXPECT_EQ(feltran_.FindText("hlgap"), -1);
  // The answer begins where the mark stood, so it is found at the same position 3.
  EXPECT_EQ(feltran_.FindText("答案"), 3);
}

TEST_F(FeltranControl, GetSelTxtGoesThroughTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Puts known text on the clipboard first; GetSelTxt copies through it and replaces what the user
  // had there.
  clipboard->setText("user's text");
  std::vector<Variant> args{Variant("abc def")};
  control_->invoke(15, args);
  // The end is exclusive: 4 to 7 covers the characters at 4, 5 and 6.
  feltran_.SetSel(4, 7);
  std::string text;
  feltran_.GetSelTxt(text);
  EXPECT_EQ(text, "def");
  EXPECT_EQ(clipboard->text(), "def");
  // Nothing selected: nothing copied, an empty text.
  feltran_.SetSel(2, 2);
  feltran_.GetSelTxt(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(clipboard->text(), "def");
}

TEST_F(FeltranControl, DisplayOnlySetUp) {
  feltran_.ShowRuler(false);
  feltran_.ShowToolbar(false);
  feltran_.SetReadOnly(true);
  // White reads the same in either byte order, so this call says nothing about the order; the next
  // colour does.
  feltran_.SetBkGnd(0xFFFFFF);
  EXPECT_TRUE(control_->invoke(12)->ToBool());
  EXPECT_TRUE(Editor()->edit()->isReadOnly());
  EXPECT_EQ(Editor()->edit()->palette().color(QPalette::Base), QColor(255, 255, 255));
  // Blue is 0x33, green 0x66 and red 0x99, hence the reversed order in the expected colour.
  feltran_.SetBkGnd(0x00336699);  // OLE colours are 0x00BBGGRR
  EXPECT_EQ(Editor()->edit()->palette().color(QPalette::Base), QColor(0x99, 0x66, 0x33));
  control_->resize(300, 200);
  EXPECT_EQ(Editor()->geometry(), QRect(0, 0, 300, 200));
  // With ruler and toolbar hidden the edit takes the whole window, and it has to follow when the
  // control is resized.
  EXPECT_EQ(Editor()->edit()->geometry(), QRect(0, 0, 300, 200));
}

TEST_F(FeltranControl, SaveAndLoadAlwaysAskForTheFile) {
  feltran::test::ScriptedDialogs dialogs;
  UseControlOfThisProgram();
  const std::string file = (root_->root() / "answer.rtf").string();
  // A name passed in is not used: the dialog is asked all the same, and the argument is replaced
  // by its answer, or by an empty text after a cancel.
  std::vector<Variant> args{Variant("C:\\given.rtf")};
  dialogs.fileNames.push_back(std::nullopt);  // cancelled
  EXPECT_FALSE(control_->invoke(3, args)->ToBool());
  EXPECT_EQ(args[0].ToText(), "");
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "save rtf-files (*.rtf)|*.rtf|All Files (*.*)|*.*||");
  std::vector<Variant> set{Variant("第一行\r\n第二行")};
  control_->invoke(15, set);
  dialogs.fileNames.push_back(file);
  args = {Variant("C:\\given.rtf")};
  EXPECT_TRUE(control_->invoke(3, args)->ToBool());
  EXPECT_EQ(args[0].ToText(), file);
  const std::string written = velmora::test::ReadFile(file);
  EXPECT_TRUE(written.starts_with("{\\rtf1")) << written;
  // The RTF already ends its lines with CR LF, so the CR put before each line feed makes CR CR LF
  // in the file.
  EXPECT_NE(written.find("\r\r\n"), std::string::npos);  // text mode turns every line feed into CR LF
  // Empties the editor so that the text checked after Load can come from the file alone.
  control_->invoke(14);
  dialogs.fileNames.push_back(file);
  args = {Variant("")};
  EXPECT_TRUE(control_->invoke(4, args)->ToBool());
  EXPECT_EQ(args[0].ToText(), file);
  EXPECT_EQ(Txt(), "第一行\r\n第二行");
  // A file that cannot be read gives false and must leave the text in the editor as it was.
  dialogs.fileNames.push_back((root_->root() / "missing.rtf").string());
  EXPECT_FALSE(control_->invoke(4, args)->ToBool());
  EXPECT_EQ(Txt(), "第一行\r\n第二行");
}

TEST_F(FeltranControl, InsertionsReportMissingServersAndRespectReadOnly) {
  feltran::test::ScriptedDialogs dialogs;
  UseControlOfThisProgram();
  std::vector<Variant> progId{Variant("Word.Document")};
  control_->invoke(9, progId);
  std::vector<Variant> empty{Variant("")};
  control_->invoke(9, empty);
  Editor()->OnCommand(feltran::CRichEditorWnd::kCmdInsertPaintPicture);
  Editor()->OnCommand(feltran::CRichEditorWnd::kCmdInsertEquation);
  Editor()->OnCommand(feltran::CRichEditorWnd::kCmdInsertObject);
  const auto boxes = platform::ui::DefaultSink().boxes();
  // Five insertions give four boxes: the empty ProgID is passed over without a message. Fatal,
  // because the boxes are indexed below.
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, "未找到:Word.Document!");
  EXPECT_EQ(boxes[1].text, "未找到图画编辑器！");
  EXPECT_EQ(boxes[2].text, "未找到公式编辑器！");
  EXPECT_EQ(boxes[3].text, "未找到对象编辑器！");
  // A table through the dialog.
  dialogs.tableSizes.push_back(std::make_pair(3, 2));
  control_->invoke(10);
  QTextTable* table = feltran::test::FirstTable(*Editor()->edit()->document());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->columns(), 3);
  EXPECT_EQ(table->rows(), 2);
  std::string rtf;
  feltran_.GetRtf(rtf);
  // In RTF \cellx gives a cell's right edge in twips. Three equal columns of 2916 end at 2916,
  // 5832 and 8748; the first and last are checked.
  EXPECT_NE(rtf.find("\\cellx2916"), std::string::npos);
  EXPECT_NE(rtf.find("\\cellx8748"), std::string::npos);
  // Read-only: nothing asked, shown or changed.
  feltran_.SetReadOnly(true);
  const std::string before = Txt();
  // Both records are emptied so that what the earlier insertions asked and showed is not taken for
  // the read-only attempts.
  dialogs.asked.clear();
  platform::ui::DefaultSink().Clear();
  control_->invoke(8);
  control_->invoke(10);
  control_->invoke(9, progId);
  // These are the toolbar's insertion buttons, so the refusal is checked for commands as well as
  // for the control's members.
  for (int command : {36, 37, 38, 39, 44}) Editor()->OnCommand(command);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_TRUE(platform::ui::DefaultSink().boxes().empty());
  EXPECT_EQ(Txt(), before);
}

}  // namespace
