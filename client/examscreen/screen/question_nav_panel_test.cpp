// The navigation panel on the offscreen platform: drawer layout, stepping,
// answered marks and the selection it reports.
#include "client/examscreen/screen/question_nav_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "tests/testkit/qt_app.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

ExamQuestionItem Item(int group, int index, int size, int groups, int type, int kind = 0, bool answered = false) {
  ExamQuestionItem item{};
  item.categoryIndex = group;
  item.groupIndex = group;
  item.indexInGroup = index;
  item.groupSize = size;
  item.groupCount = groups;
  item.categoryType = type;
  item.kind = kind;
  item.answered = answered ? 1 : 0;
  std::snprintf(item.categoryName, sizeof item.categoryName, "C%d", group);
  std::snprintf(item.displayText, sizeof item.displayText, "Q%d.%d", group, index);
  return item;
}

// Categories of 3 choice questions, 2 true/false, 2 operation questions.
std::vector<ExamQuestionItem> Paper() {
  return {Item(0, 0, 3, 3, 0, 0, true), Item(0, 1, 3, 3, 0), Item(0, 2, 3, 3, 0), Item(1, 0, 2, 3, 3),
          Item(1, 1, 2, 3, 3, 0, true), Item(2, 0, 2, 3, 4, 2), Item(2, 1, 2, 3, 4, 99)};
}

class NavPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_.resize(200, 400);
    panel_.onSelect = [this](int question, int category) { selected_.emplace_back(question, category); };
    navigator_.Attach(&panel_);
    ASSERT_TRUE(navigator_.Build(Paper()));
    panel_.show();
  }
  // Lets the queued selections arrive.
  void Drain() { QApplication::processEvents(); }

  CQuestionNavPanel panel_;
  CQuestionNavigator navigator_;
  std::vector<std::pair<int, int>> selected_;
};

TEST_F(NavPanelTest, BuildsOneDrawerPerCategoryWithTheFirstOpen) {
  ASSERT_EQ(panel_.count(), 3);
  EXPECT_TRUE(panel_.isOpen(0));
  EXPECT_FALSE(panel_.isOpen(1));
  EXPECT_FALSE(panel_.isOpen(2));
  EXPECT_EQ(panel_.button(0)->geometry(), QRect(0, 0, 200, 30));
  EXPECT_EQ(panel_.tree(0)->geometry(), QRect(0, 30, 200, 400 - 3 * 30));
  EXPECT_EQ(panel_.button(1)->geometry(), QRect(0, 340, 200, 30));
  EXPECT_EQ(panel_.button(2)->geometry(), QRect(0, 370, 200, 30));
  EXPECT_EQ(panel_.tree(0)->topLevelItemCount(), 3);
  EXPECT_EQ(panel_.tree(2)->id(), 2);
  // Images: answered choice 1, plain choice 0, true/false 4/5, operation by kind.
  EXPECT_EQ(panel_.tree(0)->ImageIndex(0), 1);
  EXPECT_EQ(panel_.tree(0)->ImageIndex(1), 0);
  EXPECT_EQ(panel_.tree(1)->ImageIndex(1), 5);
  EXPECT_EQ(panel_.tree(2)->ImageIndex(0), 38);
  EXPECT_EQ(panel_.tree(2)->ImageIndex(1), 8);
}

TEST_F(NavPanelTest, SecondOfThreeOpenStacksTheOthers) {
  QTest::mouseClick(panel_.button(1), Qt::LeftButton);
  EXPECT_TRUE(panel_.isOpen(1));
  EXPECT_EQ(panel_.currentCategory(), 1);
  EXPECT_EQ(panel_.button(0)->geometry(), QRect(0, 0, 200, 30));
  EXPECT_EQ(panel_.button(1)->geometry(), QRect(0, 30, 200, 30));
  EXPECT_EQ(panel_.tree(1)->geometry(), QRect(0, 60, 200, 400 - 30 - 60));
  EXPECT_EQ(panel_.button(2)->geometry(), QRect(0, 370, 200, 30));
  EXPECT_FALSE(panel_.tree(0)->isVisible());
  EXPECT_TRUE(panel_.tree(1)->isVisible());
}

TEST_F(NavPanelTest, NextWalksTheOpenCategoryAndStopsAtItsEnd) {
  EXPECT_TRUE(navigator_.SelectNext());  // nothing current: first item
  EXPECT_TRUE(navigator_.SelectNext());
  EXPECT_TRUE(navigator_.SelectNext());
  EXPECT_FALSE(navigator_.SelectNext());
  EXPECT_EQ(panel_.currentQuestion(), 2);
  EXPECT_FALSE(navigator_.SelectNext());
  Drain();
  EXPECT_EQ(selected_, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_TRUE(navigator_.SelectPrevious());
  EXPECT_TRUE(navigator_.SelectPrevious());
  EXPECT_FALSE(navigator_.SelectPrevious());
}

TEST_F(NavPanelTest, PreviousAfterACategoryClickSelectsItsFirstQuestion) {
  navigator_.SelectNext();
  QTest::mouseClick(panel_.button(2), Qt::LeftButton);
  EXPECT_EQ(panel_.currentQuestion(), -1);
  EXPECT_TRUE(navigator_.SelectPrevious());
  EXPECT_EQ(panel_.currentQuestion(), 0);
  EXPECT_EQ(panel_.currentCategory(), 2);
  Drain();
  ASSERT_FALSE(selected_.empty());
  EXPECT_EQ(selected_.back(), std::make_pair(0, 2));
}

TEST_F(NavPanelTest, ClickingTheOpenCategoryOnlyClearsTheSelection) {
  navigator_.SelectNext();
  navigator_.SelectNext();
  const QRect before = panel_.tree(0)->geometry();
  QTest::mouseClick(panel_.button(0), Qt::LeftButton);
  EXPECT_TRUE(panel_.isOpen(0));
  EXPECT_EQ(panel_.tree(0)->geometry(), before);
  EXPECT_EQ(panel_.currentQuestion(), -1);
  EXPECT_TRUE(panel_.tree(0)->selectedItems().isEmpty());
}

TEST_F(NavPanelTest, AnsweredMarksToggleTheImageParity) {
  navigator_.MarkAnswered(0, 1, true);
  EXPECT_EQ(panel_.tree(0)->ImageIndex(1), 1);
  navigator_.MarkAnswered(0, 1, true);
  EXPECT_EQ(panel_.tree(0)->ImageIndex(1), 1);
  navigator_.MarkAnswered(0, 0, false);
  EXPECT_EQ(panel_.tree(0)->ImageIndex(0), 0);
  navigator_.MarkAnswered(1, 0, true);
  EXPECT_EQ(panel_.tree(1)->ImageIndex(0), 5);
  navigator_.MarkAnswered(7, 0, true);  // no such category: nothing
}

TEST(NavTables, IconsAndImages) {
  EXPECT_EQ(QuestionImageIds().size(), 43u);
  EXPECT_EQ(QuestionImageIds()[41], 199);
  struct {
    int type, kind, index;
  } rows[] = {{0, 0, 0}, {1, 0, 2}, {2, 0, 12}, {3, 0, 4}, {5, 0, 6}, {6, 0, 10}, {7, 0, 14}, {-1, 0, 8},
              {4, 0, 37}, {4, 1, 25}, {4, 150, 42}, {4, 12, 8}, {9, 0, 8}};
  for (auto& r : rows) EXPECT_EQ(QuestionImageIndex(r.type, r.kind, false), r.index) << r.type << "/" << r.kind;
  EXPECT_EQ(QuestionImageIndex(4, 2, true), 38);  // kind icons ignore the answered state
  EXPECT_EQ(CategoryIconId(4), 147);
  EXPECT_EQ(CategoryIconId(42), 179);
}

}  // namespace
}  // namespace velmora::examscreen
