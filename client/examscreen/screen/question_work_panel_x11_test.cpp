// The work panel on a 1024 x 768 Xvfb screen with no window manager and
// under openbox (a reparenting manager of Debian's that keeps layers), read
// from the X server's stacking order (of the root's children: the manager's
// frames) and geometry. Beside windows of another client that act as an
// application's do, one X request at a time: the panel comes back above one
// that raises itself or maps a new window, stays under a pop-up menu and a
// dialog, and the application's window that sizes itself after its
// placement is placed again, a bounded number of times; one that raises
// itself in a burst, more often than the panel restacks in a second, ends
// under the panel all the same. Under the manager the panel's frame offers
// neither minimise nor maximise, and an iconify or shade request leaves it
// shown. Beside the real LibreOffice, as a person uses it (XTest clicks and
// keys): the panel stays above Writer through a
// click on its menu bar and its "Save Document?" box, the open menu and the
// box stay above the panel, Writer keeps the keyboard, and after Cancel the
// panel's 返回 takes a click, and a new document's window does not cover
// it; the buttons of Writer's dialogs that open over the panel's corner
// (Character, Paragraph, Insert Table, Save As) take their clicks, and the
// panel is back over Writer after each. Under openbox's own keys (Debian's
// configuration): Super+D then Alt+Tab, Shift+Alt+Right, Ctrl+Alt+Right and
// a send to another desktop leave the panel shown; under the exam
// computer's configuration the set-up installs there is one desktop and
// none of those keys hides or moves a window. Pictures: VELMORA_SHOT_DIR.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/examscreen/screen/exam_screen_testing.h"
#include "client/examscreen/screen/question_apps.h"
#include "client/examscreen/screen/question_start.h"
#include "client/examscreen/screen/question_work_panel.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/windows/windows.h"
#include "platform/windows/x11_stacking.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/window_manager.h"
#include "tests/testkit/x_desktop.h"
#include "tests/testkit/x_input.h"
#include "tests/testkit/x_stacking_order.h"

namespace velmora::examscreen {
namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

using platform::windows::WindowId;

using velmora::test::Below;
using velmora::test::Viewable;
using velmora::test::WindowTitled;

// The actions the window manager allows on the window (_NET_WM_ALLOWED_ACTIONS).
std::string AllowedActions(WindowId window) { return velmora::test::XProperty(window, "_NET_WM_ALLOWED_ACTIONS"); }

// The window's states (_NET_WM_STATE).
std::string WmStates(WindowId window) { return velmora::test::XProperty(window, "_NET_WM_STATE"); }

// The window manager of a row: "" none, else the program run on the
// test's display for the test.
class WorkPanelOnXTest : public velmora::test::ExamScreenSuite, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty()) return;
    if (!platform::desktop::FindInPath(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
    manager_.emplace(GetParam());
    ASSERT_TRUE(manager_->running()) << GetParam() << " did not take over the display";
  }
  void TearDown() override {
    panel_.reset();
    EndStandIns();
    if (office_) {
      kill(-office_->pid(), SIGKILL);
      office_->Wait(20000);
    }
    manager_.reset();
  }

  // The point of the screen at (x, y) of the window's own area (inside the
  // manager's frame when one runs).
  QPoint At(WindowId window, int x, int y) {
    int width = 0, height = 0, left = 0, top = 0;
    if (std::sscanf(other_.Geometry(window).c_str(), "%dx%d+%d+%d", &width, &height, &left, &top) != 4) return {-1, -1};
    return {left + x, top + y};
  }

  // Writer as a Word question starts it, and the panel over its window as
  // the exam screen shows it.
  void StartWriterWithThePanel() {
    if (platform::desktop::ProgramName(platform::desktop::AppRole::kWordProcessor).empty())
      GTEST_SKIP() << "no LibreOffice";
    office_ = StartQuestionProgram("WINWORD.EXE", "");
    ASSERT_TRUE(office_);
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return (writer_ = WindowTitled("LibreOffice Writer")) != 0; }));
    panel_ = std::make_unique<CQuestionWorkPanel>(&owner_);
    panel_->messageBox = [this](const std::string&, int, int) {
      ++asked_;
      return 0;  // 返回: go on with the question
    };
    panel_->SetQuestionText("{\\rtf1 Type a line and close the document.}");
    panel_->SetAppWindow(writer_);
    panel_->StartClock(600);
    ASSERT_TRUE(panel_->ShowPanel());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get(), static_cast<int>(velmora::test::kEventWaitMs)));
  }

  std::optional<velmora::test::WindowManager> manager_;
  velmora::test::DesktopClient other_{std::getenv("DISPLAY")};
  QDialog owner_;
  std::optional<platform::process::Process> office_;
  WindowId writer_ = 0;
  std::unique_ptr<CQuestionWorkPanel> panel_;
  int asked_ = 0;
};

// The panel over a window of another client, placed as an application's.
class WorkPanelBesideAnotherClientTest : public WorkPanelOnXTest {
 protected:
  void ShowOver(WindowId app) {
    panel_ = std::make_unique<CQuestionWorkPanel>(&owner_);
    panel_->SetAppWindow(app);
    ASSERT_TRUE(panel_->ShowPanel());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get(), static_cast<int>(velmora::test::kEventWaitMs)));
  }
  // "WxH+X+Y": the window's size where the top-level window that holds it
  // (its frame under a manager) stands; a manager puts the frame's corner
  // where a window of the ordinary gravity asks to be.
  std::string Placement(WindowId window) {
    const std::string size = other_.Geometry(window), frame = other_.Geometry(platform::windows::TopLevelOf(window));
    if (size.empty() || frame.empty()) return "";
    return size.substr(0, size.find('+')) + frame.substr(frame.find('+'));
  }
  // Raises the application and waits until the panel is back above it:
  // every event before the raise has been dealt with then.
  bool RaiseAndSettle(WindowId app) {
    other_.Raise(app);
    return velmora::test::PumpUntil([&] { return Below(app, panel_->winId()); });
  }
};

TEST_P(WorkPanelBesideAnotherClientTest, ThePanelComesBackAboveTheApplicationButUnderItsMenusAndDialogs) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = other_.MakeAt(0, 0, 1024, 768);
  ASSERT_NO_FATAL_FAILURE(ShowOver(app));
  const WindowId panel = panel_->winId();
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(app, panel); }));
  EXPECT_TRUE(RaiseAndSettle(app)) << "the panel under an application that raised itself";
  // A second window of the application (a document opened full-screen).
  const WindowId second = other_.MakeAt(0, 0, 1024, 768);
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(second, panel); })) << "the panel under a new window";
  // The application raises itself and opens a menu and a dialog over the
  // panel's corner (the panel reads none of it meanwhile): the panel goes
  // back over the application, under the menu and the dialog.
  other_.Raise(app);
  const WindowId menu = other_.MakeAt(560, 400, 200, 300, true);
  const WindowId dialog = other_.MakeAt(450, 450, 300, 200, false, app);
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(app, panel); }));
  EXPECT_TRUE(Below(panel, menu)) << "the panel over an open menu";
  EXPECT_TRUE(Below(app, dialog)) << "the dialog under its application";
  // A manager with layers keeps the dialog in its application's layer,
  // under the panel's: it is asked into the layer above.
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(panel, dialog); }))
      << "the panel over the application's dialog";
  velmora::test::SaveScreen("work_panel_beside_menu_and_dialog");
}

TEST_P(WorkPanelBesideAnotherClientTest, AnApplicationThatSizesItselfAfterItsPlacementIsPlacedAgainAFewTimes) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = other_.MakeAt(0, 0, 800, 600);
  ASSERT_NO_FATAL_FAILURE(ShowOver(app));
  const std::string placed = "1024x738+0+0";  // above the panel's corner (CornerLayout)
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Placement(app) == placed; }));
  // The application's own size (one a manager's frame leaves on the
  // screen), taken before the panel reads the display's events again.
  const std::string own = "1000x700+0+0";
  const auto sizeItself = [&] {
    other_.MoveResize(app, 0, 0, 1000, 700);
    return velmora::test::WaitFor([&] { return Placement(app) == own; });
  };
  for (int time = 1; time <= 3; ++time) {
    ASSERT_TRUE(sizeItself()) << "time " << time;
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Placement(app) == placed; })) << "time " << time;
  }
  // Beyond that the application's own size stands: no two programs take turns.
  ASSERT_TRUE(sizeItself());
  ASSERT_TRUE(RaiseAndSettle(app));
  EXPECT_EQ(Placement(app), own);
}

TEST_P(WorkPanelBesideAnotherClientTest, ThePanelEndsAboveAnApplicationThatRaisesItselfInABurst) {
  ASSERT_TRUE(other_.ok());
  // Each time the panel is back above it, the application raises itself
  // again: more often than the panel restacks in a second.
  for (int raises : {12, 40}) {
    SCOPED_TRACE(std::to_string(raises) + " raises");
    const WindowId app = other_.MakeAt(0, 0, 1024, 768);
    ASSERT_NO_FATAL_FAILURE(ShowOver(app));
    for (int raise = 1; raise <= raises; ++raise) {
      ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(app, panel_->winId()); })) << "before raise " << raise;
      other_.Raise(app);
    }
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(app, panel_->winId()); }))
        << "the panel under the application after its last raise";
  }
}

TEST_P(WorkPanelBesideAnotherClientTest, ThePanelCannotBeMinimisedOrMaximisedAndAnIconifiedPanelComesBack) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = other_.MakeAt(0, 0, 1024, 768);
  ASSERT_NO_FATAL_FAILURE(ShowOver(app));
  const WindowId panel = panel_->winId();
  if (!GetParam().empty()) {
    std::string allowed;
    ASSERT_TRUE(velmora::test::PumpUntil(
        [&] { return (allowed = AllowedActions(panel)).find("_NET_WM_ACTION_") != std::string::npos; }));
    EXPECT_NE(allowed.find("_NET_WM_ACTION_MOVE"), std::string::npos) << allowed;
    for (const char* action :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
      EXPECT_EQ(allowed.find(action), std::string::npos) << allowed;
  }
  // For a manager that reads the Motif hints' functions: they are given
  // (flag 1), and neither minimise (8) nor maximise (16) is among them.
  std::string motif;
  ASSERT_EQ(velmora::test::Run(
                {"xprop", "-id", std::to_string(panel), "-notype", "-f", "_MOTIF_WM_HINTS", "32c", "_MOTIF_WM_HINTS"},
                &motif),
            0);
  unsigned long flags = 0, functions = 0;
  ASSERT_EQ(std::sscanf(motif.c_str(), "_MOTIF_WM_HINTS = %lu, %lu", &flags, &functions), 2) << motif;
  EXPECT_EQ(flags & 1, 1u) << motif;
  EXPECT_EQ(functions & (8 | 16), 0u) << motif;
  velmora::test::SaveScreen("work_panel_frame_" + (GetParam().empty() ? std::string("bare") : GetParam()));
  ASSERT_TRUE(Viewable(panel));
  // As a task bar asks (WM_CHANGE_STATE, what xdotool's windowminimize
  // sends), and as a wheel on the title bar shades a window: the panel is
  // shown after each. A state of the application's window asked for after
  // each request tells when the manager has dealt with it.
  const auto afterwards = [&](const char* marker) {
    other_.AskState(app, marker);
    return GetParam().empty() ||
           velmora::test::PumpUntil([&] { return WmStates(app).find(marker) != std::string::npos; });
  };
  other_.AskIconify(panel);
  ASSERT_TRUE(afterwards("_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Viewable(panel) && Below(app, panel); }))
      << "the panel stayed iconified";
  other_.AskState(panel, "_NET_WM_STATE_SHADED");
  ASSERT_TRUE(afterwards("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] {
    return Viewable(panel) && WmStates(panel).find("_NET_WM_STATE_SHADED") == std::string::npos;
  })) << "the panel stayed shaded";
  velmora::test::SaveScreen("work_panel_after_iconify_" + (GetParam().empty() ? std::string("bare") : GetParam()));
}

TEST_P(WorkPanelOnXTest, ThePanelStaysAboveLibreOfficeThroughItsMenuAndItsSaveBox) {
  ASSERT_NO_FATAL_FAILURE(StartWriterWithThePanel());
  const WindowId panel = panel_->winId();
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(writer_, panel); })) << "the panel under Writer at once";

  // A click on the menu bar's first entry opens the File menu over both.
  // Writer's window is there before its menu bar takes clicks, on a busy
  // machine some seconds before: a person whose click did nothing clicks
  // again.
  const std::vector<WindowId> before = platform::windows::StackingOrder();
  WindowId menu = 0;
  const auto menuOpen = [&] {
    for (WindowId w : platform::windows::StackingOrder())
      if (std::find(before.begin(), before.end(), w) == before.end() && Viewable(w))
        menu = w;
    return menu != 0;
  };
  for (int click = 0; click < 5 && !menu; ++click) {
    ASSERT_TRUE(velmora::test::ClickAt(At(writer_, 20, 12)));
    QTest::qWaitFor(menuOpen, 4000);
  }
  ASSERT_NE(menu, 0u) << "no menu after five clicks on Writer's menu bar";
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(writer_, panel); }))
      << "the panel under Writer after the click on its menu bar";
  velmora::test::SaveScreen("work_panel_over_writer_menu");
  EXPECT_TRUE(Below(panel, menu)) << "the menu under the panel";
  ASSERT_TRUE(velmora::test::PressKeys("Escape"));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return !Viewable(menu); }));

  // A line typed reaches Writer (the panel took no keys), and closing the
  // document asks whether to save it.
  ASSERT_TRUE(velmora::test::ClickAt(At(writer_, 300, 300)));
  ASSERT_TRUE(velmora::test::Xdo({"type", "--delay", "30", "Velmora"}));
  const std::vector<platform::windows::WindowInfo> shown = platform::windows::List();
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+w"));
  WindowId box = 0;
  const pid_t office = platform::windows::Describe(writer_)->pid;
  ASSERT_TRUE(velmora::test::PumpUntil([&] {
    for (const platform::windows::WindowInfo& w : platform::windows::List())
      if (w.pid == office && std::none_of(shown.begin(), shown.end(), [&](const auto& s) { return s.id == w.id; }))
        box = w.id;
    return box != 0 && Below(writer_, panel);
  })) << "no box, or the panel under Writer at its \"Save Document?\" box";
  velmora::test::SaveScreen("work_panel_over_writer_save_box");
  EXPECT_TRUE(Below(writer_, box));

  // Cancel, then 返回 on the panel: the panel asks.
  ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(box)}));
  ASSERT_TRUE(velmora::test::PressKeys("Escape"));
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return !Viewable(box); }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(writer_, panel); }));
  QWidget* toMain = panel_->button(IDC_PANEL_TO_MAIN);
  ASSERT_TRUE(velmora::test::ClickAt(toMain->mapToGlobal(toMain->rect().center())));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return asked_ == 1; })) << "返回 did not take the click";

  // A new document opens in a window of its own over the whole screen, as
  // a reopened answer does: the panel comes back over it.
  ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(writer_)}));
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+n"));
  WindowId second = 0;
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return (second = WindowTitled("Untitled 2")) != 0; }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(second, panel); })) << "the panel under the new document";
  velmora::test::SaveScreen("work_panel_over_a_second_document");
}

// openbox with a configuration of a row: Debian's own ("debian": four
// desktops, Super+D shows the desktop, Shift+Alt+arrows send the focused
// window to the next desktop and the view follows, Ctrl+Alt+arrows change
// desktops) or the exam computer's the set-up installs ("exam").
class WorkPanelUnderOpenboxTest : public WorkPanelBesideAnotherClientTest {
 protected:
  void SetUp() override {
    if (!platform::desktop::FindInPath("openbox")) GTEST_SKIP() << "openbox is not installed";
    std::string config = (velmora::test::SourceDir() / "scripts" / "openbox" / "rc.xml").string();
    if (GetParam() == "debian") {
      // The set-up keeps Debian's file beside the exam computer's.
      config = std::filesystem::exists("/etc/xdg/openbox/rc.xml.distrib") ? "/etc/xdg/openbox/rc.xml.distrib"
                                                                           : "/etc/xdg/openbox/rc.xml";
    }
    ASSERT_TRUE(std::filesystem::exists(config)) << config;
    manager_.emplace("openbox", config);
    ASSERT_TRUE(manager_->running()) << "openbox did not take over the display";
  }

  // The application's window over the whole screen with the panel, the
  // application holding the keyboard as a person's click gives it.
  WindowId ShowWithApp() {
    const WindowId app = other_.MakeAt(0, 0, 1024, 768);
    ShowOver(app);
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(app, panel_->winId()); }));
    EXPECT_TRUE(velmora::test::Xdo({"windowactivate", "--sync", std::to_string(app)}));
    return app;
  }
  // Once the manager has dealt with everything asked before: a state it
  // was asked for after it is on the application's window.
  bool ManagerCaughtUp(WindowId app, const char* marker) {
    other_.AskState(app, marker);
    return velmora::test::PumpUntil([&] { return WmStates(app).find(marker) != std::string::npos; });
  }
  bool Shown(WindowId app) { return Viewable(panel_->winId()) && Viewable(app) && Below(app, panel_->winId()); }
};

class WorkPanelUnderTheExamOpenboxTest : public WorkPanelUnderOpenboxTest {};

TEST_P(WorkPanelUnderOpenboxTest, ShowingTheDesktopThenAltTabLeavesThePanelShown) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = ShowWithApp();
  // Both keys before the panel reads the display again (the manager then
  // shows the application alone), and the panel read in between.
  ASSERT_TRUE(velmora::test::PressKeys("super+d"));
  ASSERT_TRUE(velmora::test::PressKeys("alt+Tab"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Shown(app); })) << "the panel lost after Super+D, Alt+Tab";
  velmora::test::SaveScreen("work_panel_after_show_desktop_alt_tab");
  ASSERT_TRUE(velmora::test::PressKeys("super+d"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Viewable(panel_->winId()); })) << "the panel lost after Super+D";
  ASSERT_TRUE(velmora::test::PressKeys("alt+Tab"));
  ASSERT_TRUE(ManagerCaughtUp(app, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Shown(app); })) << "the panel lost after Alt+Tab";
}

TEST_P(WorkPanelUnderOpenboxTest, ThePanelIsOnEveryDesktopAndComesBackWhenSentToAnother) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = ShowWithApp();
  const WindowId panel = panel_->winId();
  EXPECT_NE(velmora::test::XProperty(panel, "_NET_WM_DESKTOP").find("= 4294967295"), std::string::npos);
  // The application goes to the next desktop and the view follows it.
  ASSERT_TRUE(velmora::test::PressKeys("shift+alt+Right"));
  ASSERT_TRUE(velmora::test::PumpUntil(
      [&] { return velmora::test::XProperty(0, "_NET_CURRENT_DESKTOP").find("= 1") != std::string::npos; }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Shown(app); })) << "the panel lost with Shift+Alt+Right";
  velmora::test::SaveScreen("work_panel_on_the_next_desktop");
  // An empty desktop in view.
  ASSERT_TRUE(velmora::test::PressKeys("ctrl+alt+Right"));
  ASSERT_TRUE(velmora::test::PumpUntil(
      [&] { return velmora::test::XProperty(0, "_NET_CURRENT_DESKTOP").find("= 2") != std::string::npos; }));
  EXPECT_TRUE(velmora::test::PumpUntil([&] { return Viewable(panel); })) << "the panel lost with Ctrl+Alt+Right";
  // Sent to the first desktop as the frame's menu or a pager sends it.
  ASSERT_TRUE(velmora::test::Xdo({"set_desktop_for_window", std::to_string(panel), "0"}));
  ASSERT_TRUE(ManagerCaughtUp(app, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(velmora::test::PumpUntil([&] {
    return Viewable(panel) && velmora::test::XProperty(panel, "_NET_WM_DESKTOP").find("= 4294967295") != std::string::npos;
  })) << "the panel left on another desktop";
}

TEST_P(WorkPanelUnderTheExamOpenboxTest, OneDesktopAndNoKeyShowsTheDesktopOrChangesIt) {
  ASSERT_TRUE(other_.ok());
  const WindowId app = ShowWithApp();
  EXPECT_NE(velmora::test::XProperty(0, "_NET_NUMBER_OF_DESKTOPS").find("= 1"), std::string::npos);
  struct Case {
    const char* keys;
    const char* marker;
  };
  for (const Case& c : {Case{"super+d", "_NET_WM_STATE_SKIP_PAGER"}, Case{"shift+alt+Right", "_NET_WM_STATE_SKIP_TASKBAR"},
                        Case{"ctrl+alt+Right", "_NET_WM_STATE_BELOW"}}) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(velmora::test::PressKeys(c.keys));
    ASSERT_TRUE(ManagerCaughtUp(app, c.marker));
    EXPECT_EQ(velmora::test::XProperty(0, "_NET_SHOWING_DESKTOP").find("= 1"), std::string::npos);
    EXPECT_NE(velmora::test::XProperty(0, "_NET_CURRENT_DESKTOP").find("= 0"), std::string::npos);
    EXPECT_NE(velmora::test::XProperty(app, "_NET_WM_DESKTOP").find("= 0"), std::string::npos);
    EXPECT_TRUE(Viewable(app));
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Shown(app); }));
  }
  velmora::test::SaveScreen("work_panel_under_the_exam_openbox");
}

INSTANTIATE_TEST_SUITE_P(, WorkPanelUnderOpenboxTest, ::testing::Values(std::string("debian")));
INSTANTIATE_TEST_SUITE_P(, WorkPanelUnderTheExamOpenboxTest, ::testing::Values(std::string("exam")));

// A dialog of Writer's as a person opens it (a menu's letter marks an
// entry, Return opens it), and the button clicked there:
// its centre as far from the dialog's right and bottom edges as LibreOffice
// 7.4 lays it out, and whether it lies in the panel's corner (Save As has
// only its Help button there, not clicked: it would start a browser).
struct WriterDialog {
  const char* name;
  const char* menu;  // the keys that open a menu first, or null
  std::vector<std::string> keys;
  const char* button;
  int fromRight, fromBottom;
  bool inCorner;
};

TEST_P(WorkPanelOnXTest, TheButtonsOfWritersDialogsOverThePanelTakeTheirClicks) {
  ASSERT_NO_FATAL_FAILURE(StartWriterWithThePanel());
  const WindowId panel = panel_->winId();
  ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(writer_, panel); }));
  const pid_t office = platform::windows::Describe(writer_)->pid;
  const WriterDialog dialogs[] = {
      {"Character", "alt+o", {"h", "Return"}, "Cancel", 148, 28, true},
      {"Paragraph", "alt+o", {"a", "Return"}, "OK", 57, 28, true},
      {"Insert Table", nullptr, {"ctrl+F12"}, "Insert", 57, 28, true},
      {"Save As", nullptr, {"ctrl+shift+s"}, "Cancel", 58, 101, false},
  };
  int asked = 0;
  for (const WriterDialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    const std::vector<platform::windows::WindowInfo> shown = platform::windows::List();
    ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(writer_)}));
    if (d.menu != nullptr) {
      // The menu's letter only once the menu is there to take it.
      const std::vector<WindowId> before = platform::windows::StackingOrder();
      ASSERT_TRUE(velmora::test::PressKeys(d.menu));
      ASSERT_TRUE(velmora::test::PumpUntil([&] {
        for (WindowId w : platform::windows::StackingOrder())
          if (std::find(before.begin(), before.end(), w) == before.end() && Viewable(w)) return true;
        return false;
      })) << "the menu did not open";
    }
    for (const std::string& keys : d.keys) ASSERT_TRUE(velmora::test::PressKeys(keys));
    WindowId dialog = 0;
    ASSERT_TRUE(velmora::test::PumpUntil([&] {
      for (const platform::windows::WindowInfo& w : platform::windows::List())
        if (w.pid == office && w.visible &&
            std::none_of(shown.begin(), shown.end(), [&](const auto& s) { return s.id == w.id; }))
          dialog = w.id;
      return dialog != 0;
    })) << "the dialog did not open";
    // Its button lies in the panel's corner; the dialog over the panel.
    int width = 0, height = 0, left = 0, top = 0;
    ASSERT_EQ(std::sscanf(other_.Geometry(dialog).c_str(), "%dx%d+%d+%d", &width, &height, &left, &top), 4);
    const QPoint button(left + width - d.fromRight, top + height - d.fromBottom);
    if (d.inCorner) {
      EXPECT_TRUE(panel_->frameGeometry().contains(button)) << "the button is not in the panel's corner";
    }
    ASSERT_TRUE(velmora::test::PumpUntil([&] { return Below(panel, dialog); })) << "the dialog under the panel";
    velmora::test::SaveScreen(std::string("work_panel_under_") + d.name);
    ASSERT_TRUE(velmora::test::ClickAt(button));
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return !Viewable(dialog); })) << d.button << " did not take the click";
    if (Viewable(dialog)) {
      ASSERT_TRUE(velmora::test::Xdo({"windowfocus", "--sync", std::to_string(dialog)}));
      ASSERT_TRUE(velmora::test::PressKeys("Escape"));
      ASSERT_TRUE(velmora::test::PumpUntil([&] { return !Viewable(dialog); }));
    }
    // Back over Writer, where 返回 takes a click.
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return Below(writer_, panel); })) << "the panel under Writer after";
    QWidget* toMain = panel_->button(IDC_PANEL_TO_MAIN);
    ASSERT_TRUE(velmora::test::ClickAt(toMain->mapToGlobal(toMain->rect().center())));
    EXPECT_TRUE(velmora::test::PumpUntil([&] { return asked_ == asked + 1; })) << "返回 did not take the click";
    asked = asked_;
  }
  velmora::test::SaveScreen("work_panel_after_writers_dialogs");
}

const auto kManagers = ::testing::Values(std::string(), std::string("openbox"));
std::string ManagerName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param.empty() ? "NoWindowManager" : info.param;
}
INSTANTIATE_TEST_SUITE_P(, WorkPanelOnXTest, kManagers, ManagerName);
INSTANTIATE_TEST_SUITE_P(, WorkPanelBesideAnotherClientTest, kManagers, ManagerName);

}  // namespace
}  // namespace velmora::examscreen
