// The window layer: the fake desktop's table, finding windows, and the X11
// backend against a real X server (Xvfb) with a plain X client.
#include "platform/windows/windows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/process/process.h"
#include "platform/windows/x11_backend.h"
#include "tests/testkit/fake_desktop.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace win = platform::windows;
namespace fsys = std::filesystem;

namespace {

using FakeDesktop = velmora::test::FakeDesktopTest;

// Runs the shorthands against two rows that differ in class, title, pid and willingness to close,
// then checks the effect in the fake table itself through Get and calls.
TEST_F(FakeDesktop, ListsFindsShowsAndCloses) {
  win::WindowId a = win::Fake().Add("记事本 - a.txt", "Notepad", 100);
  win::WindowId b = win::Fake().Add("Exam", "QWidget", 200, /*acceptsClose=*/false);
  auto list = win::List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, "记事本 - a.txt");
  EXPECT_EQ(list[1].pid, 200);

  EXPECT_EQ(win::FindWindow("Notepad", nullptr), a);
  EXPECT_EQ(win::FindWindow(nullptr, "Exam"), b);
  // The class belongs to a and the title to b; no single window has both, so the result is 0.
  EXPECT_EQ(win::FindWindow("Notepad", "Exam"), 0u);
  EXPECT_EQ(win::FindWindowByTitlePart("a.txt"), a);
  EXPECT_EQ(win::FindWindowByTitlePart("A.TXT"), 0u);

  EXPECT_TRUE(win::Show(a, win::SW_SHOWMAXIMIZED));
  EXPECT_EQ(win::Fake().Get(a)->showState, win::SW_SHOWMAXIMIZED);
  EXPECT_TRUE(win::Show(b, win::SW_HIDE));
  EXPECT_FALSE(win::Fake().Get(b)->info.visible);
  EXPECT_TRUE(win::Move(a, 1, 2, 300, 200));
  EXPECT_EQ(win::Fake().Get(a)->width, 300);

  EXPECT_FALSE(win::Close(b));  // refuses
  EXPECT_TRUE(win::Close(a));
  // The first Close removed the row, so the second finds nothing and returns false, yet it is
  // still recorded.
  EXPECT_FALSE(win::Close(a));  // gone
  EXPECT_FALSE(win::Show(0, win::SW_SHOW));
  ASSERT_EQ(win::List().size(), 1u);
  // Show(0) was turned away before it reached the table, so the last record is the second Close(a)
  // and not a "show".
  EXPECT_EQ(win::Fake().calls().back().what, "close");
}


// Starts a separate client process on a private X server and drives it through a backend object of
// its own, so the process-wide choice of backend plays no part.
TEST(X11Windows, ListsAndClosesARealWindow) {
  fsys::path peer = velmora::test::BinDir() / "x11_window_peer";
  if (!fsys::exists(peer) || !fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb or peer";
  velmora::test::XvfbServer server(90);
  ASSERT_TRUE(server.running());
  velmora::test::TempRoot root;
  fsys::path ready = root.root() / "ready.txt";
  platform::process::StartOptions options;
  // DISPLAY is set for the client only; the test's own environment stays unchanged, which is why
  // the backend below is given the display name.
  options.extraEnv = {"DISPLAY=" + server.display()};
  const std::string title(reinterpret_cast<const char*>(u8"考试窗口 X"));  // the desktop's UTF-8
  auto client = platform::process::Start({peer.string(), title, "ExamPeer", ready.string()}, options);
  ASSERT_TRUE(client);
  // The client receives this path as its last argument; listing before the file appears could miss
  // the window.
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));

  win::X11Backend x11(server.display());
  ASSERT_TRUE(x11.Available());
  // The id stays 0 if no listed window has the class, and the assertion after the loop catches
  // that.
  win::WindowInfo found;
  for (const win::WindowInfo& w : x11.List())
    if (w.className == "ExamPeer") found = w;
  ASSERT_NE(found.id, 0u);
  EXPECT_EQ(found.title, "考试窗口 X");  // GBK
  EXPECT_EQ(found.pid, client->pid());
  EXPECT_TRUE(x11.Move(found.id, 5, 5, 120, 80));
  EXPECT_TRUE(x11.Show(found.id, win::SW_SHOWNORMAL));
  EXPECT_TRUE(x11.Close(found.id));
  // Close only sends a request, so its true result does not prove that the window went away; the
  // client's exit with code 0 does.
  EXPECT_EQ(client->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
  EXPECT_EQ(client->exitCode(), 0);
  EXPECT_FALSE(x11.Close(0x7FFFFFF));
}

}  // namespace
