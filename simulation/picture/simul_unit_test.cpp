// Units built from the description, the gesture classifier and the hit
// tests over tables, transitions, and the records an action logs.
#include <gtest/gtest.h>

#include "simulation/picture/gesture_queue.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_fixture_testutil.h"
#include "simulation/picture/simul_unit.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

TEST(GestureQueueTest, Table) {
  // Press at time 0, release 50 later and 5 pixels to the right: the plain click that most cases
  // start from.
  const MouseEvent L1{kLeftButton, kPress, 0, 100, 100}, L1up{kLeftButton, kRelease, 50, 105, 100};
  struct Case {
    const char* what;
    std::vector<MouseEvent> events;
    uint32_t now;
    std::optional<ClassifiedGesture::Type> type;
    // For a click or double click both points are the place of the last release. For a drag, x and
    // y are the press point and x2 and y2 the release point.
    int button, x, y, x2, y2;
    size_t left;  // events still queued
  } cases[] = {
      {"one event waits", {L1}, 5000, std::nullopt, 0, 0, 0, 0, 0, 1},
      {"click waits 600 ms", {L1, L1up}, 650, std::nullopt, 0, 0, 0, 0, 0, 2},
      {"click after 600 ms", {L1, L1up}, 651, ClassifiedGesture::kClick, kLeftButton, 105, 100, 105, 100, 0},
      {"20 px is still a click", {L1, {kLeftButton, kRelease, 50, 110, 110}}, 700, ClassifiedGesture::kClick,
       kLeftButton, 110, 110, 110, 110, 0},
      {"21 px is a drag at once", {L1, {kLeftButton, kRelease, 50, 111, 110}}, 60, ClassifiedGesture::kDrag,
       kLeftButton, 100, 100, 111, 110, 0},
      {"right drag", {{kRightButton, kPress, 0, 0, 0}, {kRightButton, kRelease, 9, 0, 30}}, 10,
       ClassifiedGesture::kDrag, kRightButton, 0, 0, 0, 30, 0},
      {"double click at the last release",
       {L1, L1up, {kLeftButton, kDoubleClickMessage, 200, 101, 101}, {kLeftButton, kRelease, 250, 103, 104}}, 300,
       ClassifiedGesture::kDoubleClick, kLeftButton, 103, 104, 103, 104, 0},
      {"second press without the message empties",
       {L1, L1up, {kLeftButton, kPress, 200, 101, 101}, {kLeftButton, kRelease, 250, 103, 104}}, 300,
       std::nullopt, 0, 0, 0, 0, 0, 0},
      {"press after press empties", {L1, {kLeftButton, kPress, 50, 100, 100}}, 5000, std::nullopt, 0, 0, 0, 0, 0, 0},
      {"mixed buttons empty", {L1, {kRightButton, kRelease, 50, 100, 100}}, 5000, std::nullopt, 0, 0, 0, 0, 0, 0},
      {"odd count waits", {L1, L1up, L1}, 5000, std::nullopt, 0, 0, 0, 0, 0, 3},
      {"first of two clicks", {L1, L1up, {kLeftButton, kPress, 900, 10, 10}, {kLeftButton, kRelease, 950, 10, 10}},
       700, ClassifiedGesture::kClick, kLeftButton, 105, 100, 105, 100, 2},
  };
  // A fresh queue per case keeps leftovers of one case out of the next, and Classify runs once, so
  // "left" shows what a single call removes.
  for (const Case& c : cases) {
    CMouseGestureQueue q;
    for (const MouseEvent& e : c.events) q.Push(e);
    const std::optional<ClassifiedGesture> g = q.Classify(c.now);
    // This has to stop the test on a mismatch, because the block below reads *c.type whenever g
    // has a value.
    ASSERT_EQ(g.has_value(), c.type.has_value()) << c.what;
    if (g) {
      EXPECT_EQ(g->type, *c.type) << c.what;
      EXPECT_EQ(g->button, c.button) << c.what;
      EXPECT_EQ((std::array<int, 4>{g->x, g->y, g->x2, g->y2}), (std::array<int, 4>{c.x, c.y, c.x2, c.y2})) << c.what;
    }
    EXPECT_EQ(q.size(), c.left) << c.what;
  }
  CMouseGestureQueue full;
  // The queue holds 30 events. The next push is refused and leaves the size unchanged.
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(full.Push(L1));
  EXPECT_FALSE(full.Push(L1up));
  EXPECT_EQ(full.size(), 30u);
}

class SimulUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(description_.Parse(test::FixtureRule().c_str()));
    description_.logPath = "D:\\run\\SimRun.DAT";
    // The folder must be set before BuildUnits, which joins it into the picture paths. The log
    // path is read anew at each action, so a test may change it later.
    description_.examFolder = "D:\\KS\\0001\\NET";
    units_ = BuildUnits(description_);
  }
  // Reads the log back through a second CQbLogFile as pairs of tag and text. A log that can't be
  // opened gives an empty list, the same as one without records.
  std::vector<std::pair<std::string, std::string>> Log() {
    std::vector<std::pair<std::string, std::string>> out;
    CQbLogFile log;
    if (!log.Open(description_.logPath.c_str(), true)) return out;
    std::vector<uint8_t> record;
    for (int i = 0; i < log.GetCount(); ++i)
      if (log.ReadRecord(i, record))
        out.emplace_back(CQbLogFile::RecordId(record), std::string(CQbLogFile::RecordData(record).c_str()));
    return out;
  }
  // Being the first member, this is constructed before the others and destroyed after them.
  velmora::test::TempRoot root_;
  CSimulDescription description_;
  std::vector<CSimulUnit> units_;
  LiveBoxes boxes_;
};

TEST_F(SimulUnitTest, Build) {
  ASSERT_EQ(units_.size(), 3u);
  const CSimulUnit& desk = units_[0];
  EXPECT_EQ(desk.name, "桌面");
  // The folder from SetUp and the file name from the rule are joined with one backslash.
  EXPECT_EQ(desk.pictureFile, "D:\\KS\\0001\\NET\\desk.png");
  EXPECT_TRUE(desk.showInfo);
  ASSERT_EQ(desk.click.size(), 2u);
  EXPECT_EQ(desk.click[0].right, 5000);
  EXPECT_EQ(desk.click[0].target, "属性");
  EXPECT_EQ(desk.click[0].log, "打开属性");
  ASSERT_EQ(desk.dragStart.size(), 1u);
  EXPECT_EQ(desk.dragEnd[0].left, 5000);
  // The end region carries no log text of its own; the text of a drag comes from dragStart.
  EXPECT_EQ(desk.dragEnd[0].log, "");
  const CSimulUnit& props = units_[1];
  EXPECT_TRUE(props.logTextBoxes && props.logIpBoxes && props.rememberTextBoxes && !props.rememberIpBoxes);
  EXPECT_TRUE(props.textBoxes[0].active);
  // Only box 1 has a block in this unit, so slot 2 keeps its default.
  EXPECT_FALSE(props.textBoxes[1].active);
  EXPECT_EQ(props.textBoxes[0].text, "主机");
  EXPECT_EQ(props.ipBoxes[0].text, "192.168.0.1");
  // The top is the second number of the region text, though it is declared first in CSimulRegion.
  EXPECT_EQ(props.ipBoxes[0].top, 3000);
  ASSERT_EQ(props.transitions.size(), 1u);
  EXPECT_EQ(*props.transitions[0].expected[0], "host-A");
  EXPECT_TRUE(props.transitions[0].caseInsensitive);
  EXPECT_TRUE(props.transitions[0].trim);
  // Comparing addresses shows that the element of the list itself is returned and not a copy, so
  // changes made through the pointer reach units_.
  EXPECT_EQ(FindUnit(units_, "完成"), &units_[2]);
  EXPECT_EQ(FindUnit(units_, "没有"), nullptr);
}

TEST_F(SimulUnitTest, HitTests) {
  CSimulUnit& desk = units_[0];
  // x2 and y2 count for drags only; the other gestures pass 0.
  struct Case {
    Gesture gesture;
    int x, y, x2, y2;
    std::optional<std::string> target;
  } cases[] = {
      {Gesture::kClick, 100, 100, 0, 0, "属性"},      // the first of two regions
      {Gesture::kClick, 5000, 5000, 0, 0, "属性"},    // bounds inclusive
      {Gesture::kClick, 5001, 5000, 0, 0, "桌面"},
      {Gesture::kClick, 10001, 0, 0, 0, std::nullopt},
      {Gesture::kRightClick, 9000, 9000, 0, 0, "桌面"},
      {Gesture::kDoubleClick, 4999, 9000, 0, 0, std::nullopt},
      {Gesture::kDoubleClick, 5000, 9000, 0, 0, "桌面"},
      {Gesture::kMove, 5000, 9000, 0, 0, std::nullopt},  // no move regions
      {Gesture::kDrag, 100, 9000, 9000, 100, "桌面"},
      {Gesture::kDrag, 9000, 100, 100, 9000, std::nullopt},  // the wrong way round
  };
  // All cases write to one log, so their order matters to the list below. Six of the ten hit and
  // leave one record each. The four that return nullopt must leave none.
  for (const Case& c : cases) EXPECT_EQ(HitTest(desk, c.gesture, c.x, c.y, c.x2, c.y2, boxes_, description_), c.target);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"网络设置", "打开属性"}, {"网络设置", "打开属性"}, {"网络设置", "点空白"},
      {"网络设置", "右键菜单"}, {"网络设置", "双击图标"}, {"网络设置", "拖动图标"}};
  EXPECT_EQ(Log(), expected);
}

TEST_F(SimulUnitTest, TransitionsAndBoxRecords) {
  CSimulUnit& props = units_[1];
  // "host-B" differs from the expected "host-A" by more than case or blanks, so nothing matches
  // and nothing is logged.
  boxes_.text[0] = "host-B";
  EXPECT_EQ(MatchTransition(props, boxes_, description_), std::nullopt);
  // Trimmed and folded, this equals "host-A" in the same form, so it tests both flags at once.
  boxes_.text[0] = "  HOST-a\t";
  boxes_.ip[0] = "10.0.0.1";
  // Slot 2 isn't active in this unit, so its live text must not show up in the records.
  boxes_.text[1] = "not active";
  EXPECT_EQ(MatchTransition(props, boxes_, description_), "完成");
  // The remembered text keeps its blanks and tab, while the record below holds the trimmed
  // "HOST-a".
  EXPECT_EQ(props.textBoxes[0].text, "  HOST-a\t");  // remembered
  EXPECT_EQ(props.ipBoxes[0].text, "192.168.0.1");  // IP boxes are not
  // The action comes first, then its text box, then its IP box. The failed attempt with "host-B"
  // has left no record before them.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"网络设置", "输入主机名"},
      {"网络设置", "输入主机名_文本框01_HOST-a"},
      {"网络设置", "输入主机名_IP地址框01_10.0.0.1"}};
  EXPECT_EQ(Log(), expected);

  // Trim off and case on: only the exact text matches.
  props.transitions[0].trim = false;
  props.transitions[0].caseInsensitive = false;
  // One leading blank is the only difference, so the mismatch comes from trimming being off.
  boxes_.text[0] = " host-A";
  EXPECT_EQ(MatchTransition(props, boxes_, description_), std::nullopt);
  boxes_.text[0] = "host-A";
  EXPECT_EQ(MatchTransition(props, boxes_, description_), "完成");
  // Without a target a transition never matches.
  props.transitions[0].target.reset();
  EXPECT_EQ(MatchTransition(props, boxes_, description_), std::nullopt);
}

TEST_F(SimulUnitTest, EmptyTextLogsNothingAndBadLogLosesTheAction) {
  CSimulUnit& props = units_[1];
  boxes_.text[0] = "typed";
  // The text is empty once trimmed, so LogAction returns before it opens the log but after it has
  // remembered the boxes.
  LogAction(props, " \t", description_, boxes_);
  EXPECT_EQ(props.textBoxes[0].text, "typed");
  EXPECT_TRUE(Log().empty());
  // LogAction opens the log anew for each action, so the changed path takes effect at once.
  description_.logPath = "Q:\\no drive\\x.DAT";
  LogAction(props, "确定", description_, boxes_);  // lost, no crash
}

}  // namespace
}  // namespace pontrax
