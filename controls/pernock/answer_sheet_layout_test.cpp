// The layout formulas and the area-averaging scaler: hand-computed cases,
// and the scaler against a Python resampler in exact rational arithmetic.
#include "controls/pernock/answer_sheet_layout.h"

#include <gtest/gtest.h>

#include <QImage>

#include <random>

#include "controls/pernock/bitmap_scaler.h"
#include "tests/testkit/temp_root.h"

namespace pernock {
namespace {

// Works on a case small enough to check on paper, with a ratio of 1.5 so that the middle row and
// column are split between two destination pixels.
TEST(BitmapScaler, ThreeByThreeToTwoByTwoByHand) {
  // Source values v(x, y) = 10 x + 90 y in every channel (0..200).
  Dib24 source = Dib24::Blank(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      for (int k = 0; k < 3; ++k) source.Pixel(x, y)[k] = static_cast<uint8_t>(10 * x + 90 * y + k);
  EXPECT_EQ(source.bits.size(), 36u);  // rows of 9 bytes padded to 12
  const Dib24 out = CBitmapScaler::Scale(source, 2, 2);
  EXPECT_EQ(out.bits.size(), 16u);  // rows of 6 bytes padded to 8
  // Destination (0, 0) takes source column 0 whole and half of column 1,
  // rows likewise: weights 1, .5 / .5, .25 over 2.25 pixels.
  //   (0·1 + 10·.5 + 90·.5 + 100·.25) / 2.25 = 75 / 2.25 = 33.33 -> 33
  //   (1, 0): (10·.5 + 20·1 + 100·.25 + 110·.5) / 2.25 = 105 / 2.25 = 46.67 -> 47
  //   (0, 1): (90·.5 + 100·.25 + 180·1 + 190·.5) / 2.25 = 345 / 2.25 = 153.33 -> 153
  //   (1, 1): (100·.25 + 110·.5 + 190·.5 + 200·1) / 2.25 = 375 / 2.25 = 166.67 -> 167
  const int expected[2][2] = {{33, 47}, {153, 167}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out.Pixel(x, y)[k], expected[y][x] + k) << x << "," << y << "," << k;
  // A destination without width yields an empty bitmap.
  EXPECT_TRUE(CBitmapScaler::Scale(source, 0, 2).bits.empty());
}

TEST(BitmapScaler, AgreesWithAnExactPythonResampler) {
  velmora::test::TempRoot root;
  // A fixed seed gives the same pixels on each run. The generator runs on through all cases, so
  // changing one case changes the pixels of those after it.
  std::mt19937 random(7);
  const struct {
    int w, h, n, m;
  } cases[] = {{17, 9, 5, 4}, {50, 50, 40, 50}, {30, 12, 50, 50}, {7, 3, 7, 3}};
  for (const auto& c : cases) {
    QImage image(c.w, c.h, QImage::Format_RGB888);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w * 3; ++x) image.scanLine(y)[x] = static_cast<uchar>(random() % 256);
    const std::string in = (root.root() / "in.ppm").string(), out = (root.root() / "out.ppm").string();
    // PPM stores the channels without loss, so both scalers start from the same values.
    ASSERT_TRUE(image.save(QString::fromStdString(in), "PPM"));
    const std::string script = (velmora::test::SourceDir() / "tests/peers/answersheet/area_average.py").string();
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script, in, out, std::to_string(c.n), std::to_string(c.m)}), 0);
    // The loader may choose another pixel layout, so the image is brought to three bytes a pixel
    // before bytes are compared.
    const QImage reference = QImage(QString::fromStdString(out), "PPM").convertToFormat(QImage::Format_RGB888);
    const QImage ours = CBitmapScaler::ToImage(CBitmapScaler::Scale(CBitmapScaler::FromImage(image), c.n, c.m));
    // Has to stop the test on a mismatch, because the loops below index both images by the same
    // bounds.
    ASSERT_EQ(ours.size(), reference.size());
    for (int y = 0; y < c.m; ++y)
      for (int x = 0; x < c.n * 3; ++x)
        EXPECT_NEAR(ours.constScanLine(y)[x], reference.constScanLine(y)[x], 1) << c.w << "x" << c.h << " at " << x << "," << y;
  }
}

TEST(AnswerSheetLayout, Formulas) {
  EXPECT_EQ(layout::RowGap(0), 32);
  EXPECT_EQ(layout::RowGap(30), 40);
  // A label of "3." is short (20 wide, options beside it); 5 bytes or more
  // (a Chinese character counts two) is long (580, options below).
  EXPECT_FALSE(layout::IsLongLabel("3."));
  // The function counts bytes, so these plain literals must be compiled with two bytes to a
  // Chinese character: 1 + 1 + 2 = 4 is short and 1 + 1 + 4 = 6 is long. With three bytes each,
  // this first label would already reach 5.
  EXPECT_FALSE(layout::IsLongLabel("1 中"));
  EXPECT_TRUE(layout::IsLongLabel("1 中文"));
  EXPECT_EQ(layout::ChoiceLabelRect(100, 30, false), QRect(0, 109, 20, 60));
  EXPECT_EQ(layout::ChoiceLabelRect(100, 30, true), QRect(0, 109, 580, 60));
  EXPECT_EQ(layout::SeparatorRect(100), QRect(0, 90, 1000, 1));
  // x = (W − SB − 35) × j / n + 3j − 5 + 35 with W 600, SB 16, n 4.
  const int xs[] = {30, 170, 310, 450};
  // For j = 1: 549 * 1 / 4 = 137 after truncation, then + 3 - 5 + 35 = 170.
  for (int j = 0; j < 4; ++j) EXPECT_EQ(layout::OptionX(600, 16, j, 4, false), xs[j]) << j;
  // The long label leaves a spread of 249, and 249 * 2 / 4 = 124, so x is 160. The expectation
  // keeps the order of operations so that it truncates alike.
  EXPECT_EQ(layout::OptionX(600, 16, 2, 4, true), (600 - 16 - 35 - 300) * 2 / 4 + 6 - 5 + 35);
  // The fit test: width ≤ W / (n + 1), height ≤ row height.
  EXPECT_TRUE(layout::CellFits(120, 30, 600, 4, 30));
  // The limit is 600 / 5 = 120, so 121 is the first width to fail.
  EXPECT_FALSE(layout::CellFits(121, 30, 600, 4, 30));
  EXPECT_FALSE(layout::CellFits(120, 31, 600, 4, 30));
  EXPECT_EQ(layout::OptionRect(600, 16, 10, 1, 4, 30, false, true, QSize(33, 22)), QRect(170, 10, 33, 22));
  EXPECT_EQ(layout::OptionRect(600, 16, 10, 1, 4, 30, false, false, QSize(33, 22)), QRect(170, 10, 40, 35));
  EXPECT_EQ(layout::OptionRect(600, 16, 10, 0, 4, 0, false, false, QSize(33, 22)), QRect(30, 10, 30, 25));
  // The top is 10 + 30 + 40 = 80, below the long label; option 0 gets no share of the spread, so x
  // stays 30.
  EXPECT_EQ(layout::OptionRect(600, 16, 10, 0, 4, 30, true, false, QSize(33, 22)), QRect(30, 80, 40, 35));
  EXPECT_EQ(layout::ResampledSize(true, true, QSize(200, 80)), QSize(40, 50));
  EXPECT_EQ(layout::ResampledSize(true, false, QSize(200, 80)), QSize(50, 50));
  // Keeps the aspect: 200 * 50 / 80 = 125.
  EXPECT_EQ(layout::ResampledSize(false, true, QSize(200, 80)), QSize(125, 50));
  const layout::FillRects uniform = layout::UniformFillRects(600, 16, 40, 30);
  EXPECT_EQ(uniform.label, QRect(0, 40, 35, 30));
  // The answer edit is what remains between the columns: 600 - 16 - 5 - 35 = 544.
  EXPECT_EQ(uniform.answer, QRect(35, 40, 600 - 16 - 5 - 35, 30));
  EXPECT_EQ(uniform.right, QRect(584, 40, 5, 30));
  const layout::FillRects perRow = layout::PerRowFillRects(600, 16, 40, 30);
  EXPECT_EQ(perRow.answer, QRect(35, 40, 544, 30));
  EXPECT_EQ(perRow.right, QRect(549, 40, 35, 30));
  EXPECT_EQ(layout::FillLabelNumber(""), 1);
  EXPECT_EQ(layout::FillLabelNumber(" 4 "), 5);
  EXPECT_EQ(layout::ClampScroll(-5, 1000, 300), 0);
  // The last position that still fills the window is 1000 - 300 = 700.
  EXPECT_EQ(layout::ClampScroll(900, 1000, 300), 700);
  // Here 200 - 300 is negative, so there is nothing to scroll and the position becomes 0.
  EXPECT_EQ(layout::ClampScroll(50, 200, 300), 0);
}

}  // namespace
}  // namespace pernock
