// What the grading converter's LibreOffice leaves once a marking run has
// closed, with the machine's real LibreOffice, as this user and, when this
// is root, as "nobody": nothing. Its processes, its folder, its pipes (the
// one it accepted conversions on and its single-instance one) and its
// temporary files are named as LibreOffice names them
// (tests/testkit/office_fixture.h).
#include "platform/automation/office_convert.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "platform/desktop/desktop_apps.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::office {
namespace {

namespace fsys = std::filesystem;

class OfficeConvertTest : public ::testing::TestWithParam<bool> {
 protected:
  // Skips rather than fails where the machine cannot run the case: no soffice in PATH, or the
  // "nobody" variant without root.
  void SetUp() override {
    if (!desktop::FindInPath("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
    if (GetParam() && geteuid() != 0) GTEST_SKIP() << "running as nobody needs root";
  }
  velmora::test::TempRoot root_;
};

INSTANTIATE_TEST_SUITE_P(AsUser, OfficeConvertTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Nobody" : "Self"; });

TEST_P(OfficeConvertTest, AClosedMarkingRunLeavesNothingInTheTemporaryFolder) {
  const fsys::path folder = root_.root() / "user";
  // A CSV file is enough, since ConvertWithOffice does not look at the content and passes the
  // extension on to its copy.
  velmora::test::WriteFile(folder / "answer.csv", "1,2\n3,4\n");
  // Failures are gathered as text instead of asserted inside, so the same function serves both
  // users and its result is compared once, at the end.
  const auto check = [&folder]() -> std::string {
    std::ostringstream failures;
    const auto expect = [&failures](bool held, const std::string& what) {
      if (!held) failures << what << "; ";
    };
    // Set two seconds back so that a file stamped slightly earlier than this clock reading still
    // counts as new.
    const auto since = fsys::file_time_type::clock::now() - std::chrono::seconds(2);
    // Declared outside the block because they are filled while the office runs and checked after
    // it has ended.
    fsys::path profile, acceptPipe, singlePipe;
    std::vector<pid_t> pids;
    {
      // The open run makes the conversion use a resident office; without it there would be no
      // process id to ask for. Leaving the block drops the run count from 1 to 0, which stops the
      // office before the checks below.
      ConverterRun run;
      std::string error;
      const std::optional<std::string> converted = ConvertWithOffice((folder / "answer.csv").string(), "xlsx", &error);
      // An xlsx file is a zip package, whose first bytes are "PK".
      expect(converted && converted->compare(0, 2, "PK") == 0, "not converted: " + error);
      const int office = ResidentConverterPid();
      // Returns at once, as the lookups that follow need a live process id.
      if (office <= 0) return failures.str() + "no resident converter";
      profile = velmora::test::OfficeProfileOf(office);
      pids = velmora::test::OfficeProcessesOn(profile);
      acceptPipe = velmora::test::OfficeAcceptPipeOf(office);
      singlePipe = velmora::test::OfficePipeOf(profile);
      // Both pipes must exist now, or finding them gone later would prove nothing.
      expect(!acceptPipe.empty() && fsys::exists(acceptPipe), "no accepting pipe " + acceptPipe.string());
      expect(fsys::exists(singlePipe), "no single-instance pipe");
    }
    expect(velmora::test::OfficeProcessesOn(profile).empty(), "the converter outlived the run");
    // The profile lies directly inside the converter's temporary folder, so its parent is the
    // folder that must be gone.
    expect(!fsys::exists(profile.parent_path()), "its folder stays");
    expect(!fsys::exists(acceptPipe), "its accepting pipe stays: " + acceptPipe.string());
    expect(!fsys::exists(singlePipe), "its single-instance pipe stays");
    // Uses the ids noted during the run, since the processes themselves can no longer be listed.
    for (pid_t pid : pids)
      for (const fsys::path& left : velmora::test::OfficeTempFilesOf(pid, since)) expect(false, "left " + left.string());
    return failures.str();
  };
  EXPECT_EQ(GetParam() ? velmora::test::AsOrdinaryUser(folder, check) : check(), "");
}

}  // namespace
}  // namespace platform::automation::office
