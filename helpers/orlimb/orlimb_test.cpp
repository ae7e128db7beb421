// Orlimb loaded by name, on pictures the test draws itself (PNG, BMP and
// JPEG through Qt), point files it writes by hand, and file-list packs.
#include "helpers/orlimb/orlimb.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "helpers/squale/file_list_archive.h"
#include "helpers/squale/planted_links_testutil.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"

// Fontconfig keeps its configuration until the process ends; that is not
// a leak of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fsys = std::filesystem;
namespace fs = platform::fs;
using velmora::test::TempRoot;

// "x\r\r\ny\r\r\n" per point, as the point files are stored.
std::string Points(const std::vector<std::pair<int, int>>& points) {
  // The first number is x and the second y; no points give "", the content of an empty point file.
  std::string s;
  for (auto [x, y] : points) s += std::to_string(x) + "\r\r\n" + std::to_string(y) + "\r\r\n";
  return s;
}

// Loads the library by name before each test and calls it only through its five exports, as an
// outside program does. Pictures, point files and packs are named by Windows paths; ToNative gives
// the real path where Qt or std::filesystem needs one.
class OrlimbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    // QGuiApplication keeps a reference to argc and uses argv for its whole life, so both are
    // static. The application is made once for the suite and is not deleted, because drawing text
    // needs it.
    static char name[] = "orlimb_test";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  }
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test calls a null function
    // pointer.
    ASSERT_TRUE(library_.Load("Orlimb.dll")) << library_.error();
    getAnswerPoint_ = library_.Function<GetAnswerPointFunction>("getanswerpoint");
    comparePic_ = library_.Function<ComparePicFunction>("comparepic");
    checkLin_ = library_.Function<CheckLinFunction>("checklin");
    identifyLetter_ = library_.Function<IdentifyLetterFunction>("identifyletter");
    extractFiles_ = library_.Function<ExtractFilesFunction>("ExtractFiles");
    ASSERT_TRUE(getAnswerPoint_ && comparePic_ && checkLin_ && identifyLetter_ && extractFiles_);
    ASSERT_TRUE(fs::CreateDirectories("D:\\pic"));
  }

  static QImage Filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
  }
  // Saves under D:\pic\<name> in the format of its extension; its Windows path.
  std::string Save(const QImage& image, const std::string& name) {
    // Qt picks the written format from the extension of the name, so "b.bmp" and "a.png" hold the
    // same pixels in different formats.
    std::string path = "D:\\pic\\" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(fs::ToNative(path)->string()))) << name;
    return path;
  }
  std::string Read(const std::string& path) {
    std::string data;
    // The marker keeps a missing file apart from an empty one, which reads as ""; several tests
    // rest on that difference.
    return fs::ReadWholeFile(path, data) ? data : "<missing>";
  }
  void Write(const std::string& path, const std::string& data) { velmora::test::WriteFile(*fs::ToNative(path), data); }

  // Members are destroyed in reverse order, so library_ goes before root_.
  TempRoot root_;
  platform::module::Library library_;
  GetAnswerPointFunction getAnswerPoint_ = nullptr;
  ComparePicFunction comparePic_ = nullptr;
  CheckLinFunction checkLin_ = nullptr;
  IdentifyLetterFunction identifyLetter_ = nullptr;
  ExtractFilesFunction extractFiles_ = nullptr;
};

TEST_F(OrlimbTest, DifferingPixelsAreListedColumnByColumn) {
  // The pixels are set in another order than the one expected below, so the list must get its
  // order from the scan: x outside, y inside. Saving one picture as PNG and one as BMP shows that
  // the file format plays no part.
  QImage a = Filled(40, 30, Qt::white);
  QImage b = a;
  b.setPixel(10, 2, qRgb(255, 255, 254));  // one channel off by one
  b.setPixel(3, 7, qRgb(0, 0, 0));
  b.setPixel(3, 4, qRgb(255, 0, 0));
  std::string first = Save(a, "a.png"), second = Save(b, "b.bmp");
  getAnswerPoint_(first.c_str(), second.c_str(), "D:\\pic\\diff.txt");
  // Column 3 comes before column 10, and within column 3 row 4 comes before row 7.
  EXPECT_EQ(Read("D:\\pic\\diff.txt"), Points({{3, 4}, {3, 7}, {10, 2}}));

  // A picture with itself: an empty file, also for a lossy format.
  QImage drawn = Filled(64, 48, Qt::yellow);
  QPainter(&drawn).fillRect(5, 5, 20, 30, QColor(12, 140, 200));
  std::string jpeg = Save(drawn, "self.jpg");
  getAnswerPoint_(jpeg.c_str(), jpeg.c_str(), "D:\\pic\\diff.txt");
  // The file held three points from the call above, so "" also shows that an old list is replaced
  // and not added to.
  EXPECT_EQ(Read("D:\\pic\\diff.txt"), "");
}

TEST_F(OrlimbTest, PicturesOfDifferentSizesCompareOverTheCommonArea) {
  // The common area is 10 by 10, the smaller width and the smaller height. Of the three changed
  // pixels only (9, 9) lies in it, and as its last corner it also shows that the scan reaches the
  // edge.
  QImage wide = Filled(20, 10, Qt::white);
  QImage tall = Filled(10, 20, Qt::white);
  wide.setPixel(15, 5, qRgb(1, 2, 3));  // outside the tall one
  tall.setPixel(5, 15, qRgb(1, 2, 3));  // outside the wide one
  tall.setPixel(9, 9, qRgb(1, 2, 3));
  std::string a = Save(wide, "wide.png"), b = Save(tall, "tall.png");
  getAnswerPoint_(a.c_str(), b.c_str(), "D:\\pic\\diff.txt");
  EXPECT_EQ(Read("D:\\pic\\diff.txt"), Points({{9, 9}}));
}

TEST_F(OrlimbTest, ComparePicCountsMatchingPointsOfTheList) {
  QImage standard = Filled(10, 10, Qt::white);
  QImage answer = standard;
  // Pixel (2, 3) is the one place where the two pictures differ, so a listed point inside them
  // fails to match only there. In the second case (2, 3) fails and (4, 4) matches, which gives 1 /
  // 2. In the third only (5, 5) lies inside the pictures, but the other three points still count
  // in the divisor: 1 / 4. In the last the lone 7 is no point, which leaves 1 / 1.
  answer.setPixel(2, 3, qRgb(0, 0, 255));
  std::string a = Save(standard, "std.png"), b = Save(answer, "ans.bmp");
  struct Case {
    const char* what;
    std::string points;
    double expected;
  } cases[] = {
      {"3 of 4 match", Points({{1, 1}, {2, 3}, {9, 9}, {0, 0}}), 0.75},
      {"plain line ends", "2\n3\n4\n4\n", 0.5},
      {"outside the pictures never matches", Points({{10, 0}, {0, -1}, {5, 5}, {100000, 2}}), 0.25},
      {"a last x without y is dropped", Points({{1, 1}}) + "7\r\r\n", 1.0},
  };
  for (const Case& c : cases) {
    Write("D:\\pic\\points.txt", c.points);
    EXPECT_DOUBLE_EQ(comparePic_(a.c_str(), b.c_str(), "D:\\pic\\points.txt"), c.expected) << c.what;
  }
  // An empty list can be read but has no points, so the quotient is 0.0 / 0.0, which is NaN. A
  // list that is missing gives 0.0 instead, as the next test shows.
  Write("D:\\pic\\points.txt", "");
  EXPECT_TRUE(std::isnan(comparePic_(a.c_str(), b.c_str(), "D:\\pic\\points.txt")));
}

TEST_F(OrlimbTest, MissingFilesAndFilesThatAreNoPicturesFailQuietly) {
  std::string good = Save(Filled(5, 5, Qt::white), "good.png");
  Write("D:\\pic\\fake.png", "this is not a picture");
  Write("D:\\pic\\points.txt", Points({{1, 1}}));
  // The three stand for a file with a picture's name but other content, a path with nothing there,
  // and a folder.
  for (const char* bad : {"D:\\pic\\fake.png", "D:\\pic\\none.png", "D:\\pic"}) {
    SCOPED_TRACE(bad);
    Write("D:\\pic\\keep.txt", "old");
    getAnswerPoint_(good.c_str(), bad, "D:\\pic\\keep.txt");
    // Both pictures are loaded before anything is written, so a failed load leaves the old point
    // file as it was.
    EXPECT_EQ(Read("D:\\pic\\keep.txt"), "old");
    EXPECT_EQ(comparePic_(bad, good.c_str(), "D:\\pic\\points.txt"), 0.0);
    EXPECT_FALSE(checkLin_(bad, "D:\\pic\\keep.txt", 0, 0, 0));
    // checklin writes its point file only after the picture is loaded, so "old" must survive here
    // too.
    EXPECT_EQ(Read("D:\\pic\\keep.txt"), "old");
  }
  // Here the pictures are good and the point list is missing, so the 0.0 comes from the list.
  EXPECT_EQ(comparePic_(good.c_str(), good.c_str(), "D:\\pic\\no-points.txt"), 0.0);
  EXPECT_EQ(comparePic_(nullptr, good.c_str(), "D:\\pic\\points.txt"), 0.0);
  // There is no result to look at; the test is that the call returns.
  getAnswerPoint_(good.c_str(), good.c_str(), nullptr);
  EXPECT_FALSE(checkLin_(good.c_str(), nullptr, 0, 0, 0));
}

TEST_F(OrlimbTest, CheckLinTellsStraightLinesOfAColour) {
  const QRgb ink = qRgb(200, 100, 50);
  auto draw = [&](const std::vector<std::pair<int, int>>& pixels) {
    // Black shares no channel value with the ink (200, 100, 50), so exactly the drawn pixels are
    // taken.
    QImage image = Filled(40, 40, Qt::black);
    for (auto [x, y] : pixels) image.setPixel(x, y, ink);
    return image;
  };
  std::vector<std::pair<int, int>> horizontal, vertical, diagonal, steep, shallow;
  for (int i = 2; i < 30; ++i) {
    horizontal.push_back({i, 5});
    vertical.push_back({7, i});
    // It starts with (2, 33) and (3, 32), so the slope is (33 - 32) / (2 - 3) = -1 and a negative
    // slope is covered.
    diagonal.push_back({i, 35 - i});
  }
  for (int i = 0; i < 15; ++i) steep.push_back({i + 3, 2 * i + 1});
  // The first two points are (0, 0) and (1, 0), which give slope 0; the third, (2, 1), is then off
  // that line and the answer is false.
  for (int i = 0; i < 30; ++i) shallow.push_back({i, i / 2});  // slope 1/2: integer slope 0
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;
    bool expected;
  } cases[] = {
      {"horizontal", horizontal, true},
      {"vertical", vertical, true},
      {"falling diagonal", diagonal, true},
      {"slope 2", steep, true},
      {"slope between 0 and 1", shallow, false},
      {"two pixels are too few", {{1, 1}, {2, 2}}, false},
      {"a stray pixel",
       [&] {
         auto p = horizontal;
         // In column order (20, 20) comes right after (20, 5). The first two points give slope 0
         // through y = 5, so the stray one ends the check with false.
         p.push_back({20, 20});
         return p;
       }(),
       false},
  };
  for (const Case& c : cases) {
    // Every case saves over the same picture and writes over the same point file, so the cases do
    // not depend on each other.
    std::string picture = Save(draw(c.pixels), "line.png");
    EXPECT_EQ(checkLin_(picture.c_str(), "D:\\pic\\line.txt", 200, 100, 50), c.expected) << c.what;
  }

  // The point file lists the taken pixels column by column; one matching
  // channel is enough, and only the low byte of each value counts.
  QImage image = draw({{4, 9}, {1, 1}});
  // Only the green of this pixel matches the ink, and that is enough for it to be taken.
  image.setPixel(4, 2, qRgb(9, 100, 9));
  std::string picture = Save(image, "mixed.bmp");
  // 200 + 256 = 456 has the low byte 200, and 100 - 512 = -412 has the low byte 100, so the colour
  // asked for is the ink again. The points (1, 1) and (4, 2) give the integer slope 0, which (4,
  // 9) does not fit, so the answer is false.
  EXPECT_FALSE(checkLin_(picture.c_str(), "D:\\pic\\line.txt", 200 + 256, 100 - 512, 50));
  // The list is written before the line is judged, so it is complete although the call answered
  // false.
  EXPECT_EQ(Read("D:\\pic\\line.txt"), Points({{1, 1}, {4, 2}, {4, 9}}));
}

TEST_F(OrlimbTest, WhiteOnAWhiteBackgroundTakesEveryPixel) {
  QImage image = Filled(6, 4, Qt::white);
  image.setPixel(2, 2, qRgb(0, 0, 0));
  std::string picture = Save(image, "white.png");
  // The 23 white pixels are all taken. The first two, (0, 0) and (0, 1), share a column, so every
  // later point would need x = 0; (1, 0) breaks that and the answer is false.
  EXPECT_FALSE(checkLin_(picture.c_str(), "D:\\pic\\line.txt", 255, 255, 255));
  std::vector<std::pair<int, int>> all;
  // The loops run x outside and y inside because the point file is compared as text and must have
  // the same order.
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 4; ++y)
      if (!(x == 2 && y == 2)) all.push_back({x, y});
  EXPECT_EQ(Read("D:\\pic\\line.txt"), Points(all));
}

TEST_F(OrlimbTest, LettersAreReadFromAPicture) {
  struct Case {
    const char* text;
    const char* font;
  } cases[] = {{"HELLO 2026", "DejaVu Sans"}, {"考试系统", "WenQuanYi Zen Hei"}};
  // The texts are handled as GBK: they are turned into UTF-8 for drawing and looked for as they
  // stand in the GBK answer. The Chinese case passes only if no blank is left between its
  // characters.
  for (const Case& c : cases) {
    QImage image = Filled(520, 120, Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setFont(QFont(c.font, 40));
    painter.drawText(QRect(10, 10, 500, 100), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(platform::text::GbkToUtf8Lossy(c.text)));
    // The painter must let go of the image before it is saved.
    painter.end();
    std::string picture = Save(image, "letters.png");
    const char* read = identifyLetter_(picture.c_str());
    ASSERT_NE(read, nullptr);
    // A search is used and not an equal test, because recognised text can carry line ends around
    // the letters.
    EXPECT_NE(std::string(read).find(c.text), std::string::npos) << "read: " << read;
  }
  Write("D:\\pic\\fake.png", "not a picture");
  // The call before this one read letters, so "" also shows that the kept text is cleared by each
  // call.
  EXPECT_STREQ(identifyLetter_("D:\\pic\\fake.png"), "");
  EXPECT_STREQ(identifyLetter_("D:\\pic\\missing.png"), "");
}

TEST_F(OrlimbTest, ExtractFilesUnpacksAPackIntoFoldersOfTheirOwnNames) {
  // The sources are a folder with a file and a subfolder, and a single file beside it, so the pack
  // has two entries at its top.
  velmora::test::WriteFile(*fs::ToNative("D:\\src\\素材\\std.bmp"), "BMP");
  velmora::test::WriteFile(*fs::ToNative("D:\\src\\素材\\sub\\p.txt"), "points");
  velmora::test::WriteFile(*fs::ToNative("D:\\src\\readme.txt"), "read me");
  squale::CFileListArchive writer("D:\\packs\\q.pak");
  ASSERT_TRUE(fs::CreateDirectories("D:\\packs"));
  ASSERT_TRUE(writer.PackList({"D:\\src\\素材", "D:\\src\\readme.txt"}, "D:\\packs\\q.pak"));

  ASSERT_TRUE(extractFiles_("D:\\packs\\q.pak", "D:\\answer"));
  // The packed folder appears under its own name in the answer folder; its members are not merged
  // into the folder above.
  EXPECT_EQ(Read("D:\\answer\\素材\\std.bmp"), "BMP");
  EXPECT_EQ(Read("D:\\answer\\素材\\sub\\p.txt"), "points");
  EXPECT_EQ(Read("D:\\answer\\readme.txt"), "read me");
  EXPECT_TRUE(fs::Exists("D:\\packs\\q.pak"));  // the pack stays

  // The three failures end at different places: a missing pack at the check for the file, a text
  // file at the reading of the tables, and a null before a pack object is made.
  EXPECT_FALSE(extractFiles_("D:\\packs\\none.pak", "D:\\answer"));
  Write("D:\\packs\\text.pak", "no file list here");
  EXPECT_FALSE(extractFiles_("D:\\packs\\text.pak", "D:\\answer2"));
  EXPECT_FALSE(extractFiles_(nullptr, "D:\\answer"));
}

TEST_F(OrlimbTest, ExtractFilesRefusesNamesThatLeaveTheFolder) {
  // The member name has two letters so that ".." can take its place without changing the length of
  // the pack or the position of anything in it.
  velmora::test::WriteFile(*fs::ToNative("D:\\src2\\ab"), "escape");
  squale::CFileListArchive writer("D:\\packs\\evil.pak");
  ASSERT_TRUE(fs::CreateDirectories("D:\\packs"));
  ASSERT_TRUE(writer.PackList({"D:\\src2\\ab"}, "D:\\packs\\evil.pak"));
  std::string pack = Read("D:\\packs\\evil.pak");
  // The search runs from the end, where the pack keeps its tables, and so takes the last "ab" in
  // the file.
  size_t at = pack.rfind("ab");
  // Without this check a failed search would make replace throw std::out_of_range.
  ASSERT_NE(at, std::string::npos);
  pack.replace(at, 2, "..");
  Write("D:\\packs\\evil.pak", pack);
  EXPECT_FALSE(extractFiles_("D:\\packs\\evil.pak", "D:\\box\\answer"));
  EXPECT_FALSE(fs::Exists("D:\\box\\escape"));
  EXPECT_EQ(Read("D:\\box\\answer\\.."), "<missing>");
}

// What a picture grader's ExtractFiles line runs in the answer folder: a
// candidate's link or hard link where a member lands is replaced by the
// member, or the call fails; nothing outside changes, as root and as the
// ordinary user.
TEST_F(OrlimbTest, ExtractFilesReplacesOrRefusesALinkWhereAMemberLandsAndChangesNothingOutside) {
  velmora::test::WriteFile(*fs::ToNative("D:\\src\\SRC\\m.txt"), helpers::kMemberBytes);
  ASSERT_TRUE(fs::CreateDirectories("D:\\packs"));
  squale::CFileListArchive writer("D:\\packs\\q.pak");
  ASSERT_TRUE(writer.PackList({"D:\\src\\SRC"}, "D:\\packs\\q.pak"));
  // The links are planted and checked with std::filesystem, which needs native paths, while the
  // export gets the Windows ones.
  const fsys::path answer = *fs::ToNative("D:\\answer"), outside = *fs::ToNative("D:\\outside");
  for (const bool ordinary : {false, true}) {
    // Only root can change to another user, so the second round is run only when the test itself
    // runs as root.
    if (ordinary && geteuid() != 0) continue;  // this user already is the ordinary one
    for (const auto& c : helpers::PlantedLinks()) {
      // A member folder, and for a folder link the answer folder itself.
      for (const fsys::path& landing : {answer / "SRC", answer}) {
        // The kinds of link marked as replaced are tried only at the member's folder, not in place
        // of the answer folder.
        if (c.replaced && landing == answer) continue;
        SCOPED_TRACE(std::string(c.label) + " at " + landing.filename().string() + (ordinary ? ", as nobody" : ""));
        // Each case starts from nothing. remove_all deletes a link itself and does not follow it,
        // so a link left by the last case does no harm here.
        fsys::remove_all(answer);
        fsys::remove_all(outside);
        helpers::MakeOutside(outside);
        c.plant(landing, outside);
        // The outcome travels as text because the run as the ordinary user hands back a string.
        // Anything other than "1" or "0" is shown as the failure by the ASSERT below.
        const auto extract = [&]() -> std::string { return extractFiles_("D:\\packs\\q.pak", "D:\\answer") ? "1" : "0"; };
        const std::string result = ordinary ? velmora::test::AsOrdinaryUser(root_.root(), extract) : extract();
        ASSERT_TRUE(result == "1" || result == "0") << result;
        // Both outcomes are allowed, so the check is told which one came and judges the landing
        // place and the outside folder by it; "" means that it found nothing wrong.
        EXPECT_EQ(helpers::CheckPlanted(c, landing, outside, result == "1"), "");
      }
    }
  }
}

// A file cannot be created where a folder of that name stands: the call fails.
TEST_F(OrlimbTest, AMemberFileThatCannotBeCreatedFailsTheCall) {
  velmora::test::WriteFile(*fs::ToNative("D:\\src3\\a.txt"), "a");
  velmora::test::WriteFile(*fs::ToNative("D:\\src3\\b.txt"), "b");
  squale::CFileListArchive writer("D:\\packs\\two.pak");
  ASSERT_TRUE(fs::CreateDirectories("D:\\packs"));
  ASSERT_TRUE(writer.PackList({"D:\\src3\\a.txt", "D:\\src3\\b.txt"}, "D:\\packs\\two.pak"));
  // Both names are taken by folders, so the first file fails whichever order the pack has.
  ASSERT_TRUE(fs::CreateDirectories("D:\\out\\a.txt"));
  ASSERT_TRUE(fs::CreateDirectories("D:\\out\\b.txt"));
  EXPECT_FALSE(extractFiles_("D:\\packs\\two.pak", "D:\\out"));
}

}  // namespace
