// The described modal window on the offscreen platform: its template laid
// out in dialog units, the notice in red, the placement, and the filters
// that keep it up while the job runs on the UI thread.
#include "platform/qt/modal_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/qt/fonts.h"
#include "platform/qt/marking_look_testutil.h"
#include "platform/qt/qt_message_sink.h"
#include "tests/testkit/qt_app.h"

namespace platform::ui {
namespace {

// Exercises ModalDialogWindow in two ways: built directly, so that its layout can be read without
// a job, and through RunModal, with the fixture's QtModalHost as the current host. RunModal
// returns only after the window has ended, so what a job sees of the window is checked inside the
// job or copied to locals for later. TheWindow is the job's way to the window, since RunModal
// hands it just the progress bar and the line.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Null when no such dialog is visible, which the tests take as the window having ended. It walks
// Qt's widget list, so it is called on the UI thread only.
ModalDialogWindow* TheWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<ModalDialogWindow*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class ModalDialogTest : public ::testing::Test {
 protected:
  // SetModalHost hands back the host it replaces. TearDown puts that one back before host_ is
  // destroyed, so no pointer to a dead host remains.
  void SetUp() override { previous_ = SetModalHost(&host_); }
  void TearDown() override { SetModalHost(previous_); }
  QtModalHost host_;
  ModalHost* previous_ = nullptr;
};

TEST_F(ModalDialogTest, TemplateInDialogUnits) {
  ModalDialogWindow window(MarkingLook());
  // "System" 10: 8 × 16 pixels per 4 × 8 units.
  EXPECT_EQ(window.size(), QSize(356, 134));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("答卷处理"));
  // One unit is 2 pixels in both directions here (8 / 4 and 16 / 8), so the line's 54, 14, 250, 34
  // are 27, 7, 125, 17 units.
  EXPECT_EQ(window.line()->geometry(), QRect(54, 14, 250, 34));
  EXPECT_EQ(window.bar()->geometry(), QRect(14, 62, 328, 22));
  ASSERT_NE(window.notice(), nullptr);
  EXPECT_EQ(window.notice()->geometry(), QRect(56, 104, 264, 16));
  EXPECT_EQ(window.notice()->text(), QStringLiteral("（答卷处理中，请勿操作计算机。）"));
  EXPECT_EQ(window.notice()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_FALSE(window.notice()->autoFillBackground()) << "the dialog shows through the notice";
  // The whole notice fits its place in the template font.
  QFontMetrics metrics(window.notice()->font());
  EXPECT_LE(metrics.height(), 16);
  EXPECT_LE(metrics.horizontalAdvance(window.notice()->text()), 264);
  EXPECT_TRUE(window.line()->isReadOnly());
  // The alignment value holds vertical flags too; the mask leaves only the horizontal part to
  // compare.
  EXPECT_EQ(window.line()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_FALSE(window.bar()->isTextVisible());
  EXPECT_EQ(window.bar()->maximum(), 100);

  // The line's own font comes with the first tick.
  const QFont before = window.line()->font();
  // No job runs in this test and so no first tick comes; the step is called by hand.
  window.GiveLineItsFont();
  EXPECT_EQ(QFontMetrics(window.line()->font()).height(), 16) << "a positive height is the cell";
  EXPECT_EQ(window.line()->font().family(), LogicalFont(16, 8, 25, QStringLiteral("宋体")).family());
  EXPECT_NE(window.line()->font(), before);

  // A look without a notice has none.
  ModalDialog plain = MarkingLook();
  plain.notice.clear();
  ModalDialogWindow bare(plain);
  EXPECT_EQ(bare.notice(), nullptr);
}

TEST_F(ModalDialogTest, FiltersKeepTheWindowUpWhileTheJobRuns) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  int ticks = 0;
  ModalDialog look = MarkingLook();
  look.tick = [&] { ++ticks; };
  // Set on the job's last line. A failed ASSERT inside the job leaves only the lambda, and this
  // flag shows whether the whole body ran.
  bool checked = false;
  QThread* jobThread = nullptr;
  int result = RunModal(look, [&](ProgressBar& progress, TextLine& line) {
    jobThread = QThread::currentThread();
    ModalDialogWindow* window = TheWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("答卷处理"));
    EXPECT_EQ(QFontMetrics(window->line()->font()).height(), 16) << "the line has its font from the first tick";
    // Half of 360 is 180, which centres the frame. Its top is 240 above the screen's bottom, so
    // 240 - 160 = 80 pixels stay free below it.
    EXPECT_EQ(window->frameGeometry(), QRect(screen.width() / 2 - 180, screen.height() - 240, 360, 160));

    // Close box, Alt+F4, Return and Esc: all dropped.
    QCloseEvent close;
    // sendEvent delivers before it returns, and a QCloseEvent starts out accepted, so a cleared
    // flag means that the window refused it.
    QApplication::sendEvent(window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(window->close());
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_Return);
    // A key the line does not use travels on to the dialog, where QDialog would take Esc as a
    // reject; keys pressed in the line must be filtered as well.
    QTest::keyClick(window->line(), Qt::Key_Escape);
    QTest::keyClick(window->line(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    // A rejected dialog has the result 0 too, so this rules out only an accept; the visibility
    // check above rules out the reject.
    EXPECT_EQ(window->result(), 0);

    // The steps paint at once; ticks go on while the job lets them.
    line.SetText("正在处理 【FTP操作题】");
    EXPECT_EQ(window->line()->text(), QStringLiteral("正在处理 【FTP操作题】"));
    progress.SetRange(0, 100);
    progress.SetPos(40);
    EXPECT_EQ(window->bar()->value(), 40);
    EXPECT_EQ(progress.GetPos(), 40);
    EXPECT_EQ(progress.PixelWidth(), 328);
    // The job occupies the UI thread, so the look's tick can run only while events are processed
    // from inside the job. Two ticks show that the timer repeats.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          progress.Redraw();
          return ticks >= 2;
        },
        30000));
    EXPECT_TRUE(window->isVisible());
    checked = true;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(checked);
  EXPECT_EQ(jobThread, qApp->thread()) << "the job runs on the caller's thread";
  QCoreApplication::processEvents();
  EXPECT_EQ(TheWindow(), nullptr) << "the end of the job ends the window";
}

TEST_F(ModalDialogTest, WhatTheFiltersLetThroughEndsTheWindow) {
  const struct {
    const char* name;
    std::function<void(ModalDialogWindow*)> send;
  } cases[] = {
      {"Esc", [](ModalDialogWindow* w) { QTest::keyClick(w->line(), Qt::Key_Escape); }},
      {"close box", [](ModalDialogWindow* w) { w->close(); }},
      {"Alt+F4", [](ModalDialogWindow* w) { QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ModalDialog look = MarkingLook();
    std::vector<uint32_t> commands;
    std::vector<int> keys;
    // The comma expression records the command and yields false, meaning not ignored, so the close
    // goes through. swallowsKey below works alike.
    look.ignoresSystemCommand = [&](uint32_t command) { return commands.push_back(command), false; };
    look.swallowsKey = [&](int key) { return keys.push_back(key), false; };
    bool hidden = false;
    EXPECT_EQ(RunModal(look,
                       [&](ProgressBar&, TextLine&) {
                         ModalDialogWindow* window = TheWindow();
                         ASSERT_NE(window, nullptr);
                         c.send(window);
                         hidden = !window->isVisible();
                       }),
              IDOK)
        << "the job still ends on its own";
    EXPECT_TRUE(hidden);
    // Comparing with a list of one also shows that the filter is asked once per request, although
    // a key pressed in the line can pass both the line and the dialog.
    if (std::string(c.name) == "Esc")
      EXPECT_EQ(keys, std::vector<int>{VK_ESCAPE});
    else
      EXPECT_EQ(commands, std::vector<uint32_t>{SC_CLOSE});
  }

  // Ended before its first tick, the job never runs.
  ModalDialog look = MarkingLook();
  look.ignoresSystemCommand = nullptr;
  bool ran = false;
  // Queued before RunModal because that call blocks; it fires once the modal loop runs. The timer
  // of 60000 ms below keeps the first tick, and with it the job, well behind this close.
  QTimer::singleShot(0, [] {
    if (ModalDialogWindow* w = TheWindow()) w->close();
  });
  look.timerMs = 60000;
  EXPECT_EQ(RunModal(look, [&](ProgressBar&, TextLine&) { ran = true; }), IDCANCEL);
  EXPECT_FALSE(ran);
  EXPECT_EQ(RunModal(look, ModalJob()), IDCANCEL);
}

TEST_F(ModalDialogTest, FromAWorkerTheJobRunsThereUnderTheWindow) {
  std::atomic<int> result{0};
  std::atomic<bool> onWorker{false}, sawWindow{false};
  std::thread worker([&] {
    QThread* self = QThread::currentThread();
    result = RunModal(MarkingLook(), [&](ProgressBar& progress, TextLine& line) {
      onWorker = QThread::currentThread() == self;
      line.SetText("x");
      progress.SetPos(7);
      bool up = false;
      // Widgets may be touched only on the UI thread, so the job asks there and waits. The wait
      // also makes the plain bool enough, since it is written before the call returns.
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            ModalDialogWindow* w = TheWindow();
            up = w && w->bar()->value() == 7 && w->line()->text() == QStringLiteral("x") &&
                 !w->close();  // still filtered
          },
          Qt::BlockingQueuedConnection);
      sawWindow = up;
    });
  });
  // The worker needs this thread's event loop for its window, so joining first would deadlock. 0
  // stands for not finished, which works because both IDOK and IDCANCEL are nonzero.
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != 0; }, 30000));
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(onWorker);
  EXPECT_TRUE(sawWindow);
  QCoreApplication::processEvents();
  EXPECT_EQ(TheWindow(), nullptr);
}

}  // namespace
}  // namespace platform::ui
