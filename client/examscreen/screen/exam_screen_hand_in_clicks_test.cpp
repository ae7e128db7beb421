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
#include <map>
#include <string>
#include <vector>

#include "client/app/exam_screen_hand_in_ui.h"
#include "client/app/exam_screen_parts_ui.h"
#include "client/app/mark_result_dlg.h"
#include "client/app/message_box_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/hand_in_screen_testutil.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "platform/ui/ui.h"
#include "tests/testkit/framebuffer.h"
#include "helpers/squale/folder_tree_testutil.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/small_disk.h"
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
    ASSERT_NO_FATAL_FAILURE(WriteTwoQuestions());
  }
  // A choice question and a Word question.
  void WriteTwoQuestions() {
    velmora::test::PaperQuestion choice;
    choice.text = "one&&H&&\r\nA\r\nB";
    choice.tag = "DX1";
    choice.standard = "A";
    velmora::test::PaperQuestion word;
    word.text = "word&&Z&&\r\nWord";
    word.tag = "OP1";
    WritePaper({{"单项选择题", 0, 0, "2", {choice}}, {"Word操作题", 4, 2, "", {word}}});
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


// 评分 in practice on a full disk (a small tmpfs of the test's own under the
// paper folder, filled up), through the client's own message box: the box
// names the disk and the step, its 确定 clicked brings the screen back with
// the answers as they were and the practice going on; the dispatcher is not
// called. A disk that fills while the marking runs ends the same way after
// one failed call, without the hand-in's retry, and without the dispatcher's
// own box that sends the person to a new login. Once room is freed, 评分
// scores.
TEST_F(ExamScreenHandInClicksTest, ScoringOnAFullDiskTellsSoAndGoesBackToTheAnswers) {
  velmora::test::SmallDisk disk;
  std::string why;
  if (!disk.Mount(folder_, 8 << 20, &why)) GTEST_SKIP() << why;
  ASSERT_NO_FATAL_FAILURE(WriteTwoQuestions());
  velmora::test::WriteFile(folder_ / "answer.doc", "the candidate's answer");
  screen_ = MakeScreen(true, false);
  std::vector<std::string> boxes;
  CExamScreenDlg* screen = screen_.get();
  screen_->messageBox = [screen, &boxes](const std::string& text, int mode, int seconds) {
    boxes.push_back(text);
    client::CMessageBoxDlg box(screen);
    return box.Show(text, mode, seconds, "");
  };
  client::ConnectScreenParts(*screen_);
  client::ConnectHandInUi(*screen_);
  // The disk fills as the marking begins, when asked to.
  bool fillAtMarking = false;
  const auto step = screen_->handInUi.finishStep;
  screen_->handInUi.finishStep = [&, step](const std::string& gbk) {
    if (fillAtMarking && gbk == "正在处理考试结果") ASSERT_TRUE(disk.Fill());
    if (step) step(gbk);
  };
  ASSERT_TRUE(screen_->Create(354));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(screen_.get()));
  velmora::test::PumpUntil([&] { return screen_->currentQuestion().categoryName[0] != '\0'; });
  QWidget* markScroll = screen_->button(IDC_MARK_SCROLL);
  ASSERT_TRUE(markScroll->isVisible());
  const auto answers = [&] {
    auto tree = helpers::FolderTree(folder_);
    tree.erase("filler");
    tree.erase("RunTimeLog.log");  // the screen's own notes of a failed marking
    return tree;
  };
  const std::map<std::string, std::string> before = answers();
  ASSERT_EQ(before.at("answer.doc"), "the candidate's answer");

  // Whatever box comes is confirmed, and the score dialog left by 返回,
  // each clicked on the screen once it is painted.
  int scores = 0;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !QTest::qWaitForWindowExposed(modal)) return;
    if (auto* box = dynamic_cast<client::CMessageBoxDlg*>(modal)) {
      if (boxes.size() == 1 && scores == 0) velmora::test::SaveScreen("exam_screen_hand_in_clicks_full_disk");
      Click(box->confirmButton());
    } else if (auto* shown = dynamic_cast<client::CMarkResultDlg*>(modal)) {
      ::examscreen::CHLBtnST* back = nullptr;
      for (auto* b : shown->findChildren<::examscreen::CHLBtnST*>(Qt::FindDirectChildrenOnly))
        if (!b->isHidden() && (!back || b->y() > back->y())) back = b;
      if (back && Click(back)) ++scores;
    }
  });
  answerer.start(50);
  const auto scoreAndWait = [&](size_t boxCount) {
    EXPECT_TRUE(Click(markScroll));
    return velmora::test::PumpUntil([&] {
      return boxes.size() + static_cast<size_t>(scores) >= boxCount && !QApplication::activeModalWidget() &&
             screen_->isVisible() && !screen_->handInInProgress();
    });
  };
  const auto expectBackAtTheAnswers = [&] {
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("已满"), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find("D:"), std::string::npos) << "the box names no disk: " << boxes.back();
    EXPECT_NE(boxes.back().find("评分"), std::string::npos) << "the box names no step: " << boxes.back();
    EXPECT_TRUE(closed_.empty()) << "the practice ended";
    EXPECT_TRUE(screen_->isVisible());
    EXPECT_TRUE(markScroll->isVisible() && markScroll->isEnabled());
    EXPECT_EQ(answers(), before) << "the answers changed";
  };

  ASSERT_TRUE(disk.Fill());
  ASSERT_TRUE(scoreAndWait(1)) << "the screen did not come back";
  EXPECT_EQ(boxes.size(), 1u);
  expectBackAtTheAnswers();
  EXPECT_EQ(StandinCalls(), 0);

  // Room at the start, none once the dispatcher has failed.
  disk.Empty();
  velmora::test::WriteFile(peer_ / "fail", "1");
  // The dispatcher's own box for the log it cannot write, which sends the
  // person to a new login (that starts the practice afresh).
  velmora::test::WriteFile(peer_ / "box",
                           "无法于本地考试目录中写入阅卷日志文件，不能交卷。\r\n 可能由如下原因引起：\r\n "
                           "1.考生文件夹所在的磁盘已满。请清理磁盘空间。\r\n "
                           "请尝试排除以上问题后，退出本程序，重新登陆，尝试再次交卷。");
  platform::ui::DefaultSink().Clear();
  fillAtMarking = true;
  ASSERT_TRUE(scoreAndWait(2)) << "the screen did not come back";
  fillAtMarking = false;
  EXPECT_EQ(boxes.size(), 2u) << "a retry box came";
  expectBackAtTheAnswers();
  EXPECT_EQ(StandinCalls(), 1);
  for (const platform::ui::RecordingSink::Box& box : platform::ui::DefaultSink().boxes())
    EXPECT_EQ(box.text.find("重新登陆"), std::string::npos) << "a box sends the person to a new login: " << box.text;
  std::filesystem::remove(peer_ / "box");

  disk.Empty();
  ASSERT_TRUE(scoreAndWait(3)) << "the score did not come";
  answerer.stop();
  EXPECT_EQ(scores, 1);
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(StandinCalls(), 2);
  EXPECT_TRUE(closed_.empty());
}

}  // namespace
}  // namespace velmora::examscreen
