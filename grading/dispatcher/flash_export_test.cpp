// The Flash export of kind 10 with a stand-in Flash program and a stand-in
// Flash grader (tests/peers/flash): the work script assembled from a
// scrambled export script, the window search through the window layer (X11
// under Xvfb, and the fake desktop), the description file, and the grader
// call; failed exports never grade an old description.
#include "grading/dispatcher/flash_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "foundation/xml/xml_mask.h"
#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/support/caller_key.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/x11_backend.h"
#include "tests/testkit/fake_desktop.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;
namespace win = platform::windows;
namespace reg = platform::registry;

std::string Peer(const char* name) { return (velmora::test::SourceDir() / "tests/peers/flash" / name).string(); }


// Each test gets a new fixture with its own temporary root. VELMORA_ROOT sends drive paths into
// it, so "D:\KS\0001\flash" and Answer() name the same folder. SetUp also replaces process-wide
// state (clock, message sink, program folder), and TearDown has to put it back before the members
// those globals point to are destroyed.
class FlashExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VELMORA_ROOT", root_.root().c_str(), 1);
    // GraderCalls reads the same file back to count and compare the calls.
    setenv("VELMORA_FLASH_GRADER_LOG", (root_.root() / "grader.log").c_str(), 1);
    // The X11 test sets DISPLAY to its own server and TearDown leaves it set, so it is cleared
    // here before the next test starts.
    unsetenv("DISPLAY");
    program_ = root_.root() / "program";
    fsys::create_directories(program_);
    platform::fs::SetProgramFolder(program_);
    // The library is copied into the temporary program folder instead of being loaded from the
    // build folder, so that a test can delete it to play a missing grader.
    fsys::copy_file(velmora::test::BinDir() / "libFlashGraderPeer.so", program_ / "libKindral.so");
    previousSink_ = platform::ui::SetMessageSink(&sink_);
    platform::time::SetClock(&clock_);
    fsys::create_directories(Answer());
    d_.m_ExamFolder = kExamFolder;
    d_.m_AnswerFolder = "D:\\KS\\0001\\flash";
    // make_unique fills the array with zeros, so Log() reads an empty string until something is
    // written.
    d_.m_pLogText = std::make_unique<char[]>(CMarkDispatcher::kLogTextSize);
  }
  void TearDown() override {
    // The name is empty unless InstallRegisteredFlash ran. The check keeps an empty name from
    // being used to pick processes to end.
    if (!uniqueName_.empty()) platform::process::TerminateByName(uniqueName_);
    // clock_ and sink_ are members of this fixture, so the globals must let go of them here,
    // before the destructor runs.
    platform::time::SetClock(nullptr);
    platform::ui::SetMessageSink(previousSink_);
    platform::fs::SetProgramFolder(velmora::test::BinDir());
    unsetenv("VELMORA_ROOT");
  }

  fsys::path Answer() const { return root_.drive('d') / "KS" / "0001" / "flash"; }
  fsys::path System32() const { return root_.drive('c') / "WINDOWS" / "system32"; }

  void InstallStandIn(const fsys::path& native) {
    fsys::create_directories(native.parent_path());
    // Overwriting lets a test install to the same path again, as the failure cases do in their
    // loop.
    fsys::copy_file(velmora::test::BinDir() / "flash_standin", native, fsys::copy_options::overwrite_existing);
    // The owner's execute bit is needed to start the copy; add keeps the bits that are already
    // set.
    fsys::permissions(native, fsys::perms::owner_all, fsys::perm_options::add);
  }
  // Flash at the fixed install path, named flash.exe.
  void InstallDefaultFlash() {
    InstallStandIn(root_.drive('c') / "Program Files" / "Macromedia" / "Flash MX 2004" / "flash.exe");
  }
  // Flash under a name of this test process alone, found through App Paths,
  // so that nothing else that ends flash.exe by name meets it.
  void InstallRegisteredFlash() {
    // With process id 4242 the file is called flash-standin-4242.exe. TearDown ends it by that
    // same name.
    uniqueName_ = "flash-standin-" + std::to_string(getpid()) + ".exe";
    InstallStandIn(root_.drive('c') / "Tools" / uniqueName_);
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Flash.exe",
                             0, reg::KEY_ALL_ACCESS, &key),
              reg::kOk);
    // The empty name writes the key's default value, which is where App Paths keeps the full path
    // of a program.
    reg::SetString(key, "", "C:\\Tools\\" + uniqueName_);
    reg::CloseKey(key);
  }
  void WriteExportScript(const fsys::path& plain) {
    // The tool scrambles with the same mask that WriteJsfl removes, passed on the command line so
    // that the two sides can't drift apart. ASSERT_EQ needs a function that returns void and
    // leaves only this helper, not the test that called it.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("enf_tool.py"), "scramble", plain.string(),
                                  (System32() / "flashmx2004.enf").string(), std::to_string(foundation::kXmlFileMask)}),
              0);
  }
  // Loads the question text with its && sections. The rule lines go to GradeFlash as a separate
  // argument, so a test can change one and keep the other.
  void Question(const std::string& text) { d_.m_Sections.SetRuleText(text.c_str()); }

  // Every Flash this test started has shown its document or ended: the
  // dispatcher's pauses then pass in no time and its looks see the same
  // windows and files on every machine.
  bool FlashSettled() const {
    // Only children still running are looked at, so a Flash that has ended counts as settled.
    // Child 4242 is settled once run/flash-standin.4242.shown exists. Xvfb never writes such a
    // file and would hold the clock back for good, which is why server_ is left out.
    for (pid_t child : velmora::test::RunningChildren())
      if (child != server_ && !fsys::exists(root_.root() / "run" / ("flash-standin." + std::to_string(child) + ".shown")))
        return false;
    return true;
  }

  // The grader's calls, each as its four arguments.
  std::vector<std::vector<std::string>> GraderCalls() {
    // A record in the log is four fields, each closed by a NUL, and then one newline. A record
    // with fewer than four fields at the end is not returned.
    std::vector<std::vector<std::string>> calls;
    const std::string data = velmora::test::ReadFile(root_.root() / "grader.log");
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = data.find('\0', start)) != std::string::npos; start = end + 1) {
      fields.push_back(data.substr(start, end - start));
      if (fields.size() == 4) {
        calls.push_back(fields);
        fields.clear();
        // For "a\0b\0c\0d\0\n" the fourth NUL is at 7. This step makes end 8, the newline, and the
        // loop then sets start to 9, the next record. Without it the newline would become the
        // first character of the next rule text.
        ++end;  // the newline after the record
      }
    }
    return calls;
  }
  std::string Log() const { return d_.m_pLogText.get(); }

  // Members are destroyed in reverse order, so the root declared first outlives the dispatcher,
  // the desktop and the clock that work inside it.
  velmora::test::TempRoot root_;
  fsys::path program_;
  std::string uniqueName_;
  pid_t server_ = 0;  // Xvfb, a child that is no Flash
  // The lambda reads root_ and server_, which are declared above and therefore exist before the
  // clock does.
  velmora::test::SettledClock clock_{[this] { return FlashSettled(); }};
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  velmora::test::FakeDesktopScope desktop_;
  CMarkDispatcher d_;
};

// Takes one question through the whole path with real X windows: unscramble the script, start
// Flash, wait for its window and description, call the grader, and at the end close the Flash that
// was left running.
TEST_F(FlashExportTest, WholeExportUnderX11) {
  velmora::test::XvfbServer server(140, 40);
  if (!server.running()) GTEST_SKIP() << "no Xvfb";
  // Must be set before Flash is started, because the clock asks FlashSettled about the children
  // from the first pause on.
  server_ = server.pid();
  setenv("DISPLAY", server.display().c_str(), 1);
  win::X11Backend x11(server.display());
  win::SetBackend(&x11);

  InstallRegisteredFlash();
  WriteExportScript(Peer("export_script.jsfl"));
  // The number travels through the whole chain: the test Flash writes the document's text into the
  // description's content attribute, and the grader returns it. A result of 0.75 therefore proves
  // that this document was exported and graded.
  velmora::test::WriteFile(Answer() / "answer1.fla", "0.75\n");
  // If the old description were graded, the result would be 0.99 instead of 0.75.
  velmora::test::WriteFile(Answer() / "fl2004.xml", "<DOMDocument content=\"0.99\"/>");  // an old run's
  // The file name in section Y has a blank on both sides, while the OPENFILE line in section D has
  // none.
  Question("动画\r\n&&Y&&\r\n answer1.fla \r\n&&D&&\r\nOPENFILE answer1.fla\r\nLayer=2\r\n");
  // The same text as section D above, passed by itself as the dispatcher passes a rule.
  const std::string rule = "OPENFILE answer1.fla\r\nLayer=2\r\n";

  EXPECT_DOUBLE_EQ(d_.GradeFlash(rule.c_str()), 0.75);

  // The work script: the unscrambled export script and the two commands.
  std::string expected;
  // The expected text is built by the Python tool from the scrambled file and the output path, so
  // it does not depend on WriteJsfl, the code under test.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("enf_tool.py"), "workscript",
                                (System32() / "flashmx2004.enf").string(), "D:\\KS\\0001\\flash\\fl2004.xml",
                                std::to_string(foundation::kXmlFileMask)},
                               &expected),
            0);
  // Read now, since WaitFileAndClose deletes the work script further down.
  EXPECT_EQ(velmora::test::ReadFile(System32() / "halden.jsfl"), expected);
  EXPECT_EQ(velmora::test::ReadFile(Answer() / "fl2004.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DOMDocument name=\"answer1\" content=\"0.75\"/>\n");
  // The document was named from the upper-cased rule text.
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "run" / "flash-standin.document"), "D:\\KS\\0001\\flash\\ANSWER1.FLA");
  const std::vector<std::vector<std::string>> calls = GraderCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The grader gets the rule in its original case; the upper-casing only affected the document
  // name. The "&&D&&" line in front is added by the dispatcher.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"&&D&&\r\n" + rule, "D:\\KS\\0001\\flash\\fl2004.xml",
                                                grading::CallerKey(), "0"}));

  // Flash found under another name is still running; its window is found
  // by title and its owner ended.
  win::WindowId window = win::FindWindowByTitlePart("Flash - [answer1]");
  // The test can't go on without a window: the lookup of its owner and the close below both depend
  // on it.
  ASSERT_NE(window, 0u);
  pid_t owner = 0;
  // The title search returns only a window id. The list links it to the process that has to end.
  for (const auto& w : win::List())
    if (w.id == window) owner = w.pid;
  // WaitFileAndClose ends a process only when its id is above 0.
  ASSERT_GT(owner, 0);
  CFlashRunner runner;
  // With no file to wait for and 0 loops, only the closing looks run. A return of 1 means the
  // window was found, its owner was told to end and the work script was deleted.
  EXPECT_EQ(runner.WaitFileAndClose("answer1", "", false, 0), 1);
  EXPECT_FALSE(fsys::exists(System32() / "halden.jsfl"));
  // It was started by this process, so it is collected here once ended.
  EXPECT_TRUE(velmora::test::WaitFor([owner] {
    // WNOHANG makes waitpid return 0 while the process still runs, so the check is repeated until
    // it returns the process id.
    int status = 0;
    return waitpid(owner, &status, WNOHANG) == owner;
  }));
  // x11 is a local object, so the global backend must be switched away from it before this
  // function ends.
  win::SetBackend(&win::Fake());
}

// The same export without an X server, with a window entered by hand, followed by the case where
// only the grader is missing.
TEST_F(FlashExportTest, ExportOnTheFakeDesktop) {
  InstallRegisteredFlash();
  WriteExportScript(Peer("export_script.jsfl"));
  velmora::test::WriteFile(Answer() / "flashtest.fla", "0.5");
  // The title contains the document name in brackets, so the search accepts it on the first look
  // after Flash is started.
  win::Fake().Add("Flash - [flashtest]", "", 0);
  // The rule below gives no document name, so it comes from section Y and keeps its lower case.
  Question("&&Y&&\r\nflashtest.fla\r\n");
  // "OPENFILE" at the very end names no document.
  EXPECT_DOUBLE_EQ(d_.GradeFlash("Frames=3\r\nOPENFILE"), 0.5);
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "run" / "flash-standin.document"),
            "D:\\KS\\0001\\flash\\flashtest.fla");

  // Without the grader library the question scores nothing.
  fsys::remove(program_ / "libKindral.so");
  // The export still works here, so the result is a plain 0 and not the 10000 that marks a failed
  // export.
  EXPECT_EQ(d_.GradeFlash("Frames=3"), 0.0);
  // The whole log is this one line, which also shows that the successful grading before it wrote
  // nothing.
  EXPECT_EQ(Log(), "Flash2004判分模块缺失\r\n");
  // That one call came from the first GradeFlash; the second had no library to call.
  EXPECT_EQ(GraderCalls().size(), 1u);
}

// Runs three ways for an export to fail, with a good-looking old description in place each time.
// The result must be the failure value, the old file must be gone and the grader must not have
// been called.
TEST_F(FlashExportTest, AFailedExportNeverGradesAnOldFile) {
  struct Case {
    const char* name;
    bool flash;
    const char* script;  // plain export script, nullptr for none
  };
  // WriteJsfl looks for "outputPanel" only in the first block of 1024 bytes. Here 1100 blanks and
  // "fl." put the word at byte 1103, in the second block, so the script is refused although it
  // contains the word.
  const std::string late = std::string(1100, ' ') + "fl.outputPanel.trace('x');\n";
  velmora::test::WriteFile(root_.root() / "late.jsfl", late);
  const std::vector<Case> cases = {
      {"no Flash program", false, nullptr},
      {"no export script", true, nullptr},
      {"outputPanel only after the first block", true, "late.jsfl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the program and script of the case before are removed first.
    // Otherwise "no export script" could pass or fail on leftovers.
    fsys::remove_all(root_.drive('c') / "Program Files" / "Macromedia");
    fsys::remove(System32() / "flashmx2004.enf");
    if (c.flash) InstallDefaultFlash();
    if (c.script) WriteExportScript(root_.root() / c.script);
    win::Fake().Clear();
    // A matching window is present in each case, so a failed window search can't be the reason for
    // the failure.
    win::Fake().Add("Flash - [flashtest]", "", 0);
    // Written again in each round, because a correct run deletes it.
    velmora::test::WriteFile(Answer() / "fl2004.xml", "<DOMDocument content=\"0.99\"/>");
    Question("&&Y&&\r\nflashtest.fla\r\n");

    // 10000 can't be mistaken for a score, so the caller can tell a failed export from an answer
    // worth 0.
    EXPECT_EQ(d_.GradeFlash("rule"), 10000.0);
    // RunFlash returns before its own delete when WriteJsfl fails, so the removal checked here
    // can't rest on RunFlash alone.
    EXPECT_FALSE(fsys::exists(Answer() / "fl2004.xml"));
    EXPECT_TRUE(GraderCalls().empty());
    if (c.script) {
      // WriteJsfl creates the work script before it checks the first block, so a refused script
      // leaves an empty file and no half-written one.
      EXPECT_EQ(velmora::test::ReadFile(System32() / "halden.jsfl"), "");
    }
    // Flash, when it was started, is ended by name.
    for (const auto& p : platform::process::List())
      EXPECT_FALSE(p.exeName == "flash.exe" && p.parentPid == getpid()) << p.pid;
  }
}

// The same failure seen from a whole marking run: the 10000 must turn into a reset question with 0
// points and must not reach the total.
TEST(FlashMarking, FailedExportResetsTheQuestion) {
  DispatcherEnv env;
  auto paper = Paper({Practical("Flash操作题", 10, "做动画\r\n&&Z&&\r\nflash\r\n&&Y&&\r\nflashtest.fla\r\n&&D&&\r\nOPENFILE\r\n",
                                "10", "FL0001")});
  env.WritePaper(paper, 0x5A);
  velmora::test::WriteFile(env.exam() / "flash" / "fl2004.xml", "<DOMDocument content=\"1.0\"/>");
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  // An unhandled failure value would show up here as a very large total.
  EXPECT_EQ(m.total, 0.0);
  // The reset line has to follow the question's heading directly, with no grader message in
  // between.
  EXPECT_NE(m.log.find("【Flash操作题】" + std::string(34, '-') +
                       "\r\n\r\nFlash操作题阅卷重置(XML Export Fail)0.000000\r\n"),
            std::string::npos);
  // A question that was reset gets no ordinary score line.
  EXPECT_EQ(m.log.find("【Flash操作题】得分"), std::string::npos);
  EXPECT_FALSE(fsys::exists(env.exam() / "flash" / "fl2004.xml"));
}

TEST_F(FlashExportTest, WindowSearch) {
  // Columns are the wanted text, the window title and whether it counts as found. The wanted text
  // is compared with its case, "Macromedia Flash" in a title is enough by itself, and an empty
  // wanted text matches any title.
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"answer1", "Flash - [answer1]", true},
      {"answer1", "Flash - [Answer1]", false},
      {"answer1", "Macromedia Flash MX 2004", true},
      {"", "anything at all", true},
      {"answer1", "Notepad", false},
  };
  CFlashRunner runner;
  for (const auto& [wanted, title, found] : cases) {
    SCOPED_TRACE(title);
    // Without this, a matching title from an earlier row would still be found.
    win::Fake().Clear();
    win::Fake().Add(title, "", 0);
    // Nothing to start, so only the window part answers.
    EXPECT_EQ(runner.WaitFileAndClose(wanted, "", false, 0), found ? 1 : 0);
  }
}

TEST_F(FlashExportTest, MakeFoldersAndTheOldForm) {
  CFlashRunner runner;
  // No backslash at the end: "leaf" must be made too, not just its parents.
  EXPECT_TRUE(runner.MakeFolders("D:\\KS\\new\\deeper\\leaf"));
  EXPECT_TRUE(fsys::is_directory(root_.drive('d') / "KS" / "new" / "deeper" / "leaf"));
  // With a backslash at the end the result is the same, and no extra level appears.
  EXPECT_TRUE(runner.MakeFolders("D:\\KS\\one\\two\\"));
  EXPECT_TRUE(fsys::is_directory(root_.drive('d') / "KS" / "one" / "two"));

  // The old Flash grader is not installed.
  EXPECT_EQ(d_.GradeFlashOld(3), 0.0);
  EXPECT_EQ(Log(), "Flash判分模块缺失\r\n");
}

TEST_F(FlashExportTest, RegistryOfFlash) {
  const std::string user = platform::process::UserName();
  const std::string sid = "S-1-5-21-1004336348-1177238915-682003330-1003";
  const std::string profiles = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
  // A lambda that returns void, since ASSERT_EQ can't be used in one that returns a value.
  auto setString = [](reg::HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(root, key, 0, reg::KEY_ALL_ACCESS, &k), reg::kOk);
    reg::SetString(k, name, value);
    reg::CloseKey(k);
  };
  CFlashRunner runner;
  std::string found;
  // There is no profile list yet, so no SID is found, and the preferences have no user key to go
  // under.
  EXPECT_FALSE(runner.FindUserProfileSid(found));
  EXPECT_FALSE(runner.WriteFlashPreferences());
  // The folder name fits the user, but the key lacks the S-1-5-21 prefix, so this profile must be
  // passed over.
  setString(reg::HKEY_LOCAL_MACHINE, profiles + "\\S-1-5-18", "ProfileImagePath", "C:\\WINDOWS\\" + user);
  // Here the prefix fits, but the folder name only ends with the user name; it has to begin with
  // it.
  setString(reg::HKEY_LOCAL_MACHINE, profiles + "\\S-1-5-21-9", "ProfileImagePath", "C:\\Documents and Settings\\x" + user);
  // The match: "user.DOMAIN" begins with the user name. The unexpanded %SystemDrive% does no harm,
  // because only the text after the last backslash is compared.
  setString(reg::HKEY_LOCAL_MACHINE, profiles + "\\" + sid, "ProfileImagePath",
            "%SystemDrive%\\Documents and Settings\\" + user + ".DOMAIN");
  ASSERT_TRUE(runner.FindUserProfileSid(found));
  EXPECT_EQ(found, sid);

  ASSERT_TRUE(runner.WriteFlashPreferences());
  const std::string settings = sid + "\\Software\\Macromedia\\Flash 7\\Settings";
  std::string text;
  uint32_t number = 0;
  EXPECT_EQ(reg::GetString(reg::HKEY_USERS, settings, "Language", &text), reg::kOk);
  EXPECT_EQ(text, "zh_cn");
  EXPECT_EQ(reg::GetString(reg::HKEY_USERS, settings, "Sketch ToolBar", &text), reg::kOk);
  EXPECT_EQ(text, "1 1 59420 -2 -2 66 523");
  EXPECT_EQ(reg::GetDword(reg::HKEY_USERS, settings, "Undo Levels", &number), reg::kOk);
  EXPECT_EQ(number, 100u);
  int count = 0;
  // 7 is the success code of these registry helpers (kOk).
  EXPECT_EQ(runner.QueryRegKeyInfo(reg::HKEY_USERS, settings, "Value", &count), 7);
  // One value for each row of kFlash7Settings; this number has to change together with the table.
  EXPECT_EQ(count, 22);
  // An existing Flash 7 key is left as it is.
  reg::HKEY k = 0;
  ASSERT_EQ(reg::OpenKey(reg::HKEY_USERS, settings, reg::KEY_ALL_ACCESS, &k), reg::kOk);
  // A changed value shows whether the second call writes again: "en" would turn back into "zh_cn".
  reg::SetString(k, "Language", "en");
  reg::CloseKey(k);
  EXPECT_TRUE(runner.WriteFlashPreferences());
  EXPECT_EQ(reg::GetString(reg::HKEY_USERS, settings, "Language", &text), reg::kOk);
  EXPECT_EQ(text, "en");

  // Flash MX 2004 leaves the user's MUICache; other entries stay.
  const std::string cache = sid + "\\Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
  setString(reg::HKEY_USERS, cache, "C:\\Flash\\Flash.exe", "Flash MX 2004");
  // Two matching entries, so that deleting the first must not make the second be skipped.
  setString(reg::HKEY_USERS, cache, "C:\\Other\\Flash.exe", "Flash MX 2004");
  setString(reg::HKEY_USERS, cache, "C:\\WINDOWS\\notepad.exe", "Notepad");
  // No Flash MX path is registered yet, so nothing is started, and the call still succeeds.
  EXPECT_TRUE(runner.ResetFlashMx());
  EXPECT_EQ(runner.QueryRegKeyInfo(reg::HKEY_USERS, cache, "Value", &count), 7);
  EXPECT_EQ(count, 1);
  std::string name, data;
  EXPECT_EQ(runner.EnumRegValue(reg::HKEY_USERS, cache, name, data, 0), 7);
  EXPECT_EQ(data, "Notepad");
  // Index 1 is past the only entry left, which gives 2. A key that can't be opened gives 0, as the
  // next line shows.
  EXPECT_EQ(runner.EnumRegValue(reg::HKEY_USERS, cache, name, data, 1), 2);
  EXPECT_EQ(runner.EnumRegValue(reg::HKEY_USERS, "Nowhere", name, data, 0), 0);
  // A missing value in an existing key gives 3, and a missing key gives 0.
  EXPECT_EQ(runner.DeleteRegValue(reg::HKEY_USERS, cache, "absent"), 3);
  EXPECT_EQ(runner.DeleteRegValue(reg::HKEY_USERS, "Nowhere", "absent"), 0);

  EXPECT_EQ(runner.GetFlashInstallPath(6), "");
  setString(reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Macromedia\\Flash\\6\\Installation", "InstallPath",
            "C:\\Program Files\\Macromedia\\Flash MX");
  EXPECT_EQ(runner.GetFlashInstallPath(6), "C:\\Program Files\\Macromedia\\Flash MX\\Flash.exe");
  // Version 7 has its own key, so the path of version 6 must not be returned for it.
  EXPECT_EQ(runner.GetFlashInstallPath(7), "");
}

}  // namespace
}  // namespace quillon
