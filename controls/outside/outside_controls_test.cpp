// The typing and the recording control through the exam screen's wrappers:
// the typing control shows the question's text above its box, takes the
// candidate's keys once started and leaves the answer file that Ravelle
// reads; the recording control leaves a wave file that Python's wave reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <filesystem>

#include "client/examscreen/controls/hl_recode_wav.h"
#include "client/examscreen/controls/tarnwick.h"
#include "helpers/ravelle/ravelle.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

using namespace velmora::examscreen;

// The Qt application has to exist before the first widget, and the fixture holds its dialog by
// value, so this is set up during static initialisation, ahead of any test.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// The temporary root and the control registration are shared by the suite, while gtest builds a
// fresh fixture object, and so a fresh dialog_, for each test.
class OutsideControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    for (const char* file : {"Tarnwick.ocx", "HLRecodeWav.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    // From here on a path such as "D:\\KS0101" resolves below the temporary root, which is why the
    // tests create the same folders through root_->drive('d').
    platform::fs::SetSystemRoot(root_->root());
    platform::registry::ResetForTests();
  }

  inline static velmora::test::TempRoot* root_ = nullptr;
  QWidget dialog_;
};

// In C++20 a u8 literal has the type char8_t, which std::string does not take; reading its bytes
// through a char pointer is permitted.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST_F(OutsideControls, TypingControlShowsTheTextAboveTheBoxAndLeavesTheAnswerFileRavelleReads) {
  platform::time::FakeClock clock;
  // Typing time comes from the difference of two clock readings, so with a fake clock only
  // Advance() decides the seconds in the answer file.
  platform::time::SetClock(&clock);
  const std::filesystem::path folder = root_->drive('d') / "KS0101";
  std::filesystem::create_directories(folder);

  dialog_.resize(420, 320);
  CTarnwick typing;
  ASSERT_TRUE(typing.Create(QRect(10, 10, 400, 300), &dialog_, 1144));
  ASSERT_FALSE(typing.GetControl()->IsPlaceholder());
  typing.GetControl()->hide();  // as the exam screen opens it
  // Showing a parent does not show a child that was hidden explicitly, so the control stays hidden
  // until Show() and the later visibility check proves something.
  dialog_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  typing.QuestionShown();
  typing.SetCandidateNumber("2026010101");
  typing.SetPaperKey(4660);
  // Ready() in the control wants ticket, folder and positive minutes; so far only the ticket of
  // these is set, and the paper key does not count towards it.
  EXPECT_EQ(typing.IsStartEnabled(), 0) << "no folder and minutes yet";
  // "你好 world" with its Chinese as the RTF writes it (\'hh, GBK).
  typing.SetQuestionRtf("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                        "\\f0\\fs24 \\'c4\\'e3\\'ba\\'c3 world\\par}");
  typing.SetTypingMinutes("10");
  typing.SetPaperFolder("D:\\KS0101");
  typing.Show();
  EXPECT_TRUE(typing.GetControl()->isVisible()) << "the control shows itself";
  auto* text = typing.GetControl()->findChild<QTextEdit*>("typingText");
  auto* edit = typing.GetControl()->findChild<QPlainTextEdit*>("typing");
  ASSERT_TRUE(text && edit);
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(edit->isVisible());
  // The trim allows for a paragraph end that \par may leave behind the text.
  EXPECT_EQ(text->toPlainText().trimmed().toStdString(), Utf8(u8"你好 world"));
  EXPECT_LE(text->geometry().bottom(), edit->geometry().top()) << "the text stands above the box";
  EXPECT_TRUE(edit->isReadOnly()) << "no typing before the start";
  EXPECT_NE(typing.IsStartEnabled(), 0);

  // The control takes its start tick while the typing starts, so the clock must not be advanced
  // before this point.
  typing.PrepareStart();
  typing.StartTyping();
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_TRUE(edit->hasFocus()) << "the box takes the keys at once";
  // Chinese arrives from the input method, the rest as key presses.
  QInputMethodEvent chinese;
  chinese.setCommitString(QString::fromUtf8(Utf8(u8"你好")));
  // sendEvent() delivers at once and does not take ownership, so an event on the stack will do; a
  // posted one would have to live on the heap.
  QApplication::sendEvent(edit, &chinese);
  // The typed text stops short of the question's "world", so that the answer and the standard text
  // read back below cannot be mistaken for each other.
  QTest::keyClicks(edit, " wor");
  EXPECT_TRUE(text->isVisible()) << "the text to copy stays while the candidate types";
  // Finish() divides milliseconds by 1000, giving 95 s used. The file then holds 600 s in total
  // and 505 s remaining, not the 95 itself.
  clock.Advance(95'000);
  typing.HandIn();
  // The hand-in reads the clock, so the fake one is removed only after it, and before the local
  // object goes out of scope.
  platform::time::SetClock(nullptr);
  ASSERT_TRUE(std::filesystem::exists(folder / "2026010101HZ.HLA"));

  platform::module::Library ravelle("Ravelle.dll");
  ASSERT_TRUE(ravelle.IsLoaded()) << ravelle.error();
  auto getS = ravelle.Function<GetSAnswerFunction>("GetSAnswer");
  auto getT = ravelle.Function<GetSTimeFunction>("GetSTime");
  auto getB = ravelle.Function<GetBAnswerFunction>("GetBAnswer");
  ASSERT_TRUE(getS && getT && getB);
  char buffer[kTypedAnswerBufferSize] = {};
  int32_t length = -1;
  ASSERT_EQ(getS("4660", "2026010101", "D:\\KS0101", buffer, &length, sizeof buffer), kRavelleOk);
  // The length returned by the call sets the end of the string, not a terminator. A plain literal
  // is in the compiler's execution character set, unlike the u8 ones used for Qt above.
  EXPECT_EQ(std::string(buffer, length), "你好 wor");
  int32_t seconds = -1;
  ASSERT_EQ(getT("4660", "2026010101", "D:\\KS0101", &seconds), kRavelleOk);
  EXPECT_EQ(seconds, 95);
  char* standard = getB("4660", "2026010101", "D:\\KS0101");
  EXPECT_STREQ(standard, "你好 world");
  // The returned text belongs to the caller and is released with free(); a null or empty result is
  // left alone.
  if (standard && *standard) free(standard);
  // The file is scrambled with the paper key: another key cannot read it.
  EXPECT_NE(getS("4661", "2026010101", "D:\\KS0101", buffer, &length, sizeof buffer), kRavelleOk);
}

TEST_F(OutsideControls, RecordingControlRecordsIntoTheNamedFile) {
  const std::filesystem::path folder = root_->drive('d') / "REC";
  std::filesystem::create_directories(folder);
  CHlRecodeWav recorder;
  ASSERT_TRUE(recorder.Create(QRect(0, 0, 10, 10), &dialog_, 1105));
  ASSERT_FALSE(recorder.GetControl()->IsPlaceholder());
  std::string name = "D:\\REC\\answer.wav";
  // The control writes the complete file within this call, so the reader can open it straight away
  // without waiting.
  recorder.SetRecordFile(name);
  std::string out;
  const std::string script =
      "import sys, wave\n"
      "w = wave.open(sys.argv[1])\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", script, (folder / "answer.wav").string()}, &out), 0);
  // One channel, 2 bytes a sample, 8000 Hz and 8000 frames: 16000 data bytes / 2 = 8000 samples,
  // which is one second.
  EXPECT_EQ(out, "1 2 8000 8000\n");
}

}  // namespace
