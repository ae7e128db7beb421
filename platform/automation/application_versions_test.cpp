// The CurVer entries that installing the simulated Office applications
// writes, read back from the registry store's file by the independent
// ".reg" reader (tests/peers/controls/reg_dump.py); values already there
// are kept, and a server taken out of the table gets none.
#include "platform/automation/application_versions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/servers.h"
#include "platform/automation/variant.h"
#include "platform/registry/registry.h"
#include "tests/testkit/registry_dump.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation {
namespace {

namespace reg = platform::registry;

class ApplicationVersionsTest : public ::testing::Test {
 protected:
  // The CurVer line of the key as the reader prints it ("" when absent).
  std::string DumpedCurVer(const std::string& progId) {
    const std::string dump = velmora::test::RegistryDump(root_.root(), "HKEY_CLASSES_ROOT");
    const std::string head = "HKEY_CLASSES_ROOT\\" + progId + "\\CurVer";
    for (size_t at = 0; at < dump.size();) {
      size_t end = dump.find('\n', at);
      if (end == std::string::npos) end = dump.size();
      const std::string line = dump.substr(at, end - at);
      if (line == head || line.rfind(head + " |", 0) == 0) return line;
      at = end + 1;
    }
    return "";
  }
  void SetCurVer(const std::string& progId, const std::string* value) {
    reg::HKEY key = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, progId + "\\CurVer", 0, reg::KEY_WRITE, &key), reg::kOk);
    if (value) {
      ASSERT_EQ(reg::SetString(key, "", *value), reg::kOk);
    }
    reg::CloseKey(key);
  }

  velmora::test::TempRoot root_;
};

TEST_F(ApplicationVersionsTest, AFreshInstallationGivesWordExcelAndPowerPointTheVersionTheirServersReport) {
  ASSERT_EQ(InstallApplicationVersions(), reg::kOk);
  // 11 is a version every Office grader is called for.
  EXPECT_EQ(DumpedCurVer("Word.Application"), "HKEY_CLASSES_ROOT\\Word.Application\\CurVer | @=Word.Application.11");
  EXPECT_EQ(DumpedCurVer("Excel.Application"),
            "HKEY_CLASSES_ROOT\\Excel.Application\\CurVer | @=Excel.Application.11");
  EXPECT_EQ(DumpedCurVer("PowerPoint.Application"),
            "HKEY_CLASSES_ROOT\\PowerPoint.Application\\CurVer | @=PowerPoint.Application.11");
  // Servers whose version nothing reads get no entry.
  EXPECT_EQ(DumpedCurVer("Wps.Application"), "");
  EXPECT_EQ(DumpedCurVer("Photoshop.Application"), "");

  // The registry and the running application agree on the version.
  for (const ApplicationVersion& v : InstalledApplicationVersions()) {
    const std::string version = createObject(v.progId)->get("Version").ToText();
    EXPECT_EQ(v.curVer, v.progId + "." + version.substr(0, version.find('.'))) << v.progId;
  }
}

TEST_F(ApplicationVersionsTest, ValuesAlreadyThereAreKeptAndOnlyMissingOnesWritten) {
  const std::string word10 = "Word.Application.10";
  SetCurVer("Word.Application", &word10);
  SetCurVer("Excel.Application", nullptr);  // the key without its value
  ASSERT_EQ(InstallApplicationVersions(), reg::kOk);
  EXPECT_EQ(DumpedCurVer("Word.Application"), "HKEY_CLASSES_ROOT\\Word.Application\\CurVer | @=Word.Application.10");
  EXPECT_EQ(DumpedCurVer("Excel.Application"),
            "HKEY_CLASSES_ROOT\\Excel.Application\\CurVer | @=Excel.Application.11");

  // A second run changes nothing.
  const std::string before = velmora::test::ReadFile(root_.root() / "registry" / "HKEY_CLASSES_ROOT.reg");
  ASSERT_EQ(InstallApplicationVersions(), reg::kOk);
  EXPECT_EQ(velmora::test::ReadFile(root_.root() / "registry" / "HKEY_CLASSES_ROOT.reg"), before);
}

TEST_F(ApplicationVersionsTest, AServerOutOfTheTableGetsNoVersion) {
  ServerFactory excel = registerServer("Excel.Application", {});
  ASSERT_TRUE(excel);
  ASSERT_EQ(InstallApplicationVersions(), reg::kOk);
  registerServer("Excel.Application", excel);
  EXPECT_EQ(DumpedCurVer("Excel.Application"), "");
  EXPECT_NE(DumpedCurVer("Word.Application"), "");
}

TEST_F(ApplicationVersionsTest, ACorruptStoreIsReportedAndNotRewritten) {
  const auto file = root_.root() / "registry" / "HKEY_CLASSES_ROOT.reg";
  velmora::test::WriteFile(file, "not a registry file\r\n");
  reg::ResetForTests();
  EXPECT_NE(InstallApplicationVersions(), reg::kOk);
  EXPECT_EQ(velmora::test::ReadFile(file), "not a registry file\r\n");
}

}  // namespace
}  // namespace platform::automation
