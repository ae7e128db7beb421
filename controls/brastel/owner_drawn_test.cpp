// The owner-drawn controls' looks, read back from their rendered pixels:
// picture buttons turn ivory under the mouse, the select-all face follows
// the shared select-all state at the press, the two-state buttons show
// their three faces, the folder buttons darken under the mouse or when
// pushed, and the list's hot row turns grey on the second move inside it
// and white again when the mouse moves on; the list's rules lie 33 pixels
// apart.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/brastel/mail_page.h"
#include "controls/brastel/owner_drawn.h"
#include "tests/testkit/qt_app.h"

namespace brastel {
namespace {

// Initialised at namespace scope so that the offscreen Qt application is asked for before gtest
// runs a test body; no widget can be constructed without one.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Each call renders the widget afresh through its paint code, so a colour read here reflects the
// flags as they are now and not what was last on screen.
QColor Pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

// The event is sent synchronously and needs no real cursor, so the hover flag can be read as soon
// as the call returns.
void Enter(QWidget* w) {
  QEnterEvent event(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
  QApplication::sendEvent(w, &event);
}
void Leave(QWidget* w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(w, &event);
}
// A scroll area gets its mouse events through the viewport, so the target is the viewport and the
// point is in its coordinates.
void MoveTo(QWidget* viewport, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &event);
}

// The page parents the controls that the tests create with new, so they are destroyed with the
// fixture.
class OwnerDrawn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hot row and the select-all state live in the shared module, so they are reset to keep
    // one test from starting with another's values.
    ResetModule();
    page_.resize(800, 600);
    page_.show();
  }
  QWidget page_;
};

TEST_F(OwnerDrawn, PictureButtonsTurnIvoryUnderTheMouse) {
  auto* del = new CShowButton(240, &page_);
  EXPECT_EQ(del->size(), QSize(54, 30));
  EXPECT_EQ(Pixel(del, {0, 0}), QColor(Qt::white));
  Enter(del);
  EXPECT_TRUE(del->hover);
  EXPECT_EQ(Pixel(del, {0, 0}), QColor(255, 255, 240));
  Leave(del);
  EXPECT_FALSE(del->hover);
  EXPECT_EQ(Pixel(del, {0, 0}), QColor(Qt::white));

  // An id without a face draws nothing of its own and still clicks.
  auto* bare = new CShowButton(9999, &page_);
  bare->resize(20, 20);
  QSignalSpy clicks(bare, &QPushButton::clicked);
  bare->click();
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(CShowButton::FaceSize(9999).isEmpty());
}

TEST_F(OwnerDrawn, TheSelectAllFaceFollowsTheStateAtThePress) {
  auto* all = new CShowButton(209, &page_);
  const QImage empty = all->grab().toImage();
  // State 0 ticks the button and state 1 unticks it; state 2 leaves it as it was, which is why it
  // is tried from both starting values.
  const struct {
    int state;
    bool tickedBefore, tickedAfter;
  } cases[] = {{0, false, true}, {1, true, false}, {2, true, true}, {2, false, false}};
  for (const auto& c : cases) {
    all->ticked = c.tickedBefore;
    Module().selectAllState = c.state;
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(all->ticked, c.tickedAfter) << c.state;
    // The whole rendering is compared with the unticked one taken before the first press: equal
    // when unticked, different when ticked.
    EXPECT_EQ(all->grab().toImage() == empty, !c.tickedAfter) << c.state;
  }
}

TEST_F(OwnerDrawn, TwoStateButtonsShowNormalHoverAndPressedFaces) {
  auto* collect = new CTwoButton(201, QStringLiteral("收信"), &page_);
  collect->setGeometry(0, 0, 88, 34);
  const QPoint inside(6, 8);
  EXPECT_EQ(Pixel(collect, inside), QColor(214, 232, 250));
  Enter(collect);
  EXPECT_EQ(Pixel(collect, inside), QColor(190, 220, 250));
  QTest::mousePress(collect, Qt::LeftButton);
  EXPECT_TRUE(collect->pressed);
  EXPECT_EQ(Pixel(collect, inside), QColor(160, 196, 236)) << "pressed wins over hover";
  QTest::mouseRelease(collect, Qt::LeftButton);
  EXPECT_FALSE(collect->pressed);
  Leave(collect);
  EXPECT_EQ(Pixel(collect, inside), QColor(214, 232, 250));
}

TEST_F(OwnerDrawn, FolderButtonsDarkenUnderTheMouseOrWhenPushed) {
  auto* inbox = new CMyButton(QStringLiteral("收件箱(3)"), &page_);
  inbox->setGeometry(0, 0, 120, 30);
  EXPECT_EQ(Pixel(inbox, {2, 2}), QColor(245, 245, 245));
  Enter(inbox);
  EXPECT_EQ(Pixel(inbox, {2, 2}), QColor(230, 230, 230));
  Leave(inbox);
  // Leave has already cleared the hover, so the dark grey read next can come only from the checked
  // state.
  inbox->setChecked(true);
  EXPECT_EQ(Pixel(inbox, {2, 2}), QColor(230, 230, 230));
}

TEST_F(OwnerDrawn, TheHotRowAndTheRules) {
  auto* list = new CMyList(&page_);
  list->setGeometry(0, 0, 700, 400);
  QWidget* viewport = list->viewport();
  const QColor rule(214, 214, 214);
  EXPECT_NE(Pixel(viewport, {600, 34}), rule) << "no rule without rows";
  for (int i = 0; i < 5; ++i) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString("row %1").arg(i));
    item->setText(3, QString::number(10101001 + i));
    item->setSizeHint(0, QSize(187, 32));
  }
  // Lets the pending layout and paint events run before positions and pixels are read.
  QApplication::processEvents();
  // Rules lie between rows, so five rows give four: 34, 67, 100 and 133. A fifth would fall at 133
  // + 33 = 166.
  for (int y : {34, 67, 100, 133}) EXPECT_EQ(Pixel(viewport, {600, y}), rule) << y;
  EXPECT_NE(Pixel(viewport, {600, 166}), rule) << "five rows, four rules";

  auto centre = [&](int row) { return list->visualItemRect(list->topLevelItem(row)).center() + QPoint(150, 0); };
  auto background = [&](int row) {
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    return Pixel(viewport, {380, r.top() + 3});
  };
  const QColor grey(245, 245, 245), white(Qt::white);
  // With no row hot, the first move over row 3 is certain to be a change of row.
  Module().hotRow = -1;
  MoveTo(viewport, centre(3));
  EXPECT_EQ(Module().hotRow, 3);
  EXPECT_EQ(background(3), white) << "the first move only makes the row hot";
  MoveTo(viewport, centre(3) + QPoint(5, 0));
  EXPECT_EQ(background(3), grey);
  MoveTo(viewport, centre(4));
  EXPECT_EQ(Module().hotRow, 4);
  EXPECT_EQ(background(3), white);
  EXPECT_EQ(background(4), white);

  // The hot row is shared: a list made later starts from it.
  auto* later = new CMyList(&page_);
  later->setGeometry(0, 0, 700, 400);
  for (int i = 0; i < 5; ++i) (new QTreeWidgetItem(later, QStringList{QString("x%1").arg(i)}))->setSizeHint(0, QSize(187, 32));
  QApplication::processEvents();
  // The hot row is still 4 from the first list, so this single move already counts as the second
  // one and greys the row.
  MoveTo(later->viewport(), later->visualItemRect(later->topLevelItem(4)).center());
  EXPECT_EQ(Pixel(later->viewport(), {380, later->visualItemRect(later->topLevelItem(4)).top() + 3}), grey);
}

}  // namespace
}  // namespace brastel
