// The question start's window search on the fake desktop and clock, the web
// editors' App Paths from the registry store, and programs and the folder
// opener started through a stand-in that records its argument vector.
#include "client/examscreen/screen/question_start.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "client/examscreen/screen/site_settings.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

namespace fsys = std::filesystem;
namespace win = platform::windows;
namespace reg = platform::registry;

// Kind 31 is the one kind listed with more than one webEditor: '0' gives FrontPage, while both '1'
// and '7' give Dreamweaver, so a value other than '0' need not be '1' to select it. The rows with
// "" pin the kinds that await no fixed title.
TEST(AwaitedTitleTest, ByKind) {
  struct Case {
    int kind;
    char webEditor;
    const char* title;
  } cases[] = {{2, '0', "Microsoft Word"},     {3, '0', "Microsoft Word"},        {4, '0', "Microsoft Excel"},
               {5, '0', "Microsoft PowerPoint"}, {6, '0', "Authorware"},         {7, '0', "Internet Explorer"},
               {8, '0', "Outlook Express"},    {9, '0', "Adobe Photoshop"},       {130, '0', "Adobe Photoshop"},
               {10, '0', "Fla"},               {11, '0', "Microsoft Access"},     {31, '0', "Microsoft FrontPage"},
               {31, '1', "Dreamweaver"},       {31, '7', "Dreamweaver"},          {64, '0', "Microsoft Visual C"},
               {65, '0', "Microsoft Visual Basic"}, {66, '0', "记事本"},           {128, '0', "Cool Edit"},
               {129, '0', "Adobe Premiere"},   {131, '0', "Microsoft Visual FoxPro"}, {140, '0', "PC Logo for Windows"},
               {150, '0', "Internet Explorer"}, {151, '0', "Internet Explorer"},  {0, '0', ""},
               {1, '0', ""},                   {21, '0', ""},                     {32, '0', ""},
               {141, '0', ""},                 {142, '0', ""},                    {1024, '0', ""},
               {1050, '0', ""}};
  // The message names only the kind, so a failure in one of the three rows for kind 31 is told
  // apart by the titles printed.
  for (const Case& c : cases) EXPECT_EQ(AwaitedTitleForKind(c.kind, c.webEditor), c.title) << c.kind;
}

// The separator is added only where it is missing: "D:\KS" and "D:\KS\" both lead to "D:\KS\Q1",
// and the one after "Q1" is dropped.
TEST(AwaitedTitleTest, WorkFolder) {
  EXPECT_EQ(QuestionWorkFolder("D:\\KS", "Q1"), "D:\\KS\\Q1");
  EXPECT_EQ(QuestionWorkFolder("D:\\KS\\", "Q1\\"), "D:\\KS\\Q1");
}

// The rules of the practice papers' spreadsheet, word-processing and web
// questions, and others that name no file.
TEST(AnswerFileTest, TheFileTheRulesOpen) {
  // The keyword counts in either letter case, after a score mark such as "&0" and with its name in
  // brackets, but not inside a longer word: "REOPENFILES a.xls" names no file. A keyword followed
  // directly by the line end gives "" too.
  const struct {
    const char* rules;
    const char* file;
  } cases[] = {{"OPENFILE answer.xlsx\r\n&10 Range::Sheet(Name=成绩)", "answer.xlsx"},
               {"&0 OPENFILE answer.docx\r\n&10 RANGE::TextRange(SegMent,0)", "answer.docx"},
               {"&0 openfile(成绩.xlsx)\r\n", "成绩.xlsx"},
               {"打开(index.htm)\r\n&10 R::表格() 表格(边框粗细=1 行数=2)", "index.htm"},
               {"&10 REOPENFILES a.xls", ""},
               {"&10 OPENFILE\r\n", ""},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(AnswerFileOfRules(c.rules), c.file) << c.rules;
}

class WindowSearchTest : public ::testing::Test {
 protected:
  // The found window lives in process-wide state, so it is reset here; a match left by an earlier
  // test would otherwise count for the next search.
  void SetUp() override {
    win::Fake().Clear();
    previous_ = win::SetBackend(&win::Fake());
    platform::time::SetClock(&clock_);
    AppWindow() = {};
  }
  // The clock pointer is taken back before the fixture, which owns clock_, is destroyed.
  void TearDown() override {
    platform::time::SetClock(nullptr);
    win::SetBackend(previous_);
    win::Fake().Clear();
  }
  platform::time::FakeClock clock_;
  // The backend that was active before SetUp, put back by TearDown.
  win::Backend* previous_ = nullptr;
};

// Two of the three windows match, each in a different letter case, and the one added first must
// win.
TEST_F(WindowSearchTest, TitleInAnotherCaseIsFoundAtOnce) {
  win::Fake().Add("Report.doc - Notepad", "Notepad");
  const win::WindowId word = win::Fake().Add("a.doc - MICROSOFT WORD", "OpusApp");
  win::Fake().Add("b.doc - microsoft word", "OpusApp");
  AppWindow().awaitedTitle = "Microsoft Word";
  EXPECT_TRUE(SearchAppWindow());
  EXPECT_EQ(AppWindow().window, word) << "the first match is kept";
  // Zero sleep shows that the windows are enumerated once before the first wait.
  EXPECT_EQ(clock_.slept(), 0u);
  EXPECT_TRUE(win::Fake().calls().empty()) << "no window is touched";
}

// A clock on which the awaited window appears after a given time of waiting.
class ArrivingClock : public platform::time::FakeClock {
 public:
  explicit ArrivingClock(uint64_t at) : at_(at) {}
  // The base class counts the wait first, so slept() already includes it. The comparison is for
  // equality: the window is added once, and at_ must be a total that the waits hit exactly, such
  // as 5000 with waits of 1000.
  void Sleep(uint32_t ms) override {
    FakeClock::Sleep(ms);
    if (slept() == at_) window = win::Fake().Add("Adobe Photoshop CS", "Photoshop");
  }
  // Stays 0 until the window has been added, then holds its id for comparison with the search's
  // result.
  win::WindowId window = 0;

 private:
  uint64_t at_;
};

// SearchAppWindow gets no wait function here, so its default waits go through the clock set below.
// The window appears during the fifth wait and the enumeration after it ends the search at 5000
// ms.
TEST_F(WindowSearchTest, WindowThatComesDuringTheWaitIsFound) {
  ArrivingClock clock(5000);
  platform::time::SetClock(&clock);
  AppWindow().awaitedTitle = "Adobe Photoshop";
  EXPECT_TRUE(SearchAppWindow());
  EXPECT_EQ(AppWindow().window, clock.window);
  EXPECT_EQ(clock.slept(), 5000u);
}

TEST_F(WindowSearchTest, GivesUpAfterSixtyOneWaitsAndKeepsALateMatch) {
  AppWindow().awaitedTitle = "Adobe Photoshop";
  win::Fake().Add("Untitled - Paint", "MSPaintApp");
  EXPECT_FALSE(SearchAppWindow());
  // 61 waits of 1000 ms each.
  EXPECT_EQ(clock_.slept(), 61000u);
  EXPECT_EQ(AppWindow().window, 0u);
  // A window that the last enumeration sees stays remembered, although the
  // search has failed.
  ArrivingClock late(61000);
  // The second search relies on what the first left behind: the same awaited title and no
  // remembered window.
  platform::time::SetClock(&late);
  EXPECT_FALSE(SearchAppWindow());
  EXPECT_EQ(late.slept(), 61000u);
  // Without this check the next comparison would also pass with 0 on both sides, when no window
  // ever came.
  EXPECT_NE(late.window, 0u);
  EXPECT_EQ(AppWindow().window, late.window);
}

// Both titles contain "Outlook Express", but only the second window's class does. The help window,
// added first, is therefore hidden and still remembered.
TEST_F(WindowSearchTest, MailClientRuleHidesWindowsOfAnotherClass) {
  const win::WindowId help = win::Fake().Add("Outlook Express Help - Internet Explorer", "IEFrame");
  const win::WindowId mail = win::Fake().Add("Inbox - Outlook Express", "Outlook Express Browser Class");
  AppWindow().awaitedTitle = "Outlook Express";
  EXPECT_TRUE(SearchAppWindow());
  EXPECT_EQ(AppWindow().window, help) << "hidden, yet the first match is remembered";
  // Fatal on failure, because the next lines index the first call.
  ASSERT_EQ(win::Fake().calls().size(), 1u);
  EXPECT_EQ(win::Fake().calls()[0].id, help);
  EXPECT_EQ(win::Fake().calls()[0].arg, win::SW_HIDE);
  EXPECT_EQ(win::Fake().Get(mail)->showState, win::SW_SHOWNORMAL);
  // For other kinds nothing is hidden.
  win::Fake().Clear();
  win::Fake().Add("x - Internet Explorer", "Other");
  // The reset must come before the title is set, as it clears the title along with the window
  // found above.
  AppWindow() = {};
  AppWindow().awaitedTitle = "Internet Explorer";
  EXPECT_TRUE(SearchAppWindow());
  EXPECT_TRUE(win::Fake().calls().empty());
}

class AppPathsTest : public ::testing::Test {
 protected:
  // May be called again for the same key to replace its value. The ASSERT inside leaves only this
  // helper, not the test that calls it.
  void SetPath(const char* key, const std::string& value) {
    std::string sub = key;
    sub.pop_back();  // the trailing "\"
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, sub, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
    reg::SetString(k, "Path", value);
    reg::CloseKey(k);
  }
  velmora::test::TempRoot root_;
};

TEST_F(AppPathsTest, WebEditorsFromTheirPathValues) {
  std::string path = "unchanged";
  // With no key in the registry both readers fail and leave the caller's string as it was.
  EXPECT_FALSE(ReadFrontPagePath(&path));
  EXPECT_FALSE(ReadDreamweaverPath(&path));
  EXPECT_EQ(path, "unchanged");
  // No trailing "\": the file name is joined on directly.
  SetPath(kFrontPageAppPathsKey, "C:\\Program Files\\Microsoft Office\\Office10");
  ASSERT_TRUE(ReadFrontPagePath(&path));
  EXPECT_EQ(path, "C:\\Program Files\\Microsoft Office\\Office10FRONTPG.EXE");
  SetPath(kDreamweaverAppPathsKey, "C:\\Program Files\\Macromedia\\Dreamweaver 8;C:\\Other");
  ASSERT_TRUE(ReadDreamweaverPath(&path));
  // Only the part before ";" is used, and here a "\" is put before the file name, unlike for
  // FrontPage above.
  EXPECT_EQ(path, "C:\\Program Files\\Macromedia\\Dreamweaver 8\\Dreamweaver.exe");
  // A value that does not fit the 200-byte buffer cannot be read.
  SetPath(kFrontPageAppPathsKey, std::string(200, 'x'));
  // 200 characters and the terminating null need 201 bytes; the 199 below fill the buffer exactly.
  EXPECT_FALSE(ReadFrontPagePath(&path));
  SetPath(kFrontPageAppPathsKey, std::string(199, 'x'));
  EXPECT_TRUE(ReadFrontPagePath(&path));
}

class ProgramStartTest : public ::testing::Test {
 protected:
  // The recorder writes its argument count and then one argument per line. It writes to a ".new"
  // file and renames it, so args.txt appears only when complete.
  void SetUp() override {
    args_ = root_.root() / "args.txt";
    recorder_ = root_.root() / "bin" / "recorder";
    velmora::test::WriteFile(recorder_, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + args_.string() + ".new'\nmv '" +
                                            args_.string() + ".new' '" + args_.string() + "'\n");
    // The script is started directly as a program, so it needs the execute permission.
    fsys::permissions(recorder_, fsys::perms::owner_all);
  }
  // Waiting for the file to exist is enough, because the rename makes it appear whole.
  std::string Recorded() {
    EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(args_); }));
    return velmora::test::ReadFile(args_);
  }
  velmora::test::TempRoot root_;
  fsys::path args_, recorder_;
};

// The spaces and quotes in the name would be split or swallowed by a shell; a count of 1 shows
// that the name arrived as a single argument, turned from its drive path into the local one.
TEST_F(ProgramStartTest, ProgramGetsItsDocumentAsOneLocalArgument) {
  const std::string document = "D:\\KS\\Q1\\my 'first' doc.doc";
  velmora::test::WriteFile(root_.drive('d') / "KS" / "Q1" / "my 'first' doc.doc", "x");
  auto started = StartQuestionProgram(recorder_.string(), document);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(Recorded(), "1\n" + (root_.drive('d') / "KS" / "Q1" / "my 'first' doc.doc").string() + "\n");
  // Without a document: no argument at all.
  fsys::remove(args_);
  // The old record was removed first, since Recorded() would otherwise accept it if this start
  // wrote nothing.
  started = StartQuestionProgram(recorder_.string(), "");
  ASSERT_TRUE(started);
  started->Wait(velmora::test::kEventWaitMs);
  EXPECT_EQ(Recorded(), "0\n");
}

// Covers both forms of a program: a full drive path and a bare name looked up in PATH.
TEST_F(ProgramStartTest, MissingProgramIsNotStarted) {
  EXPECT_FALSE(StartQuestionProgram("C:\\Program Files\\Missing\\APP.EXE", "D:\\KS\\a.doc"));
  EXPECT_FALSE(StartQuestionProgram("velmora-no-such-program", ""));
}

TEST_F(ProgramStartTest, FolderOpenerIsASiteSetting) {
  reg::HKEY k = 0;
  ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, kClientSettingsKey, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
  reg::SetString(k, "FolderOpener", recorder_.string());
  reg::CloseKey(k);
  fsys::create_directories(root_.drive('d') / "KS" / "Work 1");
  ASSERT_TRUE(OpenFolderWithOpener("D:\\KS\\Work 1\\"));
  // OpenFolderWithOpener returns no process to wait for, so the record is polled for instead.
  const std::string got = Recorded();
  // The folder was passed with a trailing "\"; the local path may keep it as "/" or drop it.
  EXPECT_TRUE(got == "1\n" + (root_.drive('d') / "KS" / "Work 1").string() + "\n" ||
              got == "1\n" + (root_.drive('d') / "KS" / "Work 1").string() + "/\n")
      << got;
  // An opener that is not there.
  ASSERT_EQ(reg::OpenKey(reg::HKEY_LOCAL_MACHINE, kClientSettingsKey, reg::KEY_ALL_ACCESS, &k), reg::kOk);
  // Changing the value within the same process also shows that the setting is read again for the
  // next call.
  reg::SetString(k, "FolderOpener", "/nonexistent/velmora-opener");
  reg::CloseKey(k);
  EXPECT_FALSE(OpenFolderWithOpener("D:\\KS\\Work 1\\"));
  // The default is xdg-open.
  EXPECT_EQ(SiteSetting("Missing", "xdg-open"), "xdg-open");
}

}  // namespace
}  // namespace velmora::examscreen
