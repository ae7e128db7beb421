// The window finder over the fake desktop with its child-window table, and
// once over a real X server (Xvfb) with a plain X client.
#include "helpers/windowfinder/window_finder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "platform/windows/x11_backend.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace {

namespace win = platform::windows;
namespace fsys = std::filesystem;
using HWND = CWindowFinder::HWND;

// Each test of this fixture runs with the fake desktop installed as the window backend that the
// finder reads from. The backend and the fake are shared by the process, so both are put back
// after the test.
class FinderOnFakeDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared first, so windows left by earlier code cannot add to the counts a test expects.
    win::Fake().Clear();
    previous_ = win::SetBackend(&win::Fake());
  }
  void TearDown() override {
    // The earlier backend goes back in before the fake is emptied.
    win::SetBackend(previous_);
    win::Fake().Clear();
  }
  // A top-level window with children of the given texts.
  HWND Dialog(const std::string& title, const std::string& cls, pid_t pid, const std::vector<std::string>& children) {
    HWND w = win::Fake().Add(title, cls, pid);
    // The order of the list matters: child indexes and the joined child text follow it.
    for (const std::string& t : children) win::Fake().AddChild(w, t, "Edit");
    return w;
  }
  win::Backend* previous_ = nullptr;
  CWindowFinder finder_;
};

TEST_F(FinderOnFakeDesktop, FindsByTitleClassProcessAndChildren) {
  // The joined child text is "IconFlow", so the search for "iconfl" has to cross from one child to
  // the next and ignore case.
  HWND author = Dialog("Macromedia Authorware - [piece.a7p]", "Authorware", 100, {"Icon", "Flow"});
  // Joined, the children read "文件名保存取消"; "保存取" is in no single child and matches only across the
  // second and third.
  HWND exportDlg = Dialog("Export", "#32770", 100, {"文件名", "保存", "取消"});
  // Differs from the window above in title case and process, and has no children, so it falls
  // below the 1 to 2 child bounds.
  HWND exportUpper = Dialog("EXPORT", "#32770", 200, {});
  HWND exportLonger = Dialog("Export Options", "#32770", 200, {"a"});
  HWND notes = Dialog("记事本 - 说明.txt", "Notepad", 300, {"第一行文字第二行"});

  struct Case {
    const char* what;
    const char* title;
    int min, max;
    bool caseSensitive, exact;
    const char* childText;
    const char* className;
    uint32_t pid;
    // In the order the windows were added, since results are compared index by index. The rows
    // with an empty title leave the decision to the other filters, because every title contains
    // the empty text.
    std::vector<HWND> expected;
  } cases[] = {
      {"contains, any case", "authorWARE", -1, -1, false, false, nullptr, nullptr, 0, {author}},
      {"contains, case kept", "authorWARE", -1, -1, true, false, nullptr, nullptr, 0, {}},
      {"exact ignoring case", "Export", -1, -1, false, true, nullptr, nullptr, 0, {exportDlg, exportUpper}},
      {"exact with case", "Export", -1, -1, true, true, nullptr, nullptr, 0, {exportDlg}},
      {"contained prefix", "Export", -1, -1, true, false, nullptr, nullptr, 0, {exportDlg, exportLonger}},
      {"child count bounds", "", 1, 2, false, false, nullptr, nullptr, 0, {author, exportLonger, notes}},
      {"exactly three children", "", 3, 3, true, false, nullptr, nullptr, 0, {exportDlg}},
      {"class ignoring case", "", -1, -1, true, false, nullptr, "notepad", 0, {notes}},
      {"process", "", -1, -1, true, false, nullptr, nullptr, 200, {exportUpper, exportLonger}},
      {"child text in the middle", "", -1, -1, true, false, "保存取", nullptr, 0, {exportDlg}},
      {"child text any case", "", -1, -1, false, false, "iconfl", nullptr, 0, {author}},
      {"Chinese title", "记事本", -1, -1, true, false, "二行", nullptr, 300, {notes}},
      {"nothing", "Word", -1, -1, false, false, nullptr, nullptr, 0, {}},
  };
  // One finder serves all rows, so a result left over from the row before would show up here.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A value no window is expected to have: a search without a match must overwrite it with 0.
    HWND first = 12345;
    int n =
        finder_.FindWindows(&first, c.title, c.min, c.max, c.caseSensitive, c.exact, c.childText, c.className, c.pid);
    // Must stop the test on a mismatch, because the loop below indexes expected up to n.
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    for (int i = 0; i < n; ++i) EXPECT_EQ(finder_.GetFoundWindow(i), c.expected[static_cast<size_t>(i)]);
    EXPECT_EQ(first, c.expected.empty() ? 0 : c.expected[0]);
    EXPECT_EQ(finder_.GetFoundWindow(n), 0u);
    EXPECT_EQ(finder_.GetFoundWindow(-1), 0u);
  }
}

TEST_F(FinderOnFakeDesktop, ANullTitleAnswersNothing) {
  Dialog("Export", "#32770", 1, {});
  // Stores one window first, so that the last check can tell a cleared result from one that was
  // never filled.
  ASSERT_EQ(finder_.FindWindows(nullptr, "Export", -1, -1, true, true, nullptr, nullptr, 0), 1);
  HWND first = 777;
  EXPECT_EQ(finder_.FindWindows(&first, nullptr, -1, -1, false, false, nullptr, nullptr, 0), 0);
  // Unlike a search that finds nothing, a null title leaves the caller's variable as it was.
  EXPECT_EQ(first, 777u);
  EXPECT_EQ(finder_.GetFoundWindow(0), 0u);  // the old result is gone
}

TEST_F(FinderOnFakeDesktop, CountsEveryMatchButKeeps200) {
  std::vector<HWND> windows;
  for (int i = 0; i < 250; ++i) windows.push_back(win::Fake().Add("Export " + std::to_string(i), "#32770", 1));
  HWND first = 0;
  EXPECT_EQ(finder_.FindWindows(&first, "export", -1, -1, false, false, nullptr, nullptr, 0), 250);
  EXPECT_EQ(first, windows[0]);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(finder_.GetFoundWindow(i), windows[static_cast<size_t>(i)]);
  // Matches 201 to 250 are counted but not stored, so index 200 already answers 0.
  for (int i = 200; i < 250; ++i) EXPECT_EQ(finder_.GetFoundWindow(i), 0u);
}

TEST_F(FinderOnFakeDesktop, LongSearchTextsAreCutTo255Bytes) {
  std::string title(300, 'T');
  // This title has 259 bytes. The uncut search text of 300 could not be contained in it; the first
  // 255 can.
  Dialog(title.substr(0, 255) + "tail", "C", 1, {});
  // Cut to 255, the search text is a prefix of the window's title.
  EXPECT_EQ(finder_.FindWindows(nullptr, title.c_str(), -1, -1, true, false, nullptr, nullptr, 0), 1);
  EXPECT_EQ(std::string(finder_.search().title).size(), 255u);
  // A cut never splits a Chinese character.
  std::string chinese;
  // At two bytes a character this makes 400 bytes. Byte 255 would be the first half of the 128th
  // character, so 127 whole ones remain, 254 bytes.
  for (int i = 0; i < 200; ++i) chinese += "字";
  finder_.FindWindows(nullptr, chinese.c_str(), -1, -1, true, false, nullptr, nullptr, 0);
  EXPECT_EQ(std::string(finder_.search().title).size(), 254u);
}

TEST_F(FinderOnFakeDesktop, ChildrenAndTheirTexts) {
  HWND dlg = win::Fake().Add("建立新的下载任务", "#32770", 1);
  HWND label = win::Fake().AddChild(dlg, "网址:", "Static");
  // The window text is empty; the last argument is what the window answers to a text request.
  HWND edit = win::Fake().AddChild(dlg, "", "Edit", "http://example.com/a.zip");
  HWND group = win::Fake().AddChild(dlg, "", "Button");
  // A grandchild of the dialog: it must appear neither in the dialog's count of 3 nor in its
  // joined text.
  HWND inner = win::Fake().AddChild(group, "内部", "Edit");

  EXPECT_EQ(finder_.CountChildWindows(dlg), 3);
  EXPECT_EQ(finder_.CountChildWindows(group), 1);
  EXPECT_EQ(finder_.GetChildWindow(dlg, 0), label);
  EXPECT_EQ(finder_.GetChildWindow(dlg, 2), group);
  EXPECT_EQ(finder_.GetChildWindow(dlg, 3), 0u);
  EXPECT_EQ(finder_.GetChildWindow(dlg, -1), 0u);
  EXPECT_EQ(finder_.GetChildWindow(group, 0), inner);
  EXPECT_EQ(finder_.GetChildWindow(0, 0), 0u);

  // Each read replaces the finder's one buffer, so every answer is compared before the next call.
  EXPECT_STREQ(finder_.ReadWindowText(label), "网址:");
  EXPECT_STREQ(finder_.ReadWindowText(edit), "http://example.com/a.zip");  // asked for its text
  EXPECT_STREQ(finder_.ReadWindowText(group), "");
  EXPECT_STREQ(finder_.ReadWindowText(dlg), "建立新的下载任务");
  EXPECT_STREQ(finder_.ReadWindowText(0), "");
  EXPECT_STREQ(finder_.GetClassText(edit), "Edit");
  EXPECT_STREQ(finder_.GetClassText(dlg), "#32770");
  EXPECT_STREQ(finder_.GetChildrenText(dlg), "网址:http://example.com/a.zip");

  std::string huge(20000, 'x');
  // Added after the count and joined-text checks, which it would change.
  HWND big = win::Fake().AddChild(dlg, huge, "Edit");
  EXPECT_EQ(std::string(finder_.ReadWindowText(big)).size(), 10239u);
}

TEST(WindowFinderText, KeepTextOwnsOneCopy) {
  CWindowFinder finder;
  EXPECT_EQ(finder.KeepText("abc", 0), nullptr);
  EXPECT_EQ(finder.KeepText(nullptr, 5), nullptr);
  // The result points into the finder's buffer. The next call reads from it while replacing it, so
  // the copy must be made before the old buffer is released; kept is invalid afterwards.
  char* kept = finder.KeepText("abcdef", 3);
  EXPECT_STREQ(kept, "abc");
  // Keeping a text of its own buffer is safe.
  EXPECT_STREQ(finder.KeepText(kept + 1), "bc");
  // An empty text still gets a buffer holding its terminator, whereas a length of 0 answers null.
  EXPECT_STREQ(finder.KeepText(""), "");
}


TEST(WindowFinderOnX11, FindsARealWindowByTitleClassProcessAndChildText) {
  fsys::path peer = velmora::test::BinDir() / "x11_window_peer";
  if (!fsys::exists(peer) || !fsys::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "no Xvfb or X client";
  velmora::test::XvfbServer server(120);
  ASSERT_TRUE(server.running());
  velmora::test::TempRoot root;
  fsys::path ready = root.root() / "ready.txt";
  platform::process::StartOptions options;
  // Set for the client alone, so its window opens on the private server and the test's own
  // environment stays unchanged.
  options.extraEnv = {"DISPLAY=" + server.display()};
  auto utf8 = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };  // the desktop's
  auto client = platform::process::Start({peer.string(), utf8(u8"添加新的下载任务 Test"), "FlashGetDlg", ready.string(),
                                          utf8(u8"网址:"), utf8(u8"保存到 D:\\下载")},
                                         options);
  ASSERT_TRUE(client);
  // Searching before the client has signalled through this file could miss its window.
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));

  win::X11Backend x11(server.display());
  ASSERT_TRUE(x11.Available());
  // No fixture restores the backend here. The checks up to the restore are all EXPECTs, which do
  // not leave the test early.
  win::Backend* previous = win::SetBackend(&x11);
  const uint32_t pid = static_cast<uint32_t>(client->pid());
  CWindowFinder finder;
  HWND first = 0;
  EXPECT_EQ(finder.FindWindows(&first, "添加新的下载任务 test", -1, -1, false, true, nullptr, nullptr, 0), 1);
  EXPECT_NE(first, 0u);
  // Both children are needed: "址:保存到" spans the end of the first and the start of the second.
  EXPECT_EQ(finder.FindWindows(nullptr, "下载任务", 2, 2, true, false, "址:保存到", "flashgetdlg", pid), 1);
  EXPECT_EQ(finder.GetFoundWindow(0), first);
  EXPECT_EQ(finder.FindWindows(nullptr, "下载任务", 3, -1, true, false, nullptr, nullptr, 0), 0);
  EXPECT_EQ(finder.FindWindows(nullptr, "下载任务", -1, -1, true, false, "别的", nullptr, 0), 0);
  EXPECT_EQ(finder.FindWindows(nullptr, "下载任务", -1, -1, true, false, nullptr, nullptr, pid + 100000), 0);
  EXPECT_EQ(finder.FindWindows(nullptr, "下载任务", -1, -1, true, false, nullptr, "OtherClass", 0), 0);
  EXPECT_STREQ(finder.ReadWindowText(first), "添加新的下载任务 Test");
  EXPECT_STREQ(finder.GetClassText(first), "FlashGetDlg");
  EXPECT_STREQ(finder.ReadWindowText(finder.GetChildWindow(first, 1)), "保存到 D:\\下载");
  // Must happen before x11 goes out of scope, or the process would keep a pointer to a destroyed
  // backend.
  win::SetBackend(previous);
  EXPECT_TRUE(x11.Close(first));
  // Closing the window is expected to end the client, so the wait must see it exit rather than
  // time out.
  EXPECT_EQ(client->Wait(velmora::test::kEventWaitMs), platform::process::kWaitObject0);
}

}  // namespace
