// The client's message box: its rules without a window, and the window
// driven with QTest on the offscreen platform, its countdown by a fake
// clock.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "client/app/message_box_dlg.h"
#include "platform/qt/window_timer.h"
#include "tests/testkit/qt_app.h"

namespace client {
namespace {

using examscreen::RGB;

// Evaluated for its effect during static initialisation: no test reads kApp, but the widgets below
// need Qt's application object before they are constructed.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

constexpr COLORREF kWhite = RGB(255, 255, 255), kYellow = RGB(255, 255, 0), kRed = RGB(255, 0, 0);

// The phrases are tried in a fixed order, wherever they stand in the text: "最终确认 再次确认" is yellow
// although the red phrase comes first. The desktop is chosen only when 秒后自动收卷 appears with neither
// confirmation phrase.
TEST(MessageBoxLogicTest, TextColourFirstMatchWins) {
  const struct {
    const char* text;
    COLORREF colour;
    bool desktop;
  } cases[] = {
      {"再次确认!\r\n执行“交卷”将不能继续答题，", kYellow, false},
      {"最终确认!\r\n执行“交卷”将不能继续答题，", kRed, false},
      {"再次确认 最终确认", kYellow, false},
      {"最终确认 再次确认", kYellow, false},
      {"注意，60秒后自动收卷。请务必保存各操作题的操作文档。\r\n\r\n确认：继续答题", kRed, true},
      {"最终确认 60秒后自动收卷", kRed, false},
      {"首次确认!\r\n执行“交卷”将不能继续答题，", kWhite, false},
      {"", kWhite, false},
  };
  for (const auto& c : cases) {
    MessageBoxLogic logic;
    logic.Set(c.text, 1, 10, "");
    EXPECT_EQ(logic.TextColour(), c.colour) << c.text;
    EXPECT_EQ(logic.CentreOnDesktop(), c.desktop) << c.text;
  }
}

// Tick ends the box when it finds remaining_ already at 0. With 1 second the first tick takes 1 to
// 0 and the second returns kBack, hence 2 ticks; 0 seconds become 10 and need 11.
TEST(MessageBoxLogicTest, CountdownEndsOnTheTickAfterTheLastSecond) {
  const struct {
    int seconds, ticks;
  } cases[] = {{0, 11}, {1, 2}, {10, 11}, {20, 21}, {15, 16}};
  for (const auto& c : cases) {
    MessageBoxLogic logic;
    logic.Set("x", 0, c.seconds, "");
    ASSERT_TRUE(logic.StartCountdown());
    // The limit of 1000 turns a countdown that does not end into a failed expectation instead of a
    // hung test.
    int ticks = 0;
    std::optional<int> result;
    while (!result && ticks < 1000) ++ticks, result = logic.Tick();
    EXPECT_EQ(ticks, c.ticks) << c.seconds;
    EXPECT_EQ(result, MessageBoxLogic::kBack);
  }
  // StartCountdown still copies -1 into remaining_, so it is the counting_ check at the top of
  // Tick that keeps this box from ending on its first tick.
  MessageBoxLogic endless;
  endless.Set("x", 0, -1, "");
  EXPECT_FALSE(endless.StartCountdown());
  for (int i = 0; i < 10000; ++i) ASSERT_FALSE(endless.Tick());
}

TEST(MessageBoxLogicTest, CodesAreTrimmedAndUpperCased) {
  EXPECT_EQ(MessageBoxLogic::Normalise(" ok "), "OK");
  EXPECT_EQ(MessageBoxLogic::Normalise("\t\r\nOk\n"), "OK");
  EXPECT_EQ(MessageBoxLogic::Normalise("O K"), "O K");
  EXPECT_EQ(MessageBoxLogic::Normalise("   "), "");
  // A double-byte character whose second byte is a letter stays as it is.
  EXPECT_EQ(MessageBoxLogic::Normalise(" \xB0\x61x "), "\xB0\x61X");

  MessageBoxLogic logic;
  logic.Set("x", 1, 15, " ok ");
  EXPECT_EQ(logic.code(), "OK");
  EXPECT_TRUE(logic.CodeAsked());
  EXPECT_EQ(logic.LabelColour(), kWhite);
  // Each refusal flips the label, whatever was typed: the inner blank of "O K" survives Normalise
  // and gives red, "no" gives white, and an empty entry gives red again.
  EXPECT_FALSE(logic.Confirm("O K"));
  EXPECT_EQ(logic.LabelColour(), kRed);
  EXPECT_FALSE(logic.Confirm("no"));
  EXPECT_EQ(logic.LabelColour(), kWhite);
  EXPECT_FALSE(logic.Confirm(""));
  EXPECT_EQ(logic.LabelColour(), kRed);
  EXPECT_EQ(logic.Confirm("  oK "), MessageBoxLogic::kConfirmed);

  MessageBoxLogic none;
  none.Set("x", 0, 0, "");
  EXPECT_FALSE(none.CodeAsked());
  EXPECT_EQ(none.Confirm("anything"), MessageBoxLogic::kConfirmed);
}

// Runs a step inside the box's modal loop.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetTimerSource(&timers_); }
  void TearDown() override { platform::ui::SetTimerSource(previous_); }
  // Call this before Show, which blocks in its modal loop: the zero timer is queued now and fires
  // once that loop runs. The step must itself end the box, by a click, a key or enough ticks, or
  // Show does not return.
  void WhileShown(std::function<void()> step) {
    QTimer::singleShot(0, [this, step] {
      ASSERT_TRUE(QTest::qWaitFor([this] { return dialog_.isVisible(); }, 30000));
      step();
    });
  }
  // The order of these members matters: timers_ is built on clock_, and dialog_, declared last, is
  // destroyed first, while both still exist.
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previous_ = nullptr;
  CMessageBoxDlg dialog_;
};

TEST_F(DialogTest, ClosesAsBackAfterElevenTicks) {
  int ticks = 0;
  bool backShown = true, labelShown = true;
  WhileShown([&] {
    // Read inside the step, since after Show returns the box is hidden and isVisible would be
    // false for its children too.
    backShown = dialog_.backButton()->isVisible();
    labelShown = dialog_.codeLabel()->isVisible() || dialog_.codeBox()->isVisible();
    for (; ticks < 10; ++ticks) timers_.Advance(1000);
    EXPECT_TRUE(dialog_.isVisible()) << "still open after 10 ticks";
    ++ticks;
    timers_.Advance(1000);
  });
  EXPECT_EQ(dialog_.Show("考试时间到", 0, 0, ""), 2);
  EXPECT_EQ(ticks, 11);
  EXPECT_EQ(clock_.TickCount(), 11000u);
  EXPECT_FALSE(backShown) << "mode 0: CONFIRM alone";
  EXPECT_FALSE(labelShown);
  EXPECT_EQ(timers_.running(), 0);
  EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("HLVM_MSG"));
  EXPECT_EQ(dialog_.size(), QSize(400, 132));
  EXPECT_EQ(dialog_.messageBox()->geometry(), QRect(120, 20, 262, 76));
  EXPECT_EQ(dialog_.messageBox()->toPlainText(), QStringLiteral("考试时间到"));
  EXPECT_EQ(dialog_.messageBox()->textColour(), kWhite);
}

TEST_F(DialogTest, MinusOneNeverClosesByItself) {
  bool stillOpen = false, backShown = false;
  WhileShown([&] {
    backShown = dialog_.backButton()->isVisible();
    timers_.Advance(3600 * 1000);
    stillOpen = dialog_.isVisible();
    // The system close command does nothing.
    dialog_.close();
    stillOpen = stillOpen && dialog_.isVisible();
    QTest::mouseClick(dialog_.backButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dialog_.Show("x", 1, -1, ""), 2);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(backShown);
}

TEST_F(DialogTest, ConfirmCodeAcceptsBlanksAndCaseAndFlashesOnWrongCodes) {
  std::vector<COLORREF> labelColours;
  bool labelShown = false;
  WhileShown([&] {
    labelShown = dialog_.codeLabel()->isVisible() && dialog_.codeBox()->isVisible();
    EXPECT_EQ(dialog_.codeLabel()->toPlainText(), QStringLiteral("输入确认码："));
    labelColours.push_back(dialog_.codeLabel()->textColour());
    QTest::keyClicks(dialog_.codeBox(), "O K");
    QTest::mouseClick(dialog_.confirmButton(), Qt::LeftButton);
    labelColours.push_back(dialog_.codeLabel()->textColour());
    EXPECT_TRUE(dialog_.isVisible());
    QTest::mouseClick(dialog_.confirmButton(), Qt::LeftButton);
    labelColours.push_back(dialog_.codeLabel()->textColour());
    // The countdown goes on meanwhile.
    timers_.Advance(5000);
    EXPECT_TRUE(dialog_.isVisible());
    // keyClicks adds to what the box holds; without clear() the code sent would be "O K ok " and
    // be refused.
    dialog_.codeBox()->clear();
    QTest::keyClicks(dialog_.codeBox(), " ok ");
    QTest::mouseClick(dialog_.confirmButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dialog_.Show("执行“重新操作”将使本题恢复到初始状态。", 1, 15, "OK"), 1);
  EXPECT_TRUE(labelShown);
  EXPECT_EQ(labelColours, (std::vector<COLORREF>{kWhite, kRed, kWhite}));
  EXPECT_EQ(timers_.running(), 0);
}

TEST_F(DialogTest, WrongCodesDoNotStopTheCountdown) {
  WhileShown([&] {
    QTest::keyClicks(dialog_.codeBox(), "NO");
    QTest::mouseClick(dialog_.confirmButton(), Qt::LeftButton);
    // 15 seconds need 16 ticks, and this one call brings them all; the result 2 shows that a
    // refusal leaves counting_ set.
    timers_.Advance(16000);
  });
  EXPECT_EQ(dialog_.Show("x", 1, 15, "OK"), 2);
}

TEST_F(DialogTest, EscAndEnterEndTheBoxAsBack) {
  WhileShown([&] { QTest::keyClick(&dialog_, Qt::Key_Escape); });
  EXPECT_EQ(dialog_.Show("x", 1, 10, ""), 2);
  // Enter is the template's default button, BACK, also in the code box.
  WhileShown([&] {
    // The right code is typed, so a result of 2 proves that Enter went to BACK and not to CONFIRM,
    // which would have accepted it.
    QTest::keyClicks(dialog_.codeBox(), "OK");
    QTest::keyClick(dialog_.codeBox(), Qt::Key_Return);
  });
  EXPECT_EQ(dialog_.Show("x", 1, 10, "OK"), 2);
  // Without a code CONFIRM ends it at once.
  WhileShown([&] { QTest::mouseClick(dialog_.confirmButton(), Qt::LeftButton); });
  EXPECT_EQ(dialog_.Show("x", 0, 10, ""), 1);
}

TEST_F(DialogTest, ColoursAndPlacement) {
  QWidget owner;
  owner.setGeometry(50, 40, 300, 200);
  CMessageBoxDlg onOwner(&owner);
  onOwner.Prepare("再次确认!\r\n最终确认", 1, 10, "");
  EXPECT_EQ(onOwner.messageBox()->textColour(), kYellow);
  // manhattanLength adds both axes, so 2 allows a pixel on each for the rounding of centres.
  EXPECT_LE((onOwner.geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
  onOwner.Prepare("注意，60秒后自动收卷。", 0, 20, "");
  EXPECT_EQ(onOwner.messageBox()->textColour(), kRed);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_LE((onOwner.geometry().center() - screen.center()).manhattanLength(), 2) << "centred on the desktop instead";
  // The text is red as before, so the placement shows the change: the same dialog went from its
  // owner to the desktop and now returns, as each Prepare centres it anew.
  onOwner.Prepare("最终确认!", 1, 10, "");
  EXPECT_EQ(onOwner.messageBox()->textColour(), kRed);
  EXPECT_LE((onOwner.geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
}

}  // namespace
}  // namespace client
