// The picture grader's export over Orlimb, loaded by name from the program
// folder: pictures and point lists written here from their formats (PPM
// pictures, decimal point pairs), the score formula, the delete list, a
// material pack unpacked before the comparison, letters drawn by Qt and
// read by the OCR library.
#include <gtest/gtest.h>

#include <filesystem>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "helpers/squale/file_list_archive.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

// Fontconfig keeps its configuration until the process ends; that is not
// a leak of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace ostrel {
namespace {

using Export = double (*)(const char*, const char*);
constexpr const char* kFolder = "D:\\KS\\0001\\PIC1\\";

// A w × h picture of the background grey with the listed pixels in the
// colour.
std::string Picture(int w, int h, const std::vector<std::pair<int, int>>& pixels, unsigned char r, unsigned char g,
                    unsigned char b, char background = '\xFF') {
  std::string data(static_cast<size_t>(w * h * 3), background);
  for (auto [x, y] : pixels) {
    size_t at = static_cast<size_t>((y * w + x) * 3);
    data[at] = static_cast<char>(r), data[at + 1] = static_cast<char>(g), data[at + 2] = static_cast<char>(b);
  }
  return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + data;
}

class PictureGrader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.Load("Ostrel.dll")) << library_.error();
    score_ = library_.Function<Export>("checkphotodescription");
    ASSERT_NE(score_, nullptr);
    ASSERT_TRUE(platform::fs::CreateDirectories(kFolder));
  }
  static void Write(const std::string& name, const std::string& bytes) {
    velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + name), bytes);
  }
  static bool Exists(const std::string& name) { return platform::fs::Exists(std::string(kFolder) + name); }
  double Score(const std::string& lines) {
    std::string rule = "&&D&&\r\n" + lines;
    return score_(rule.c_str(), kFolder);
  }

  velmora::test::TempRoot root_;
  platform::module::Library library_;
  Export score_ = nullptr;
};

TEST_F(PictureGrader, ComparedPointsAndTheDeleteList) {
  const std::vector<std::pair<int, int>> points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                                   {6, 6}, {7, 7}, {8, 8}, {9, 9}, {0, 9}};
  Write("ref.ppm", Picture(10, 10, points, 255, 0, 0));
  std::string list;
  for (auto [x, y] : points) list += std::to_string(x) + "\r\r\n" + std::to_string(y) + "\r\r\n";
  Write("points.txt", list);
  // The candidate's picture agrees in 9 of the 10 points.
  Write("answer.ppm", Picture(10, 10, {points.begin(), points.end() - 1}, 255, 0, 0));
  EXPECT_NEAR(Score("&10 comparepic(picpathstandard=ref.ppm, picpathanswer=answer.ppm, resulttxt=points.txt)\r\n"),
              0.81, 1e-6);
  EXPECT_FALSE(Exists("ref.ppm"));
  EXPECT_FALSE(Exists("points.txt"));
  EXPECT_TRUE(Exists("answer.ppm"));
  Write("ref.ppm", Picture(10, 10, points, 255, 0, 0));
  Write("points.txt", list);
  EXPECT_NEAR(Score("&10 comparepic(答案图片=ref.ppm, 结果图片=answer.ppm, 结果文件=points.txt, 分数系数=0.5)\r\n"),
              0.855, 1e-6);
  // A missing file: 0 for the line, nothing deleted.
  Write("ref.ppm", Picture(10, 10, points, 255, 0, 0));
  EXPECT_EQ(Score("&10 comparepic(picpathstandard=ref.ppm, picpathanswer=none.ppm, resulttxt=points.txt)\r\n"), 0.0);
  EXPECT_TRUE(Exists("ref.ppm"));
}

TEST_F(PictureGrader, StraightLines) {
  // Black pictures with pixels of (200, 100, 50): no channel of the
  // background matches the colour.
  Write("line.ppm", Picture(10, 10, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 200, 100, 50, '\0'));
  Write("bent.ppm", Picture(10, 10, {{1, 1}, {2, 2}, {3, 3}, {3, 7}, {8, 2}}, 200, 100, 50, '\0'));
  EXPECT_DOUBLE_EQ(Score("&10 checklin(picpath=line.ppm, linepionttxt=l.txt, 红色=200, color_g=100, color_b=50)\r\n"),
                   1.0);
  // Only the low 8 bits of a value count.
  EXPECT_DOUBLE_EQ(Score("&10 checklin(picpath=line.ppm, linepionttxt=l.txt, color_r=456, color_g=356, color_b=50)\r\n"),
                   1.0);
  EXPECT_DOUBLE_EQ(Score("&10 checklin(picpath=bent.ppm, linepionttxt=l.txt, color_r=200, color_g=100, color_b=50)\r\n"),
                   0.0);
  EXPECT_EQ(Score("&10 checklin(picpath=none.ppm, linepionttxt=l.txt, color_r=200)\r\n"), 0.0);
  // Sums without a bound; other words score nothing.
  EXPECT_DOUBLE_EQ(
      Score("&20 checklin(picpath=line.ppm, linepionttxt=l.txt, color_r=200, color_g=100, color_b=50)\r\n"
            "&5 other(x=1)\r\n"),
      2.0);
}

TEST_F(PictureGrader, MaterialUnpackedBeforeTheComparison) {
  const std::vector<std::pair<int, int>> points = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5},
                                                   {6, 6}, {7, 7}, {8, 8}, {9, 9}, {0, 9}};
  std::string list;
  for (auto [x, y] : points) list += std::to_string(x) + "\r\r\n" + std::to_string(y) + "\r\r\n";
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\src\\material\\ref.ppm"), Picture(10, 10, points, 255, 0, 0));
  velmora::test::WriteFile(*platform::fs::ToNative("D:\\src\\material\\points.txt"), list);
  squale::CFileListArchive writer(std::string(kFolder) + "q.pak");
  ASSERT_TRUE(writer.PackList({"D:\\src\\material"}, std::string(kFolder) + "q.pak"));
  Write("answer.ppm", Picture(10, 10, {points.begin(), points.end() - 1}, 255, 0, 0));
  // The unpacking line scores nothing itself; the comparison reads what it
  // unpacked, and the reference and the point list go after the last line.
  EXPECT_NEAR(Score("&10 ExtractFiles(m_sourceFileName=q.pak, m_pathName=unpacked)\r\n"
                    "&10 comparepic(picpathstandard=unpacked\\material\\ref.ppm, picpathanswer=answer.ppm, "
                    "resulttxt=unpacked\\material\\points.txt, coefficien=0.5)\r\n"),
              0.855, 1e-6);
  EXPECT_FALSE(Exists("unpacked\\material\\ref.ppm"));
  EXPECT_FALSE(Exists("unpacked\\material\\points.txt"));
  EXPECT_TRUE(Exists("answer.ppm"));
  EXPECT_TRUE(Exists("q.pak"));
  // Chinese names; a pack that is not there unpacks nothing, so the
  // comparison misses its files and nothing is deleted.
  Write("answer2.ppm", Picture(10, 10, points, 255, 0, 0));
  EXPECT_EQ(Score("&10 ExtractFiles(素材文件=none.pak, 释放路径=other)\r\n"
                  "&10 comparepic(答案图片=other\\material\\ref.ppm, 结果图片=answer2.ppm, "
                  "结果文件=other\\material\\points.txt)\r\n"),
            0.0);
  EXPECT_TRUE(Exists("answer2.ppm"));
}

TEST_F(PictureGrader, LettersReadFromAPicture) {
  static int argc = 1;
  static char name[] = "picture_grader_test";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  QImage image(520, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.setFont(QFont("DejaVu Sans", 40));
  painter.drawText(QRect(10, 10, 500, 100), Qt::AlignVCenter | Qt::AlignLeft, "HELLO 2026");
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(platform::fs::ToNative(std::string(kFolder) + "letters.png")->string())));
  // One reading only: the OCR library starts afresh for every picture, and
  // that is slow. Lines without content or without a picture read nothing.
  EXPECT_DOUBLE_EQ(Score("&5 IDENTIFYLETTER(图片名称=letters.png, 包含文字=HELLO)\r\n"
                         "&3 identifyletter(picpath=letters.png)\r\n"
                         "&2 identifyletter(picpath=none.png, content=HELLO)\r\n"),
                   0.5);
}

// A program folder that holds Ostrel but no Orlimb: every picture question
// scores 0.0, whatever its lines would have scored.
TEST(PictureGraderWithoutOrlimb, ScoresNothing) {
  velmora::test::TempRoot root;
  const std::filesystem::path folder = root.root() / "program";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(velmora::test::BinDir() / "libOstrel.so", folder / "libOstrel.so");
  velmora::test::WriteFile(*platform::fs::ToNative(std::string(kFolder) + "line.ppm"),
                           Picture(10, 10, {{1, 1}, {2, 2}, {3, 3}}, 200, 100, 50, '\0'));
  const std::filesystem::path saved = platform::fs::ProgramFolder();
  platform::fs::SetProgramFolder(folder);
  const char* rule = "&&D&&\r\n&10 checklin(picpath=line.ppm, linepionttxt=l.txt, color_r=200, color_g=100, color_b=50)\r\n";
  const auto grade = [&] {
    platform::module::Library ostrel("Ostrel.dll");
    EXPECT_TRUE(ostrel.IsLoaded()) << ostrel.error();
    const Export f = ostrel.Function<Export>("checkphotodescription");
    return f ? f(rule, kFolder) : -1.0;
  };
  const double without = grade();
  platform::fs::SetProgramFolder(saved);
  EXPECT_EQ(without, 0.0);
  EXPECT_DOUBLE_EQ(grade(), 1.0);  // the same line with Orlimb beside Ostrel
}

}  // namespace
}  // namespace ostrel
