/*
 * Builds the screen a test program asks for, then its QApplication, through a gtest environment
 * that UseQtApp registers and that gtest sets up before the first test and tears down after the
 * last. Servers hand their display to Qt through environment variables, so they must run before
 * the application is constructed. Separately, RunsHereAs lets a root process run the current case
 * again as another user, by starting this same program with a filter for that one case.
 */
#include "tests/testkit/qt_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/desktop/input_method.h"
#include "platform/qt/fonts.h"
#include "tests/testkit/framebuffer.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/xvfb.h"

// The X11 platform's D-Bus library keeps one buffer to the end of the
// process, and GLib's constructor (run when a media control loads
// GStreamer) one table; neither is ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dl_init\n"; }

namespace velmora::test {

namespace {

QApplication* g_app = nullptr;

class QtAppEnvironment : public ::testing::Environment {
 public:
  explicit QtAppEnvironment(QtScreen screen) : screen_(screen) {}
  void SetUp() override {
    if (screen_ == QtScreen::kWideXorg) {
      xorg_ = std::make_unique<DummyXorgServer>(540, 30, std::vector<std::string>{"1366x768", "1024x768"});
      ASSERT_TRUE(xorg_->running()) << "Xorg with the dummy driver did not start";
      setenv("DISPLAY", xorg_->display().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else if (screen_ != QtScreen::kOffscreen) {
      xvfb_ = std::make_unique<XvfbServer>(200, 40);
      ASSERT_TRUE(xvfb_->running()) << "no Xvfb display could be started";
      setenv("DISPLAY", xvfb_->display().c_str(), 1);
      setenv(kFramebufferVariable, xvfb_->framebuffer().c_str(), 1);
      setenv("QT_QPA_PLATFORM", "xcb", 1);
      if (screen_ == QtScreen::kXvfbInputMethod) {
        manager_ = std::make_unique<WindowManager>("openbox");
        ASSERT_TRUE(manager_->running()) << "openbox did not start";
        // An input method of the test's own, on its own bus, configured
        // afresh in a folder of the test's.
        home_ = std::make_unique<TempRoot>();
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("XDG_CONFIG_HOME", home_->root().c_str(), 1);
        std::string why;
        inputMethod_ = platform::desktop::InputMethodSession::Open(&why);
        ASSERT_TRUE(inputMethod_) << "no input method: " << why;
      }
    } else {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt picks its platform plugin and connects to the display here, so the variables above must
    // be set by now. A failed ASSERT returns before this line and leaves g_app null.
    g_app = new QApplication(argc_, argv_);
    platform::ui::InstallChineseFonts();
  }
  // Takes things down in the reverse order of use: the application is a client of the display and
  // the input method, so it goes first and the servers last. After a SetUp that stopped early, the
  // pointers still null are harmless to delete or reset.
  void TearDown() override {
    delete g_app;
    g_app = nullptr;
    inputMethod_.reset();
    manager_.reset();
    home_.reset();
    xvfb_.reset();
    xorg_.reset();
  }

 private:
  QtScreen screen_;
  std::unique_ptr<XvfbServer> xvfb_;
  std::unique_ptr<DummyXorgServer> xorg_;
  std::unique_ptr<WindowManager> manager_;
  std::unique_ptr<TempRoot> home_;
  std::unique_ptr<platform::desktop::InputMethodSession> inputMethod_;
  // QApplication keeps references to argc and argv, so they are members that outlive it rather
  // than locals of SetUp.
  int argc_ = 1;
  char name_[16] = "velmora-test";
  char* argv_[2] = {name_, nullptr};
};

}  // namespace

bool UseQtApp(QtScreen screen) {
  ::testing::AddGlobalTestEnvironment(new QtAppEnvironment(screen));
  // The value only gives a namespace-scope constant something to be initialized with, which makes
  // the registration happen before main. gtest owns and deletes the environment.
  return true;
}

QApplication* QtApp() { return g_app; }

namespace {
// Names the run of one nobody case that a root process started.
constexpr char kOrdinaryRunVariable[] = "VELMORA_TEST_ORDINARY_RUN";
}  // namespace

bool RunsHereAs(bool ordinaryUser) {
  if (!ordinaryUser) return true;
  if (geteuid() != 0) {
    if (std::getenv(kOrdinaryRunVariable)) return true;
    // GTEST_SKIP returns from the enclosing function without a value, so it needs a void lambda
    // inside this bool function.
    [] { GTEST_SKIP() << "the ordinary user's run needs root to become nobody"; }();
    return false;
  }
  namespace fsys = std::filesystem;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // The program runs as nobody from where it was built, which every user
  // must be able to pass through (left as it is: the folders are not ours).
  const fsys::path self = fsys::read_symlink("/proc/self/exe");
  // Climbs from the program's folder and ends at the root, which is its own parent and is not
  // checked. For /home/a/build/t it looks at /home/a/build, /home/a and /home.
  for (fsys::path up = self.parent_path(); up != up.parent_path(); up = up.parent_path()) {
    if ((fsys::status(up).permissions() & fsys::perms::others_exec) == fsys::perms::none) {
      ADD_FAILURE() << "nobody cannot reach the test program: " << up << " is closed to other users";
      return false;
    }
  }
  std::string home = (fsys::temp_directory_path() / "velmora-person-XXXXXX").string();
  if (!mkdtemp(home.data())) {
    ADD_FAILURE() << "no home for nobody";
    return false;
  }
  fsys::create_directories(fsys::path(home) / "run");
  fsys::permissions(fsys::path(home) / "run", fsys::perms::owner_all, fsys::perm_options::replace);
  for (const char* folder : {"", "/run"})
    if (chown((home + folder).c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "the home could not be handed over";
  std::string output;
  // The variable set to 1 makes the child's own RunsHereAs return true, so the child runs the body
  // instead of skipping it.
  const int code = Run({"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                        "--clear-groups", "--", "env", "-u", "XDG_CONFIG_HOME", "-u", "DBUS_SESSION_BUS_ADDRESS",
                        "HOME=" + home, "XDG_RUNTIME_DIR=" + home + "/run", "TMPDIR=" + home,
                        std::string(kOrdinaryRunVariable) + "=1", self.string(), "--gtest_filter=" + name},
                       &output);
  std::error_code ec;
  fsys::remove_all(home, ec);
  EXPECT_EQ(code, 0) << "as nobody:\n" << output;
  // An exit code of 0 is not enough: gtest also returns it when the case was skipped, and then
  // reports 0 tests passed.
  EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << "as nobody:\n" << output;
  return false;
}

}  // namespace velmora::test
