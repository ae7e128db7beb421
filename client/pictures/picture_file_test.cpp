// The photo procedure: a picture file is drawn stretched into a rectangle;
// a missing, empty or corrupt file draws nothing. The photo path falls back
// to the program folder's DefaultPhoto.JPG.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "client/pictures/photo_frame.h"
#include "client/pictures/picture_file.h"
#include "client/pictures/quadrant_photo_testing.h"
#include "platform/fs/fs.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

// Initialised at static initialisation, before any test body runs, because the frame test creates
// a widget and Qt needs an application object for that.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class PictureFileTest : public ::testing::Test {
 protected:
  velmora::test::TempRoot root_;
  // Built from root_, so it must stay declared after it: members are initialised in declaration
  // order. The tests write here and read the same files back as C:\KS.
  const std::filesystem::path folder_ = root_.drive('C') / "KS";
};

// A canvas in one colour; after a failed paint it must still be one colour.
QImage Canvas() {
  QImage canvas(40, 40, QImage::Format_RGB32);
  canvas.fill(QColor(1, 2, 3));
  return canvas;
}

// Compares with the fill colour of Canvas(), so the two literals must change together.
bool Untouched(const QImage& canvas) {
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x)
      if (canvas.pixelColor(x, y) != QColor(1, 2, 3)) return false;
  return true;
}

TEST_F(PictureFileTest, BadFilesDrawNothing) {
  std::string jpeg = velmora::test::ReadFile(velmora::test::BinDir() / "DefaultPhoto.JPG");
  // Makes sure that the 20 bytes taken below are a real truncation: the file starts like a JPEG
  // but ends before any image data.
  ASSERT_GT(jpeg.size(), 100u);
  const struct {
    const char* name;
    std::string content;
    bool write;  // false: no file at all
  } cases[] = {
      {"missing", "", false},
      {"empty", "", true},
      {"text", "not a picture", true},
      {"JPEG header only", jpeg.substr(0, 20), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the previous case. Removing an absent file only returns false, so the
    // first case passes here too.
    std::filesystem::remove(folder_ / "P.JPG");
    if (c.write) velmora::test::WriteFile(folder_ / "P.JPG", c.content);
    QImage canvas = Canvas();
    {
      // The inner block ends the painter before the canvas is examined.
      QPainter painter(&canvas);
      EXPECT_FALSE(PaintPictureFile(&painter, "C:\\KS\\P.JPG", QRect(5, 5, 30, 30)));
    }
    EXPECT_TRUE(Untouched(canvas));
    EXPECT_TRUE(LoadPictureFile("C:\\KS\\P.JPG").isNull());
  }
  EXPECT_FALSE(PaintPictureFile(nullptr, "C:\\KS\\P.JPG", QRect(0, 0, 10, 10)));
}

TEST_F(PictureFileTest, ThePictureIsStretchedIntoTheRectangle) {
  ASSERT_TRUE(velmora::test::WriteQuadrantPhoto(folder_ / "2301001.JPG"));
  QImage canvas = Canvas();
  {
    QPainter painter(&canvas);
    // The rectangle covers x 4 to 35 and y 8 to 31, so the 8 × 8 photo grows four times across and
    // three times down, and its quadrants meet at x = 20, y = 20.
    ASSERT_TRUE(PaintPictureFile(&painter, "C:\\KS\\2301001.JPG", QRect(4, 8, 32, 24)));
  }
  // Outside the rectangle nothing changed; inside, the quadrants fill it.
  EXPECT_EQ(canvas.pixelColor(2, 2), QColor(1, 2, 3));
  EXPECT_EQ(canvas.pixelColor(37, 33), QColor(1, 2, 3));
  EXPECT_EQ(canvas.pixelColor(4, 8), QColor(255, 0, 0));
  // The last red pixel before the corner where the quadrants meet; (20, 20) below is the first
  // yellow one. Together they catch a shift of one pixel or a blended edge.
  EXPECT_EQ(canvas.pixelColor(19, 19), QColor(255, 0, 0));
  EXPECT_EQ(canvas.pixelColor(35, 8), QColor(0, 160, 0));
  EXPECT_EQ(canvas.pixelColor(4, 31), QColor(0, 0, 255));
  EXPECT_EQ(canvas.pixelColor(35, 31), QColor(255, 255, 0));
  EXPECT_EQ(canvas.pixelColor(20, 20), QColor(255, 255, 0));
}

TEST_F(PictureFileTest, PhotoPathFallsBackToTheDefaultPhoto) {
  const std::string fallback = (velmora::test::BinDir() / "DefaultPhoto.JPG").string();
  // The candidate's file is not written yet, so the fallback is due; the same call after the write
  // must switch to it.
  EXPECT_EQ(PhotoPath("C:\\KS", "2301001"), fallback);
  ASSERT_TRUE(velmora::test::WriteQuadrantPhoto(folder_ / "2301001.JPG"));
  EXPECT_EQ(PhotoPath("C:\\KS", "2301001"), "C:\\KS\\2301001.JPG");
  EXPECT_EQ(PhotoPath("C:\\KS\\", "2301001"), "C:\\KS\\2301001.JPG");
  EXPECT_EQ(PhotoPath("C:\\KS", "2301002"), fallback);
}

TEST_F(PictureFileTest, FrameShowsThePhotoOrStaysEmpty) {
  ASSERT_TRUE(velmora::test::WriteQuadrantPhoto(folder_ / "2301001.JPG"));
  // Starts with a GIF signature, so the content looks like a picture until it is decoded.
  velmora::test::WriteFile(folder_ / "BAD.JPG", "GIF89a broken");
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed);
    CPhotoFrame frame(nullptr, framed);
    frame.resize(40, 40);
    frame.SetPath("C:\\KS\\2301001.JPG");
    QImage shot = frame.grab().toImage();
    // Each quadrant is about 20 pixels wide in the 40 × 40 control, so these points stay well
    // inside red and yellow even when the frame line shrinks the photo.
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(30, 30), QColor(255, 255, 0));
    // picture() returns the image at its stored size; only painting stretches it.
    EXPECT_EQ(frame.picture().size(), QSize(8, 8));
    // The frame line, when there is one, lies outside the photo.
    EXPECT_EQ(shot.pixelColor(0, 0) == QColor(255, 0, 0), !framed);
    for (const char* path : {"C:\\KS\\BAD.JPG", "C:\\KS\\NONE.JPG", ""}) {
      // The good photo was shown just before, so this also proves that no earlier picture is kept.
      frame.SetPath(path);
      shot = frame.grab().toImage();
      EXPECT_NE(shot.pixelColor(10, 10), QColor(255, 0, 0)) << path;
      EXPECT_TRUE(frame.picture().isNull()) << path;
    }
  }
}

}  // namespace
}  // namespace client
