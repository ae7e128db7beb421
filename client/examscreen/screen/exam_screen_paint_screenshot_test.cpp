// The exam screen's pictures against golden PNGs: the background (357, or
// 302 for the record kinds '3' and '4') stretched over the whole client area
// of each template, and the candidate's photo in box 1044 — drawn from a
// picture file written by python3, or nothing for a corrupt or missing one.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstring>
#include <memory>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/pictures/quadrant_photo_testing.h"
#include "platform/fs/fs.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace velmora::examscreen {
namespace {

// On the exam computers' screen: the window is fitted to it.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

constexpr char kCandidate[] = "2014000001";

class ExamScreenPictures : public velmora::test::ExamScreenSuite {
 protected:
  // A screen of the template over a one-question paper in D:\KS.
  std::unique_ptr<CExamScreenDlg> Open(int templateId, char recordKind) {
    velmora::test::PaperDescription p;
    velmora::test::PaperQuestion q;
    q.text = "{\\rtf1\\ansi Which device stores data permanently?\\par}&&H&&\r\nA\r\nB";
    q.tag = "DX1";
    q.standard = "B";
    p.categories = {{"单项选择题", 0, 0, "2", {q}}};
    p.files.push_back({"Temp.TTS", std::string(12, '\0')});
    std::string error;
    EXPECT_TRUE(velmora::test::WritePaperFolder(p, 0x29, folder_, &error)) << error;
    EnvRuleInfo settings{};
    std::strcpy(settings.PaperFolder, "D:\\KS");
    std::memset(settings.TestSets, '0', 30);
    settings.TestSets[22] = recordKind;
    StudentInfoRecord candidate{};
    std::strcpy(candidate.ExamineeID, kCandidate);
    auto screen = std::make_unique<CExamScreenDlg>(&owner_);
    screen->SetExamContext(settings, candidate, EnvRuleEntry{}, {});
    screen->SetPaperKey(0x29);
    EXPECT_TRUE(screen->Create(templateId));
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    return screen;
  }

  // What the screen paints itself, without its controls, at half size.
  static QImage Background(CExamScreenDlg& screen) {
    QImage image(screen.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    screen.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }

  static QImage Photo(CExamScreenDlg& screen) {
    return screen.photo()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // True when every pixel has the colour of the first.
  static bool Plain(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
  }

  QWidget owner_;
  const std::filesystem::path folder_ = root_->drive('D') / "KS";
};

TEST_F(ExamScreenPictures, BackgroundByRecordKind) {
  EnvRuleInfo settings{};
  const struct {
    char kind;
    int picture;
  } rows[] = {{'3', 302}, {'4', 302}, {'0', 357}, {'1', 357}, {'5', 357}, {'\0', 357}};
  for (const auto& row : rows) {
    settings.TestSets[22] = row.kind;
    EXPECT_EQ(CExamScreenDlg::BackgroundPicture(settings), row.picture) << int(row.kind);
  }
}

TEST_F(ExamScreenPictures, Template354WithThePhoto) {
  ASSERT_TRUE(velmora::test::WriteQuadrantPhoto(folder_ / "2014000001.JPG"));
  auto screen = Open(354, '0');
  EXPECT_EQ(screen->photoPath(), "D:\\KS\\2014000001.JPG");
  EXPECT_TRUE(velmora::test::MatchesGolden(Background(*screen), "client/examscreen/screen/golden/exam_screen_357.png"));
  const QImage photo = Photo(*screen);
  EXPECT_TRUE(velmora::test::MatchesGolden(photo, "client/examscreen/screen/golden/exam_screen_photo.png", 0, 0));
  // The quadrants of the file fill the box.
  const int w = photo.width(), h = photo.height();
  EXPECT_EQ(photo.pixelColor(w / 4, h / 4), QColor(255, 0, 0));
  EXPECT_EQ(photo.pixelColor(3 * w / 4, h / 4), QColor(0, 160, 0));
  EXPECT_EQ(photo.pixelColor(w / 4, 3 * h / 4), QColor(0, 0, 255));
  EXPECT_EQ(photo.pixelColor(3 * w / 4, 3 * h / 4), QColor(255, 255, 0));
}

TEST_F(ExamScreenPictures, Template422DateKindWithACorruptPhoto) {
  velmora::test::WriteFile(folder_ / "2014000001.JPG", std::string("\xff\xd8\xff\xe0 not really", 15));
  auto screen = Open(422, '3');
  EXPECT_EQ(screen->photoPath(), "D:\\KS\\2014000001.JPG");
  EXPECT_TRUE(velmora::test::MatchesGolden(Background(*screen), "client/examscreen/screen/golden/exam_screen_302.png"));
  const QImage photo = Photo(*screen);
  EXPECT_TRUE(Plain(photo));
  EXPECT_TRUE(velmora::test::MatchesGolden(photo, "client/examscreen/screen/golden/exam_screen_no_photo.png", 0, 0));
}

TEST_F(ExamScreenPictures, NoPhotoAndNoDefaultPhotoDrawNothing) {
  // A program folder without DefaultPhoto.JPG, and no photo of the candidate.
  const std::filesystem::path programs = root_->root() / "programs";
  std::filesystem::create_directories(programs);
  platform::fs::SetProgramFolder(programs);
  auto screen = Open(421, '4');
  platform::fs::SetProgramFolder(velmora::test::BinDir());
  EXPECT_FALSE(screen->windowGone());
  EXPECT_EQ(screen->photoPath(), (programs / "DefaultPhoto.JPG").string());
  EXPECT_TRUE(Plain(Photo(*screen)));
}

}  // namespace
}  // namespace velmora::examscreen
