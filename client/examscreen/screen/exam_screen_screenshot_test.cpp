// The exam screen of template 354 with a choice question shown, on an Xvfb
// display, compared with a golden PNG. The screen is larger than the test
// display, so the window renders itself (controls and hosted Feltran
// included) instead of being read back from the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "platform/controlhost/register_server.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

// Initialised at namespace scope, so the Qt application is set up on the Xvfb screen before the
// test body creates its first widget.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

TEST(ExamScreenShot, ChoiceQuestionOnTemplate354) {
  velmora::test::TempRoot root;
  // The screen hosts these controls, so they are registered into the temporary root before it is
  // created; a failed one ends the test by name.
  for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
    ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  velmora::test::PaperDescription p;
  velmora::test::PaperQuestion q;
  q.text = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\\f0\\fs28 "
           "Which device stores data permanently?\\par A. RAM\\par B. Hard disk\\par C. Cache\\par}"
           "&&H&&\r\nA\r\nB\r\nC";
  q.tag = "DX1";
  q.standard = "B";
  q.candidate = "B";
  // Copied after q is complete, so DX2 differs only in its tag and its empty answer: one question
  // answered B, one still open.
  velmora::test::PaperQuestion q2 = q;
  q2.tag = "DX2";
  q2.candidate = "";
  p.categories = {{"单项选择题", 0, 0, "2", {q, q2}}, {"判断题", 3, 0, "1", {q}}, {"Word操作题", 4, 2, "", {q}}};
  p.files.push_back({"Temp.TTS", std::string(12, '\0')});
  std::string error;
  // The key and folder must match what the screen gets below: 0x29 in SetPaperKey, and drive D's
  // KS as "D:\KS".
  ASSERT_TRUE(velmora::test::WritePaperFolder(p, 0x29, root.drive('D') / "KS", &error)) << error;

  EnvRuleInfo settings{};
  std::strcpy(settings.PaperFolder, "D:\\KS");
  // Fills in the character '0', not zero bytes.
  std::memset(settings.TestSets, '0', 30);
  std::strcpy(settings.EnvText20, "计算机应用能力考试");
  StudentInfoRecord candidate{};
  std::strcpy(candidate.ExamineeID, "2014000001");
  std::strcpy(candidate.ExamineeName, "张三");
  std::strcpy(candidate.StartTime, "09:00");
  std::strcpy(candidate.EndTime, "10:30");
  // Declared before the screen, so it is destroyed after the dialog that holds its address.
  QWidget owner;
  CExamScreenDlg screen(&owner);
  screen.SetExamContext(settings, candidate, EnvRuleEntry{}, {});
  screen.SetPaperKey(0x29);
  ASSERT_TRUE(screen.Create(354));
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  // Nothing here selects a question: creating the screen and running its events must have done so.
  ASSERT_TRUE(screen.questionSelected());
  EXPECT_TRUE(velmora::test::FitsScreen(&screen));
  EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(screen.frameGeometry()));
  // Moved only after the checks above, which therefore judge the position the screen took by
  // itself.
  screen.move(0, 0);
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  EXPECT_TRUE(velmora::test::MatchesGolden(screen.grab().toImage().convertToFormat(QImage::Format_RGB32),
                                           "client/examscreen/screen/golden/exam_screen_354.png", 0.03, 12));
}

}  // namespace
}  // namespace velmora::examscreen
