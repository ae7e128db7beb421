// 评分 in practice as a person gives it, on the exam screen shown on its own
// 1024 x 768 Xvfb display with the client's own parts and hand-in pieces
// (key lock, finish picture, score dialog 377; client/app/exam_screen_*_ui.h)
// and the dispatcher stand-in loaded by name: on a choice question 评分 and
// the score dialog's 返回 are clicked through the X server; the score dialog
// shows on the screen (its picture there is the dialog's own drawing); the
// screen that comes back shows no 开始答题 where the choice question had
// none, in its picture too; the Word question picked in the list has its
// 开始答题, usable. Pictures: VELMORA_SHOT_DIR (exam_screen_hand_in_clicks_*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "client/app/exam_screen_hand_in_ui.h"
#include "client/app/exam_screen_parts_ui.h"
#include "client/app/mark_result_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_screen_testutil.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/x_input.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfbExam);

// The share of pixels of two pictures of one size that differ by more than
// a few levels in a channel.
double DifferentShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 || std::abs(qBlue(p) - qBlue(q)) > 8)
        ++differing;
    }
  return double(differing) / (double(a.width()) * a.height());
}

class ExamScreenHandInClicksTest : public test::HandInScreenTest {
 protected:
  void SetUp() override {
    test::HandInScreenTest::SetUp();
    settings_.TestSets[5] = '1';  // Mark Scroll in practice
    velmora::test::PaperQuestion choice;
    choice.text = "one&&H&&\r\nA\r\nB";
    choice.tag = "DX1";
    choice.standard = "A";
    velmora::test::PaperQuestion word;
    word.text = "word&&Z&&\r\nWord";
    word.tag = "OP1";
    ASSERT_NO_FATAL_FAILURE(WritePaper({{"单项选择题", 0, 0, "2", {choice}}, {"Word操作题", 4, 2, "", {word}}}));
  }
  void TearDown() override {
    screen_.reset();
    test::HandInScreenTest::TearDown();
  }
  // The part of the screen's picture that a widget covers.
  static QImage PictureOf(const QImage& screen, const QWidget* w) {
    return screen.copy(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  }
  bool Click(const QWidget* w) { return velmora::test::ClickAt(w->mapToGlobal(w->rect().center())); }

  std::unique_ptr<CExamScreenDlg> screen_;
};

TEST_F(ExamScreenHandInClicksTest, AfterTheScoreOfMarkScrollAChoiceQuestionShowsNoStartButton) {
  screen_ = MakeScreen(true, false);
  screen_->messageBox = [](const std::string&, int, int) { return 1; };
  // Wired as the client's main dialog wires its screen.
  client::ConnectScreenParts(*screen_);
  client::ConnectHandInUi(*screen_);
  ASSERT_TRUE(screen_->Create(354));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  velmora::test::PumpUntil([&] { return screen_->currentQuestion().categoryName[0] != '\0'; });
  ASSERT_EQ(screen_->currentQuestion().categoryType, 0) << "the choice question is shown first";
  QWidget* start = screen_->button(IDC_QUIZ_START);
  ASSERT_TRUE(start->isHidden());
  QWidget* markScroll = screen_->button(IDC_MARK_SCROLL);
  ASSERT_TRUE(markScroll->isVisible());
  // The place of the start button, as the choice question leaves it.
  const QRect startPlace(start->mapTo(screen_.get(), QPoint(0, 0)), start->size());
  const QRect startOnScreen(screen_->mapToGlobal(startPlace.topLeft()), startPlace.size());
  const QImage before = velmora::test::ScreenPicture().copy(startOnScreen);
  velmora::test::SaveScreen("exam_screen_hand_in_clicks_choice");

  // The score dialog, once it is up and painted: its picture on the
  // screen, then its 返回 clicked.
  // The dialog lives while the score is shown; answered once it came.
  QPointer<client::CMarkResultDlg> dialog;
  bool answered = false;
  QImage dialogOnScreen, dialogDrawn;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* shown = dynamic_cast<client::CMarkResultDlg*>(QApplication::activeModalWidget());
    if (!shown || answered || !QTest::qWaitForWindowExposed(shown)) return;
    dialog = shown;
    answered = true;
    QApplication::processEvents();
    dialogDrawn = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    velmora::test::WaitFor([&] {
      QApplication::processEvents();
      dialogOnScreen = PictureOf(velmora::test::ScreenPicture(), shown);
      return DifferentShare(dialogOnScreen, dialogDrawn) < 0.02;
    });
    velmora::test::SaveScreen("exam_screen_hand_in_clicks_score");
    // 返回, the dialog's own button below its report.
    ::examscreen::CHLBtnST* back = nullptr;
    for (auto* b : shown->findChildren<::examscreen::CHLBtnST*>(Qt::FindDirectChildrenOnly))
      if (!b->isHidden() && (!back || b->y() > back->y())) back = b;
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(Click(back));
  });
  answerer.start(50);
  ASSERT_TRUE(Click(markScroll));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return answered && (!dialog || !dialog->isVisible()) && screen_->isVisible(); }))
      << "the score dialog did not come and go";
  answerer.stop();
  EXPECT_EQ(StandinCalls(), 1);
  EXPECT_LT(DifferentShare(dialogOnScreen, dialogDrawn), 0.02) << "the screen does not show the score dialog";

  // The screen again, on the choice question: nothing where 开始答题 stands
  // for a practical question, in the picture as in the widget.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  QImage after;
  velmora::test::WaitFor([&] {
    QApplication::processEvents();
    after = velmora::test::ScreenPicture().copy(startOnScreen);
    return DifferentShare(after, before) < 0.02;
  });
  velmora::test::SaveScreen("exam_screen_hand_in_clicks_after_score");
  EXPECT_EQ(screen_->currentQuestion().categoryType, 0);
  EXPECT_TRUE(start->isHidden()) << "a choice question has nothing to start";
  EXPECT_LT(DifferentShare(after, before), 0.02) << "the screen shows a button where the choice question had none";

  // The Word question picked in the list: its drawer, then its line.
  CQuestionNavPanel* nav = screen_->navPanel();
  ASSERT_EQ(nav->count(), 2);
  ASSERT_TRUE(Click(nav->button(1)));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return nav->isOpen(1); }));
  CNavQuestionTree* tree = nav->tree(1);
  const QRect line = tree->visualItemRect(tree->topLevelItem(0));
  ASSERT_TRUE(velmora::test::ClickAt(tree->viewport()->mapToGlobal(line.center())));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return screen_->currentQuestion().categoryType == foundation::kCategoryOperation; }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return start->isVisible() && start->isEnabled(); }))
      << "the Word question has no usable start button";
  velmora::test::SaveScreen("exam_screen_hand_in_clicks_word");
}

}  // namespace
}  // namespace velmora::examscreen
