// A person at a desktop of the test's own (Xvfb with openbox and fcitx5)
// writes a question's text file in the text editor the exam screen starts
// for Notepad: ASCII typed with the keyboard layout, Chinese typed as
// pinyin keys, saved into the question's file with Ctrl+S, the editor
// closed. The editor saves UTF-8; the grader's text rule counts the text typed and not another. As
// root and as an ordinary user.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graders/office/hestlor/desktop_test_fixture.h"
#include "graders/office/hestlor/hestlor_testkit.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/input_method.h"
#include "platform/process/process.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace hestlor::test {
namespace {

namespace fsys = std::filesystem;
namespace desk = platform::desktop;
using velmora::test::WaitFor;
using velmora::test::Xdo;

constexpr int kFirstDisplay = 880;
// What the person types: the ASCII part by the layout, then the pinyin
// keys of the testkit, which give 计算机. This program's literals are GBK,
// as the rules' texts are.
constexpr char kAscii[] = "Exam2026";
constexpr char kTypedText[] = "Exam2026计算机";
constexpr char kOtherText[] = "Exam2026计算器";

// The id of the first viewable window whose name matches pattern, "" when
// none shows within the bound.
std::string WindowMatching(const std::string& pattern) {
  std::string id;
  WaitFor([&] {
    std::string out;
    if (!Xdo({"search", "--onlyvisible", "--name", pattern}, &out)) return false;
    id = out.substr(0, out.find('\n'));
    return !id.empty();
  });
  return id;
}

// Presses the keys of an ASCII text one by one, as a person types it.
bool TypeKeys(const std::string& text) {
  std::vector<std::string> args = {"key", "--delay", "60"};
  for (char c : text) args.push_back(c == '.' ? std::string("period") : std::string(1, c));
  return Xdo(args);
}

class TextTypedInTheEditor : public DesktopWindowsTest<kFirstDisplay> {
 protected:
  // What did not hold, "" when the file saved from the editor grades 1 for
  // the text typed and 0 for another. The editor opens the question's
  // empty file. The system root is systemRoot, the person's home home.
  static std::string TypeSaveAndGrade(const fsys::path& systemRoot, const fsys::path& home) {
    platform::fs::SetSystemRoot(systemRoot);
    platform::registry::ResetForTests();
    if (!platform::fs::CreateDirectories(kAnswerFolder)) return "no answer folder";
    const std::string name = "note.txt";
    const fsys::path file = InAnswer(name);
    velmora::test::WriteFile(file, "");
    // A bare X session: the input method session gives the editor its own.
    velmora::test::ScopedEnv env;
    env.Set("HOME", home.string());
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS",
                                 "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS"})
      env.Set(variable, std::nullopt);
    std::string error;
    std::unique_ptr<desk::InputMethodSession> session = desk::InputMethodSession::Open(&error);
    if (!session) return "no input method: " + error;

    // As the exam screen starts the text editor of a Notepad question: in
    // the work folder, on the question's file.
    std::optional<desk::StandInStart> start =
        desk::StartFor(desk::AppRole::kTextEditor, file.string(), Native(kAnswerFolder));
    if (!start) return "no text editor is installed";
    platform::process::StartOptions options;
    options.ownGroup = true;
    options.nullStdin = true;
    options.stdoutPath = options.stderrPath = "NUL";
    options.workDir = kAnswerFolder;
    options.extraEnv = start->extraEnv;
    auto editor = platform::process::Start(start->argv, options);
    if (!editor) return "the text editor did not start";

    auto typeAndSave = [&]() -> std::string {
      const std::string window = WindowMatching(name);
      if (window.empty()) return "no editor window";
      if (!Xdo({"windowactivate", "--sync", window})) return "the editor could not be activated";
      if (!desk::SetCurrentInputMethod(desk::kKeyboardInputMethod)) return "the keyboard layout could not be chosen";
      if (!velmora::test::WaitForInputFocus()) return "the editor has no input focus";
      if (!TypeKeys(kAscii)) return "no keys";
      if (!desk::SetCurrentInputMethod(desk::kPinyinInputMethod)) return "pinyin could not be chosen";
      if (!velmora::test::TypePinyinWord()) return "the pinyin could not be typed";
      // The title's mark of unsaved changes shows the editor has the text.
      if (WindowMatching("^\\*").empty()) return "the editor shows no change";
      if (!desk::SetCurrentInputMethod(desk::kKeyboardInputMethod)) return "the keyboard layout could not be chosen";
      if (!Xdo({"key", "ctrl+s"})) return "no keys";
      if (!WaitFor([&] {
            std::error_code ec;
            return fsys::file_size(file, ec) > 0 && !ec;
          }))
        return "nothing was saved into " + name;
      if (!Xdo({"key", "ctrl+q"})) return "no keys";
      if (editor->Wait(velmora::test::kEventWaitMs) != platform::process::kWaitObject0) return "the editor did not close";
      return "";
    };
    std::string failed = typeAndSave();
    editor->TerminateGroup();
    editor->Wait(velmora::test::kEventWaitMs);
    if (!failed.empty()) return failed;

    auto grade = [&name](const char* text) {
      const std::string rule = "&10 FileContent(F=" + name + ", Text=" + text + ")\r\n";
      LineLogMarker marker;
      return marker.MarkRules(rule.c_str(), kAnswerFolder, nullptr);
    };
    if (grade(kTypedText) != 1) failed += "the text typed does not count; ";
    if (grade(kOtherText) != 0) failed += "another text counts; ";
    return failed;
  }

  void SetUp() override {
    DesktopWindowsTest::SetUp();
    if (!desk::FindInPath("fcitx5")) GTEST_SKIP() << "fcitx5 is not installed";
    if (desk::ProgramName(desk::AppRole::kTextEditor) != "mousepad") GTEST_SKIP() << "mousepad is not installed";
    env_.Set("LANG", "C.UTF-8");
    env_.Set("LC_ALL", std::nullopt);
    StartWindowManager();
  }
};

TEST_F(TextTypedInTheEditor, AsThisUser) { EXPECT_EQ(TypeSaveAndGrade(root_.root(), root_.root() / "home"), ""); }

TEST_F(TextTypedInTheEditor, AsAnOrdinaryUser) {
  const fsys::path folder = root_.root() / "person";
  fsys::create_directories(folder / "home");
  EXPECT_EQ(
      velmora::test::AsOrdinaryUser(folder, [&folder] { return TypeSaveAndGrade(folder / "root", folder / "home"); }),
      "");
}

}  // namespace
}  // namespace hestlor::test
