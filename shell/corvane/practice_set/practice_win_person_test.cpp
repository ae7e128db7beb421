// The practice paper 基础01's Windows-operation question WIN2 worked by a
// person's hands at the exam PC's desktop (a 1024x768 Xvfb of the test's own
// with openbox and fcitx5, as root): the bundled set installed by
// velmora-make-practice, the paper unpacked by Squale as the shell unpacks
// it, the special folders set as Corvane and Velmora set them at start, and
// the question's folder opened as the exam screen's question start opens a
// Windows question's folder (the site's folder opener, pcmanfm). Then the
// mouse and keys only: 桌面 in the side pane and a new folder 练习 named in
// pinyin; 文档\通知.txt's 属性 with 只读 and 隐藏; 资料's
// 压缩(zipped)文件夹; 资料's 创建快捷方式 named Y on 桌面; a new file 说明.txt
// named in pinyin, opened in mousepad through Open With, 计算机基础练习
// typed in pinyin and saved. Each step's rule gives its 2 marks in the
// Windows grader once the step is done, and the paper marked through the
// exam screen's marking call and the dispatcher, as 评分 marks it, gives
// WIN2 0 before and its 10 marks after.
#include <gtest/gtest.h>

#include <signal.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/examscreen/screen/hand_in.h"
#include "client/examscreen/screen/question_start.h"
#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/input_method.h"
#include "platform/desktop/special_folders.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "tests/crossing/desktop_person.h"
#include "tests/crossing/person_home.h"
#include "tests/crossing/practice_install.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace {

namespace fsys = std::filesystem;
namespace desk = platform::desktop;
using crossing::ShownWindow;
using velmora::test::WaitFor;
using velmora::test::Xdo;

// UTF-8 for titles and paths; plain literals are the system's GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// 基础01 (samples/practice/计算机基础/基础01.txt): seven categories of ten
// questions, unpacked where the crossing kit unpacks a paper.
constexpr int kCategories = 7, kQuestions = 10;
constexpr char kPaperFolder[] = "D:\\KS\\0001";
constexpr char kWorkFolder[] = "D:\\KS\\0001\\WIN2";

// pcmanfm's default layout on this screen, from its window's corner: the
// folder view's first item and the step to the next one, the side pane's
// Desktop.
constexpr QPoint kFirstItem(206, 84), kSideDesktop(58, 104);
constexpr int kItemStep = 94;
// The Open With dialog's first group's name, from its window's corner.
constexpr QPoint kFirstApplicationGroup(56, 51);

// Whether the framebuffer shows a dark pixel (a letter, an outline) in the
// area, which the file manager's light background lacks.
bool Drawn(const QRect& area) {
  const QImage screen = velmora::test::ScreenPicture().copy(area);
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if (qGray(screen.pixel(x, y)) < 160) return true;
  return false;
}

class PracticeWindowsPerson : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    env_.Set("DISPLAY", server_.display());
    env_.Set(velmora::test::kFramebufferVariable, server_.framebuffer());
    // The file manager's actions are Qt programs on the display.
    env_.Set("QT_QPA_PLATFORM", "xcb");
    env_.Set("LANG", "C.UTF-8");
    env_.Set("LC_ALL", std::nullopt);
    // A bare X session: the input method session brings its own bus.
    for (const char* variable : {"DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS"})
      env_.Set(variable, std::nullopt);
    if (!desk::FindInPath("fcitx5") || !desk::FindInPath("pcmanfm") || !desk::FindInPath("mousepad"))
      GTEST_SKIP() << "fcitx5, pcmanfm or mousepad is not installed";
    home_.emplace(root_.root() / "home");
    manager_.emplace("openbox");
    ASSERT_TRUE(manager_->running());
  }
  void TearDown() override {
    // What the person left open when a step failed.
    for (const ShownWindow& w : crossing::WindowsTitled(""))
      if (w.pid > 0 && (!session_ || w.pid != session_->startedPid())) kill(w.pid, SIGKILL);
    session_.reset();
    manager_.reset();
    home_.reset();
    unsetenv("VELMORA_ROOT");
  }

  // The file manager's window, titled as the folder it shows.
  std::optional<ShownWindow> Showing(const std::string& title) {
    std::optional<ShownWindow> found;
    WaitFor([&] {
      for (const ShownWindow& w : crossing::WindowsTitled(title))
        if (w.title == title && w.pid == fm_.pid) found = w;
      return found.has_value();
    });
    return found;
  }
  QPoint Item(int index) const { return fm_.geometry.topLeft() + kFirstItem + QPoint(index * kItemStep, 0); }

  // A right click on the view's item once its name shows, then, once the
  // menu is up (it opens right of and below the pointer), `keys`.
  void ContextMenu(int index, const std::vector<std::string>& keys) {
    ASSERT_TRUE(crossing::Focus(fm_));
    const QPoint item = Item(index);
    ASSERT_TRUE(WaitFor([&] { return Drawn(QRect(item + QPoint(-40, 18), QSize(80, 16))); })) << "item " << index;
    const QRect menu(item + QPoint(40, 50), QSize(60, 60));
    const QImage before = velmora::test::ScreenPicture().copy(menu);
    ASSERT_TRUE(Xdo({"mousemove", std::to_string(item.x()), std::to_string(item.y()), "click", "3"}));
    ASSERT_TRUE(WaitFor([&] { return velmora::test::ScreenPicture().copy(menu) != before; })) << "no menu";
    for (const std::string& key : keys) ASSERT_TRUE(crossing::Keys(key));
  }

  // Ctrl+Shift in the window, as the work panel tells, until fcitx5 has the
  // input method on: it switches only once the window's box has the input
  // focus, so the window is given the focus again, as a person clicks again,
  // while it did not.
  static bool SwitchTo(const ShownWindow& window, const std::string& method) {
    return WaitFor(
        [&] {
          if (desk::CurrentInputMethod() == method) return true;
          return crossing::Focus(window) && Xdo({"key", "ctrl+Shift_L"}) &&
                 WaitFor([&] { return desk::CurrentInputMethod() == method; }, 3000);
        },
        velmora::test::kEventWaitMs, std::chrono::milliseconds(0));
  }
  // In the window's box: the pinyin keys, the candidate's digit, then the
  // keyboard layout again.
  static void TypePinyin(const ShownWindow& window, const std::vector<std::string>& keys, const std::string& digit) {
    ASSERT_TRUE(SwitchTo(window, desk::kPinyinInputMethod)) << "pinyin did not come on";
    std::vector<std::string> args = {"key", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    args.push_back(digit);
    ASSERT_TRUE(Xdo(args));
    ASSERT_TRUE(SwitchTo(window, desk::kKeyboardInputMethod)) << "the keyboard layout did not come back";
  }

  // The paper marked by the exam screen's marking call, as 评分 makes it:
  // WIN2's score, none when the paper was not marked; the marking log (GBK)
  // in *log.
  static std::optional<float> MarkWin2(std::string* log) {
    velmora::examscreen::CMarkingCall call;
    std::vector<std::string> boxes;
    call.showMessage = [&boxes](const std::string& gbk, int, int) {
      boxes.push_back(gbk);
      return platform::ui::IDOK;
    };
    call.closeQuestionApps = [] {};
    velmora::examscreen::MarkingRequest request;
    request.resultsSize = velmora::examscreen::MarkResultsSize(kCategories, kQuestions);
    request.examineeId = "2010010001";
    request.examineeName = "考生";
    request.paperKey = 90;
    request.paperFolder = kPaperFolder;
    const bool marked = call.Mark(request);
    *log = call.log();
    for (const std::string& box : boxes) *log += "\r\n" + box;
    if (!marked) return std::nullopt;
    // Per category a 52-byte header counting its 100-byte items (tag at 4,
    // score at 96).
    const std::vector<uint8_t>& r = call.results();
    for (size_t at = 0; at + 52 <= r.size();) {
      int32_t items = 0;
      std::memcpy(&items, r.data() + at + 48, sizeof items);
      at += 52;
      for (int32_t i = 0; i < items && at + 100 <= r.size(); ++i, at += 100) {
        if (std::strncmp(reinterpret_cast<const char*>(r.data() + at + 4), "WIN2", 32) != 0) continue;
        float score = 0;
        std::memcpy(&score, r.data() + at + 96, sizeof score);
        return score;
      }
    }
    return std::nullopt;
  }

  // The marks one of WIN2's rule lines ("&2 ...", 2 of its 10) gives the
  // work folder now, as the Windows grader reads it: its share of the
  // question times the question's 10.
  static double Marks(const std::string& line) {
    hestlor::test::LineLogMarker marker;
    return 10 * marker.MarkRules((line + "\r\n").c_str(), kWorkFolder, nullptr);
  }

  velmora::test::XvfbServer server_{760};
  velmora::test::ScopedEnv env_;
  velmora::test::TempRoot root_;
  std::optional<crossing::PersonHome> home_;
  std::optional<velmora::test::WindowManager> manager_;
  std::unique_ptr<desk::InputMethodSession> session_;
  ShownWindow fm_;
};

TEST_F(PracticeWindowsPerson, Win2WorkedWithTheMouseAndKeysScoresItsTenMarks) {
  ASSERT_TRUE(crossing::InstallPracticeSet(root_));
  ASSERT_EQ(desk::InstallSpecialFolders(), 0);
  const std::optional<fsys::path> paper = crossing::UnpackPracticePaper("计算机基础", "基础01");
  ASSERT_TRUE(paper);
  const fsys::path work = *paper / "WIN2", desktop = root_.root() / "home" / "Desktop";
  std::string log;
  EXPECT_EQ(MarkWin2(&log), 0.0f) << platform::text::GbkToUtf8Lossy(log);

  std::string error;
  session_ = desk::InputMethodSession::Open(&error);
  ASSERT_TRUE(session_) << error;
  ASSERT_EQ(velmora::test::Run({"bash", (velmora::test::SourceDir() / "platform/desktop/file_actions/install.sh").string(),
                                platform::fs::ProgramFolder().string(),
                                (root_.root() / "home/.local/share/file-manager/actions").string()}),
            0);
  ASSERT_TRUE(velmora::examscreen::OpenFolderWithOpener(kWorkFolder));
  std::optional<ShownWindow> fm = crossing::AwaitWindow(0, "WIN2");
  ASSERT_TRUE(fm && fm->pid > 0) << "the folder opener showed no file manager";
  fm_ = *fm;

  // 1. 桌面 in the side pane, a new folder, its name 练习 (lian xi, the
  // second candidate), back to the work folder.
  ASSERT_TRUE(crossing::Focus(fm_));
  const QPoint side = fm_.geometry.topLeft() + kSideDesktop;
  ASSERT_TRUE(WaitFor([&] { return Drawn(QRect(side - QPoint(20, 5), QSize(50, 12))); })) << "no side pane";
  ASSERT_TRUE(crossing::ClickOn(side));
  ASSERT_TRUE(Showing("Desktop")) << "the side pane's Desktop did not open";
  ASSERT_TRUE(crossing::Keys("ctrl+shift+n"));
  std::optional<ShownWindow> name = crossing::AwaitWindow(fm_.pid, "Creating New Folder");
  ASSERT_TRUE(name) << "no new folder's name box";
  ASSERT_NO_FATAL_FAILURE(TypePinyin(*name, {"l", "i", "a", "n", "x", "i"}, "2"));
  ASSERT_TRUE(crossing::Keys("Return"));
  ASSERT_TRUE(WaitFor([&] { return fsys::is_directory(desktop / U8(u8"练习")); })) << "no 练习 on the desktop";
  EXPECT_DOUBLE_EQ(Marks("&2 ExistDesktopDir(练习)"), 2);
  ASSERT_TRUE(crossing::Focus(fm_));
  ASSERT_TRUE(crossing::Keys("alt+Left"));
  ASSERT_TRUE(Showing("WIN2"));

  // 2. Into 文档, 通知.txt's 属性: 只读 and 隐藏 ticked, 确定; back.
  ASSERT_TRUE(WaitFor([&] { return Drawn(QRect(Item(0) + QPoint(-40, 18), QSize(80, 16))); }));
  ASSERT_TRUE(crossing::ClickOn(Item(0), true));
  ASSERT_TRUE(Showing(U8(u8"文档"))) << "文档 did not open";
  ASSERT_NO_FATAL_FAILURE(ContextMenu(0, {"Up", "Up", "Return"}));
  std::optional<ShownWindow> dialog = crossing::AwaitWindow(0, U8(u8"通知.txt 属性"));
  ASSERT_TRUE(dialog) << "no 属性 dialog";
  ASSERT_TRUE(crossing::Focus(*dialog));
  for (const char* key : {"alt+r", "alt+h", "Return"}) ASSERT_TRUE(crossing::Keys(key));
  const std::string notice = std::string(kWorkFolder) + "\\文档\\通知.txt";
  constexpr uint32_t kReadOnlyHidden = platform::fs::kAttrReadOnly | platform::fs::kAttrHidden;
  ASSERT_TRUE(WaitFor([&] { return (platform::fs::GetAttributes(notice) & kReadOnlyHidden) == kReadOnlyHidden; }))
      << platform::fs::GetAttributes(notice);
  EXPECT_DOUBLE_EQ(Marks("&2 FileAttr(文档\\通知.txt=+R+H)"), 2);
  ASSERT_TRUE(crossing::Focus(fm_));
  ASSERT_TRUE(crossing::Keys("alt+Left"));
  ASSERT_TRUE(Showing("WIN2"));

  // 3. A new empty file named 说明 (shuo ming, the first candidate) .txt,
  // after the two folders; Open With, Accessories > Mousepad, OK; 计算机基础练习
  // in one go of pinyin (its first candidate); Ctrl+S, Ctrl+Q.
  ASSERT_TRUE(crossing::Keys("ctrl+alt+n"));
  name = crossing::AwaitWindow(fm_.pid, "Creating");
  ASSERT_TRUE(name) << "no new file's name box";
  ASSERT_NO_FATAL_FAILURE(TypePinyin(*name, {"s", "h", "u", "o", "m", "i", "n", "g"}, "1"));
  ASSERT_TRUE(Xdo({"key", "--delay", "100", "period", "t", "x", "t", "Return"}));
  const fsys::path text = work / U8(u8"说明.txt");
  ASSERT_TRUE(WaitFor([&] { return fsys::exists(text); })) << "no 说明.txt";
  ASSERT_NO_FATAL_FAILURE(ContextMenu(2, {"Down", "Return"}));
  std::optional<ShownWindow> choose = crossing::AwaitWindow(fm_.pid, "Choose Application");
  ASSERT_TRUE(choose) << "no Open With dialog";
  // Its list fills after it shows: Accessories, the first row, drawn.
  ASSERT_TRUE(WaitFor([&] { return Drawn(QRect(choose->geometry.topLeft() + kFirstApplicationGroup, QSize(80, 14))); }))
      << "the Open With dialog lists nothing";
  ASSERT_TRUE(crossing::Focus(*choose));
  for (const char* key : {"Down", "shift+Right", "Down", "alt+o"}) ASSERT_TRUE(crossing::Keys(key));
  std::optional<ShownWindow> editor = crossing::AwaitWindow(0, U8(u8"说明.txt - Mousepad"));
  ASSERT_TRUE(editor) << "mousepad did not open 说明.txt";
  ASSERT_NO_FATAL_FAILURE(TypePinyin(*editor, {"j", "i", "s", "u", "a", "n", "j", "i", "j", "i", "c", "h", "u", "l", "i", "a",
                                      "n", "x", "i"},
                                     "1"));
  ASSERT_TRUE(WaitFor([&] { return crossing::WindowOf(editor->pid, "*").has_value(); })) << "the editor shows no change";
  ASSERT_TRUE(crossing::Keys("ctrl+s"));
  ASSERT_TRUE(WaitFor([&] {
    std::error_code ec;
    return fsys::file_size(text, ec) > 0 && !ec;
  })) << "nothing saved";
  ASSERT_TRUE(crossing::Keys("ctrl+q"));
  ASSERT_TRUE(WaitFor([&] { return !crossing::WindowOf(editor->pid, "Mousepad"); })) << "mousepad stayed";
  EXPECT_DOUBLE_EQ(Marks("&2 FileContent(F=说明.txt, Text=计算机基础练习)"), 2);

  // 4. 资料 (the second item): 压缩(zipped)文件夹, fourth from the menu's end.
  ASSERT_NO_FATAL_FAILURE(ContextMenu(1, {"Up", "Up", "Up", "Up", "Return"}));
  ASSERT_TRUE(WaitFor([&] { return fsys::exists(work / U8(u8"资料.zip")); })) << "no 资料.zip";
  EXPECT_DOUBLE_EQ(Marks("&2 ZipFile(资料.zip, 资料, *.*)"), 2);

  // 5. 资料 again: 创建快捷方式, the name Y, 位置 桌面 (the next place), 完成.
  ASSERT_NO_FATAL_FAILURE(ContextMenu(1, {"Up", "Up", "Up", "Return"}));
  dialog = crossing::AwaitWindow(0, U8(u8"创建快捷方式"));
  ASSERT_TRUE(dialog) << "no 创建快捷方式 dialog";
  ASSERT_TRUE(crossing::Focus(*dialog));
  for (const char* key : {"ctrl+a", "Y", "alt+l", "Down", "Return"}) ASSERT_TRUE(crossing::Keys(key));
  ASSERT_TRUE(WaitFor([&] { return fsys::exists(desktop / "Y.LNK"); })) << "no Y.LNK on the desktop";
  EXPECT_DOUBLE_EQ(Marks("&2 DestTopShortCut(Y.lnk)"), 2);

  // The file manager closed, then 评分's marking.
  ASSERT_TRUE(crossing::Focus(fm_));
  ASSERT_TRUE(crossing::Keys("ctrl+w"));
  ASSERT_TRUE(WaitFor([&] { return !crossing::WindowOf(fm_.pid, ""); })) << "the file manager stayed";
  EXPECT_EQ(MarkWin2(&log), 10.0f) << platform::text::GbkToUtf8Lossy(log);
}

}  // namespace
