// Message boxes on a 1024 x 768 Xvfb screen: a text far longer than a line
// (the server's SHOWMSG texts reach a thousand characters) wraps inside a
// box that stays on the screen, in Chinese, in Latin words and in a run
// without any break; Return (sent through the X server) closes the box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

#include "platform/qt/qt_message_sink.h"
#include "platform/qt/qt_text.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/x_input.h"

namespace platform::ui {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

QString Repeated(const QString& piece, int length) {
  QString text;
  while (text.size() < length) text += piece;
  return text.left(length);
}

TEST(MessageBoxScreenTest, ALongTextWrapsInsideTheScreen) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {{"chinese", Repeated(QStringLiteral("考试服务器通知：请各位考生注意保存答案，"), 1025)},
               {"words", Repeated(QStringLiteral("Please save your answers now. "), 1025)},
               {"unbroken", Repeated(QStringLiteral("X"), 1025)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QtMessageSink sink;
    QRect frame, label, needed;
    int lineHeight = 0;
    sink.SetShownHook([&](QMessageBox* box) {
      QLabel* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      if (text) {
        label = QRect(text->mapToGlobal(QPoint(0, 0)), text->size());
        lineHeight = text->fontMetrics().height();
        // What the text takes, wrapped where it may break, in the label's width.
        needed = text->fontMetrics().boundingRect(QRect(0, 0, text->width(), 100000), Qt::TextWordWrap, text->text());
      }
      frame = box->frameGeometry();
      velmora::test::SaveScreen(std::string("message_box_") + c.name);
      velmora::test::PressKeys("Return");
    });
    EXPECT_EQ(sink.Show(ToGbk(c.text), "提示", MB_OK), IDOK);
    const QRect screen(0, 0, 1024, 768);
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_TRUE(screen.contains(label)) << label.x() << "," << label.y() << " " << label.width() << "x" << label.height();
    EXPECT_GT(label.height(), 3 * lineHeight) << "the text is not wrapped";
    EXPECT_LE(needed.width(), label.width()) << "a line runs past the box";
    EXPECT_LE(needed.height(), label.height()) << "lines are cut off";
  }
}

}  // namespace
}  // namespace platform::ui
