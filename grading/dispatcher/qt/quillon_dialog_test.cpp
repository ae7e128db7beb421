// The export under the Qt modal host (offscreen): the marking runs inside
// the dialog "答卷处理", which a close request,
// Alt+F4, Return and Esc sent between the marking's steps do not end; the
// end of the marking ends it. Quillon itself links no Qt: this program does.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/dispatcher/quillon.h"
#include "platform/qt/modal_dialog.h"
#include "platform/qt/qt_message_sink.h"
#include "tests/testkit/qt_app.h"

namespace quillon {
namespace {

using namespace quillon::test;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

platform::ui::ModalDialogWindow* TheWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<platform::ui::ModalDialogWindow*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST(QuillonDialog, OnlyTheMarkingEndsTheDialog) {
  DispatcherEnv env;
  env.InstallPeer("Nolvex");
  auto paper = Paper({Practical("FTP操作题", 150, "&&D&&\r\nx"), Practical("改错", 1027, "x")});
  env.WritePaper(paper, 0x5A);
  platform::ui::QtModalHost host;
  platform::ui::ModalHost* previous = platform::ui::SetModalHost(&host);

  // Between the marking's steps (the window repaints there), try every way
  // to end the dialog once and see that it stays up.
  bool poked = false, stayed = false;
  QString caption, notice, step;
  QTimer poker;
  poker.setInterval(0);
  QObject::connect(&poker, &QTimer::timeout, [&] {
    platform::ui::ModalDialogWindow* window = TheWindow();
    if (!window || poked || window->line()->text().isEmpty()) return;
    poked = true;
    caption = window->windowTitle();
    notice = window->notice() ? window->notice()->text() : QString();
    step = window->line()->text();
    QCloseEvent close;
    QApplication::sendEvent(window, &close);
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window->line(), Qt::Key_Return);
    stayed = window->isVisible() && !close.isAccepted();
  });
  poker.start();

  std::vector<uint8_t> buffer(ResultSize(paper), 0);
  std::vector<char> text(65536, 0);
  char speed[33] = {};
  char ticket[] = "0001";
  double total = 0;
  bool ok = Quillon(buffer.data(), static_cast<unsigned>(buffer.size()), &total, text.data(), 0, 0, ticket, "Test",
                    0, 0, 0x5A, kExamFolder, 0, 0, speed);
  poker.stop();
  platform::ui::SetModalHost(previous);

  EXPECT_TRUE(ok);
  EXPECT_EQ(total, 5.0);
  EXPECT_EQ(env.Calls("Nolvex").size(), 1u);
  EXPECT_TRUE(poked) << "the window was up and painted between the steps";
  EXPECT_TRUE(stayed);
  EXPECT_EQ(caption, QStringLiteral("答卷处理"));
  EXPECT_EQ(notice, QStringLiteral("（答卷处理中，请勿操作计算机。）"));
  EXPECT_TRUE(step.startsWith(QStringLiteral("正在处理 【"))) << step.toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(TheWindow(), nullptr) << "the end of the marking ends the dialog";
  EXPECT_FALSE(ThreadMessageFilter().registered) << "the export's filter is gone with it";
}

}  // namespace
}  // namespace quillon
