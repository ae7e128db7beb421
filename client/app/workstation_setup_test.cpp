// The workstation set-up of the client's start: the six controls registered
// by the registration tool (separate processes, read back from the store by
// the independent .reg reader), the browser value, the Flash script copied
// into the system folder, a missing control ending the start with 0; the
// marker file and the folder deletion.
#include "client/app/workstation_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "client/app/client_main_dlg.h"
#include "platform/controlhost/system_controls.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/window_timer.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"
#include "tests/peers/controls/control_testing.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

namespace fsys = std::filesystem;
namespace reg = platform::registry;

// Evaluated during static initialisation, before any test body creates a dialog.
const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);
// Taken before SetUp redirects the program folder, so it still names the folder with the real tool
// and modules. Install links from it and TearDown restores it.
const fsys::path kBinFolder = platform::fs::ProgramFolder();

// Gives each test its own system root, with a program folder on its drive C, and puts recording or
// fake objects in place of the timers and message boxes. Tests that register controls call Install
// first, then either Start for the whole dialog path or the set-up functions directly.
class WorkstationSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    program_ = root_.drive('c') / "Velmora";
    fsys::create_directories(program_);
    platform::fs::SetProgramFolder(program_);
    // The process-wide timer source and message sink now point at members of this fixture; the
    // earlier ones are kept for TearDown.
    previousTimers_ = platform::ui::SetTimerSource(&timers_);
    previousSink_ = platform::ui::SetMessageSink(&sink_);
  }
  // Runs before the members are destroyed, so no global pointer is left to sink_ or timers_ once
  // they are gone.
  void TearDown() override {
    platform::ui::SetMessageSink(previousSink_);
    platform::ui::SetTimerSource(previousTimers_);
    platform::fs::SetProgramFolder(kBinFolder);
    reg::ResetForTests();
  }
  // The program folder with the tool and the modules the installation brings.
  void Install(const std::vector<std::string>& modules) {
    // The tool is linked even when the module list is empty. A module left out of the list is then
    // the only thing missing, which is how a test picks the control that fails.
    fsys::create_symlink(kBinFolder / "regsvr32", program_ / "regsvr32");
    for (const std::string& m : modules) fsys::create_symlink(kBinFolder / m, program_ / m);
  }
  // A refused practice start: the set-up runs, then the start ends with 0.
  std::vector<int> Start() {
    platform::process::SetCommandLine("Velmora.exe [HLX]1,x[HLY]");
    CClientMainDlg dialog;
    RecordingDisplay display{1024, 768};
    dialog.SetDisplay(&display);
    std::vector<int> exits;
    // Exit codes are collected instead of ending the test process, so a test can also see that the
    // exit was requested exactly once.
    dialog.SetExitFunction([&](int code) { exits.push_back(code); });
    dialog.OnInitDialog();
    // Both a refused practice start and a failed set-up end with 0; a call on the tray is what
    // tells them apart.
    trayAdded_ = !dialog.tray().calls().empty();
    return exits;
  }

  velmora::test::TempRoot root_;
  fsys::path program_;
  // Must be declared before timers_, which is constructed with a reference to it.
  platform::time::FakeClock clock_;
  platform::ui::ClockTimers timers_{clock_};
  platform::ui::TimerSource* previousTimers_ = nullptr;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previousSink_ = nullptr;
  bool trayAdded_ = false;
};

// Runs the whole start once and then checks each trace it should leave: the six classes, the
// browser value, the copied script and no probe file.
TEST_F(WorkstationSetupTest, StartRegistersTheSixControlsWithTheToolAndPreparesTheMachine) {
  Install({"libTarnwick.so", "libHLHL.so", "libFeltran.so", "libSambric.so", "libHLRecodeWav.so",
           "libBrastelCtrl.so"});
  velmora::test::WriteFile(program_ / "flashmx2004.enf", "flash script");
  EXPECT_EQ(Start(), std::vector<int>{0});
  EXPECT_TRUE(trayAdded_) << "the set-up passed and the start went on";
  EXPECT_TRUE(sink_.boxes().empty());

  // Every control's class is in the store, served by its module.
  const std::set<std::string> classes = velmora::test::ClassesRoot(root_);
  namespace c = platform::com::controls;
  const std::pair<const char*, const char*> expected[] = {
      {c::kTarnwickClsid, "libTarnwick.so"},    {c::kPernock.clsid, "libHLHL.so"},
      {c::kFeltran.clsid, "libFeltran.so"},     {c::kSambric.clsid, "libSambric.so"},
      {c::kHlRecodeWavClsid, "libHLRecodeWav.so"}, {c::kBrastel.clsid, "libBrastelCtrl.so"}};
  for (const auto& [clsid, module] : expected) {
    // A line counts when it begins with this key and names the module anywhere after it, so the
    // folder in front of the module name does not matter.
    const std::string head = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(clsid) + "\\InprocServer32 | @=";
    bool found = false;
    for (const std::string& line : classes)
      found |= line.rfind(head, 0) == 0 && line.find(module) != std::string::npos;
    EXPECT_TRUE(found) << clsid << " " << module;
  }

  // Starts at 1 so that the 0 expected below can only come from the registry.
  uint32_t lockdown = 1;
  EXPECT_EQ(reg::GetDword(reg::HKEY_CURRENT_USER,
                          "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_LOCALMACHINE_LOCKDOWN",
                          "iexplore.exe", &lockdown),
            reg::kOk);
  EXPECT_EQ(lockdown, 0u);
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('c') / "WINDOWS" / "system32" / "flashmx2004.enf"), "flash script");
  // The write test leaves nothing behind.
  size_t left = 0;
  // The probe's name depends on the time, so any .txt file in the folder counts as a leftover.
  for (const auto& e : fsys::directory_iterator(root_.drive('c') / "WINDOWS" / "system32"))
    left += e.path().extension() == ".txt";
  EXPECT_EQ(left, 0u);
}

// With the first module missing, RegisterControls has no file to hand to the tool and returns
// false without a box. The start must then end before it reaches the tray.
TEST_F(WorkstationSetupTest, AMissingControlEndsTheStartWithZero) {
  Install({});  // the first control, Tarnwick, is missing
  EXPECT_EQ(Start(), std::vector<int>{0});
  EXPECT_FALSE(trayAdded_) << "ended before the tray icon";
  EXPECT_TRUE(sink_.boxes().empty()) << "a missing file shows nothing";
  // This path is well formed but its module is not installed, while "C:\" below has no file name
  // to derive a module from. Both must be refused.
  EXPECT_FALSE(RegisterControl(platform::fs::FromNative(program_) + "\\Sambric.ocx"));
  EXPECT_FALSE(RegisterControl("C:\\"));
}

// The lines only one side has, marked "+" (a) or "-" (b).
std::string Difference(const std::set<std::string>& a, const std::set<std::string>& b) {
  // Equal sets give an empty string, so a failed comparison with "" prints exactly the lines that
  // differ.
  std::string out;
  for (const std::string& line : a)
    if (!b.count(line)) out += "+ " + line + "\n";
  for (const std::string& line : b)
    if (!a.count(line)) out += "- " + line + "\n";
  return out;
}

// The side-by-side runs leave the store as the one-by-one runs do, also
// over an earlier registration; a missing module stops at that file, with
// the files before it registered.
TEST_F(WorkstationSetupTest, SideBySideRegistrationEndsAsOneByOne) {
  const std::vector<std::string> modules = {"libTarnwick.so", "libHLHL.so", "libFeltran.so", "libSambric.so",
                                            "libHLRecodeWav.so", "libBrastelCtrl.so"};
  Install(modules);
  std::vector<std::string> files;
  for (const char* file : kControlFiles) files.push_back(platform::fs::FromNative(program_) + "\\" + file);
  // Registering the files singly gives the reference state that both side-by-side runs below are
  // compared with.
  for (const std::string& file : files) ASSERT_TRUE(RegisterControl(file)) << file;
  const std::set<std::string> oneByOne = velmora::test::ClassesRoot(root_);
  // This run works over existing registrations; the one after the deletions starts without the
  // classes, type libraries and interfaces. Both must end in the same store.
  ASSERT_TRUE(RegisterControls(files));
  EXPECT_EQ(Difference(velmora::test::ClassesRoot(root_), oneByOne), "");
  reg::DeleteTree(reg::HKEY_CLASSES_ROOT, "CLSID");
  reg::DeleteTree(reg::HKEY_CLASSES_ROOT, "TypeLib");
  reg::DeleteTree(reg::HKEY_CLASSES_ROOT, "Interface");
  ASSERT_TRUE(RegisterControls(files));
  EXPECT_EQ(Difference(velmora::test::ClassesRoot(root_), oneByOne), "");

  // Feltran is third in kControlFiles, so the two files before it should be registered and the
  // three from it on should not.
  fsys::remove(program_ / "libFeltran.so");
  // Clears the classes of the earlier runs; otherwise Feltran and Sambric would still be found
  // below.
  reg::DeleteTree(reg::HKEY_CLASSES_ROOT, "CLSID");
  EXPECT_FALSE(RegisterControls(files));
  EXPECT_TRUE(sink_.boxes().empty()) << "a missing file shows nothing";
  const std::set<std::string> classes = velmora::test::ClassesRoot(root_);
  // Any line under the class key is enough here, unlike the first test, which also checks the
  // module that serves it.
  auto registered = [&](const char* clsid) {
    const std::string head = "HKEY_CLASSES_ROOT\\CLSID\\" + std::string(clsid);
    for (const std::string& line : classes)
      if (line.rfind(head, 0) == 0) return true;
    return false;
  };
  namespace c = platform::com::controls;
  EXPECT_TRUE(registered(c::kTarnwickClsid));
  EXPECT_TRUE(registered(c::kPernock.clsid));
  EXPECT_FALSE(registered(c::kFeltran.clsid));
  EXPECT_FALSE(registered(c::kSambric.clsid)) << "the files after the missing one are left alone";
}

// Goes through three states of the file: absent, present without the marker, and present with the
// marker but too short.
TEST_F(WorkstationSetupTest, TheMarkerIsReadBackOnceWritten) {
  const std::string folder = platform::fs::FromNative(program_) + "\\";
  EXPECT_FALSE(HasEnvironmentMarker(folder));
  ASSERT_TRUE(WriteEnvironmentMarker(folder));  // no installed copy: made 200 bytes long
  const std::string data = velmora::test::ReadFile(program_ / "Quessel.dll");
  EXPECT_EQ(data.size(), 200u);
  // The marker fills bytes 100 to 113 of the 200.
  EXPECT_EQ(data.substr(100, 14), kEnvironmentMarker);
  EXPECT_TRUE(HasEnvironmentMarker(folder));
  // An installed copy keeps its other bytes.
  std::string installed(300, 'q');
  velmora::test::WriteFile(program_ / "Quessel.dll", installed);
  EXPECT_FALSE(HasEnvironmentMarker(folder));
  ASSERT_TRUE(WriteEnvironmentMarker(folder));
  // Builds the expected file from the 300 original bytes with only 14 replaced, so the comparison
  // also catches a changed length or a stray write elsewhere.
  installed.replace(100, 14, kEnvironmentMarker);
  EXPECT_EQ(velmora::test::ReadFile(program_ / "Quessel.dll"), installed);
  // A copy shorter than 200 bytes never counts.
  velmora::test::WriteFile(program_ / "Quessel.dll", std::string(100, ' ') + kEnvironmentMarker);
  // The file has 100 + 14 = 114 bytes: the marker is whole and at the right offset, and the length
  // alone makes the check fail.
  EXPECT_FALSE(HasEnvironmentMarker(folder));
}

TEST_F(WorkstationSetupTest, DeleteFolderTreeNeverTakesADriveRoot) {
  // The tree has a nested folder for the recursion and a read-only file that needs its attribute
  // cleared, while keep.txt beside it must survive.
  const fsys::path tree = root_.drive('d') / "T";
  fsys::create_directories(tree / "a" / "b");
  velmora::test::WriteFile(tree / "a" / "b" / "f.txt", "x");
  velmora::test::WriteFile(tree / "g.txt", "y");
  platform::fs::SetAttributes("D:\\T\\g.txt", platform::fs::kAttrReadOnly);
  velmora::test::WriteFile(root_.drive('d') / "keep.txt", "z");
  // Both spellings of the root are tried, since the one without a separator gets it added before
  // the check.
  EXPECT_FALSE(DeleteFolderTree("D:"));
  EXPECT_FALSE(DeleteFolderTree("D:\\"));
  // The refusal has to come before any deletion, not merely return false after emptying the drive.
  EXPECT_TRUE(fsys::exists(tree / "a" / "b" / "f.txt"));
  EXPECT_TRUE(DeleteFolderTree("D:\\T"));
  EXPECT_FALSE(fsys::exists(tree));
  EXPECT_TRUE(fsys::exists(root_.drive('d') / "keep.txt"));
}

}  // namespace
}  // namespace client
