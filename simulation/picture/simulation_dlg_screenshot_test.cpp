// The simulation window on an Xvfb display, compared with the golden image
// in golden/ (remade with VELMORA_UPDATE_GOLDEN=1 and looked at before it
// is kept): the unit's picture stretched over the whole screen, with its
// text box and IP-address box placed over it.
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include "simulation/picture/sim_fixture_testutil.h"
#include "simulation/picture/sim_text.h"
#include "simulation/picture/simulation_dlg.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

TEST(SimulationDlgScreenshotTest, PropertiesUnit) {
  velmora::test::TempRoot root;
  const auto folder = root.drive('d') / "KS" / "0001" / "NET";
  std::filesystem::create_directories(folder);
  // A small dialog picture, stretched to the screen.
  QImage picture(320, 240, QImage::Format_RGB32);
  picture.fill(QColor(212, 208, 200));
  QPainter p(&picture);
  p.fillRect(0, 0, 320, 18, QColor(10, 36, 106));
  p.fillRect(24, 20, 104, 32, Qt::white);
  p.setPen(Qt::black);
  p.drawRect(256, 192, 63, 47);
  p.fillRect(258, 194, 60, 44, QColor(160, 40, 40));
  p.end();
  ASSERT_TRUE(picture.save(QString::fromStdString((folder / "props.png").string())));

  auto description = std::make_unique<CSimulDescription>();
  const std::string rule = ReplaceAll(test::FixtureRule(), "开始单元=桌面", "开始单元=属性");
  ASSERT_TRUE(description->Parse(rule.c_str()));
  description->logPath = "D:\\KS\\0001\\NET\\SimRun.DAT";
  description->examFolder = "D:\\KS\\0001\\NET";
  CSimulationDlg dialog(std::move(description));
  dialog.Start();
  EXPECT_EQ(dialog.currentName(), "属性");
  const QImage shot = velmora::test::Grab(&dialog, 0, 0);
  EXPECT_EQ(dialog.geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_TRUE(velmora::test::MatchesGolden(shot, "simulation/picture/golden/simulation_dialog.png"));
  // The picture's red corner fills the bottom right of the screen.
  const QRgb corner = shot.pixel(shot.width() * 288 / 320, shot.height() * 216 / 240);  // the red box's middle
  EXPECT_GT(qRed(corner), 140);
  EXPECT_LT(qGreen(corner), 60);
  dialog.RequestClose();
}

}  // namespace
}  // namespace pontrax
