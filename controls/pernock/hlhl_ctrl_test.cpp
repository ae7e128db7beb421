// Pernock hosted as the exam screen hosts it: the module HLHL registered
// by the registration tool's code, created by class identifier with the
// rich-text editor's stand-in inside, driven through the exam screen's
// wrapper CHlhl and by dispatch id. Sheets are read back by the Python
// reader; a sheet written by the Python writer is shown, answered and then
// marked by the dispatcher's answer-area marking.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

#include "client/examscreen/controls/hlhl.h"
#include "controls/pernock/sheet_testing.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/controlhost/control_host.h"
#include "platform/controlhost/register_server.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "tests/testkit/qt_app.h"

namespace pernock {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace sheet = foundation::answersheet;
using platform::com::HostedControl;
using platform::com::Variant;
using velmora::examscreen::CHlhl;

constexpr int32_t kCallLog = 0x7F000001;  // the stand-ins' call log

void SaveStrip(const std::filesystem::path& file, int options) {
  QImage strip(30 * 2 * options, 20, QImage::Format_RGB888);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  for (int c = 0; c < 2 * options; ++c)
    p.fillRect(QRect(c * 30 + 3, 3, 24, 14), c % 2 ? QColor(220, 60, 60) : QColor(60, 90, 200));
  p.end();
  ASSERT_TRUE(strip.save(QString::fromStdString(file.string())));
}

class HlhlCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::registry::ResetForTests();
    // A program folder of the test's own (the picture strips of uniform
    // questions come from there) with the control modules in it.
    const std::filesystem::path program = root_.root() / "prog";
    std::filesystem::create_directories(program);
    for (const char* module : {"libHLHL.so", "libFeltranStandin.so", "libPernockStandin.so", "libFeltran.so"})
      std::filesystem::create_symlink(velmora::test::BinDir() / module, program / module);
    platform::fs::SetProgramFolder(program);
    for (const char* file : {"HLHL.OCX", "FeltranStandin.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
    std::filesystem::create_directories(root_.drive('D') / "KS");
    SaveStrip(root_.root() / "prog" / "strip.bmp", 4);
    std::vector<sheet::SheetQuestion> questions = test::SampleQuestions();
    questions.push_back({12, 0, "EDIT2", "<控件驱动 试题标记=\"1\" 小题数=\"0\" 类型=\"hlEDIT\"/>"});
    questions.push_back({13, 0, "FILL2",
                         "<控件驱动 试题标记=\"1\" 小题数=\"2\" 类型=\"HLFill\" 行高度=\"24\">"
                         "<控件行驱动 序号=\"1\" 前=\"0\"/><控件行驱动 序号=\"2\" 前=\"1\"/></控件驱动>"});
    ASSERT_EQ(sheet::CreateSheet(kPath, sheet::BuildSheetText({"2026001", "1", "QS"}, questions)),
              sheet::CreateResult::kCreated);
    dialog_.resize(520, 420);
    dialog_.show();
  }
  void TearDown() override { platform::fs::SetProgramFolder(velmora::test::BinDir()); }

  std::filesystem::path Native() const { return root_.drive('D') / "KS" / "2026001.HLA"; }
  // The editor inside the control: the hosted Feltran stand-in.
  static HostedControl* Editor(CHlhl& hlhl) {
    // (HostedControl has no meta-object of its own: cast by type.)
    for (QWidget* w : hlhl.GetControl()->findChildren<QWidget*>())
      if (auto* c = dynamic_cast<HostedControl*>(w); c && c->clsid() == platform::com::controls::kFeltran.clsid)
        return c;
    return nullptr;
  }
  static QWidget* Sheet(CHlhl& hlhl) { return hlhl.GetControl()->findChild<QWidget*>("202"); }
  static std::vector<Variant> LastCall(HostedControl* control, int32_t id) {
    const Variant log = *control->invoke(kCallLog);
    std::vector<Variant> last;
    for (const Variant& call : log.Items())
      if (call.Items()[0].ToInt32() == id) last = call.Items();
    return last;
  }
  static int32_t LastCallId(HostedControl* control) {
    const Variant log = *control->invoke(kCallLog);
    return log.Items().empty() ? 0 : log.Items().back().Items()[0].ToInt32();
  }
  static void SetEditorText(HostedControl* editor, const std::string& rtf) {
    std::vector<Variant> args{Variant(rtf)};
    editor->invoke(2, args);
  }

  // The answer boxes of the rows shown, top to bottom.
  static std::vector<QPlainTextEdit*> Boxes(CHlhl& hlhl) {
    std::vector<QPlainTextEdit*> boxes;
    for (QPlainTextEdit* e : Sheet(hlhl)->findChildren<QPlainTextEdit*>())
      if (!e->isReadOnly()) boxes.push_back(e);
    std::sort(boxes.begin(), boxes.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    return boxes;
  }
  // The plain text of the editor (the real control's GetTxt).
  static std::string EditorText(HostedControl* editor) {
    std::vector<Variant> args{Variant(std::string())};
    editor->invoke(16, args);
    return args[0].ToText();
  }

  static constexpr const char* kPath = "D:\\KS\\2026001.HLA";
  velmora::test::TempRoot root_;
  QWidget dialog_;
};

TEST_F(HlhlCtrlTest, MembersAsTheDispatchInterfaceNamesThem) {
  HostedControl* control = platform::com::CreateControl(platform::com::controls::kPernock.clsid, &dialog_);
  ASSERT_FALSE(control->IsPlaceholder());
  std::vector<std::pair<int32_t, std::string>> members;
  for (const auto& m : control->Members())
    if (m.id != kCallLog) members.emplace_back(m.id, m.name);
  const std::vector<std::pair<int32_t, std::string>> expected{
      {1, "HLAdjustAnswerUI"}, {2, "HLInitAnswerControl"}, {3, "HLAdjustANUIBYQuizID"},
      {4, "HLAnswerControlAdjustSize"}, {5, "FeltranSaveToXml"}, {-552, "AboutBox"}};
  EXPECT_EQ(members, expected);
  EXPECT_FALSE(control->invoke(kCallLog).has_value());  // the real control, not the stand-in
}

TEST_F(HlhlCtrlTest, FreeTextQuestionsGoThroughTheEditor) {
  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 500, 400), &dialog_, 1098));
  HostedControl* editor = Editor(hlhl);
  ASSERT_NE(editor, nullptr);
  std::string path = kPath;
  EXPECT_EQ(hlhl.HLInitAnswerControl(path), 0);
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(3, 0), 0);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_FALSE(Sheet(hlhl)->isVisible());
  EXPECT_EQ(LastCallId(editor), 14);  // no answer yet: the editor is emptied
  EXPECT_TRUE(LastCall(editor, 2).empty());

  const std::string answer = "{\\rtf1\\ansi 答案 ]]> & <b>}";
  SetEditorText(editor, answer);
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  EXPECT_EQ(test::ReadWithPython(Native())["3/0 text"], test::Json(answer));

  // To a row question: the editor goes, the rows come.
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(1, 0), 0);
  EXPECT_FALSE(editor->isVisible());
  EXPECT_TRUE(Sheet(hlhl)->isVisible());
  EXPECT_EQ(Sheet(hlhl)->findChildren<QAbstractButton*>().size(), 12);
  // Saving now writes nothing: the editor's text is not this question's.
  const std::string before = velmora::test::ReadFile(Native());
  SetEditorText(editor, "{\\rtf1 stale}");
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  EXPECT_TRUE(velmora::test::ReadFile(Native()) == before);

  // Back: the text saved last, not the unsaved edit; "hledit" in any case
  // counts, by QuizID too.
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(3, 0), 0);
  EXPECT_EQ(LastCall(editor, 2).at(1).ToText(), answer);
  std::vector<Variant> byId{Variant(" edit2 ")};
  EXPECT_EQ(hlhl.GetControl()->invoke(3, byId)->ToInt32(), 0);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(LastCallId(editor), 14);
  SetEditorText(editor, "{\\rtf1 second}");
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  auto python = test::ReadWithPython(Native());
  EXPECT_EQ(python["12/0 text"], test::Json("{\\rtf1 second}"));
  EXPECT_EQ(python["3/0 text"], test::Json(answer));
}

// With the real editor: a free-text question that has no answer yet shows
// an empty editor, and saving it writes nothing of the question before.
TEST_F(HlhlCtrlTest, AFreeTextQuestionWithoutAnswerShowsTheRealEditorEmpty) {
  ASSERT_TRUE(platform::com::registerServer("Feltran.ocx").ok());
  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 500, 400), &dialog_, 1098));
  HostedControl* editor = Editor(hlhl);
  ASSERT_NE(editor, nullptr);
  ASSERT_FALSE(editor->invoke(kCallLog).has_value());  // the real editor
  std::string path = kPath;
  hlhl.HLInitAnswerControl(path);
  hlhl.HLAdjustAnswerUI(3, 0);
  SetEditorText(editor, "{\\rtf1\\ansi first answer\\par}");
  hlhl.FeltranSaveToXml();
  hlhl.HLAdjustAnswerUI(12, 0);
  EXPECT_EQ(EditorText(editor), "");
  hlhl.FeltranSaveToXml();
  auto python = test::ReadWithPython(Native());
  EXPECT_NE(python["3/0 text"].find("first answer"), std::string::npos) << python["3/0 text"];
  EXPECT_EQ(python["12/0 text"].find("first answer"), std::string::npos) << python["12/0 text"];
  hlhl.HLAdjustAnswerUI(3, 0);
  EXPECT_EQ(EditorText(editor).substr(0, 12), "first answer");
  hlhl.HLAdjustAnswerUI(12, 0);
  EXPECT_EQ(EditorText(editor), "");
}

// A fill-in answer belongs to its question and row: the same text (in any
// letter case) in the same row of the next question is written there too,
// and a box still being typed in when the host moves on keeps its text in
// its own question.
TEST_F(HlhlCtrlTest, FillInAnswersStayWithTheirQuestion) {
  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 500, 400), &dialog_, 1098));
  QLineEdit elsewhere(&dialog_);  // where the focus goes when a box is left
  elsewhere.setGeometry(0, 405, 100, 14);
  dialog_.resize(520, 430);
  hlhl.GetControl()->show();
  elsewhere.show();
  dialog_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
  std::string path = kPath;
  hlhl.HLInitAnswerControl(path);
  auto type = [&](int row, const char* text) {
    QPlainTextEdit* box = Boxes(hlhl).at(row);
    box->setFocus();
    QTest::keyClicks(box, text);
  };
  hlhl.HLAdjustAnswerUI(2, 0);
  type(0, "A");
  elsewhere.setFocus();
  hlhl.HLAdjustAnswerUI(13, 0);
  type(0, "a");
  elsewhere.setFocus();
  auto python = test::ReadWithPython(Native());
  EXPECT_EQ(python["2/0/1 内容"], test::Json("A"));
  EXPECT_EQ(python["13/0/1 内容"], test::Json("a"));
  hlhl.HLAdjustAnswerUI(2, 0);
  hlhl.HLAdjustAnswerUI(13, 0);
  EXPECT_EQ(Boxes(hlhl).at(0)->toPlainText(), QStringLiteral("a"));

  type(1, "held");
  hlhl.HLAdjustAnswerUI(2, 0);  // the box still has the focus
  python = test::ReadWithPython(Native());
  EXPECT_EQ(python["13/0/2 内容"], test::Json("held"));
  EXPECT_EQ(python.count("2/0/2 内容"), 0u) << python["2/0/2 内容"];
  EXPECT_EQ(python["2/0/1 内容"], test::Json("A"));
}

TEST_F(HlhlCtrlTest, NothingBeforeInitAndEveryResultZero) {
  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 500, 400), &dialog_, 1098));
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(1, 0), 0);
  EXPECT_TRUE(Sheet(hlhl)->findChildren<QAbstractButton*>().isEmpty());
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  std::string empty;
  EXPECT_EQ(hlhl.HLInitAnswerControl(empty), 0);
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(1, 0), 0);
  EXPECT_TRUE(Sheet(hlhl)->findChildren<QAbstractButton*>().isEmpty());
  // A path, then an empty one: the first stays.
  std::string path = kPath;
  EXPECT_EQ(hlhl.HLInitAnswerControl(path), 0);
  EXPECT_EQ(hlhl.HLInitAnswerControl(empty), 0);
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(1, 0), 0);
  EXPECT_EQ(Sheet(hlhl)->findChildren<QAbstractButton*>().size(), 12);
  // Unknown question, broken sheet: still 0, an empty sheet.
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(77, 0), 0);
  EXPECT_TRUE(Sheet(hlhl)->findChildren<QAbstractButton*>().isEmpty());
  velmora::test::WriteFile(Native(), "not a sheet");
  EXPECT_EQ(hlhl.HLAdjustAnswerUI(1, 0), 0);
  EXPECT_EQ(hlhl.FeltranSaveToXml(), 0);
  EXPECT_TRUE(velmora::test::ReadFile(Native()) == "not a sheet");
  EXPECT_EQ(hlhl.GetLastStatus(), platform::com::S_OK);
}

TEST_F(HlhlCtrlTest, AdjustSizePlacesTheSheetWindow) {
  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 500, 400), &dialog_, 1098));
  std::string path = kPath;
  hlhl.HLInitAnswerControl(path);
  hlhl.HLAdjustAnswerUI(1, 0);
  std::vector<Variant> args{Variant(0), Variant(0), Variant(400), Variant(300)};
  EXPECT_EQ(hlhl.GetControl()->invoke(4, args)->ToInt32(), 0);
  EXPECT_EQ(Sheet(hlhl)->geometry(), QRect(7, 7, 387, 250));
  // The dialog sits at (4, 4) of the control, 8 smaller, after a resize.
  hlhl.GetControl()->resize(300, 200);
  EXPECT_EQ(Sheet(hlhl)->parentWidget()->geometry(), QRect(4, 4, 292, 192));
  EXPECT_EQ(Sheet(hlhl)->geometry(), QRect(4, 4, 284, 176));
}

// The stand-in registers the same class identifier: in one registry the
// module registered last serves the class. The tests that use the stand-in
// register only the stand-in in a registry of their own.
TEST_F(HlhlCtrlTest, TheModuleRegisteredLastServesTheClass) {
  const char* clsid = platform::com::controls::kPernock.clsid;
  auto isStandIn = [&] {
    HostedControl* c = platform::com::CreateControl(clsid, &dialog_);
    const bool standIn = c->invoke(kCallLog).has_value();
    delete c;
    return standIn;
  };
  EXPECT_FALSE(isStandIn());
  ASSERT_TRUE(platform::com::registerServer("PernockStandin.ocx").ok());
  EXPECT_TRUE(isStandIn());
  ASSERT_TRUE(platform::com::registerServer("HLHL.OCX").ok());
  EXPECT_FALSE(isStandIn());
  EXPECT_EQ(platform::com::ClsidOfProgId("HLHL.HlhlCtrl.1"), clsid);
}

// A sheet written by Python's xml.etree is shown, answered by clicks and
// typing, and marked by the dispatcher.
TEST_F(HlhlCtrlTest, PythonSheetAnsweredAndMarked) {
  const std::string description = platform::text::GbkToUtf8Lossy(
      "{\"student\":\"0001\",\"areas\":["
      "{\"attrs\":{\"TopicIndex\":\"3\",\"TopicSubIndex\":\"1\",\"试题标记\":\"1\",\"小题数\":\"2\",\"类型\":\"HLSelect\","
      "\"选项数\":\"4\",\"行高度\":\"30\",\"单多选区分标志\":\"1\",\"分数标记\":\"0\"},\"strip\":\"strip.bmp\","
      "\"rows\":[{\"attrs\":{\"序号\":\"1\",\"分数\":\"5\"},\"analysis\":{\"权1\":\"0\",\"权2\":\"10\",\"权3\":\"0\",\"权4\":\"0\"}},"
      "{\"attrs\":{\"序号\":\"2\",\"分数\":\"5\"},\"analysis\":{\"权1\":\"0\",\"权2\":\"0\",\"权3\":\"0\",\"权4\":\"10\"}}]},"
      "{\"attrs\":{\"TopicIndex\":\"4\",\"TopicSubIndex\":\"0\",\"试题标记\":\"1\",\"小题数\":\"2\",\"类型\":\"HLFill\","
      "\"行高度\":\"24\",\"分数标记\":\"0\"},"
      "\"rows\":[{\"attrs\":{\"序号\":\"1\",\"分数\":\"3\",\"标准答案\":\"Paris$HL$Paris city\"}},"
      "{\"attrs\":{\"序号\":\"2\",\"分数\":\"2\",\"标准答案\":\"Rome\"}}]}]}");
  velmora::test::WriteFile(root_.root() / "sheet.json", description);
  const std::string writer = (velmora::test::SourceDir() / "tests/peers/answersheet/hla_writer.py").string();
  const std::filesystem::path sheetFile = root_.drive('D') / "KS" / "0001.HLA";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), writer, (root_.root() / "sheet.json").string(),
                                sheetFile.string(), std::to_string(foundation::kXmlFileMask)}),
            0);

  CHlhl hlhl;
  ASSERT_TRUE(hlhl.Create(QRect(0, 0, 600, 400), &dialog_, 1098));
  hlhl.GetControl()->show();
  std::string path = "D:\\KS\\0001.HLA";
  hlhl.HLInitAnswerControl(path);
  hlhl.HLAdjustAnswerUI(3, 1);
  QList<QAbstractButton*> buttons = Sheet(hlhl)->findChildren<QAbstractButton*>();
  ASSERT_EQ(buttons.size(), 8);
  // Row 1: option 1 (right); row 2: option 0 (wrong).
  auto byPlace = [&](int row, int option) {
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
      return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
    });
    return buttons[row * 4 + option];
  };
  QTest::mouseClick(byPlace(0, 1), Qt::LeftButton);
  QTest::mouseClick(byPlace(1, 0), Qt::LeftButton);

  hlhl.HLAdjustAnswerUI(4, 0);
  QList<QPlainTextEdit*> edits;
  for (QPlainTextEdit* e : Sheet(hlhl)->findChildren<QPlainTextEdit*>())
    if (!e->isReadOnly()) edits.push_back(e);
  ASSERT_EQ(edits.size(), 2);
  std::sort(edits.begin(), edits.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  dialog_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog_));
  edits[0]->setFocus();
  QTest::keyClicks(edits[0], "PARIS");
  edits[1]->setFocus();
  QTest::keyClicks(edits[1], "Milan");
  edits[0]->setFocus();

  quillon::CMarkDispatcher dispatcher;
  double full = 0.0;
  EXPECT_DOUBLE_EQ(dispatcher.MarkAnswerArea("D:\\KS", "0001", 3, 1, &full, 0), 5.0);  // 10 × 5 × 0.1
  EXPECT_DOUBLE_EQ(full, 10.0);
  EXPECT_DOUBLE_EQ(dispatcher.MarkAnswerArea("D:\\KS", "0001", 4, 0, &full, 0), 3.0);
  EXPECT_DOUBLE_EQ(full, 5.0);
  auto python = test::ReadWithPython(sheetFile);
  EXPECT_EQ(python["3/1/1 内容"], "\",1,\"");
  EXPECT_EQ(python["3/1/2 内容"], "\",0,\"");
  EXPECT_EQ(python["4/0/2 内容"], "\"Milan\"");
}

}  // namespace
}  // namespace pernock
