/*
 * Drives input method sessions against a real fcitx5 on a virtual X screen with a window manager:
 * starting and ending one, sharing one that runs, reading a user's profile, and typing pinyin into
 * Writer and a file manager. Each check is a lambda that Run calls with a home folder of its own
 * and a bare environment, as this user or as nobody. It returns its failures as text, and the test
 * body expects that text to be empty. The X server and window manager serve the whole suite. A
 * check opens its session before it starts an application, because the application gets the input
 * method's variables by inheritance.
 */
#include "platform/desktop/input_method.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_end.h"
#include "platform/process/process.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/pinyin_keys.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/xvfb.h"

namespace {

namespace fsys = std::filesystem;
namespace desk = platform::desktop;

// This program's narrow literals are GB18030; the input method's labels
// are UTF-8.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }
using velmora::test::kPinyinWordUtf8;

// The bytes are read untranslated, so the profile can be compared byte for byte. A file that
// cannot be opened gives "", which lets a caller poll a document.
std::string ReadAll(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text part of a saved flat OpenDocument, for a failure's message.
std::string Body(const std::string& document) {
  // The marker is tested for npos before it is used as an offset, since substr past the end
  // throws. A document without the marker, such as a half-written one, shows its first 400 bytes
  // instead.
  const size_t body = document.find("<office:text");
  return body == std::string::npos ? document.substr(0, 400) : document.substr(body, 600);
}

// Signal 0 only asks whether the process exists. ESRCH alone counts as gone: EPERM would mean it
// lives under another user, and an ended child that nobody has waited for still exists. A pid of 0
// would address the caller's own process group, so it is never reported gone.
bool Gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// A desktop without an input method and without a session bus, as a bare
// X session is: the user's home is folder.
void BareSession(const fsys::path& home) {
  // Clearing the bus address makes Open start a bus of its own, and clearing XDG_CONFIG_HOME makes
  // it look for the profile under HOME, which is set below.
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME"})
    unsetenv(name);
  setenv("HOME", home.c_str(), 1);
}

// The first window whose name matches pattern (xdotool's words), "" when
// none shows within the bound.
std::string WindowNamed(const std::string& pattern) {
  std::string id;
  velmora::test::WaitFor([&] {
    std::string out;
    if (!velmora::test::Xdo({"search", "--onlyvisible", "--name", pattern}, &out)) return false;
    // xdotool prints one window id per line, so "412\n977\n" gives "412"; output without a newline
    // is taken whole. Empty output keeps the wait going.
    id = out.substr(0, out.find('\n'));
    return !id.empty();
  });
  return id;
}

// The parameter says whether the check runs as nobody (true) or as the current user (false).
class InputMethodTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    // The server comes first and DISPLAY is set before the window manager starts, which needs a
    // screen to manage. The checks later find the same screen through DISPLAY.
    server_ = new velmora::test::XvfbServer(760, 20);
    setenv("DISPLAY", server_->display().c_str(), 1);
    manager_ = new velmora::test::WindowManager("openbox");
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the window manager goes while its X server is still there.
    delete manager_;
    delete server_;
  }
  void SetUp() override {
    // A skip or a failed assertion in SetUp keeps the test body from running, so the checks can
    // count on fcitx5 being in the path and on both helpers running.
    if (!desk::FindInPath("fcitx5")) GTEST_SKIP() << "fcitx5 is not installed";
    if (GetParam() && geteuid() != 0) GTEST_SKIP() << "running as nobody needs root";
    ASSERT_TRUE(server_->running());
    ASSERT_TRUE(manager_->running());
  }
  // check's failures, as this user or as nobody, in a home of its own.
  std::string Run(const std::function<std::string(const fsys::path& home)>& check) {
    // gtest makes a new fixture, and with it a new root_, for each test, so a profile written by
    // one test is not found by the next.
    const fsys::path home = root_.root() / "home";
    fsys::create_directories(home);
    // The environment is stripped inside the lambda, so it happens on whichever side runs the
    // check, just before it.
    auto inSession = [&] {
      BareSession(home);
      return check(home);
    };
    return GetParam() ? velmora::test::AsOrdinaryUser(home, inSession) : inSession();
  }

  static velmora::test::XvfbServer* server_;
  static velmora::test::WindowManager* manager_;
  velmora::test::TempRoot root_;
};

velmora::test::XvfbServer* InputMethodTest::server_ = nullptr;
velmora::test::WindowManager* InputMethodTest::manager_ = nullptr;

// Gives each test twice, with names ending in /Self and /Nobody.
INSTANTIATE_TEST_SUITE_P(AsUser, InputMethodTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Nobody" : "Self"; });

TEST_P(InputMethodTest, StartsWhereNoneRunsOffersKeyboardThenPinyinSwitchesAndEndsWhatItStarted) {
  const std::string failures = Run([](const fsys::path& home) -> std::string {
              std::string error;
              std::unique_ptr<desk::InputMethodSession> session = desk::InputMethodSession::Open(&error);
              if (!session) return "no session: " + error;
              std::ostringstream failures;
              // Both are copied now because the session is gone by the time they are checked.
              const pid_t fcitx = session->startedPid();
              const fsys::path config = session->configFolder();
              if (fcitx <= 0) failures << "no fcitx5 was started; ";
              for (const auto& [name, value] : {std::pair{"QT_IM_MODULE", "fcitx"}, std::pair{"GTK_IM_MODULE", "fcitx"},
                                                std::pair{"XMODIFIERS", "@im=fcitx"}}) {
                // BareSession unset these three, so a value found here was put there by Open.
                const char* set = std::getenv(name);
                if (!set || std::string(set) != value) failures << name << " is " << (set ? set : "unset") << "; ";
              }
              const std::vector<desk::InputMethod> methods = desk::ConfiguredInputMethods(&error);
              // The order is that of the group in the default profile. The label is the native
              // name fcitx5 reports, which ConfiguredInputMethods prefers to the plain name.
              if (methods.size() != 2 || methods[0].name != "keyboard-us" || methods[1].name != "pinyin" ||
                  methods[1].label != Utf8(u8"拼音"))
                failures << "the input methods are not the English keyboard, then pinyin (" << error << "); ";
              // Pinyin comes twice so that a switch back to it, after the keyboard, is tried too.
              for (const char* name : {"pinyin", "keyboard-us", "pinyin"}) {
                if (!desk::SetCurrentInputMethod(name)) failures << "cannot switch to " << name << "; ";
                if (desk::CurrentInputMethod() != name) failures << name << " is not current; ";
              }
              // Neither name is in the group, so SetCurrentInputMethod returns false before it
              // asks fcitx5 to switch.
              if (desk::SetCurrentInputMethod("keyboard-de") || desk::SetCurrentInputMethod(""))
                failures << "an input method outside the group was taken; ";
              // The destructor waits for the processes it ends, so the checks below need no
              // polling.
              session.reset();
              if (!Gone(fcitx)) failures << "the started fcitx5 still runs; ";
              if (fsys::exists(config)) failures << "its configuration folder is left; ";
              // The home folder started empty, so anything in it was written during the session.
              // Configuration and data belong in the session's temporary folder.
              for (const auto& entry : fsys::recursive_directory_iterator(home))
                failures << entry.path().string() << " was written in the home folder; ";
              // No bus was named before Open, so the destructor has to remove the variable rather
              // than restore an address.
              if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) failures << "the bus it ended is still named; ";
              return failures.str();
            });
  EXPECT_EQ(failures, "");
}

TEST_P(InputMethodTest, ARunningInputMethodIsUsedAndLeftRunning) {
  const std::string failures = Run([](const fsys::path&) -> std::string {
              std::unique_ptr<desk::InputMethodSession> first = desk::InputMethodSession::Open();
              if (!first) return "no first session";
              // With a running fcitx5, Open sets only those front-end variables that are missing.
              // Clearing this one shows that the second session fills it in.
              unsetenv("QT_IM_MODULE");
              // Finds the first session's fcitx5 through the bus address that the first Open left
              // in the environment.
              std::unique_ptr<desk::InputMethodSession> second = desk::InputMethodSession::Open();
              if (!second) return "the running fcitx5 was not found";
              std::ostringstream failures;
              if (second->startedPid() != 0) failures << "a second fcitx5 was started; ";
              if (!std::getenv("QT_IM_MODULE")) failures << "Qt is not pointed at it; ";
              // Its started pid is 0, so the destructor has nothing to end; the first session
              // still owns fcitx5 and the bus.
              second.reset();
              if (Gone(first->startedPid())) failures << "the fcitx5 that ran was ended; ";
              if (!desk::CurrentInputMethod()) failures << "the fcitx5 that ran does not answer; ";
              return failures.str();
            });
  EXPECT_EQ(failures, "");
}

TEST_P(InputMethodTest, TheUsersOwnProfileIsReadAndNeverWritten) {
  const std::string failures = Run([](const fsys::path& home) -> std::string {
              // With XDG_CONFIG_HOME unset this is the path Open tests for the user's profile. The
              // file has to exist before Open, which otherwise makes a configuration folder of its
              // own.
              const fsys::path profile = home / ".config" / "fcitx5" / "profile";
              fsys::create_directories(profile.parent_path());
              const std::string own =
                  "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=keyboard-us\n\n"
                  "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n[GroupOrder]\n0=Default\n";
              // The temporary stream is closed at the end of this statement, so the profile is
              // complete on disk when Open looks for it.
              std::ofstream(profile) << own;
              std::unique_ptr<desk::InputMethodSession> session = desk::InputMethodSession::Open();
              if (!session) return "no session";
              std::ostringstream failures;
              if (!session->configFolder().empty()) failures << "a configuration of its own was used; ";
              const std::vector<desk::InputMethod> methods = desk::ConfiguredInputMethods();
              // This profile lists one input method and the default one lists two, so the count
              // tells which was read.
              if (methods.size() != 1 || methods[0].name != "keyboard-us") failures << "the user's profile was not read; ";
              // The comparison comes after the end, so that a write made while fcitx5 shuts down
              // is noticed too.
              session.reset();
              if (ReadAll(profile) != own) failures << "the user's profile was changed; ";
              return failures.str();
            });
  EXPECT_EQ(failures, "");
}

// A question's application as Velmora starts it (StartFor), on target,
// its process group ended at the end.
class StandIn {
 public:
  // When StartFor offers nothing or the start fails, process_ stays empty and started() is false.
  StandIn(desk::AppRole role, const fsys::path& target, const fsys::path& folder) {
    std::optional<desk::StandInStart> start = desk::StartFor(role, target.string(), folder.string());
    if (!start) return;
    platform::process::StartOptions options;
    // In a group of its own, the program's pid also names the group, which the destructor ends
    // without touching the test.
    options.ownGroup = true;
    options.nullStdin = true;
    options.stdoutPath = "NUL";
    options.stderrPath = "NUL";
    options.extraEnv = start->extraEnv;
    // Kept before the start is tried, so the folder is removed even when the program does not
    // start.
    profile_ = start->profile;
    process_ = platform::process::Start(start->argv, options);
  }
  ~StandIn() {
    // The group ends before its profile folder is removed, so that the program is not still using
    // it.
    if (process_) desk::EndOfficeGroup(process_->pid());
    std::error_code ec;
    if (!profile_.empty()) fsys::remove_all(profile_, ec);
  }
  bool started() const { return process_.has_value(); }

 private:
  std::optional<platform::process::Process> process_;
  fsys::path profile_;
};

// Brings the window to the front with the keys, and makes pinyin current
// as the work panel's choice does.
std::string FocusWithPinyin(const std::string& window) {
  // Returns "" on success, else the reason. An empty id means that WindowNamed ran out of time.
  if (window.empty()) return "the application's window did not show";
  if (!velmora::test::Xdo({"windowactivate", "--sync", window})) return "the window could not be activated";
  if (!desk::SetCurrentInputMethod("pinyin")) return "pinyin could not be made current";
  return "";
}

TEST_P(InputMethodTest, PinyinKeysGiveChineseInWriter) {
  if (!desk::FindInPath("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  const std::string failures = Run([](const fsys::path& home) -> std::string {
              std::unique_ptr<desk::InputMethodSession> session = desk::InputMethodSession::Open();
              if (!session) return "no session";
              // A flat OpenDocument text: saved as it is, without a format question.
              const fsys::path document = home / "answer.fodt";
              std::ofstream(document)
                  << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                     "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                     "<office:body><office:text><text:p/></office:text></office:body></office:document>\n";
              // Declared after the session and so destroyed before it: Writer ends while its input
              // method still runs.
              StandIn writer(desk::AppRole::kWordProcessor, document, home);
              if (!writer.started()) return "Writer did not start";
              const std::string window = WindowNamed("answer.fodt");
              // Writer names its window before its document takes keys; a
              // person who sees nothing typed types the word again.
              for (int attempt = 1;; ++attempt) {
                const std::string focus = FocusWithPinyin(window);
                if (!focus.empty()) return focus;
                if (!velmora::test::TypePinyinWord()) return "the pinyin could not be typed";
                velmora::test::Xdo({"key", "ctrl+s"});
                // Searching for the word anywhere in the file lets a repeated attempt pass even if
                // the word ends up there twice.
                if (velmora::test::WaitFor([&] { return ReadAll(document).find(kPinyinWordUtf8) != std::string::npos; }))
                  return "";
                // The loop has no condition of its own; it ends here after the third attempt at
                // the latest.
                if (attempt == 3) return "the saved document does not hold the words typed: " + Body(ReadAll(document));
              }
            });
  EXPECT_EQ(failures, "");
}

TEST_P(InputMethodTest, PinyinKeysNameANewFileInTheFileManager) {
  const std::string failures = Run([](const fsys::path& home) -> std::string {
              std::unique_ptr<desk::InputMethodSession> session = desk::InputMethodSession::Open();
              if (!session) return "no session";
              const fsys::path folder = home / "work";
              fsys::create_directories(folder);
              StandIn manager(desk::AppRole::kFileManager, folder, folder);
              if (!manager.started()) return "no file manager started";
              // The anchors keep out windows that merely have "work" somewhere in their title.
              const std::string focus = FocusWithPinyin(WindowNamed("^work$"));
              if (!focus.empty()) return focus;
              // Taken before the dialog opens, so that a different context later shows the focus
              // has moved to the name box.
              const std::string viewContext = velmora::test::FocusedInputContext();
              // File > Create New > Empty File asks for the name, "New" chosen.
              velmora::test::Xdo({"key", "ctrl+alt+n"});
              const std::string dialog = WindowNamed("Creating");
              if (dialog.empty()) return "the file manager asked for no name";
              // fcitx5 may take the name box's input context only after the
              // dialog already had the focus; a person then clicks away and back.
              auto nameBoxFocused = [&] {
                const std::string now = velmora::test::FocusedInputContext();
                return !now.empty() && now != viewContext;
              };
              // The wait comes first, so nothing is clicked when the name box already has the
              // focus. After a third failed wait the windows are switched once more and typing
              // goes ahead without another wait.
              for (int attempt = 0; attempt < 3 && !velmora::test::WaitFor(nameBoxFocused, 3000); ++attempt) {
                velmora::test::Xdo({"windowactivate", "--sync", WindowNamed("^work$")});
                velmora::test::Xdo({"windowactivate", "--sync", dialog});
              }
              if (!velmora::test::TypePinyinWord(viewContext)) return "the pinyin could not be typed";
              velmora::test::Xdo({"key", "Return"});
              // The file's name must be exactly the Chinese word; otherwise the names found in the
              // folder go into the message.
              if (!velmora::test::WaitFor([&] { return fsys::exists(folder / kPinyinWordUtf8); })) {
                std::string names;
                for (const auto& entry : fsys::directory_iterator(folder)) names += entry.path().filename().string() + " ";
                return "no file of the typed name was made (" + names + ")";
              }
              return "";
            });
  EXPECT_EQ(failures, "");
}

}  // namespace
