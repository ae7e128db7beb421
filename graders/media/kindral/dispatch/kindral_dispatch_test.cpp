// End to end: a Flash question of kind 10 graded by the dispatcher, which
// runs the Flash stand-in on the candidate's document and the export script
// (the stand-in writes the description tree the document holds) and then
// loads Kindral.dll from the program folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include "foundation/xml/xml_mask.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "platform/windows/windows.h"
#include "tests/testkit/fake_desktop.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace kindral {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

// Two elements on one layer, ball at left 10 and box at left 90, both at top 20. The rule lines in
// the test below depend on these numbers and names.
constexpr const char* kDocument =
    "<flash><Document><width>550</width><height>400</height></Document>"
    "<Layer layername=\"ball\" layerno=\"1\"><Elements>"
    "<Element no=\"1\" name=\"ball\" elementType=\"instance\"><left>10</left><top>20</top></Element>"
    "<Element no=\"2\" name=\"box\" elementType=\"shape\"><left>90</left><top>20</top></Element>"
    "</Elements></Layer></flash>";

// Builds a complete fake system for each test: a drive tree, a registry entry, a copied Flash
// program, the scrambled export script and the candidate's answer. Grade then drives the
// dispatcher's Flash path against it.
class KindralThroughQuillon : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set in the environment of the whole process, so TearDown removes it again before another
    // test runs.
    setenv("VELMORA_ROOT", root_.root().c_str(), 1);
    unsetenv("DISPLAY");
    // The sink and the clock are members of this fixture, so the global pointers to them must be
    // reset in TearDown, before the members are destroyed.
    previousSink_ = platform::ui::SetMessageSink(&sink_);
    platform::time::SetClock(&clock_);
    // Flash under a name of this test process alone, found through App Paths.
    uniqueName_ = "flash-standin-" + std::to_string(getpid()) + ".exe";
    const fsys::path flash = root_.drive('c') / "Tools" / uniqueName_;
    fsys::create_directories(flash.parent_path());
    fsys::copy_file(velmora::test::BinDir() / "flash_standin", flash);
    // Adds the owner's rights, execution among them, to whatever mode the copied file has.
    fsys::permissions(flash, fsys::perms::owner_all, fsys::perm_options::add);
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE,
                             "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Flash.exe", 0,
                             reg::KEY_ALL_ACCESS, &key),
              reg::kOk);
    // Points the App Paths entry for Flash.exe at the uniquely named copy, so a lookup by the
    // usual program name leads to it.
    reg::SetString(key, "", "C:\\Tools\\" + uniqueName_);
    reg::CloseKey(key);
    const fsys::path peers = velmora::test::SourceDir() / "tests/peers/flash";
    const fsys::path system32 = root_.drive('c') / "WINDOWS" / "system32";
    fsys::create_directories(system32);
    // The mask comes from the constant in the foundation library, so the script is scrambled with
    // the value the C++ code is built with.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), (peers / "enf_tool.py").string(), "scramble",
                                  (peers / "export_script.jsfl").string(), (system32 / "flashmx2004.enf").string(),
                                  std::to_string(foundation::kXmlFileMask)}),
              0);
    platform::fs::CreateDirectories("D:\\KS\\0001\\FL1");
    velmora::test::WriteFile(*platform::fs::ToNative("D:\\KS\\0001\\FL1\\answer.fla"), kDocument);
    platform::windows::Fake().Add("Flash - [answer]", "", 0);
    d_.m_ExamFolder = "D:\\KS\\0001";
    d_.m_AnswerFolder = "D:\\KS\\0001\\FL1";
    // The fixture allocates the log buffer, at the size the dispatcher declares, before any
    // grading call.
    d_.m_pLogText = std::make_unique<char[]>(quillon::CMarkDispatcher::kLogTextSize);
  }
  void TearDown() override {
    // Ends a Flash process still running while root_ exists, since members are destroyed only
    // after TearDown. Killing by name is why the name carries the process id: test processes
    // running side by side do not end each other's copy.
    platform::process::TerminateByName(uniqueName_);
    platform::time::SetClock(nullptr);
    platform::ui::SetMessageSink(previousSink_);
    unsetenv("VELMORA_ROOT");
  }
  // The rule lines go in twice, as section D of the whole question and as the argument of
  // GradeFlash. Section Y names the answer file.
  double Grade(const std::string& rules) {
    const std::string rule = "OPENFILE answer.fla\r\n" + rules;
    const std::string question = "&&Y&&\r\nanswer.fla\r\n&&D&&\r\n" + rule;
    d_.m_Sections.SetRuleText(question.c_str());
    return d_.GradeFlash(rule.c_str());
  }
  // True when every running child has its own ".shown" file, named by process id, in the run
  // folder. With no children the loop is empty and the answer is true.
  bool FlashSettled() const {
    for (pid_t child : velmora::test::RunningChildren())
      if (!fsys::exists(root_.root() / "run" / ("flash-standin." + std::to_string(child) + ".shown"))) return false;
    return true;
  }

  velmora::test::TempRoot root_;
  std::string uniqueName_;
  // The callback reads root_ through this, so root_ is declared earlier and, with members
  // destroyed in reverse order, outlives the clock.
  velmora::test::SettledClock clock_{[this] { return FlashSettled(); }};
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  velmora::test::FakeDesktopScope desktop_;
  quillon::CMarkDispatcher d_;
};

// The third case passes its 4-point line and fails its 6-point line, because top is 20 and not 21,
// which gives 4 / 10 = 0.4.
TEST_F(KindralThroughQuillon, RuleLinesPassingAndFailing) {
  // Narrows the scope to element 1 of the layer ball. From there to box, left grows from 10 to 90
  // and top stays at 20, so "增大" (increase) with "不变" (unchanged) passes and "减小" (decrease)
  // fails.
  const std::string ball = "RANGE::Document->RANGE::Layer(layername=ball)->RANGE::Element(no=1, name=ball)->";
  struct Case {
    std::string rules;
    double fraction;
  } cases[] = {
      {"&10 RANGE::Document->flashsetting(width=550, height=400)\r\n", 1.0},
      {"&10 RANGE::Document->flashsetting(width=551)\r\n", 0.0},
      {"&4 " + ball + "elementattr(left=10)\r\n&6 " + ball + "elementattr(top=21)\r\n", 0.4},
      {"&10 " + ball + "shapepath(no=2, name=box, path_x=增大, path_y=不变)\r\n", 1.0},
      {"&10 " + ball + "shapepath(no=2, name=box, path_x=减小)\r\n", 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(Grade(c.rules), c.fraction, 1e-12) << c.rules;
}

}  // namespace
}  // namespace kindral
