// The answer sheet window on an Xvfb display against golden images in
// golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked at before they
// are kept): a uniform choice question with a chosen option and a long
// label, and a uniform fill-in question with typed answers.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPainter>

#include "controls/pernock/answer_sheet_wnd.h"
#include "controls/pernock/sheet_testing.h"
#include "platform/fs/fs.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace pernock {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

namespace sheet = foundation::answersheet;

class AnswerSheetScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    QCursor::setPos(635, 475);
    std::filesystem::create_directories(root_.drive('D') / "KS");
    const std::filesystem::path program = root_.root() / "prog";
    std::filesystem::create_directories(program);
    platform::fs::SetProgramFolder(program);
    // Option pictures A..D: a blue disc (not chosen) and a red one (chosen)
    // with the letter, on magenta that shows transparent.
    QImage strip(8 * 28, 24, QImage::Format_RGB888);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int c = 0; c < 8; ++c) {
      const QRect cell(c * 28 + 2, 1, 22, 22);
      p.setBrush(c % 2 ? QColor(200, 40, 40) : QColor(60, 90, 200));
      p.setPen(Qt::NoPen);
      p.drawEllipse(cell);
      p.setPen(Qt::white);
      p.drawText(cell, Qt::AlignCenter, QString(QChar('A' + c / 2)));
    }
    p.end();
    ASSERT_TRUE(strip.save(QString::fromStdString((program / "abcd.bmp").string())));
    const std::vector<sheet::SheetQuestion> questions{
        {1, 0, "CHOICE",
         "<控件驱动 试题标记=\"1\" 小题数=\"3\" 类型=\"HLSelect\" 选项数=\"4\" 行高度=\"30\" 单多选区分标志=\"1\">"
         "<题目显示>abcd.bmp</题目显示><控件行驱动 序号=\"1.\" 内容=\",1,\"/><控件行驱动 序号=\"2.\"/>"
         "<控件行驱动 序号=\"3 下列哪一项正确？[AA]请选择一项\" 内容=\",3,\"/></控件驱动>"},
        {2, 0, "FILL",
         "<控件驱动 试题标记=\"1\" 小题数=\"3\" 类型=\"HLFill\" 行高度=\"30\">"
         "<控件行驱动 序号=\"1\" 前=\"1\" 内容=\"北京\"/><控件行驱动 序号=\"2\" 前=\"2\" 内容=\"Paris\"/>"
         "<控件行驱动 序号=\"3\" 前=\"3\"/></控件驱动>"},
    };
    ASSERT_EQ(sheet::CreateSheet("D:\\KS\\1.HLA", sheet::BuildSheetText({"1", "1", "QS"}, questions)),
              sheet::CreateResult::kCreated);
    wnd_.setWindowFlag(Qt::FramelessWindowHint);
    wnd_.setFixedSize(480, 280);
    ASSERT_TRUE(wnd_.SetFilePath("D:\\KS\\1.HLA"));
  }

  velmora::test::TempRoot root_;
  CAnswerSheetWnd wnd_;
};

TEST_F(AnswerSheetScreenshot, ChoiceQuestion) {
  ASSERT_TRUE(wnd_.LoadQuestion(1, 0, ""));
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&wnd_), "controls/pernock/golden/choice.png"));
}

TEST_F(AnswerSheetScreenshot, FillQuestion) {
  ASSERT_TRUE(wnd_.LoadQuestion(2, 0, ""));
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&wnd_), "controls/pernock/golden/fill.png"));
}

}  // namespace
}  // namespace pernock
