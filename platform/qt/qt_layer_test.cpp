// The Qt layer on the offscreen platform: message bus, dialog units, the
// Qt message sink and modal host, the tray fallback, fonts and timers.
#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/qt/dialog_units.h"
#include "platform/qt/fonts.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/qt_message_sink.h"
#include "platform/qt/tray.h"
#include "platform/qt/window_timer.h"
#include "tests/testkit/qt_app.h"

namespace platform::ui {
namespace {

// Checks each part of the layer through its public calls. The tests with threads share one
// pattern: a worker posts, sends or asks for a window, the main thread runs its event loop in
// WaitFor until a result shows up, and only then joins a worker that may be waiting for that loop.
// The current message sink, modal host and timer source are process-wide, so a test that sets one
// keeps the previous one and puts it back. Time in the clock timer test moves only when the test
// advances it.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Runs the event loop until the condition holds (a generous bound, never
// a fixed wait).
bool WaitFor(const std::function<bool()>& condition) {
  // Events are processed between the checks of the condition, which is what delivers queued
  // messages and blocking calls from workers. It returns as soon as the condition holds, and false
  // after 30 seconds.
  return QTest::qWaitFor(condition, 30000);
}

// One delivered message. The thread is noted inside the handler, since it cannot be found out
// afterwards.
struct Received {
  uint32_t id;
  WParam w;
  LParam l;
  bool onUiThread;
};

TEST(MessageBusTest, PostedMessagesArriveInOrderOnTheWindowThread) {
  QWidget window;
  std::vector<Received> got;
  WindowHandle h = MessageBus::Attach(&window, [&](uint32_t id, WParam w, LParam l) {
    got.push_back({id, w, l, QThread::currentThread() == qApp->thread()});
    return LParam(0);
  });
  ASSERT_NE(h, 0u);
  EXPECT_EQ(MessageBus::HandleOf(&window), h);
  // The second handler records the same way as the first. If both stayed attached, each message
  // would be recorded twice and the order checked below would not hold.
  EXPECT_EQ(MessageBus::Attach(&window, [&](uint32_t id, WParam w, LParam l) {
    got.push_back({id, w, l, QThread::currentThread() == qApp->thread()});
    return LParam(0);
  }), h) << "attaching again keeps the handle";

  // Posted before the worker starts, so it must come out as got[0]; the worker's message i then
  // lands at got[1 + i], 101 in all. The negative values check that LParam keeps its sign.
  EXPECT_TRUE(MessageBus::Post(h, 0x401, 1, 2));
  std::thread worker([h] {
    for (int i = 0; i < 100; ++i) MessageBus::Post(h, 0x402, static_cast<WParam>(i), -i);
  });
  // Joining without running the event loop works only because Post never waits for the window's
  // thread. Afterwards all messages are posted and none can have been delivered yet.
  worker.join();
  EXPECT_TRUE(got.empty()) << "posting queues, it does not call";
  ASSERT_TRUE(WaitFor([&] { return got.size() == 101; }));
  EXPECT_EQ(got[0].id, 0x401u);
  EXPECT_EQ(got[0].w, 1u);
  EXPECT_EQ(got[0].l, 2);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(got[1 + i].id, 0x402u);
    EXPECT_EQ(got[1 + i].w, static_cast<WParam>(i));
    EXPECT_EQ(got[1 + i].l, -i);
  }
  for (const Received& r : got) EXPECT_TRUE(r.onUiThread);
}

TEST(MessageBusTest, SendCallsAtOnceAndWaitsFromOtherThreads) {
  QWidget window;
  int calls = 0;
  WindowHandle h = MessageBus::Attach(&window, [&](uint32_t id, WParam w, LParam) {
    ++calls;
    EXPECT_EQ(QThread::currentThread(), qApp->thread());
    return LParam(id + w);
  });
  // The handler answers id + w, so 0x410 + 5 = 0x415 shows that both arguments arrived and that
  // the answer came back. No event loop has run here, so the call was direct.
  EXPECT_EQ(MessageBus::Send(h, 0x410, 5), 0x415);
  EXPECT_EQ(calls, 1);

  std::atomic<LParam> fromWorker{0};
  std::thread worker([&] { fromWorker = MessageBus::Send(h, 0x420, 1); });
  // The worker stays inside Send until this thread handles the message, so the loop has to run
  // before the join. 0 marks no answer yet; the expected 0x421 cannot be mistaken for it.
  ASSERT_TRUE(WaitFor([&] { return fromWorker.load() != 0; }));
  worker.join();
  EXPECT_EQ(fromWorker.load(), 0x421);
  EXPECT_EQ(calls, 2);
}

TEST(MessageBusTest, DestroyedAndClosedWindowsDropTheirMessages) {
  int calls = 0;
  // Counts its calls and never answers 0, so a Send that returns 0 has not reached it.
  auto handler = [&](uint32_t, WParam, LParam) { return LParam(++calls); };
  auto* window = new QWidget;
  WindowHandle h = MessageBus::Attach(window, handler);
  EXPECT_TRUE(MessageBus::Post(h, 0x401));
  delete window;  // one message still queued
  EXPECT_FALSE(MessageBus::IsWindow(h));
  EXPECT_FALSE(MessageBus::Post(h, 0x401));
  EXPECT_EQ(MessageBus::Send(h, 0x401), 0);
  // Gives the message left in the queue its chance to be delivered; the count must still be 0
  // after that.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);

  QWidget shown;
  WindowHandle s = MessageBus::Attach(&shown, handler);
  shown.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
  shown.hide();  // a hidden window still takes messages
  EXPECT_TRUE(MessageBus::Post(s, 0x401));
  ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
  shown.show();
  EXPECT_TRUE(MessageBus::Post(s, 0x402));  // queued before the close
  shown.close();
  // The handle may outlive the call to close for a while, so its end is waited for and not checked
  // at once.
  ASSERT_TRUE(WaitFor([&] { return !MessageBus::IsWindow(s); }));
  EXPECT_FALSE(MessageBus::Post(s, 0x403));
  QCoreApplication::processEvents();
  // One call came from the hidden window. The message queued before the close may or may not get
  // through, so 1 or 2 are both right, while the refused 0x403 must add nothing.
  EXPECT_LE(calls, 2);

  // Posting from a worker while the window goes never reaches a dead one.
  for (int round = 0; round < 20; ++round) {
    // Twenty rounds let the deletion fall at different points of the poster's loop. stop is set
    // only after the delete, so the poster can still be posting while the window goes, and its
    // last posts may meet a handle without a window.
    auto* w = new QWidget;
    WindowHandle wh = MessageBus::Attach(w, handler);
    std::atomic<bool> stop{false};
    std::thread poster([&] {
      while (!stop) MessageBus::Post(wh, 0x404);
    });
    QCoreApplication::processEvents();
    delete w;
    stop = true;
    poster.join();
    EXPECT_FALSE(MessageBus::Post(wh, 0x404));
  }
  QCoreApplication::processEvents();
}

TEST(DialogUnitsTest, ConvertsAsTheDialogManager) {
  // The base is the size in pixels of 4 horizontal and 8 vertical units.
  const DialogBaseUnits system = BaseUnitsFor("System", 10);
  EXPECT_EQ(system.x, 8);
  EXPECT_EQ(system.y, 16);
  const struct {
    QRect dlu;
    DialogBaseUnits base;
    QRect px;
  } cases[] = {
      {{60, 10, 131, 38}, {8, 16}, {120, 20, 262, 76}},
      {{0, 0, 200, 66}, {8, 16}, {0, 0, 400, 132}},
      // MulDiv rounds halves away from zero: 2 × 7 / 4 = 3.5 → 4; the
      // right edge (3 + 2) × 7 / 4 = 8.75 → 9.
      {{2, 3, 3, 5}, {7, 13}, {4, 5, 5, 8}},
      {{1, 1, 1, 1}, {6, 12}, {2, 2, 1, 1}},
  };
  // The edges are converted and the size is their difference. In the last case the left edge is 1
  // × 6 / 4 = 1.5 → 2 and the right edge 2 × 6 / 4 = 3, so the width is 1; converting the width by
  // itself would give 2. In the third case the top is 3 × 13 / 8 = 4.875 → 5 and the bottom 8 × 13
  // / 8 = 13, which leaves a height of 8.
  for (const auto& c : cases) {
    EXPECT_EQ(DluToPixels(c.dlu, c.base), c.px) << c.dlu.x() << "," << c.dlu.y();
  }
  QWidget parent;
  QWidget child(&parent);
  PlaceInDialogUnits(&child, QRect(83, 51, 33, 12), system);
  // With 8 × 16 each unit is 2 pixels: 83 → 166, 51 → 102, 33 → 66, 12 → 24.
  EXPECT_EQ(child.geometry(), QRect(166, 102, 66, 24));
  SizeInDialogUnits(&parent, 200, 66, system);
  EXPECT_EQ(parent.size(), QSize(400, 132));
  const DialogBaseUnits measured = MeasureBaseUnits(LogicalFont(15, 0, 400, "DejaVu Sans"));
  // Only lower bounds, because the exact figures depend on the font that serves the face on the
  // machine.
  EXPECT_GT(measured.x, 3);
  EXPECT_GT(measured.y, 10);
}

TEST(DialogUnitsTest, ChineseFacesHaveTheOriginalFacesUnits) {
  // 宋体 and 黑体: a cell of the point size at 96 dots per inch, Latin
  // letters half as wide (宋体 9 points: 6 × 12), whatever font serves them.
  InstallChineseFonts();
  const struct {
    const char16_t* face;
    int points;
    int x, y;
  } cases[] = {
      {u"宋体", 9, 6, 12}, {u"SimSun", 10, 7, 13}, {u"黑体", 11, 8, 15}, {u"宋体 ", 12, 8, 16}, {u"新宋体", 0, 6, 12},
  };
  // Points become pixels by 96 / 72: 10 points are 13.3 → 13 and 11 points 14.7 → 15. Half of an
  // odd cell is rounded up, 6.5 → 7 and 7.5 → 8. A face name with a space at its end must still be
  // recognised, and 0 points count as 9.
  for (const auto& c : cases) {
    const QString face = QString::fromUtf16(c.face);
    const DialogBaseUnits base = BaseUnitsFor(face, c.points);
    EXPECT_EQ(base.x, c.x) << face.toStdString() << " " << c.points;
    EXPECT_EQ(base.y, c.y) << face.toStdString() << " " << c.points;
  }
  // A 683 × 512 template in 宋体 9 points fills a 1024 × 768 screen, and
  // FitOnScreen takes off the rounding pixel.
  QWidget window;
  // 683 × 6 / 4 = 1024.5 rounds to 1025, one pixel more than the screen the template was meant
  // for; 512 × 12 / 8 is exactly 768.
  SizeInDialogUnits(&window, 683, 512, BaseUnitsFor(QStringLiteral("宋体"), 9));
  EXPECT_EQ(window.size(), QSize(1025, 768));
  const QSize screen = window.screen()->availableGeometry().size();
  FitOnScreen(&window);
  // The test's screen may be smaller or larger than the window, so the expected size is bounded by
  // the screen that is really there.
  EXPECT_EQ(window.size(), QSize(1025, 768).boundedTo(screen));
  EXPECT_TRUE(window.screen()->availableGeometry().contains(window.geometry()));
}

class SinkTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetMessageSink(&sink_); }
  void TearDown() override {
    // The sink goes first, so that no new box reaches the member about to be destroyed. Boxes
    // still open are then closed, or they would stay among the top-level widgets of the next test.
    SetMessageSink(previous_);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w)) w->close();
    QCoreApplication::processEvents();
  }
  QtMessageSink sink_;
  MessageSink* previous_ = nullptr;
};

// Looks a button up by its answer, so the tests do not depend on the translated labels. Null when
// the box has no such button; the hooks click the result unchecked and must ask for an answer that
// their flags include.
QAbstractButton* ButtonFor(QMessageBox* box, int answer) {
  for (QAbstractButton* b : box->buttons())
    if (AnswerOfButton(b) == answer) return b;
  return nullptr;
}

TEST_F(SinkTest, ABoxFromAWorkerAppearsOnTheUiThreadWhileTheWorkerGoesOn) {
  std::atomic<QThread*> shownOn{nullptr};
  std::atomic<QMessageBox*> shown{nullptr};
  // The hook has to be set before the worker starts, since Show copies it on the calling thread.
  sink_.SetShownHook([&](QMessageBox* box) {
    shownOn = QThread::currentThread();
    shown = box;
  });
  std::atomic<int> answer{0};
  std::atomic<bool> workerDone{false};
  // "网络连接失败" in GBK, as the system keeps its texts.
  std::thread worker([&] {
    answer = MessageBox("\xCD\xF8\xC2\xE7\xC1\xAC\xBD\xD3\xCA\xA7\xB0\xDC", "Velmora", MB_OK | MB_ICONWARNING);
    workerDone = true;
  });
  // The worker is not held up by the box: it finishes while the box is
  // still open, and only the UI thread's loop shows the box.
  worker.join();
  EXPECT_TRUE(workerDone);
  EXPECT_EQ(answer, IDOK);
  ASSERT_TRUE(WaitFor([&] { return shown.load() && shown.load()->isVisible(); }));
  EXPECT_EQ(shownOn.load(), qApp->thread());
  EXPECT_EQ(shown.load()->thread(), qApp->thread());
  EXPECT_EQ(shown.load()->text(), QStringLiteral("网络连接失败"));
  EXPECT_EQ(shown.load()->windowTitle(), QStringLiteral("Velmora"));
  EXPECT_EQ(shown.load()->icon(), QMessageBox::Warning);
  // A box shown this way deletes itself when closed, so the pointer must not be used after this
  // line.
  shown.load()->close();
}

TEST_F(SinkTest, AWorkerThatNeedsTheAnswerWaitsForIt) {
  // Plays the user. MB_DEFBUTTON2 makes No the default and the hook clicks Yes, so IDYES below can
  // come only from the click and not from the default answer.
  sink_.SetShownHook([](QMessageBox* box) {
    EXPECT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(AnswerOfButton(box->defaultButton()), IDNO);
    ButtonFor(box, IDYES)->click();
  });
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MessageBox("?", "t", MB_YESNO | MB_DEFBUTTON2); });
  // The worker is blocked until the box is answered on this thread; joining before running the
  // loop would never end.
  ASSERT_TRUE(WaitFor([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer, IDYES);
}

TEST_F(SinkTest, ABoxOnTheUiThreadRunsModally) {
  // MessageBox does not return on this thread until the box is answered, so the click has to come
  // from the hook, which runs inside the box's own event loop.
  sink_.SetShownHook([](QMessageBox* box) {
    EXPECT_EQ(box->buttons().size(), 3);
    ButtonFor(box, IDIGNORE)->click();
  });
  EXPECT_EQ(MessageBox("x", "t", MB_ABORTRETRYIGNORE), IDIGNORE);
  // Esc answers Cancel where there is one.
  sink_.SetShownHook([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(MessageBox("x", "t", MB_OKCANCEL), IDCANCEL);
}

TEST(ModalHostTest, RunsTheJobWhileItsWindowIsUp) {
  QtModalHost host;
  ModalHost* previous = SetModalHost(&host);
  std::atomic<bool> sawWindow{false};
  QThread* jobThread = nullptr;
  int result = RunModal("\xB4\xF0\xBE\xED\xB4\xA6\xC0\xED", [&](ProgressBar& progress, TextLine& line) {
    jobThread = QThread::currentThread();
    progress.SetRange(0, 10);
    for (int i = 0; i <= 10; ++i) progress.SetPos(i);
    line.SetText("ok");
    // The position is remembered by the progress object itself, so it reads 10 even if the bar has
    // not yet handled the queued changes.
    EXPECT_EQ(progress.GetPos(), 10);
    EXPECT_GT(progress.PixelWidth(), 0);
    // The window is up while the job runs (asked through the UI thread).
    bool up = false;
    // A blocking queued call would deadlock from the UI thread itself. It works here because the
    // host, asked on the UI thread, runs the job on another one.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QStringLiteral("答卷处理")) up = true;
        },
        Qt::BlockingQueuedConnection);
    sawWindow = up;
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(sawWindow);
  EXPECT_NE(jobThread, qApp->thread()) << "the UI thread keeps the window alive";
  EXPECT_EQ(RunModal("x", ModalJob()), IDCANCEL);

  // From a worker thread the job runs on the worker.
  std::atomic<bool> ran{false};
  std::atomic<int> workerResult{0};
  std::thread worker([&] {
    QThread* self = QThread::currentThread();
    workerResult = RunModal("w", [&](ProgressBar&, TextLine&) { ran = QThread::currentThread() == self; });
  });
  // The host builds and deletes the worker's window on this thread through blocking calls, so this
  // loop must run until the result is set.
  ASSERT_TRUE(WaitFor([&] { return workerResult.load() != 0; }));
  worker.join();
  EXPECT_EQ(workerResult, IDOK);
  EXPECT_TRUE(ran);
  // host is a local, so the previous one has to be back before it goes out of scope.
  SetModalHost(previous);
}

TEST(TrayTest, WithoutATrayTheCallsAreRecorded) {
  Tray tray;  // the offscreen platform has no tray
  EXPECT_FALSE(tray.real());
  std::vector<uint32_t> clicks;
  tray.SetCallback([&](uint32_t m) { clicks.push_back(m); });
  EXPECT_FALSE(tray.Modify(QIcon(), "a")) << "nothing to modify yet";
  EXPECT_TRUE(tray.Add(QIcon(), QStringLiteral("考试客户端")));
  EXPECT_FALSE(tray.Add(QIcon(), "again"));
  EXPECT_TRUE(tray.shown());
  EXPECT_TRUE(tray.Modify(QIcon(), "b"));
  // The callback runs inside Notify, so the click can be checked on the next line without
  // processing events.
  tray.Notify(WM_RBUTTONUP);
  EXPECT_EQ(clicks, std::vector<uint32_t>{WM_RBUTTONUP});
  QMenu menu;
  menu.addAction("Exit")->setData(32771);
  // Popup answers with a command id, and 0 means that nothing was chosen. ScriptChoice sets what
  // the next Popup answers in place of a user.
  EXPECT_EQ(tray.Popup(menu), 0);
  tray.ScriptChoice(32771);
  EXPECT_EQ(tray.Popup(menu), 32771);
  EXPECT_TRUE(tray.Remove());
  EXPECT_FALSE(tray.Remove());
  // Refused calls are recorded too: Modify, Add, Add, Modify, Remove, Remove make six. Notify and
  // Popup leave no entry, so the successful Add is at index 1, the successful Modify at 3 and the
  // first Remove at 4.
  ASSERT_EQ(tray.calls().size(), 6u);
  EXPECT_EQ(tray.calls()[1].kind, Tray::Call::kAdd);
  EXPECT_EQ(tray.calls()[1].tip, QStringLiteral("考试客户端"));
  EXPECT_EQ(tray.calls()[3].kind, Tray::Call::kModify);
  EXPECT_EQ(tray.calls()[4].kind, Tray::Call::kRemove);
}

TEST(FontsTest, ChineseFacesResolveToTheInstalledFont) {
  EXPECT_TRUE(InstallChineseFonts());
  const QString family = QString::fromUtf8(kChineseFamily);
  for (const QString& face : {QStringLiteral("黑体"), QStringLiteral("宋体"), QStringLiteral("SimHei"),
                             QStringLiteral("SimSun")}) {
    // Two lookups have to agree: what Fontconfig matches for the name, and the family that Qt
    // really uses for the font built from it.
    EXPECT_EQ(FontconfigMatch(face), family) << face.toStdString();
    EXPECT_EQ(QFontInfo(LogicalFont(15, 7, 550, face)).family(), family) << face.toStdString();
  }
  EXPECT_NE(FontconfigMatch("DejaVu Sans"), family) << "other faces keep their own";
  // A positive height is the cell, a negative one the em.
  for (int height : {12, 16, 22, 30, 80}) {
    const QFont cell = LogicalFont(height, 0, 700, QStringLiteral("宋体"));
    // The cell is ascent plus descent, which QFontMetrics reports as the height. The em is the
    // pixel size, so the two signs of one number give fonts of different size.
    EXPECT_EQ(QFontMetrics(cell).height(), height);
    EXPECT_EQ(cell.weight(), QFont::Bold);
    EXPECT_EQ(LogicalFont(-height, 0, 400, QStringLiteral("宋体")).pixelSize(), height);
  }
  // Height 0 asks for the default size, an em of 12 pixels.
  EXPECT_EQ(LogicalFont(0, 0, 400, QStringLiteral("宋体")).pixelSize(), 12);
}

TEST(WindowTimerTest, ClockTimersFireEachDueTickInOrder) {
  time::FakeClock clock;
  ClockTimers timers(clock);
  TimerSource* previous = SetTimerSource(&timers);
  // Each tick is stored with the clock's time when it fires, which shows that the clock is moved
  // to each due time and not straight to the end of the advance.
  std::vector<std::pair<char, uint32_t>> ticks;
  auto a = MakeWindowTimer([&] { ticks.push_back({'a', clock.TickCount()}); });
  auto b = MakeWindowTimer([&] { ticks.push_back({'b', clock.TickCount()}); });
  a->Start(1000);
  b->Start(300);
  // Up to 999 only b is due, at 300, 600 and 900, which makes three ticks. The next millisecond
  // adds a's first, at 1000.
  timers.Advance(999);
  EXPECT_EQ(ticks.size(), 3u);
  timers.Advance(1);
  ASSERT_EQ(ticks.size(), 4u);
  EXPECT_EQ(ticks.back(), std::make_pair('a', 1000u));
  EXPECT_EQ(clock.TickCount(), 1000u);
  b->Stop();
  EXPECT_EQ(timers.running(), 1);
  // b is stopped, so only a fires, at 2000 and 3000: 4 + 2 = 6. The last advance adds its tick at
  // 4000, the seventh.
  timers.Advance(2000);
  EXPECT_EQ(ticks.size(), 6u);
  b.reset();  // a timer gone is never fired
  timers.Advance(1000);
  EXPECT_EQ(ticks.size(), 7u);
  // timers is a local, so the previous source must be back before it is destroyed; the timer made
  // next then comes from that source.
  SetTimerSource(previous);
  // The default source makes real timers.
  auto real = MakeWindowTimer([] {});
  real->Start(50);
  EXPECT_TRUE(real->active());
}

}  // namespace
}  // namespace platform::ui
