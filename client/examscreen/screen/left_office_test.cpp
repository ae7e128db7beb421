// The LibreOffice of a killed Velmora. Two processes start a question's
// real LibreOffice as the exam screen does (question_owner_testpeer) on the
// answer file of their question, on a 1024 x 768 Xvfb display; one is
// killed with SIGKILL, and its LibreOffice lives on, adopted by init,
// holding the answer. What the next login does (CloseQuestionApps) ends it
// and removes its profile, its single-instance pipe in /tmp and the lock
// file beside the answer that names its profile (the lock file written in
// LibreOffice's own format, "name,user,host,date,profile URL;"); the
// LibreOffice of the process that still runs, and a lock file of another
// profile, stay.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "client/examscreen/screen/exam_screen_dlg.h"
#include "platform/process/process.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::examscreen {
namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

namespace fsys = std::filesystem;
using platform::process::Process;

// LibreOffice's first start on a loaded machine takes its time.
constexpr uint32_t kOfficeUpMs = 180000;

// A process that started Calc on folder/answer.xlsx as the exam screen does.
struct Owner {
  Process process;
  pid_t office = 0;  // the started process, leader of LibreOffice's group
  fsys::path profile;
};

std::string PythonUri(const fsys::path& path) {
  std::string uri;
  velmora::test::Run({velmora::test::Python(), "-c", "import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri(), end='')",
                      path.string()},
                     &uri);
  return uri;
}

class LeftOfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fsys::exists("/usr/bin/soffice") && !fsys::exists("/usr/bin/libreoffice"))
      GTEST_SKIP() << "LibreOffice is not installed";
  }
  void TearDown() override {
    for (Owner& owner : owners_) {
      ::kill(owner.process.pid(), SIGKILL);
      owner.process.Wait(10000);
    }
    // Their LibreOffice, now left by ended owners, as a login ends it.
    CExamScreenDlg::CloseQuestionApps();
    std::error_code ec;
    for (Owner& owner : owners_) {
      if (owner.office > 0) ::kill(-owner.office, SIGKILL);
      if (!owner.profile.empty()) fsys::remove_all(owner.profile, ec);
    }
  }
  // Starts an owner on a folder of its own holding answer.xlsx (empty:
  // Calc opens it as a new spreadsheet of that name) and waits until its
  // LibreOffice listens on its pipe.
  Owner& StartOwner(const std::string& name) {
    const fsys::path folder = root_.root() / name;
    velmora::test::WriteFile(folder / "answer.xlsx", "");
    const fsys::path report = root_.root() / (name + ".pid");
    platform::process::StartOptions options;
    options.nullStdin = true;
    std::optional<Process> started = platform::process::Start(
        {(velmora::test::BinDir() / "question_owner_testpeer").string(), "EXCEL.EXE", (folder / "answer.xlsx").string(),
         folder.string(), report.string()},
        options);
    EXPECT_TRUE(started);
    owners_.push_back({started.value_or(Process())});
    Owner& owner = owners_.back();
    EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(report); })) << name << " started nothing";
    if (!fsys::exists(report)) return owner;
    owner.office = std::stoi(velmora::test::ReadFile(report));
    owner.profile = velmora::test::OfficeProfileOf(owner.office);
    EXPECT_FALSE(owner.profile.empty()) << name << "'s LibreOffice runs on no profile of its own";
    const fsys::path pipe = velmora::test::OfficePipeOf(owner.profile);
    EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(pipe); }, kOfficeUpMs)) << name << ": no " << pipe;
    return owner;
  }

  velmora::test::TempRoot root_;
  std::deque<Owner> owners_;
};

TEST_F(LeftOfficeTest, TheLoginEndsTheLibreOfficeOfAKilledVelmoraAndWhatItLeft) {
  const auto since = fsys::file_time_type::clock::now() - std::chrono::seconds(2);
  Owner& killed = StartOwner("killed");
  Owner& running = StartOwner("running");
  ASSERT_FALSE(HasFailure());
  const fsys::path folder = root_.root() / "killed";
  const fsys::path pipe = velmora::test::OfficePipeOf(killed.profile);
  // The lock file LibreOffice keeps beside a document it saved, and one of
  // another LibreOffice.
  const fsys::path lock = folder / ".~lock.answer.xlsx#", otherLock = folder / ".~lock.other.xlsx#";
  velmora::test::WriteFile(lock, ",candidate,exam-pc,16.12.2026 09:30," + PythonUri(killed.profile) + ";");
  velmora::test::WriteFile(otherLock, ",candidate,exam-pc,16.12.2026 09:30," + PythonUri(running.profile) + ";");

  ASSERT_EQ(::kill(killed.process.pid(), SIGKILL), 0);
  ASSERT_EQ(killed.process.Wait(10000), platform::process::kWaitObject0);
  // Nothing ends it by itself.
  const std::vector<pid_t> left = velmora::test::OfficeProcessesOn(killed.profile);
  ASSERT_FALSE(left.empty()) << "LibreOffice ended with the process that started it";

  EXPECT_TRUE(CExamScreenDlg::CloseQuestionApps());
  EXPECT_EQ(velmora::test::OfficeProcessesOn(killed.profile), std::vector<pid_t>()) << "LibreOffice outlived the login";
  EXPECT_FALSE(fsys::exists(killed.profile)) << "its profile stays";
  EXPECT_FALSE(fsys::exists(pipe)) << "its pipe stays";
  for (pid_t pid : left) EXPECT_EQ(velmora::test::OfficeTempFilesOf(pid, since), std::vector<fsys::path>());
  EXPECT_FALSE(fsys::exists(lock)) << "the answer stays locked";
  EXPECT_TRUE(fsys::exists(otherLock)) << "another LibreOffice's lock went";
  EXPECT_TRUE(fsys::exists(folder / "answer.xlsx"));
  // A running Velmora's LibreOffice is its own.
  EXPECT_FALSE(velmora::test::OfficeProcessesOn(running.profile).empty()) << "a running Velmora's LibreOffice was ended";
  EXPECT_TRUE(fsys::exists(running.profile));
}

}  // namespace
}  // namespace velmora::examscreen
