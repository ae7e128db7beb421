// The client's small, result and waiting dialogs: countdowns on injected
// timers, Check.dll read back by an independent Python reader, the gap text
// written with a Python encoder of the block's scrambling, and the editors
// and answer areas through the registered stand-in controls.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/app/answer_entry_dlg.h"
#include "client/app/app_choice_dlg.h"
#include "client/app/check_file.h"
#include "client/app/exam_end_dlg.h"
#include "client/app/finish_picture_dlg.h"
#include "client/app/mark_result_dlg.h"
#include "client/app/result_report_dlg.h"
#include "client/app/review_password_dlg.h"
#include "client/app/server_ip_dlg.h"
#include "client/app/update_download_dlg.h"
#include "client/app/wait_start_dlg.h"
#include "client/link/client_messages.h"
#include "foundation/share/gap_text.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/shm/shm.h"
#include "platform/time/clock.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

namespace fs = std::filesystem;
using velmora::test::TempRoot;

// The initialiser runs for its effect during static initialisation, so the offscreen Qt
// application is asked for before a test body creates a widget. The value itself is not read in
// this file.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

// Gives each test its own temporary system root, a reset registry and a fake clock. Dialog timers
// come from timers_, so a countdown moves only when a test calls Advance, and thirty seconds pass
// without waiting.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    platform::registry::ResetForTests();
    // The replaced source is kept because the setting is global and must be put back in TearDown.
    previous_ = platform::ui::SetTimerSource(&timers_);
    // The bitmap and the default photo that some tests expect are looked up in the program folder,
    // so it points at the build's output here.
    platform::fs::SetProgramFolder(velmora::test::BinDir());
    // WriteCheckFile and the review password dialog write into this folder. One test relies on a
    // folder below it not existing.
    fs::create_directories(root_.drive('C') / "KS");
  }
  void TearDown() override {
    // This must happen while timers_ is still alive: the members are destroyed after TearDown, and
    // the global source would otherwise point at a dead object.
    platform::ui::SetTimerSource(previous_);
    // Some tests move the program folder to the temporary root, so the override is dropped
    // whichever value it has by now.
    platform::fs::SetProgramFolder({});
  }
  // The assertion returns from this helper only. A failed registration marks the test as failed,
  // but the test body goes on.
  void RegisterStandins() {
    for (const char* file : {"FeltranStandin.ocx", "PernockStandin.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  // Runs a Python program; its standard output.
  static std::string Python(const std::string& program, const std::vector<std::string>& args = {}) {
    // With -c, Python puts "-c" in sys.argv[0], so the first entry of args is sys.argv[1] in the
    // program.
    std::vector<std::string> argv{velmora::test::Python(), "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    // A non-zero exit is recorded as a failure, yet the output gathered so far is still returned
    // for the caller's own comparison.
    EXPECT_EQ(velmora::test::Run(argv, &out), 0) << program;
    return out;
  }

  TempRoot root_;
  // Declared before timers_, which holds on to it: members are built in this order and destroyed
  // in reverse.
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previous_ = nullptr;
};

// An independent reader of Check.dll, from the file's description.
constexpr const char* kCheckReader = R"(
import sys
data = open(sys.argv[1], 'rb').read()
plain = bytes((((b >> 3) | (b << 5)) & 0xFF) ^ 0xA7 for b in data)
head, tail = plain[:50], plain[-50:]
assert head.isdigit() and tail.isdigit(), plain
sys.stdout.write('%d:%s' % (len(data), plain[50:-50].decode('ascii')))
)";

// A file is 50 digits, the password and 50 more digits, all scrambled byte by byte. An empty
// password therefore gives 100 bytes and "123456" gives 106. The seventh digit of "1234567" is
// dropped, so that row expects the same 106 bytes.
TEST_F(DialogsTest, CheckFileReadBackByAnIndependentReader) {
  const struct {
    const char* password;
    const char* expected;
  } cases[] = {{"", "100:"}, {"7", "101:7"}, {"123456", "106:123456"}, {"1234567", "106:123456"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteCheckFile("C:\\KS", c.password));
    const fs::path file = root_.drive('C') / "KS" / "Check.dll";
    EXPECT_EQ(Python(kCheckReader, {file.string()}), c.expected) << c.password;
    // The expected text is a three-digit length, a colon and the password, so substr(4) leaves the
    // password: "101:7" becomes "7" and "100:" becomes an empty string.
    EXPECT_EQ(ReadCheckPassword(velmora::test::ReadFile(file)), std::string(c.expected).substr(4)) << c.password;
  }
  // Five bytes cannot hold the two 50-digit ends, so no password comes back, which differs from an
  // empty password.
  EXPECT_FALSE(ReadCheckPassword("short"));
  // One byte too many (50 + 2 + 50 + 1 = 103) shifts the closing digits, and the reader has to
  // refuse the file.
  EXPECT_FALSE(ReadCheckPassword(BuildCheckFile("12") + "x"));
}

// The two advances add up to exactly 30000 ms, which pins the moment of closing to the last
// millisecond. The file is compared byte for byte, so BuildCheckFile has to give the same bytes
// each time for the same password.
TEST_F(DialogsTest, ReviewPasswordLeftAloneWritesTheDefaultAfterThirtySeconds) {
  CReviewPasswordDlg dialog;
  dialog.SetFolder("C:\\KS");
  dialog.Prepare();
  dialog.show();
  timers_.Advance(29999);
  EXPECT_TRUE(dialog.isVisible());
  timers_.Advance(1);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('C') / "KS" / "Check.dll"), BuildCheckFile(""));
}

TEST_F(DialogsTest, ReviewPasswordKeepsSixDigitsAndRetriesAnUnwritableFolder) {
  CReviewPasswordDlg dialog;
  dialog.SetFolder("C:\\KS\\missing\\");
  dialog.Prepare();
  dialog.show();
  // The letter is refused and the digits 1 to 6 fill the box, so the final 7 finds no room.
  QTest::keyClicks(dialog.codeBox(), "12a34567");
  EXPECT_EQ(dialog.codeBox()->text(), "123456");
  QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible()) << "a file that cannot be written keeps the dialog open";
  // The folder is changed after Prepare and without reopening the dialog, so the next click has to
  // use the new one.
  dialog.SetFolder("C:\\KS");
  QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(ReadCheckPassword(velmora::test::ReadFile(root_.drive('C') / "KS" / "Check.dll")), "123456");
}

// Each block has its own dialog on the shared fake timers. The windows survive ten ticks of 1000
// ms and close on the eleventh.
TEST_F(DialogsTest, CountdownDialogsEndOnTheirLastTick) {
  {
    CAppChoiceDlg choice;
    choice.Prepare();
    choice.show();
    timers_.Advance(10000);
    EXPECT_TRUE(choice.isVisible());
    timers_.Advance(1000);
    EXPECT_FALSE(choice.isVisible());
    EXPECT_EQ(choice.result(), 2) << "DreamWeaver after 11 ticks";
    EXPECT_EQ(choice.windowTitle(), "HLVM_APPCHOICE");
  }
  {
    CAppChoiceDlg choice;
    choice.Prepare();
    choice.show();
    QTest::mouseClick(choice.frontPageButton(), Qt::LeftButton);
    EXPECT_EQ(choice.result(), 1);
    // A choice by button must also stop the countdown. A timer left running could end the dialog a
    // second time with the default result.
    EXPECT_EQ(timers_.running(), 0);
  }
  {
    CExamEndDlg end;
    end.Prepare();
    end.show();
    EXPECT_EQ(end.pos(), QPoint(0, 0));
    EXPECT_EQ(end.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_TRUE(end.windowFlags() & Qt::WindowStaysOnTopHint);
    timers_.Advance(10000);
    EXPECT_TRUE(end.isVisible());
    timers_.Advance(1000);
    EXPECT_FALSE(end.isVisible());
    EXPECT_EQ(end.result(), 2);
  }
}

// QDialog by default rejects on Escape and presses a default button on Return. close() returns
// false when the close event was ignored, so both ways out are checked here.
TEST_F(DialogsTest, SwallowedKeysAndIgnoredCloseKeepTheDialogOpen) {
  CExamEndDlg end;
  end.Prepare();
  end.show();
  QTest::keyClick(&end, Qt::Key_Escape);
  QTest::keyClick(&end, Qt::Key_Return);
  EXPECT_FALSE(end.close());
  EXPECT_TRUE(end.isVisible());
}

TEST_F(DialogsTest, UpdateNoticeDotsWrapAtSixty) {
  CUpdateDownloadDlg notice;
  notice.Open();
  // Sixty ticks give sixty dots. The 61st tick empties the text instead of adding a dot, and the
  // 62nd starts again with one.
  timers_.Advance(60000);
  EXPECT_EQ(notice.dots()->text(), QString(60, '.'));
  timers_.Advance(1000);
  EXPECT_EQ(notice.dots()->text(), "");
  timers_.Advance(1000);
  EXPECT_EQ(notice.dots()->text(), ".");
  notice.Close();
  EXPECT_FALSE(notice.isVisible());
  EXPECT_EQ(timers_.running(), 0);
}

TEST_F(DialogsTest, ServerAddressReturnsDottedText) {
  std::string address = "192.168.1.10";
  {
    CServerIpDlg dialog;
    // The dialog works on the caller's string through this pointer, so the string has to outlive
    // it. Cancel must leave it untouched and OK writes the new text into it.
    dialog.SetAddressText(&address);
    dialog.Prepare();
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "HLVM_CONFIG");
    EXPECT_EQ(dialog.addressCtrl()->Text(), "192.168.1.10");
    // The fields count from 0, so field(3) is the last part of the address. It is cleared first
    // because typed keys would be added to the "10" already there.
    dialog.addressCtrl()->field(3)->clear();
    QTest::keyClicks(dialog.addressCtrl()->field(3), "299");  // the field refuses above 255
    QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 2);
    EXPECT_EQ(address, "192.168.1.10");
  }
  CServerIpDlg dialog;
  dialog.SetAddressText(&address);
  dialog.Prepare();
  dialog.show();
  dialog.addressCtrl()->field(3)->clear();
  QTest::keyClicks(dialog.addressCtrl()->field(3), "25");
  QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(address, "192.168.1.25");
  // A text that is no address leaves empty fields, read as 0.
  dialog.addressCtrl()->SetText("300.7.x");
  // 300 is above 255 and x is no number, so those fields are empty, as is the missing fourth one.
  // Only the 7 is kept.
  EXPECT_EQ(dialog.addressCtrl()->Text(), "0.7.0.0");
}

TEST_F(DialogsTest, FinishPictureShowsTheStepsAndNeedsItsBitmap) {
  // Zeroing the record makes the fields that are not filled read as empty strings.
  StudentInfoRecord candidate{};
  std::strcpy(candidate.ExamineeID, "2301001");
  {
    CFinishPictureDlg dialog;
    EXPECT_TRUE(dialog.hasBitmap());
    dialog.SetStudentInfo(candidate);
    dialog.ShowFullSize(true);
    EXPECT_EQ(dialog.size(), QSize(1024, 768));
    // Centred: as much of it lies left of the screen as right, above as
    // below (on a 1024 x 768 screen it covers every pixel).
    const QRect screen = QGuiApplication::primaryScreen()->geometry(), shown = dialog.geometry();
    // QRect::right() is left + width - 1, so both sides of the comparison are gaps to the screen's
    // edge. On a screen 800 pixels wide the window starts at -112 and ends at 911, and 799 - 911
    // is also -112. The check needs a screen of even width, since an odd difference cannot be
    // halved.
    EXPECT_EQ(shown.left() - screen.left(), screen.right() - shown.right());
    EXPECT_EQ(shown.top() - screen.top(), screen.bottom() - shown.bottom());
    dialog.SetText("正在上传考试结果");
    EXPECT_EQ(dialog.numberBox()->Text(), "2301001");
    EXPECT_EQ(dialog.stepBox()->text(), QStringLiteral("正在上传考试结果"));
    dialog.ShowFullSize(false);
    EXPECT_FALSE(dialog.isVisible());
  }
  // The temporary root holds no bitmap, so the constructor's lookup fails.
  platform::fs::SetProgramFolder(root_.root());
  CFinishPictureDlg bare;
  EXPECT_FALSE(bare.hasBitmap()) << "a missing bitmap leaves the window unpainted";
}

TEST_F(DialogsTest, WaitingScreenCountsDownAndEndsAfterTheLastSecond) {
  // 3700 seconds are 3600 + 60 + 40. Below one hour the hour part is left out altogether.
  EXPECT_EQ(CountdownText(3700), "01:01:40");
  EXPECT_EQ(CountdownText(59), "00:59");
  {
    CWaitStartDlg dialog;
    // A countdown of zero still waits for the first tick, then ends with result 1.
    dialog.SetCountdown(0);
    dialog.Prepare();
    dialog.show();
    timers_.Advance(1000);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 1);
  }
  CWaitStartDlg dialog;
  dialog.SetCountdown(3700);
  dialog.Prepare();
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "HLVM_WAIT");
  // The clock is filled by ticks, not by Prepare. The first tick shows the full 3700 seconds and
  // the second shows 3699, so the display runs one tick behind the start.
  EXPECT_EQ(dialog.clock()->text(), "00:00");
  timers_.Advance(1000);
  EXPECT_EQ(dialog.clock()->text(), "01:01:40");
  timers_.Advance(1000);
  EXPECT_EQ(dialog.clock()->text(), "01:01:39");
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_FALSE(dialog.close());
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogsTest, WaitingScreenShowsFieldsAsTheyAreAndFallsBackForThePhoto) {
  EnvRuleInfo settings{};
  std::strcpy(settings.PaperFolder, "C:\\KS");
  std::strcpy(settings.EnvText20, "信息技术考试");
  StudentInfoRecord candidate{};
  std::strcpy(candidate.ExamineeID, "2301001");
  std::strcpy(candidate.ClientID, "NULL");
  std::strcpy(candidate.StartTime, "09:00");
  ElectModRecord module{};
  {
    // The candidate's own photo.
    QImage photo(30, 40, QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so it is filled before it is saved.
    photo.fill(Qt::red);
    ASSERT_TRUE(photo.save(QString::fromStdString((root_.drive('C') / "KS" / "2301001.JPG").string()), "JPEG"));
    CWaitStartDlg dialog;
    dialog.SetRecords(settings, candidate, module);
    dialog.Prepare();
    EXPECT_EQ(dialog.photoPath(), "C:\\KS\\2301001.JPG");
    ASSERT_FALSE(dialog.photo().isNull());
    EXPECT_EQ(dialog.photo().size(), QSize(30, 40));
    // The word "NULL" in a record is shown as it stands and is not taken for a missing value.
    EXPECT_EQ(dialog.box(1055)->Text(), "NULL");
    // Only the start time was filled in, so nothing follows the dash.
    EXPECT_EQ(dialog.box(1058)->Text(), "09:00 - ");
    EXPECT_EQ(dialog.box(1063)->Text(), "信息技术考试");
  }
  fs::remove(root_.drive('C') / "KS" / "2301001.JPG");
  {
    CWaitStartDlg dialog;
    dialog.SetRecords(settings, candidate, module);
    dialog.Prepare();
    EXPECT_EQ(dialog.photoPath(), (velmora::test::BinDir() / "DefaultPhoto.JPG").string());
    EXPECT_FALSE(dialog.photo().isNull());
  }
  // Neither photo: an empty frame. A photo that is no picture: the same.
  platform::fs::SetProgramFolder(root_.root());
  // The default photo is out of reach as well by now, so a failed decode has nothing to fall back
  // on.
  velmora::test::WriteFile(root_.drive('C') / "KS" / "2301001.JPG", "not a picture");
  CWaitStartDlg dialog;
  dialog.SetRecords(settings, candidate, module);
  dialog.Prepare();
  EXPECT_TRUE(dialog.photo().isNull());
}

// A piece ends at "halden" plus a line break, and a piece ending in "rtf" loses that suffix and is
// flagged true. Text after the last separator is dropped. A body without a separator is one
// unflagged piece that keeps its suffix, and an empty body still gives one empty piece.
TEST(MarkBodyTest, PiecesEndAtTheSeparator) {
  using P = std::vector<MarkBodyPiece>;
  const struct {
    const char* body;
    P pieces;
  } cases[] = {
      {"score 80halden\r\nleft over", P{{false, "score 80"}}},
      {"{\\rtf1 x}rtfhalden\r\nline\r\nhalden\r\n", P{{true, "{\\rtf1 x}"}, {false, "line\r\n"}}},
      {"{\\rtf1 whole}rtf", P{{false, "{\\rtf1 whole}rtf"}}},
      {"", P{{false, ""}}},
      {"halden\r\n", P{{false, ""}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitMarkBody(c.body), c.pieces) << c.body;
}

TEST_F(DialogsTest, MarkResultFillsTheEditorPieceByPiece) {
  RegisterStandins();
  CMarkResultDlg dialog;
  dialog.SetTexts("{\\rtf1 A}rtfhalden\r\nline 2halden\r\nnot shown", "总分：80");
  dialog.Prepare();
  std::string rtf;
  dialog.editor().GetRtf(rtf);
  EXPECT_EQ(rtf, "{\\rtf1 A}line 2");
  EXPECT_EQ(dialog.headingBox()->Text(), "总分：80");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("评分结果"));
  QTest::mouseClick(dialog.backButton(), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), 1);
}

// The value is the entry's text without the token and its bar. Where the token is not at the
// start, what precedes it stays: "[[a[HLGAP0001|in]" gives "[a[in". If no entry matches, the
// result is the last entry looked at and not an empty string, and an entry that is never closed
// runs to the end.
TEST(GapTextTest, ValueOfTheFirstEntryHoldingTheToken) {
  const struct {
    const char* entries;
    const char* token;
    const char* value;
  } cases[] = {
      {"[HLGAP0001|alpha][HLGAP0002|beta]", "HLGAP0002", "beta"},
      {"[HLGAP0001|alpha][HLGAP0002|beta]", "HLGAP0001", "alpha"},
      {"[HLGAP0001|alpha][HLGAP0002|beta]", "HLGAP0009", "HLGAP0002|beta"},  // the last entry looked at
      {"no entries", "HLGAP0001", ""},
      {"[HLGAP0001|open", "HLGAP0001", "open"},
      // Brackets opened inside one entry: the walk ends on the last of them.
      {"[[a[HLGAP0001|in]", "HLGAP0001", "[a[in"},
      {"[x[[y]z[", "HLGAP0001", ""},
      {"[x[[y]z[w", "HLGAP0001", "w"},
      {"[x[[y][HLGAP0002|v]", "HLGAP0001", "HLGAP0002|v"},
  };
  for (const auto& c : cases) EXPECT_EQ(foundation::GapValue(c.entries, c.token), c.value) << c.entries << " " << c.token;
}

// The block's scrambling written independently: groups of four reordered
// (2, 0, 3, 1) after "~" filler, then the filler count.
constexpr const char* kGapEncoder = R"(
import sys
t = sys.argv[1].encode()
n = (4 - len(t) % 4) % 4
t += b'~' * n
out = b''.join(bytes([t[g + 2], t[g], t[g + 3], t[g + 1]]) for g in range(0, len(t), 4))
sys.stdout.buffer.write(out + str(n).encode())
)";

TEST_F(DialogsTest, AnswerEntryFillsOnlyTheFirstGapFromSharedMemory) {
  RegisterStandins();
  QWidget screen;
  CAnswerEntryDlg dialog(&screen);
  dialog.Open();
  dialog.SetGapMode(true);
  // HLGAP0002 comes first in the text but second in the block. The test so tells the first gap of
  // the text from the first entry of the block.
  const std::string text = "{\\rtf1 a HLGAP0002 b HLGAP0001 c}";
  // Without the block the text is loaded unchanged.
  dialog.LoadEditors(text);
  std::string rtf;
  dialog.editor(1114).GetRtf(rtf);
  EXPECT_EQ(rtf, text);

  // The entries take 17 + 16 = 33 bytes and the three spaces make 36, a multiple of four. The
  // encoder then adds no filler and ends with the count "0", 37 bytes in all.
  const std::string encoded = Python(kGapEncoder, {"[HLGAP0001|alpha][HLGAP0002|beta]   "});
  std::optional<platform::shm::Block> block = platform::shm::Block::Create("RDFyeltQhs84621495", 4096);
  ASSERT_TRUE(block);
  std::memcpy(block->writable(), encoded.data(), encoded.size());
  dialog.LoadEditors(text);
  for (int id : {1112, 1114}) {
    dialog.editor(id).GetRtf(rtf);
    EXPECT_EQ(rtf, "{\\rtf1 a beta b HLGAP0001 c}") << id;
  }
  // The block still exists here, so only the mode decides that the text stays unchanged.
  dialog.SetGapMode(false);
  dialog.LoadEditors(text);
  dialog.editor(1114).GetRtf(rtf);
  EXPECT_EQ(rtf, text);
}

TEST_F(DialogsTest, AnswerEntryShowsAPlainQuestionAsText) {
  // The real editor, which takes only RTF documents.
  ASSERT_TRUE(platform::com::registerServer("Feltran.ocx").ok());
  QWidget screen;
  CAnswerEntryDlg dialog(&screen);
  dialog.Open();
  // Braces and the backslash have a meaning in RTF, so the dialog has to escape them when it turns
  // plain text into a document. FindText gives a negative position when the text is not found.
  dialog.LoadEditors("第一题 a{b}\\c\r\n第二行");
  for (int id : {1112, 1114}) {
    EXPECT_GE(dialog.editor(id).FindText("第一题 a{b}\\c"), 0) << id;
    EXPECT_GE(dialog.editor(id).FindText("第二行"), 0) << id;
  }
  // An RTF question is taken as it is.
  dialog.LoadEditors("{\\rtf1 rich text}");
  EXPECT_GE(dialog.editor(1114).FindText("rich text"), 0);
  // Finding "rtf1" would mean the source had been shown as text and not read as a document.
  EXPECT_LT(dialog.editor(1114).FindText("rtf1"), 0);
}

TEST_F(DialogsTest, AnswerEntryBackAsksOnlyWithSaveAndNotifiesTheScreen) {
  RegisterStandins();
  QWidget screen;
  std::vector<platform::ui::WParam> codes;
  const platform::ui::WindowHandle handle =
      platform::ui::MessageBus::Attach(&screen, [&](uint32_t id, platform::ui::WParam w, platform::ui::LParam) {
        if (id == WM_CLIENT_CHILD_CLOSED) codes.push_back(w);
        return platform::ui::LParam(0);
      });
  CAnswerEntryDlg dialog(&screen);
  int asked = 0, answer = 2;
  // The comma expression counts the question and then returns the current answer, here 2 for
  // staying.
  dialog.SetBackQuestion([&](const std::string&) { return ++asked, answer; });
  dialog.Open();
  dialog.SetAnswerSheetPath("C:\\KS\\paper.HLA");
  dialog.ShowAnswerArea(3, 1, 0);
  EXPECT_TRUE(dialog.saveButton()->isVisible());
  dialog.OnBack();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dialog.isVisible()) << "BACK in the question keeps the dialog";
  // Only the last argument differs from the call above: 1 hides the save button, and with it goes
  // the question on leaving.
  dialog.ShowAnswerArea(3, 1, 1);
  EXPECT_FALSE(dialog.saveButton()->isVisible());
  dialog.OnBack();
  EXPECT_EQ(asked, 1) << "nothing to lose, no question";
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_TRUE(screen.isVisible());
  // Lets a posted notice reach the handler before codes is read.
  QApplication::processEvents();
  EXPECT_EQ(codes, std::vector<platform::ui::WParam>{0});
  // The handler writes to codes by reference, and codes is destroyed before screen. Detaching here
  // keeps a late message from reaching a dead vector.
  platform::ui::MessageBus::Detach(handle);
}

TEST_F(DialogsTest, AnswerEntryClockShowsTheRemainingTimeAndStopsAfterOne) {
  CAnswerEntryDlg dialog;
  dialog.StartClock(2);
  timers_.Advance(1000);
  // The first tick shows the starting value. The second shows one second and stops the timer, so
  // "00:00" never appears here.
  EXPECT_EQ(dialog.clock()->text(), "00:02");
  timers_.Advance(1000);
  EXPECT_EQ(dialog.clock()->text(), "00:01");
  EXPECT_EQ(timers_.running(), 0);
}

TEST_F(DialogsTest, ResultReportShowsHeadingAndList) {
  CResultReportDlg report;
  report.SetTitle("客观题未做题目");
  report.SetReport("单选题 3\r\n判断题 5");
  report.Open();
  EXPECT_EQ(report.headingBox()->toPlainText(), QStringLiteral("客观题未做题目"));
  EXPECT_TRUE(report.listBox()->toPlainText().startsWith(QStringLiteral("单选题 3")));
  EXPECT_FALSE(report.close()) << "the close command is ignored";
}

}  // namespace
}  // namespace client
