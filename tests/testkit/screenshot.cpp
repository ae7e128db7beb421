/*
 * Takes a window's pixels from the screen and judges them against a stored PNG. Grab returns a
 * null image when the window never appears, and MatchesGolden turns that into a failure, so
 * callers can pass the result straight on. Both sides are brought to RGB32 before their pixels are
 * compared.
 */
#include "tests/testkit/screenshot.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

QImage Grab(QWidget* window, int x, int y) {
  window->move(x, y);
  window->show();
  if (!QTest::qWaitForWindowExposed(window, 20000)) return QImage();
  // Paints at once and handles pending events, so the screen holds the finished content before it
  // is read.
  window->repaint();
  QCoreApplication::processEvents();
  // Asks where the contents really are, since a window manager's frame or placement can shift them
  // from (x, y).
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  QScreen* screen = window->screen();
  // Window 0 stands for the whole screen, so anything lying over the window is captured too.
  QPixmap pixels = screen->grabWindow(0, origin.x(), origin.y(), window->width(), window->height());
  return pixels.toImage().convertToFormat(QImage::Format_RGB32);
}

::testing::AssertionResult FitsScreen(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  if (frame.width() <= kScreenWidth && frame.height() <= kScreenHeight) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "size " << frame.width() << "x" << frame.height() << " does not fit a "
                                       << kScreenWidth << "x" << kScreenHeight << " screen";
}

::testing::AssertionResult MatchesGolden(const QImage& shot, const std::string& goldenPath, double share,
                                         int levels) {
  if (shot.isNull()) return ::testing::AssertionFailure() << "no screenshot";
  const std::filesystem::path golden = SourceDir() / goldenPath;
  const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the golden image; the comparison is then skipped.
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(golden.parent_path());
    if (!shot.save(QString::fromStdString(golden.string()), "PNG"))
      return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess() << "wrote " << golden;
  }
  QImage expected(QString::fromStdString(golden.string()));
  // A golden image named dialog.png leaves its shot as dialog.actual.png.
  const std::filesystem::path actual =
      platform::fs::ProgramFolder() / (golden.stem().string() + ".actual.png");
  if (expected.isNull()) {
    shot.save(QString::fromStdString(actual.string()), "PNG");
    return ::testing::AssertionFailure() << "no golden image " << golden << "; shot left in " << actual;
  }
  expected = expected.convertToFormat(QImage::Format_RGB32);
  // Sizes must agree first, because the loop below uses the shot's coordinates to read both
  // images.
  if (expected.size() != shot.size()) {
    shot.save(QString::fromStdString(actual.string()), "PNG");
    return ::testing::AssertionFailure() << "size " << shot.width() << "x" << shot.height() << ", golden "
                                         << expected.width() << "x" << expected.height() << "; shot in " << actual;
  }
  long long differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      QRgb a = shot.pixel(x, y), b = expected.pixel(x, y);
      // The widest gap among red, green and blue decides. With levels at 8, a gap of 8 still
      // passes and 9 counts as differing.
      int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      if (d > levels) ++differing;
    }
  }
  const long long total = static_cast<long long>(shot.width()) * shot.height();
  // A 100 x 100 shot with a share of 0.03 may have 300 differing pixels; 301 fail.
  if (differing > share * total) {
    shot.save(QString::fromStdString(actual.string()), "PNG");
    return ::testing::AssertionFailure() << differing << " of " << total << " pixels differ by more than "
                                         << levels << " levels; shot in " << actual;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velmora::test
