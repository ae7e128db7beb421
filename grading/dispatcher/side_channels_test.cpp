// The typed answer, the gap texts and the kill list.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/share/share_text.h"
#include "grading/dispatcher/dispatcher_testutil.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"
#include "platform/windows/windows.h"
#include "tests/testkit/wait.h"

namespace quillon {
namespace {

using test::DispatcherEnv;
namespace fsys = std::filesystem;

// Since C++20 a u8 literal no longer converts to const char*. The Python writer takes its
// arguments in UTF-8, whereas the plain literals in this file are GBK, the form in which answers
// come back.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(TypedAnswer, ReadThroughTheTypingAnswerLibrary) {
  DispatcherEnv env;
  fsys::create_directories(env.exam());
  CMarkDispatcher d;
  d.m_PaperKey = 1234;
  d.m_Ticket = "0001";
  d.m_ExamFolder = test::kExamFolder;
  // No typing answer file: an empty text.
  EXPECT_EQ(d.ReadTypedAnswer(), "");

  // The paper key 1234 and the ticket 0001 given to the writer must equal those set in the
  // dispatcher, which passes them to the library.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "helpers/ravelle/hla_writer.py").string(),
                                (env.exam() / "0001HZ.HLA").string(), "1234", "0001", U8(u8"计算机"), "600",
                                U8(u8"计算器abc"), "10", "1"}),
            0);
  EXPECT_EQ(d.ReadTypedAnswer(), "计算器abc");
  // A file that names another ticket: two hyphens in a row.
  fsys::copy_file(env.exam() / "0001HZ.HLA", env.exam() / "0002HZ.HLA");
  // The copy has the new ticket in its name but still 0001 in its content. The library answers -3,
  // and ReadTypedAnswer appends that to a text that already ends in a hyphen.
  d.m_Ticket = "0002";
  EXPECT_EQ(d.ReadTypedAnswer(), "HALDENCANTLOADDLL--3");
}

TEST(TypedAnswer, ErrorTexts) {
  DispatcherEnv env;
  CMarkDispatcher d;
  d.m_PaperKey = 77;
  // The blank inside the ticket shows, in the recorded call below, that the ticket arrives as one
  // unchanged argument.
  d.m_Ticket = "0 01";
  d.m_ExamFolder = test::kExamFolder;

  env.RemoveLibrary("Ravelle");
  EXPECT_EQ(d.ReadTypedAnswer(), "HALDENCANTLOADDLL-1");
  env.CopyLibrary("TestGrader", "Ravelle");  // a library without the export
  EXPECT_EQ(d.ReadTypedAnswer(), "HALDENCANTLOADDLL-2");

  env.InstallPeer("Ravelle");
  velmora::test::WriteFile(env.peer() / "typed.txt", "abcd");
  // One line answers one call: the result, then optionally a length to report in place of the true
  // one. The three lines serve the three ReadTypedAnswer calls that follow, in order.
  env.SetResults("GetSAnswer", "-3\n0 5\n0\n");
  EXPECT_EQ(d.ReadTypedAnswer(), "HALDENCANTLOADDLL--3");
  EXPECT_EQ(d.ReadTypedAnswer(), "HALDENCANTLOADDLL-10");  // length 5 for four characters
  EXPECT_EQ(d.ReadTypedAnswer(), "abcd");
  auto calls = env.Calls("GetSAnswer");
  // The two failures at the start never reached the function, one for want of the library and one
  // for want of the export, so only the three scripted calls are recorded.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"77", "0 01", test::kExamFolder, "8192"}));

  // A text that does not fit the first buffer is asked for again with room
  // for it, once.
  velmora::test::WriteFile(env.peer() / "typed.txt", std::string(9000, 'x'));
  env.SetResults("GetSAnswer", "0\n");
  EXPECT_EQ(d.ReadTypedAnswer(), std::string(9000, 'x'));
  calls = env.Calls("GetSAnswer");
  // The record keeps growing: the three earlier calls plus two for the long text. The first offers
  // 8192 bytes, too few for 9000, and the second offers the reported length plus one, 9001.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3][3], "8192");
  EXPECT_EQ(calls[4][3], "9001");
}

// 4,200 Chinese characters are an ordinary typing answer: 8,400 bytes in
// GBK, more than the first buffer holds. Read through the real library.
TEST(TypedAnswer, LongAnswerIsReadWhole) {
  DispatcherEnv env;
  fsys::create_directories(env.exam());
  CMarkDispatcher d;
  d.m_PaperKey = 1234;
  d.m_Ticket = "0001";
  d.m_ExamFolder = test::kExamFolder;
  std::string typed;
  for (int i = 0; i < 2100; ++i) typed += U8(u8"汉字");
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "helpers/ravelle/hla_writer.py").string(),
                                (env.exam() / "0001HZ.HLA").string(), "1234", "0001", U8(u8"计算机"), "600", typed,
                                "10", "1"}),
            0);
  std::string answer = d.ReadTypedAnswer();
  ASSERT_EQ(answer.size(), 8400u) << answer.substr(0, 40);
  // Each step covers one pair of characters, four bytes in GBK, so a failure names the offset of
  // the first damaged pair instead of printing 8,400 bytes.
  for (size_t i = 0; i < answer.size(); i += 4) ASSERT_EQ(answer.substr(i, 4), "\xBA\xBA\xD7\xD6") << i;
}

TEST(GapText, ReadFromTheClientsBlock) {
  CMarkDispatcher d;
  EXPECT_EQ(d.LookUpGapText("HLGAP0001"), "");  // no block
  struct Case {
    const char* block;
    const char* token;
    const char* value;
  } cases[] = {
      {"HLGAP0001[Beijing]", "HLGAP0001", "Beijing"},
      {"HLGAP0001[Beijing", "HLGAP0001", ""},
      {"xHLGAP0002=上海]HLGAP0001[北京]", "HLGAP0001", "北京"},
      {"xHLGAP0002=上海]HLGAP0001[北京]", "HLGAP0002", "上海"},
      {"HLGAP0001[Beijing]", "hlgap0001", ""},
      {"HLGAP0001[]", "HLGAP0001", ""},
      {"HLGAP0001", "HLGAP0001", ""},
  };
  // The cases fix the format: the value runs from behind the one character after the token, '=' as
  // well as '[', up to the next ']'. Without a ']' the result is empty, and the token must match
  // in case.
  for (const Case& c : cases) {
    std::string coded = foundation::EncodeShareText(c.block);
    // The block lives for one round only and is removed at its end, so the next round creates the
    // same name afresh and the check after the loop finds no block.
    std::optional<platform::shm::Block> block = platform::shm::Block::Create("RDFyeltQhs84621495", 4096);
    ASSERT_TRUE(block);
    // The extra byte copies the terminator, which marks where the text ends within the 4096 bytes.
    std::memcpy(block->writable(), coded.c_str(), coded.size() + 1);
    EXPECT_EQ(d.LookUpGapText(c.token), c.value) << c.block << " " << c.token;
  }
  EXPECT_EQ(d.ReadShareMemText("RDFyeltQhs84621495"), "");  // removed with its creator
}

// A copy of sleep under another name, started with a long wait.
std::optional<platform::process::Process> StartNamed(const fsys::path& folder, const std::string& name) {
  // The process is recognised by the name of its executable, so a renamed copy of a harmless
  // program is enough. The 30 seconds let it end by itself if a test stops early.
  fsys::copy_file("/bin/sleep", folder / name, fsys::copy_options::overwrite_existing);
  return platform::process::Start({(folder / name).string(), "30"});
}

TEST(KillList, EndsOnlyTheNamedExecutable) {
  DispatcherEnv env;
  auto notepad = StartNamed(env.root().root(), "notepad.exe");
  auto other = StartNamed(env.root().root(), "keepme.exe");
  ASSERT_TRUE(notepad && other);
  CMarkDispatcher d;
  // The file is notepad.exe and the argument is in capitals, so the name is matched without regard
  // to case.
  EXPECT_TRUE(d.KillProcess("NOTEPAD.EXE"));
  EXPECT_EQ(notepad->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  // A timeout is the wanted outcome here: the process is still running after 200 ms.
  EXPECT_EQ(other->Wait(200), platform::process::kWaitTimeout);
  other->Terminate();
  other->Wait(5000);
}

TEST(KillList, QuestionProcessesEndEveryListedApplication) {
  DispatcherEnv env;
  auto photoshop = StartNamed(env.root().root(), "Photoshop.exe");
  auto dos = StartNamed(env.root().root(), "ntvdm.exe");
  auto other = StartNamed(env.root().root(), "keepme.exe");
  ASSERT_TRUE(photoshop && dos && other);
  CMarkDispatcher d;
  EXPECT_TRUE(d.KillQuestionProcesses());
  EXPECT_EQ(photoshop->Wait(5000), platform::process::kWaitObject0);
  EXPECT_EQ(dos->Wait(5000), platform::process::kWaitObject0);
  EXPECT_EQ(other->Wait(200), platform::process::kWaitTimeout);
  other->Terminate();
  other->Wait(5000);
}

TEST(KillList, LeavesOtherUsersAlone) {
  // Root is needed to start a process as another user. It also gives the test its meaning: root
  // may end any process, so survival shows that the user is checked, not that permission was
  // lacking.
  if (getuid() != 0 || !fsys::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
  DispatcherEnv env;
  fsys::path folder = env.root().root();
  // User 65534 must be able to enter the folder and read it, or setpriv could not start the copy
  // there.
  fsys::permissions(folder, fsys::perms::others_read | fsys::perms::others_exec, fsys::perm_options::add);
  fsys::copy_file("/bin/sleep", folder / "notepad.exe");
  auto foreign = platform::process::Start(
      {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", (folder / "notepad.exe").string(), "30"});
  ASSERT_TRUE(foreign);
  // Wait until setpriv has become the other user's notepad.exe.
  ASSERT_TRUE(velmora::test::WaitFor([&] {
    // The pid stays the same when setpriv replaces itself, so the name and the user are checked as
    // well. Calling KillProcess before that moment would find no notepad.exe, and the test would
    // pass without testing anything.
    for (const auto& p : platform::process::List())
      if (p.pid == foreign->pid() && p.exeName == "notepad.exe" && p.uid == 65534) return true;
    return false;
  }));
  CMarkDispatcher d;
  d.KillProcess("notepad.exe");
  EXPECT_EQ(foreign->Wait(300), platform::process::kWaitTimeout);
  kill(foreign->pid(), SIGKILL);
  foreign->Wait(5000);
}

TEST(KillList, ClosesTheApplicationWindows) {
  platform::windows::FakeBackend& fake = platform::windows::Fake();
  // The backend is process-wide, so the previous one is kept and put back at the end for later
  // tests.
  platform::windows::Backend* previous = platform::windows::SetBackend(&fake);
  fake.Clear();
  auto word = fake.Add("文档1 - Microsoft Word");
  auto terminal = fake.Add("Terminal");
  // Of this title the first 200 characters hold 190 x and "Macromedia", so the full application
  // name is not seen and the window stays open.
  auto flash = fake.Add(std::string(190, 'x') + "Macromedia Flash");  // beyond the 200 characters read
  CMarkDispatcher d;
  EXPECT_TRUE(d.CloseApplicationWindows());
  std::vector<std::string> calls;
  for (const auto& call : fake.calls()) {
    EXPECT_EQ(call.id, word);
    calls.push_back(call.what + std::to_string(call.arg));
  }
  // Comparing the whole list fixes the order as well: three show calls, then the close, all on the
  // Word window.
  EXPECT_EQ(calls, (std::vector<std::string>{"show6", "show9", "show3", "close0"}));
  EXPECT_FALSE(fake.Get(word));
  EXPECT_TRUE(fake.Get(terminal));
  EXPECT_TRUE(fake.Get(flash));
  fake.Clear();
  platform::windows::SetBackend(previous);
}

TEST(KillList, QuestionProcessesWaitAroundTheList) {
  DispatcherEnv env;
  CMarkDispatcher d;
  EXPECT_TRUE(d.KillQuestionProcesses());
  // No listed application was started by this test, so the 400 are spent on the fixed waits alone,
  // counted on the environment's clock.
  EXPECT_EQ(env.clock().slept(), 400u);
}

}  // namespace
}  // namespace quillon
