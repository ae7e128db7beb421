// Program look-up of the question kinds over a registry-store fixture:
// App Paths values joined with their programs, the browser's value with a
// trailing ";" or its own program name, the default value of Flash,
// %ProgramFiles% of the mail client, fixed texts and failures (with nothing
// in PATH); with the machine's PATH, the Office kinds without their Windows
// programs fall back to LibreOffice, which the set-up installs.
#include "client/examscreen/screen/application_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/desktop/desktop_apps.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;

// Every test runs on a fresh fixture object, so root_ and the files that Program writes below it
// are not carried over. PATH belongs to the whole process, though, and has to be saved and put
// back around each test.
class ApplicationPathTest : public ::testing::Test {
 protected:
  // The Windows look-up alone: no Linux stand-in is found.
  void SetUp() override {
    // The text is copied before setenv, which may invalidate the pointer from getenv. An unset
    // PATH is kept as an empty string, so TearDown then leaves PATH set but empty.
    const char* path = std::getenv("PATH");
    machinePath_ = path ? path : "";
    setenv("PATH", (root_.root() / "no-programs").c_str(), 1);
  }
  void TearDown() override { setenv("PATH", machinePath_.c_str(), 1); }
  // An empty name writes the key's default value. A failed ASSERT leaves only this helper: the
  // test is marked failed, but its body runs on.
  void Set(const std::string& key, const std::string& name, const std::string& value) {
    reg::HKEY k = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_LOCAL_MACHINE, key, 0, reg::KEY_ALL_ACCESS, &k, nullptr), reg::kOk);
    ASSERT_EQ(reg::SetString(k, name, value), reg::kOk);
    reg::CloseKey(k);
  }
  // The look-up needs only a file that exists, so a short text stands in for the program. The
  // Windows path is mapped to its native place first.
  void Program(const std::string& windowsPath) {
    auto native = platform::fs::ToNative(windowsPath);
    ASSERT_TRUE(native);
    velmora::test::WriteFile(*native, "program");
  }
  velmora::test::TempRoot root_;
  std::string machinePath_;
};

const std::string kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

TEST_F(ApplicationPathTest, RegistrySourcesGiveExistingPrograms) {
  // This folder ends in a backslash and the Premiere one below does not; both must be joined to
  // their program with exactly one.
  Set(kAppPaths + "Winword.exe", "Path", "C:\\Office\\");
  Program("C:\\Office\\WINWORD.exe");
  Set(kAppPaths + "IEXPLORE.EXE", "Path", "  C:\\Program Files\\Internet Explorer;  ");
  Program("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE");
  // Here the default value is already the whole program path, so nothing is appended to it.
  Set(kAppPaths + "Flash.exe", "", "C:\\Macromedia\\Flash 8\\Flash.exe");
  Program("C:\\Macromedia\\Flash 8\\Flash.exe");
  Set(kAppPaths + "Adobe Premiere.exe", "Path", "C:\\Adobe\\Premiere");
  Program("C:\\Adobe\\Premiere\\Adobe Premiere Pro.exe");
  Set("SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", "ProductDir", "C:\\VB98");
  Program("C:\\VB98\\VB6.EXE");
  setenv("ProgramFiles", "C:\\Program Files", 1);
  // The variable set just above supplies the folder: the value becomes C:\Program Files\Outlook
  // Express before msimn.exe is joined.
  Set(kAppPaths + "msimn.exe", "Path", "%ProgramFiles%\\Outlook Express");
  Program("C:\\Program Files\\Outlook Express\\msimn.exe");
  Set(kAppPaths + "Excel.exe", "Path", "C:\\Office");  // no EXCEL.exe there

  // A path of "unchanged" means that a failed look-up must not touch the caller's string. Kinds 21
  // and 142 differ from that: they succeed and give an empty text. This test writes no file for
  // the explorer, notepad and mspaint rows, whose texts are fixed.
  const struct {
    int kind;
    bool found;
    std::string path;
  } rows[] = {{2, true, "C:\\Office\\WINWORD.exe"},
              {3, true, "C:\\Office\\WINWORD.exe"},
              {7, true, "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
              {151, true, "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"},
              {10, true, "C:\\Macromedia\\Flash 8\\Flash.exe"},
              {129, true, "C:\\Adobe\\Premiere\\Adobe Premiere Pro.exe"},
              {65, true, "C:\\VB98\\VB6.EXE"},
              {8, true, "C:\\Program Files\\Outlook Express\\msimn.exe"},
              {4, false, "unchanged"},
              {5, false, "unchanged"},   // no key
              {128, false, "unchanged"},
              {0, true, "explorer"},
              {1050, true, "explorer"},
              {66, true, "C:\\WINDOWS\\system32\\notepad.exe"},
              {32, true, "C:\\WINDOWS\\system32\\mspaint.exe"},
              {21, true, ""},
              {142, true, ""},
              {1, false, "unchanged"},
              {999, false, "unchanged"}};
  for (const auto& row : rows) {
    // Set anew for each row, so that a path left by an earlier row cannot pass for this one's
    // result.
    std::string path = "unchanged";
    EXPECT_EQ(GetApplicationPath(row.kind, &path), row.found) << row.kind;
    EXPECT_EQ(path, row.path) << row.kind;
  }
  unsetenv("ProgramFiles");
}

// The value already ends in the program, in lower case. The result must carry the name once and in
// the look-up's own spelling, not C:\IE\iexplore.exe\IEXPLORE.EXE.
TEST_F(ApplicationPathTest, BrowserValueNamingItsProgram) {
  Set(kAppPaths + "IEXPLORE.EXE", "Path", "C:\\IE\\iexplore.exe");
  Program("C:\\IE\\IEXPLORE.EXE");
  std::string path;
  EXPECT_TRUE(GetApplicationPath(7, &path));
  EXPECT_EQ(path, "C:\\IE\\IEXPLORE.EXE");
}

TEST_F(ApplicationPathTest, ValueLongerThanItsBufferIsRefused) {
  // The drive's 3 characters and 300 letters make a value of 303.
  const std::string folder = "C:\\" + std::string(300, 'a');
  Set(kAppPaths + "Winword.exe", "Path", folder);
  std::string path = "unchanged";
  EXPECT_FALSE(GetApplicationPath(2, &path));
  EXPECT_EQ(path, "unchanged");
}

TEST_F(ApplicationPathTest, OfficeKindsWithoutTheirWindowsProgramsStartLibreOffice) {
  // Undoes the empty PATH from SetUp for this test; TearDown sets the same value again.
  setenv("PATH", machinePath_.c_str(), 1);
  ASSERT_TRUE(platform::desktop::FindInPath("libreoffice")) << "the set-up installs LibreOffice";
  Set(kAppPaths + "Excel.exe", "Path", "C:\Office");  // no EXCEL.exe there
  const struct {
    int kind;
    std::string program;
    std::string module;
  } rows[] = {{2, "WINWORD.exe", "--writer"}, {3, "WINWORD.exe", "--writer"}, {4, "EXCEL.exe", "--calc"},
              {5, "POWERPNT.EXE", "--impress"}};
  for (const auto& row : rows) {
    std::string path;
    // The result is the bare program name without a folder, unlike a Windows program that was
    // found. RoleOfWindowsProgram below takes that name to choose the module.
    ASSERT_TRUE(GetApplicationPath(row.kind, &path)) << row.kind;
    EXPECT_EQ(path, row.program) << row.kind;
    // The name resolves to the installed LibreOffice with the kind's module.
    const auto command = platform::desktop::CommandFor(platform::desktop::RoleOfWindowsProgram(path), "/tmp/a.doc");
    ASSERT_TRUE(command) << row.kind;
    EXPECT_EQ(command->front(), *platform::desktop::FindInPath("libreoffice"));
    // The whole argument list is compared, so an extra, missing or reordered argument fails as
    // well.
    EXPECT_EQ(std::vector<std::string>(command->begin() + 1, command->end()),
              (std::vector<std::string>{"--norestore", row.module, "/tmp/a.doc"}));
  }
  // It is the real LibreOffice.
  std::string version;
  EXPECT_EQ(velmora::test::Run({*platform::desktop::FindInPath("libreoffice"), "--version"}, &version), 0);
  EXPECT_NE(version.find("LibreOffice"), std::string::npos) << version;
  // Kinds without a stand-in still need their Windows programs.
  std::string path = "unchanged";
  // Both calls share one string, and the check after them shows that neither wrote to it.
  EXPECT_FALSE(GetApplicationPath(11, &path));
  EXPECT_FALSE(GetApplicationPath(9, &path));
  EXPECT_EQ(path, "unchanged");
}

}  // namespace
}  // namespace velmora::examscreen
