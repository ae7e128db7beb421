// The simulation window under the offscreen platform, driven by QTest mouse
// and key events on a fake clock: gestures wait for the unit's first half
// second, a click changes the unit, typing runs the transition table, Enter,
// Esc and the close command do nothing, and the log it writes is read back
// by the independent Python reader and graded.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/qt/window_timer.h"
#include "platform/time/clock.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_fixture_testutil.h"
#include "simulation/picture/simulation_dlg.h"
#include "simulation/picture/simulation_marking.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class SimulationDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::time::SetClock(&clock_);
    previous_ = platform::ui::SetTimerSource(&timers_);
    const auto folder = root_.drive('d') / "KS" / "0001" / "NET";
    std::filesystem::create_directories(folder);
    QImage picture(200, 150, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "desk.png").string())));
    auto description = std::make_unique<CSimulDescription>();
    ASSERT_TRUE(description->Parse(test::FixtureRule().c_str()));
    description->logPath = kLog;
    description->examFolder = "D:\\KS\\0001\\NET";
    dialog_ = std::make_unique<CSimulationDlg>(std::move(description));
  }
  void TearDown() override {
    dialog_.reset();
    platform::ui::SetTimerSource(previous_);
    platform::time::SetClock(nullptr);
  }
  QPoint At(int ux, int uy) const {
    return QPoint(ux * dialog_->width() / 10000 + 1, uy * dialog_->height() / 10000 + 1);
  }
  std::vector<std::string> LoggedTexts() {
    std::vector<std::string> texts;
    CQbLogFile log;
    if (!log.Open(kLog, true)) return texts;
    std::vector<uint8_t> record;
    for (int i = 0; i < log.GetCount(); ++i)
      if (log.ReadRecord(i, record)) texts.emplace_back(CQbLogFile::RecordData(record).c_str());
    return texts;
  }

  static constexpr const char* kLog = "D:\\KS\\0001\\NET\\SimRun.DAT";
  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previous_ = nullptr;
  std::unique_ptr<CSimulationDlg> dialog_;
};

TEST_F(SimulationDlgTest, QuestionDrivenByMouseAndKeys) {
  CSimulationDlg& d = *dialog_;
  d.Start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(d.geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_EQ(d.currentName(), "桌面");
  EXPECT_TRUE(d.infoLine()->isVisible());
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(d.textBox(n)->isVisible() || d.ipBox(n)->isVisible());

  // A drag in the unit's first half second does nothing.
  QTest::mousePress(&d, Qt::LeftButton, {}, At(1000, 9000));
  QTest::mouseRelease(&d, Qt::LeftButton, {}, At(9000, 1000));
  timers_.Advance(300);
  EXPECT_EQ(d.unitTime(), 0);
  EXPECT_TRUE(LoggedTexts().empty());

  // The mouse position on the information line.
  timers_.Advance(600);
  QTest::mouseMove(&d, QPoint(d.width() / 2, d.height() / 4));
  const QString info = d.infoLine()->text();
  EXPECT_TRUE(info.endsWith(QStringLiteral("==>(5000,2500)/10000"))) << info.toStdString();

  // A click waits 600 ms for a second one, then opens the properties.
  QTest::mouseClick(&d, Qt::LeftButton, {}, At(2500, 2500));
  timers_.Advance(600);
  EXPECT_EQ(d.currentName(), "桌面");
  timers_.Advance(300);
  EXPECT_EQ(d.currentName(), "属性");
  EXPECT_FALSE(d.infoLine()->isVisible());
  ASSERT_TRUE(d.textBox(1)->isVisible());
  EXPECT_EQ(d.textBox(1)->text(), QStringLiteral("主机"));
  EXPECT_EQ(d.textBox(1)->geometry(),
            QRect(d.width() / 10, d.height() / 10, d.width() * 4 / 10 - d.width() / 10, d.height() * 2 / 10 - d.height() / 10));
  EXPECT_EQ(d.ipBox(1)->text(), QStringLiteral("192.168.0.1"));
  EXPECT_FALSE(d.textBox(2)->isVisible());

  // Enter, Esc and the close command change nothing.
  QTest::keyClick(d.textBox(1), Qt::Key_Return);
  QTest::keyClick(d.textBox(1), Qt::Key_Escape);
  QTest::keyClick(&d, Qt::Key_Escape);
  d.close();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.currentName(), "属性");

  // Typing works at once, without waiting for the unit time.
  d.textBox(1)->setFocus();
  d.textBox(1)->selectAll();
  QTest::keyClicks(d.textBox(1), "HOST-a");
  EXPECT_EQ(d.currentName(), "完成");
  EXPECT_FALSE(d.textBox(1)->isVisible());

  const std::vector<std::string> expected = {"打开属性", "输入主机名", "输入主机名_文本框01_HOST-a",
                                             "输入主机名_IP地址框01_192.168.0.1"};
  EXPECT_EQ(LoggedTexts(), expected);
  std::string head;
  const auto rows = test::PeerRead(root_.drive('d') / "KS" / "0001" / "NET" / "SimRun.DAT", &head);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][4], test::Hex("网络设置"));
    EXPECT_EQ(rows[i][5], test::Hex(expected[i] + std::string(1, '\0')));
  }
  // The grading of this log: 10 + 30 of 60.
  EXPECT_DOUBLE_EQ(MarkSimulationLog(test::FixtureRule().c_str(), kLog), 40.0 / 60.0);

  d.RequestClose();
  EXPECT_FALSE(d.isVisible());
}

TEST_F(SimulationDlgTest, RightClicksDoubleClicksAndDrags) {
  CSimulationDlg& d = *dialog_;
  d.Start();
  timers_.Advance(500);
  // Each handled gesture shows the unit again, whose first half second
  // passes before the next one.
  QTest::mouseClick(&d, Qt::RightButton, {}, At(9000, 9000));
  timers_.Advance(900);
  timers_.Advance(600);
  // A double click as a widget receives it: press, release, double-click
  // message, release.
  QTest::mouseClick(&d, Qt::LeftButton, {}, At(6000, 6000));
  QTest::mouseDClick(&d, Qt::LeftButton, {}, At(6000, 6000));
  QTest::mouseRelease(&d, Qt::LeftButton, {}, At(6000, 6000));
  timers_.Advance(300);
  timers_.Advance(600);
  // A right drag is taken from the queue and ignored.
  QTest::mousePress(&d, Qt::RightButton, {}, At(1000, 9000));
  QTest::mouseRelease(&d, Qt::RightButton, {}, At(9000, 1000));
  timers_.Advance(300);
  EXPECT_EQ(d.unitTime(), 20);  // nothing was handled
  QTest::mousePress(&d, Qt::LeftButton, {}, At(1000, 9000));
  QTest::mouseRelease(&d, Qt::LeftButton, {}, At(9000, 1000));
  timers_.Advance(300);
  const std::vector<std::string> expected = {"右键菜单", "双击图标", "拖动图标"};
  EXPECT_EQ(LoggedTexts(), expected);
  EXPECT_EQ(d.currentName(), "桌面");
}

}  // namespace
}  // namespace pontrax
