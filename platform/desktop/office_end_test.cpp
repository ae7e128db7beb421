// Ending a LibreOffice and what it leaves, with stand-ins whose command
// lines name profiles as LibreOffice's do (Python sleeping, given the
// "-env:UserInstallation=…" argument): which are ended by whose profile,
// the gentle end and the hard one, the pipe a stand-in listens on removed,
// lock files told apart by the profile they name. The real LibreOffice of
// a killed starter is in client/examscreen/screen/left_office_test.cpp.
#include "platform/desktop/office_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>

#include "platform/desktop/office_profile.h"
#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::desktop {
namespace {

namespace fsys = std::filesystem;
using process::Process;

// A process that started and has been reaped: an owner that has ended.
ProfileOwner EndedOwner() {
  std::optional<Process> p = process::Start({"/bin/true"});
  EXPECT_TRUE(p);
  const std::optional<ProfileOwner> alive = p ? ProfileOwner::Of(p->pid()) : std::nullopt;
  if (p) p->Wait(10000);
  // The start as it was, else a start no process of that id can have.
  return alive.value_or(ProfileOwner{p ? p->pid() : 999999, 1});
}

class OfficeEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Process& p : started_) {
      ::kill(p.pid(), SIGKILL);
      p.Wait(10000);
    }
    std::error_code ec;
    for (const fsys::path& f : made_) fsys::remove_all(f, ec);
  }
  // A profile folder in /tmp named after the owner.
  fsys::path Profile(const ProfileOwner& owner) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/velmora-office-%d-%llu-XXXXXX", owner.pid, owner.start);
    const fsys::path made = ::mkdtemp(name);
    made_.push_back(made);
    return made;
  }
  // A stand-in on the profile; with pipe, listening on that socket path
  // (as LibreOffice on its single-instance pipe); ignoring SIGTERM when
  // stubborn. Returns once it is ready.
  Process& StandIn(const fsys::path& profile, const fsys::path& pipe = {}, bool stubborn = false) {
    const fsys::path ready = profile.string() + ".ready-" + std::to_string(started_.size());
    made_.push_back(ready);
    std::string script = "import signal, socket, sys, time\n";
    if (stubborn) script += "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n";
    if (!pipe.empty()) script += "s = socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[2])\ns.listen()\n";
    script += "open(sys.argv[1], 'w').close()\ntime.sleep(600)\n";
    std::optional<Process> p =
        process::Start({"/usr/bin/python3", "-c", script, ready.string(), pipe.string(), UserInstallationArgument(profile)});
    EXPECT_TRUE(p);
    started_.push_back(p.value_or(Process()));
    EXPECT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));
    return started_.back();
  }
  bool Running(Process& p) { return p.Wait(0) == process::kWaitTimeout; }

  std::deque<Process> started_;
  std::vector<fsys::path> made_;
};

TEST_F(OfficeEndTest, OnlyTheLibreOfficeOfAnEndedOwnerEndsWithItsProfileAndPipe) {
  const fsys::path leftProfile = Profile(EndedOwner());
  const fsys::path pipe = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_SingleOfficeIPC_" + leftProfile.filename().string();
  made_.push_back(pipe);
  Process& left = StandIn(leftProfile, pipe);
  const fsys::path ownProfile = Profile(*ProfileOwner::Of(getpid()));
  Process& own = StandIn(ownProfile);
  // Of no profile of ours: another program's folder of a like name.
  const fsys::path other = "/tmp/velmora-officer-" + leftProfile.filename().string();
  fsys::create_directory(other);
  made_.push_back(other);
  Process& unrelated = StandIn(other);
  // An ended owner's profile that nothing runs on any more.
  const fsys::path abandoned = Profile(EndedOwner());
  ASSERT_TRUE(fsys::exists(pipe));

  // (Other tests' may be among those ended.)
  EXPECT_GE(EndLeftOffices(), 1);
  EXPECT_FALSE(Running(left));
  EXPECT_EQ(left.exitCode(), 128 + SIGTERM) << "not asked first";
  EXPECT_FALSE(fsys::exists(leftProfile));
  EXPECT_FALSE(fsys::exists(pipe));
  EXPECT_FALSE(fsys::exists(abandoned));
  EXPECT_TRUE(Running(own));
  EXPECT_TRUE(fsys::exists(ownProfile));
  EXPECT_TRUE(Running(unrelated));
  EXPECT_TRUE(fsys::exists(other));
}

TEST_F(OfficeEndTest, AnotherUsersLibreOfficeIsLeftAlone) {
  if (getuid() != 0) GTEST_SKIP() << "starting a process as user nobody needs root";
  const fsys::path profile = Profile(EndedOwner());
  const fsys::path ready = profile / "ready";
  ::chmod(profile.c_str(), 0777);
  std::optional<Process> nobodys = process::Start(
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
       "import sys, time\nopen(sys.argv[1], 'w').close()\ntime.sleep(600)\n", ready.string(), UserInstallationArgument(profile)});
  ASSERT_TRUE(nobodys);
  started_.push_back(*nobodys);
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(ready); }));
  EndLeftOffices();
  EXPECT_TRUE(Running(started_.back()));
}

TEST_F(OfficeEndTest, ALibreOfficeThatDoesNotGoWhenAskedIsKilled) {
  const fsys::path profile = Profile(EndedOwner());
  Process& stubborn = StandIn(profile, {}, true);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_GE(EndLeftOffices(), 1);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_FALSE(Running(stubborn));
  EXPECT_EQ(stubborn.exitCode(), 128 + SIGKILL);
  EXPECT_GE(took, std::chrono::milliseconds(kOfficeGentleEndMs));
  EXPECT_FALSE(fsys::exists(profile));
}

// LibreOffice's lock file: "name,system user,host,date,profile URL;".
TEST(OfficeLocksTest, OnlyTheLockFilesNamingTheProfileGo) {
  velmora::test::TempRoot root;
  const fsys::path folder = root.root() / "work";
  const fsys::path profile = "/tmp/velmora-office-12-34-AbC123";
  const struct {
    const char* name;
    std::string text;
    bool removed;
  } rows[] = {{".~lock.answer.xlsx#", ",cand,pc,16.12.2026 09:30,file:///tmp/velmora-office-12-34-AbC123;", true},
              {".~lock.a.docx#", ",cand,pc,16.12.2026 09:30,file:///tmp/velmora-office-12-34-AbC123/user;", true},
              {".~lock.b.docx#", "Ann,cand,pc,16.12.2026 09:30,file:///tmp/velmora-office-12-34-AbC123\n", true},
              {".~lock.c.docx#", ",cand,pc,16.12.2026 09:30,file:///tmp/velmora-office-12-34-AbC1234;", false},
              {".~lock.d.docx#", ",cand,pc,16.12.2026 09:30,file:///home/cand/.config/libreoffice/4;", false},
              {".~lock.e.docx", ",cand,pc,16.12.2026 09:30,file:///tmp/velmora-office-12-34-AbC123;", false},
              {"answer.xlsx", "file:///tmp/velmora-office-12-34-AbC123", false}};
  for (const auto& row : rows) velmora::test::WriteFile(folder / row.name, row.text);
  RemoveOfficeLocks(folder, profile);
  for (const auto& row : rows) EXPECT_EQ(fsys::exists(folder / row.name), !row.removed) << row.name;
}

}  // namespace
}  // namespace platform::desktop
