// Screenshots of the message box on an Xvfb display, compared with the
// golden images in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked
// at before they are kept).
#include <QCursor>

#include <gtest/gtest.h>

#include "client/app/message_box_dlg.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace client {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

void Check(const char* text, int mode, const char* code, const char* golden) {
  QCursor::setPos(635, 475);
  CMessageBoxDlg dialog;
  dialog.Prepare(text, mode, -1, code);
  EXPECT_TRUE(velmora::test::MatchesGolden(velmora::test::Grab(&dialog, 20, 20),
                                           std::string("client/app/golden/") + golden + ".png"));
}

TEST(MessageBoxScreenshotTest, Notice) {
  Check("网络连接已断开，请与监考老师联系。", 0, "", "message_box_notice");
}

TEST(MessageBoxScreenshotTest, SecondConfirmation) {
  Check("再次确认!\r\n执行“交卷”将不能继续答题，\r\n\r\n确认：执行交卷\r\n返回：继续答题", 1, "",
        "message_box_second_confirmation");
}

TEST(MessageBoxScreenshotTest, ConfirmationCode) {
  Check("执行“重新操作”将使本题恢复到初始状态。确认执行请在确认码框内输入OK字样，并点击确认。", 1, "OK",
        "message_box_code");
}

}  // namespace
}  // namespace client
