// The answer sheet window offscreen: rows built from sheets the exam
// screen's way, clicks and typing written into the file (read back by the
// Python reader), layout, scrolling and failed loads.
#include "controls/pernock/answer_sheet_wnd.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "controls/pernock/answer_sheet_layout.h"
#include "controls/pernock/sheet_testing.h"
#include "platform/fs/fs.h"
#include "tests/testkit/qt_app.h"

namespace pernock {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

namespace sheet = foundation::answersheet;

// A picture strip of 2n cells (not chosen, chosen per option) with a
// magenta frame that shows transparent.
QImage Strip(int options, QSize cell) {
  QImage strip(cell.width() * 2 * options, cell.height(), QImage::Format_RGB888);
  strip.fill(QColor(255, 0, 255));
  QPainter p(&strip);
  for (int c = 0; c < 2 * options; ++c)
    p.fillRect(QRect(c * cell.width() + 2, 2, cell.width() - 4, cell.height() - 4),
               c % 2 ? QColor(200, 40, 40) : QColor(40, 40, 200 - 20 * (c / 2)));
  return strip;
}

std::string Choice(int rows, int options, int height, int single, const char* strip = "strip.bmp") {
  std::string d = "<控件驱动 试题标记=\"1\" 小题数=\"" + std::to_string(rows) + "\" 类型=\"HLSelect\" 选项数=\"" +
                  std::to_string(options) + "\" 行高度=\"" + std::to_string(height) + "\" 单多选区分标志=\"" +
                  std::to_string(single) + "\"><题目显示>" + strip + "</题目显示>";
  for (int n = 1; n <= rows; ++n) d += "<控件行驱动 序号=\"" + std::to_string(n) + ".\"/>";
  return d + "</控件驱动>";
}

class AnswerSheetWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.drive('D') / "KS");
    std::filesystem::create_directories(root_.root() / "prog");
    platform::fs::SetProgramFolder(root_.root() / "prog");
    ASSERT_TRUE(Strip(4, QSize(30, 20)).save(QString::fromStdString((root_.root() / "prog" / "strip.bmp").string())));
    ASSERT_TRUE(Strip(4, QSize(150, 20)).save(QString::fromStdString((root_.root() / "prog" / "wide.bmp").string())));
    std::filesystem::create_directories(root_.drive('D') / "pics");
    ASSERT_TRUE(Strip(3, QSize(25, 20)).save(QString::fromStdString((root_.drive('D') / "pics" / "rows.bmp").string())));
    std::vector<sheet::SheetQuestion> questions = test::SampleQuestions();
    questions.push_back({6, 0, "FILL",
                         "<控件驱动 试题标记=\"1\" 小题数=\"3\" 类型=\"HLFill\" 行高度=\"24\">"
                         "<控件行驱动 序号=\"1\" 前=\"1\"/><控件行驱动 序号=\"2\" 前=\"2\"/><控件行驱动 序号=\"3\" 前=\"7\"/>"
                         "</控件驱动>"});
    questions.push_back({7, 0, "FORTY", Choice(40, 4, 30, 1)});
    questions.push_back({8, 0, "WIDE", Choice(2, 4, 30, 1, "wide.bmp")});
    questions.push_back({9, 0, "PERROW",
                         "<控件驱动 试题标记=\"0\" 小题数=\"2\" 类型=\"HLSelect\"><题目显示>D:\\pics\\rows.bmp</题目显示>"
                         "<控件行驱动 序号=\"1\" 类型=\"HLFill\" 行高度=\"26\" 前=\"(a)\" 后=\"元\"/>"
                         "<控件行驱动 序号=\"2\" 类型=\"HLSelect\" 行高度=\"22\" 选项数=\"3\" 单多选区分标志=\"0\">"
                         "<行显示>第二行</行显示><选项驱动 序号=\"2\" 选项显示=\"乙\"/></控件行驱动></控件驱动>"});
    questions.push_back({10, 0, "BADMODE", "<控件驱动 试题标记=\"2\" 小题数=\"1\" 类型=\"HLFill\"/>"});
    questions.push_back({11, 0, "NOSTRIP", Choice(1, 2, 30, 1, "missing.bmp")});
    ASSERT_EQ(sheet::CreateSheet(kPath, sheet::BuildSheetText({"2026001", "1", "QS"}, questions)),
              sheet::CreateResult::kCreated);
    wnd_.resize(600, 300);
    wnd_.show();
    wnd_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&wnd_));
    ASSERT_TRUE(wnd_.SetFilePath(kPath));
  }
  std::filesystem::path Native() const { return root_.drive('D') / "KS" / "2026001.HLA"; }
  std::map<std::string, std::string> Sheet() const { return test::ReadWithPython(Native()); }
  std::vector<int> Chosen(int row) const {
    std::vector<int> flags;
    for (const AnswerOption& o : wnd_.Rows()[row].options) flags.push_back(o.chosen);
    return flags;
  }
  void Click(int row, int option) {
    QTest::mouseClick(wnd_.Rows()[row].options[option].button, Qt::LeftButton);
  }

  static constexpr const char* kPath = "D:\\KS\\2026001.HLA";
  velmora::test::TempRoot root_;
  CAnswerSheetWnd wnd_;
};

TEST_F(AnswerSheetWndTest, ChoiceClicksShowAndWriteTheSameState) {
  ASSERT_TRUE(wnd_.LoadQuestion(1, 0, ""));
  ASSERT_EQ(wnd_.Rows().size(), 3u);
  // Single choice: choosing 2 then 0 keeps 0 alone; 0 again clears the row.
  const struct {
    int option;
    std::vector<int> flags;
    const char* content;
  } single[] = {{2, {0, 0, 1, 0}, ",2,"}, {0, {1, 0, 0, 0}, ",0,"}, {0, {0, 0, 0, 0}, ""}};
  for (const auto& s : single) {
    Click(1, s.option);
    EXPECT_EQ(Chosen(1), s.flags);
    EXPECT_EQ(Sheet()["1/0/2 内容"], test::Json(s.content));
  }
  ASSERT_TRUE(wnd_.LoadQuestion(4, 1, ""));  // multiple choice
  const struct {
    int option;
    std::vector<int> flags;
    const char* content;
  } multiple[] = {{0, {1, 0, 0}, ",0,"}, {2, {1, 0, 1}, ",0,,2,"}, {0, {0, 0, 1}, ",2,"}};
  for (const auto& m : multiple) {
    Click(0, m.option);
    EXPECT_EQ(Chosen(0), m.flags);
    EXPECT_EQ(Sheet()["4/1/1 内容"], test::Json(m.content));
  }
  // Loading again shows what the file holds.
  ASSERT_TRUE(wnd_.LoadQuestion(-1, -1, "Q4"));
  EXPECT_EQ(Chosen(0), (std::vector<int>{0, 0, 1}));
}

TEST_F(AnswerSheetWndTest, UniformChoiceLabelsAndPictures) {
  ASSERT_TRUE(wnd_.LoadQuestion(1, 0, ""));
  const auto& rows = wnd_.Rows();
  const int sb = wnd_.ScrollBarWidth(), w = wnd_.width();
  // "1." is short: 20 wide, options beside it at the cells' own size.
  EXPECT_EQ(rows[0].labelEdit->geometry(), QRect(0, 9, 20, 60));
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(rows[0].options[j].button->geometry(), QRect(layout::OptionX(w, sb, j, 4, false), 0, 30, 20));
  // "3 第三题[AA]下一行" is long: 580 wide, a line break, options below it.
  const int y2 = 2 * (40 + 30);
  EXPECT_EQ(rows[2].labelEdit->geometry(), QRect(0, y2 + 9, 580, 60));
  EXPECT_EQ(rows[2].labelEdit->toPlainText(), QStringLiteral("3 第三题\n下一行"));
  EXPECT_EQ(rows[2].options[1].button->geometry().topLeft(), QPoint(layout::OptionX(w, sb, 1, 4, true), y2 + 70));
  EXPECT_EQ(rows[2].separator->geometry(), QRect(0, y2 - 10, 1000, 1));
  // The picture is the cell, chosen or not, magenta transparent.
  Click(0, 1);
  const QImage chosen = rows[0].options[1].button->CurrentIcon().toImage();
  EXPECT_EQ(chosen.pixelColor(10, 10), QColor(200, 40, 40));
  EXPECT_EQ(chosen.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(rows[0].options[0].button->CurrentIcon().toImage().pixelColor(10, 10), QColor(40, 40, 200));

  // A cell wider than W / (n + 1) is shown resampled on a 40 × 35 button.
  ASSERT_TRUE(wnd_.LoadQuestion(8, 0, ""));
  EXPECT_EQ(wnd_.Rows()[0].options[0].button->size(), QSize(40, 35));
  EXPECT_EQ(wnd_.Rows()[0].options[0].button->CurrentIcon().size(), QSize(50, 50));
}

TEST_F(AnswerSheetWndTest, LeavingAFillInBoxWritesItsText) {
  ASSERT_TRUE(wnd_.LoadQuestion(6, 0, ""));
  const auto& rows = wnd_.Rows();
  ASSERT_EQ(rows.size(), 3u);
  // Labels: 前 of the row numbered i (display index), plus one; 1 when
  // there is none (display row 0).
  auto labels = [&] {
    std::vector<QString> l;
    for (const AnswerRow& r : rows) l.push_back(r.labelEdit->toPlainText());
    return l;
  };
  const std::vector<QString> expected{"1", "2", "3"};
  EXPECT_EQ(labels(), expected);
  QLineEdit sink(&wnd_);  // takes the focus from the boxes
  sink.show();
  rows[1].answerEdit->setFocus();
  QTest::keyClicks(rows[1].answerEdit, "Paris & <Rome>");
  sink.setFocus();  // leaving the box writes it
  EXPECT_EQ(Sheet()["6/0/2 内容"], test::Json("Paris & <Rome>"));
  // Only the letter case changed since the last write: nothing is written.
  const std::string before = velmora::test::ReadFile(Native());
  rows[1].answerEdit->setFocus();
  rows[1].answerEdit->setPlainText("PARIS & <ROME>");
  sink.setFocus();
  EXPECT_TRUE(velmora::test::ReadFile(Native()) == before);
  // Leaving an untouched box of another row writes its (empty) text.
  rows[2].answerEdit->setFocus();
  sink.setFocus();
  EXPECT_EQ(Sheet()["6/0/3 内容"], "\"\"");
  // Another text is written, line breaks as CR LF.
  rows[1].answerEdit->setFocus();
  rows[1].answerEdit->setPlainText(QStringLiteral("第一行\n第二行"));
  rows[0].answerEdit->setFocus();
  EXPECT_EQ(Sheet()["6/0/2 内容"], test::Json("第一行\r\n第二行"));
  // Resizing keeps the label numbers.
  for (int width : {500, 700, 420}) wnd_.resize(width, 300);
  EXPECT_EQ(labels(), expected);
  EXPECT_EQ(rows[1].answerEdit->geometry(), QRect(35, 24 + 34, 420 - wnd_.ScrollBarWidth() - 5 - 35, 24));
  // Loading again shows the text.
  ASSERT_TRUE(wnd_.LoadQuestion(6, 0, ""));
  EXPECT_EQ(wnd_.Rows()[1].answerEdit->toPlainText(), QStringLiteral("第一行\n第二行"));
  // A box that still has the focus when the question changes is written.
  wnd_.Rows()[2].answerEdit->setFocus();
  QTest::keyClicks(wnd_.Rows()[2].answerEdit, "kept");
  ASSERT_TRUE(wnd_.LoadQuestion(1, 0, ""));
  EXPECT_EQ(Sheet()["6/0/3 内容"], test::Json("kept"));
}

TEST_F(AnswerSheetWndTest, FortyRowsScrollWithRowsAndButtonsAligned) {
  ASSERT_TRUE(wnd_.LoadQuestion(7, 0, ""));
  ASSERT_EQ(wnd_.Rows().size(), 40u);
  const int step = 40 + 30;
  EXPECT_EQ(wnd_.ContentHeight(), 40 * step);
  ASSERT_NE(wnd_.ScrollBar(), nullptr);
  EXPECT_TRUE(wnd_.ScrollBar()->isVisible());
  EXPECT_EQ(wnd_.ScrollBar()->geometry(), QRect(600 - wnd_.ScrollBarWidth(), 0, wnd_.ScrollBarWidth(), 300));
  auto aligned = [&] {
    for (int i = 0; i < 40; ++i) {
      const AnswerRow& row = wnd_.Rows()[i];
      const int y = i * step - wnd_.ScrollPosition();
      if (row.separator->y() != y - 10 || row.labelEdit->y() != y + 9) return false;
      for (int j = 0; j < 4; ++j) {
        const QRect b = row.options[j].button->geometry();
        if (b.y() != y || b.x() != layout::OptionX(600, wnd_.ScrollBarWidth(), j, 4, false)) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(aligned());
  wnd_.ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(wnd_.ScrollPosition(), step);
  EXPECT_TRUE(aligned());
  wnd_.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(wnd_.ScrollPosition(), 2 * step);  // a page is one step too
  EXPECT_TRUE(aligned());
  // After a scroll the buttons take 40 × 35.
  EXPECT_EQ(wnd_.Rows()[3].options[0].button->size(), QSize(40, 35));
  for (int n = 0; n < 60; ++n) wnd_.OnVScroll(CAnswerSheetWnd::kLineDown);
  EXPECT_EQ(wnd_.ScrollPosition(), 40 * step - 300);  // stops at content − client
  EXPECT_EQ(wnd_.ScrollBar()->value(), 40 * step - 300);
  EXPECT_TRUE(aligned());
  wnd_.OnVScroll(CAnswerSheetWnd::kThumbTrack, 1000);
  EXPECT_EQ(wnd_.ScrollPosition(), 1000);
  EXPECT_TRUE(aligned());
  for (int n = 0; n < 60; ++n) wnd_.OnVScroll(CAnswerSheetWnd::kTop);
  EXPECT_EQ(wnd_.ScrollPosition(), 0);  // stops at the top
  EXPECT_TRUE(aligned());
  // A click on a scrolled row still reaches its own row in the file.
  wnd_.OnVScroll(CAnswerSheetWnd::kThumbTrack, 30 * step);
  Click(33, 3);
  EXPECT_EQ(Sheet()["7/0/34. 内容"], test::Json(",3,"));
}

TEST_F(AnswerSheetWndTest, PerRowRowsUseTheirOwnNumbers) {
  ASSERT_TRUE(wnd_.LoadQuestion(9, 0, ""));
  ASSERT_EQ(wnd_.Rows().size(), 2u);
  const AnswerRow& fill = wnd_.Rows()[0];
  EXPECT_FALSE(fill.choice);
  EXPECT_EQ(fill.height, 26);
  EXPECT_EQ(fill.labelEdit->toPlainText(), QStringLiteral("(a)"));
  EXPECT_EQ(fill.rightEdit->toPlainText(), QStringLiteral("元"));
  const int sb = wnd_.ScrollBarWidth();
  EXPECT_EQ(fill.rightEdit->geometry(), QRect(600 - sb - 35, 0, 35, 26));
  const AnswerRow& choice = wnd_.Rows()[1];
  EXPECT_TRUE(choice.choice);
  EXPECT_EQ(choice.optionCount, 3);
  EXPECT_EQ(choice.single, 0);
  EXPECT_EQ(choice.labelText, "第二行");
  EXPECT_EQ(choice.options[1].caption, "乙");
  EXPECT_EQ(choice.options[0].caption, "");
  EXPECT_EQ(choice.options[0].button->y(), 26 + 30);  // after the first row and the gap of 30
  Click(1, 2);
  Click(1, 0);
  EXPECT_EQ(Sheet()["9/0/2 内容"], test::Json(",2,,0,"));
}

TEST_F(AnswerSheetWndTest, UnreadableQuestionsShowNoRows) {
  ASSERT_TRUE(wnd_.LoadQuestion(1, 0, ""));
  const std::string before = velmora::test::ReadFile(Native());
  for (int topic : {10, 11, 12}) {  // unknown mode, missing strip, no such question
    EXPECT_FALSE(wnd_.LoadQuestion(topic, 0, "")) << topic;
    EXPECT_TRUE(wnd_.Rows().empty()) << topic;
  }
  velmora::test::WriteFile(Native(), "garbage");
  EXPECT_FALSE(wnd_.LoadQuestion(1, 0, ""));
  EXPECT_TRUE(wnd_.Rows().empty());
  EXPECT_TRUE(velmora::test::ReadFile(Native()) == "garbage");
  EXPECT_FALSE(wnd_.SetFilePath(""));
  EXPECT_NE(before, "garbage");
}

}  // namespace
}  // namespace pernock
