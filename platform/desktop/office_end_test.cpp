// Ending the LibreOffice an ended Velmora left, with the machine's real
// LibreOffice started as Velmora starts it (headless here): on a question's
// profile in the temporary folder, and the grading converter's of a marking
// Velmora that is killed (marking_owner_testpeer). Beside them, what must be
// left alone: a shell carrying the very same "-env:UserInstallation=…"
// argument (a look-alike), a real LibreOffice on a profile of that name
// outside the temporary folder, a running owner's LibreOffice, another
// user's. Run as this user and, when this is root, as "nobody". An owner
// is ended only just before the sweep: every other Velmora of the user
// sweeps as well. The pipes' names are LibreOffice's own
// (tests/testkit/office_fixture.h).
#include "platform/desktop/office_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <sstream>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_profile.h"
#include "platform/process/process.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/ordinary_user.h"
#include "tests/testkit/scoped_env.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::desktop {
namespace {

namespace fsys = std::filesystem;
using process::Process;

// LibreOffice's first start on a loaded machine takes its time.
constexpr uint32_t kOfficeUpMs = 180000;

std::string Soffice() { return FindInPath("soffice").value_or(""); }

// A process that started and has been reaped: an owner that has ended.
ProfileOwner EndedOwner() {
  std::optional<Process> p = process::Start({"/bin/true"});
  const std::optional<ProfileOwner> alive = p ? ProfileOwner::Of(p->pid()) : std::nullopt;
  if (p) p->Wait(10000);
  // The start as it was, else a start no process of that id can have.
  return alive.value_or(ProfileOwner{p ? p->pid() : 999999, 1});
}

std::string OwnerName(const ProfileOwner& owner) {
  return std::string(kOfficeProfilePrefix) + std::to_string(owner.pid) + "-" + std::to_string(owner.start) + "-";
}

// What a check starts and makes, ended and removed when it goes; failures
// are gathered as text, so that a check can run in a child as "nobody".
class Scene {
 public:
  ~Scene() {
    for (Process& p : started_) {
      ::kill(-p.pid(), SIGKILL);
      p.Wait(10000);
    }
    // Whatever a failed sweep left running (it would hold the pipe that
    // carries a check's result as "nobody" open).
    for (const fsys::path& profile : watched_)
      for (pid_t pid : velmora::test::OfficeProcessesOn(profile)) ::kill(pid, SIGKILL);
    std::error_code ec;
    for (const fsys::path& f : made_) fsys::remove_all(f, ec);
  }
  void Expect(bool held, const std::string& what) {
    if (!held) failures_ << what << "; ";
  }
  std::string failures() const { return failures_.str(); }

  // An owner that runs until EndOwner: what is named after it is no ended
  // owner's until then, so that no other Velmora's sweep (as this user, of
  // another test) takes it first.
  ProfileOwner Owner() {
    Process& owner = Keep(process::Start({"/bin/sleep", "600"}));
    ownerPid_ = owner.pid();
    return ProfileOwner::Of(owner.pid()).value_or(ProfileOwner{owner.pid(), 1});
  }
  void EndOwner() {
    for (Process& p : started_)
      if (p.pid() == ownerPid_) {
        ::kill(p.pid(), SIGKILL);
        p.Wait(10000);
      }
  }
  // A profile folder in /tmp named after the owner.
  fsys::path TempProfile(const ProfileOwner& owner) {
    std::string name = "/tmp/" + OwnerName(owner) + "XXXXXX";
    const fsys::path made = ::mkdtemp(name.data());
    made_.push_back(made);
    return made;
  }
  // The machine's LibreOffice on the profile, as a question starts it (its
  // temporary files in the profile), in a group of its own, run through
  // runAs when given (setpriv …); once it listens on its single-instance
  // pipe (run as another user: once it has begun its profile).
  Process& Office(const fsys::path& profile, const std::vector<std::string>& runAs = {}) {
    std::error_code ec;
    fsys::create_directories(OfficeTempFolder(profile), ec);
    process::StartOptions options;
    options.ownGroup = true;
    options.nullStdin = true;
    options.stdoutPath = "NUL";
    options.stderrPath = "NUL";
    options.extraEnv.push_back("TMPDIR=" + OfficeTempFolder(profile).string());
    std::vector<std::string> argv = runAs;
    argv.insert(argv.end(), {Soffice(), UserInstallationArgument(profile), "--headless", "--norestore"});
    Process& office = Keep(process::Start(argv, options));
    const fsys::path pipe = velmora::test::OfficePipeOf(profile);
    const bool up = velmora::test::WaitFor(
        [&] {
          return runAs.empty()
                     ? fsys::exists(pipe)
                     : velmora::test::OfficeProcessesOn(profile).size() >= 2 && fsys::exists(profile / "user");
        },
        kOfficeUpMs);
    Expect(up, "no LibreOffice on " + profile.string());
    return office;
  }
  // A shell whose command line names the profile as LibreOffice's does.
  Process& LookAlike(const fsys::path& profile) {
    const fsys::path ready = profile.string() + ".ready";
    made_.push_back(ready);
    process::StartOptions options;
    options.ownGroup = true;
    Process& shell = Keep(process::Start({"/bin/bash", "-c", ": > \"$1\"; while :; do sleep 1; done", "look-alike",
                                          ready.string(), UserInstallationArgument(profile)},
                                         options));
    Expect(velmora::test::WaitFor([&] { return fsys::exists(ready); }), "the look-alike did not start");
    return shell;
  }
  Process& Keep(std::optional<Process> p) {
    Expect(p.has_value(), "not started");
    started_.push_back(p.value_or(Process()));
    return started_.back();
  }
  void Made(const fsys::path& path) { made_.push_back(path); }
  void Watch(const fsys::path& profile) { watched_.push_back(profile); }
  static bool Running(Process& p) { return p.Wait(0) == process::kWaitTimeout; }

 private:
  std::deque<Process> started_;
  std::vector<fsys::path> made_, watched_;
  pid_t ownerPid_ = 0;
  std::ostringstream failures_;
};

class OfficeEndTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
    if (GetParam() && geteuid() != 0) GTEST_SKIP() << "running as nobody needs root";
  }
  // check's failures, as this user or as nobody.
  std::string Run(const std::function<std::string(const fsys::path& folder)>& check) {
    const fsys::path folder = root_.root() / "user";
    fsys::create_directories(folder);
    return GetParam() ? velmora::test::AsOrdinaryUser(folder, [&] { return check(folder); }) : check(folder);
  }
  velmora::test::TempRoot root_;
};

INSTANTIATE_TEST_SUITE_P(AsUser, OfficeEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Nobody" : "Self"; });

TEST_P(OfficeEndTest, OnlyLibreOfficeItselfOnAProfileOfTheTemporaryFolderIsEnded) {
  const std::string failures = Run([](const fsys::path& folder) {
    Scene scene;
    const ProfileOwner ended = scene.Owner();
    // The LibreOffice an ended owner left, on its profile in /tmp.
    const fsys::path leftProfile = scene.TempProfile(ended);
    Process& left = scene.Office(leftProfile);
    const fsys::path pipe = velmora::test::OfficePipeOf(leftProfile);
    // A running owner's.
    const fsys::path ownProfile = scene.TempProfile(*ProfileOwner::Of(getpid()));
    Process& own = scene.Office(ownProfile);
    // Real LibreOffice on a profile of that name in the user's folder.
    const fsys::path outside = folder / (OwnerName(ended) + "Office");
    Process& outsideOffice = scene.Office(outside);
    // Look-alikes naming a user's folder with a file in it, and a
    // profile in /tmp.
    const fsys::path userFolder = folder / (OwnerName(ended) + "Notes");
    velmora::test::WriteFile(userFolder / "notes.txt", "mine");
    Process& lookAlike = scene.LookAlike(userFolder);
    const fsys::path tempLookAlikeProfile = scene.TempProfile(ended);
    Process& tempLookAlike = scene.LookAlike(tempLookAlikeProfile);
    // An ended owner's profile that nothing runs on any more.
    const fsys::path abandoned = scene.TempProfile(EndedOwner());
    if (!scene.failures().empty()) return scene.failures();
    scene.EndOwner();

    scene.Expect(EndLeftOffices() >= 1, "nothing ended");
    scene.Expect(!Scene::Running(left), "the left LibreOffice runs on");
    // oosplash, asked (SIGTERM), ends with its own code.
    scene.Expect(left.exitCode() != 128 + SIGKILL, "the left LibreOffice was not asked first");
    scene.Expect(!fsys::exists(leftProfile), "its profile stays");
    scene.Expect(!fsys::exists(pipe), "its pipe stays");
    scene.Expect(!fsys::exists(abandoned), "an abandoned profile stays");
    scene.Expect(Scene::Running(own), "a running owner's LibreOffice was ended");
    scene.Expect(fsys::exists(ownProfile), "a running owner's profile went");
    scene.Expect(Scene::Running(outsideOffice), "a LibreOffice on a profile outside /tmp was ended");
    scene.Expect(fsys::exists(outside / "user"), "a profile outside /tmp was removed");
    scene.Expect(Scene::Running(lookAlike), "a look-alike naming a user's folder was ended");
    scene.Expect(velmora::test::ReadFile(userFolder / "notes.txt") == "mine", "the user's folder was removed");
    scene.Expect(Scene::Running(tempLookAlike), "a look-alike naming a profile in /tmp was ended");
    return scene.failures();
  });
  EXPECT_EQ(failures, "");
}

// A Velmora killed while marking leaves the converter's LibreOffice
// (oosplash and soffice.bin) and its folder; the next start's sweep ends it
// and removes its folder, the pipe it accepted on, its single-instance pipe
// and its temporary files.
TEST_P(OfficeEndTest, TheConverterOfAVelmoraKilledWhileMarkingIsEnded) {
  velmora::test::WriteFile(root_.root() / "user" / "answer.csv", "1,2\n3,4\n");
  const std::string failures = Run([](const fsys::path& folder) {
    Scene scene;
    const auto since = fsys::file_time_type::clock::now() - std::chrono::seconds(2);
    const fsys::path report = folder / "marking.pid";
    process::StartOptions options;
    options.nullStdin = true;
    Process& marking = scene.Keep(process::Start({(velmora::test::BinDir() / "marking_owner_testpeer").string(),
                                                  (folder / "answer.csv").string(), "xlsx", report.string()},
                                                 options));
    scene.Expect(velmora::test::WaitFor([&] { return fsys::exists(report) || !Scene::Running(marking); }, kOfficeUpMs),
                 "the marking never converted");
    if (!fsys::exists(report)) return scene.failures() + "no report";
    const pid_t office = std::stoi(velmora::test::ReadFile(report));
    const fsys::path profile = velmora::test::OfficeProfileOf(office);
    const fsys::path converterFolder = profile.parent_path();
    scene.Made(converterFolder);
    scene.Watch(profile);
    scene.Expect(ProfileOwner::OfFolder(converterFolder, kConverterFolderPrefix).has_value(),
                 "the converter's folder " + converterFolder.string() + " names no owner");
    const fsys::path acceptPipe = velmora::test::OfficeAcceptPipeOf(office);
    const fsys::path singlePipe = velmora::test::OfficePipeOf(profile);
    scene.Expect(!acceptPipe.empty() && fsys::exists(acceptPipe), "no accepting pipe " + acceptPipe.string());
    scene.Expect(fsys::exists(singlePipe), "no single-instance pipe");

    ::kill(marking.pid(), SIGKILL);
    marking.Wait(10000);
    const std::vector<pid_t> left = velmora::test::OfficeProcessesOn(profile);
    scene.Expect(left.size() >= 2, "LibreOffice (oosplash, soffice.bin) ended with the marking");
    if (!scene.failures().empty()) return scene.failures();

    scene.Expect(EndLeftOffices() >= 1, "nothing ended");
    scene.Expect(velmora::test::OfficeProcessesOn(profile).empty(), "the converter outlived the next start");
    scene.Expect(!fsys::exists(converterFolder), "its folder stays");
    scene.Expect(!fsys::exists(acceptPipe), "its accepting pipe stays");
    scene.Expect(!fsys::exists(singlePipe), "its single-instance pipe stays");
    for (pid_t pid : left)
      scene.Expect(velmora::test::OfficeTempFilesOf(pid, since).empty(), "its temporary files are in /tmp");
    return scene.failures();
  });
  EXPECT_EQ(failures, "");
}

TEST(OfficeEndOthersTest, AnotherUsersLibreOfficeIsLeftAlone) {
  if (getuid() != 0) GTEST_SKIP() << "starting a process as user nobody needs root";
  if (Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  Scene scene;
  const fsys::path profile = scene.TempProfile(scene.Owner());
  fsys::create_directories(OfficeTempFolder(profile));
  ::chmod(profile.c_str(), 0777);
  ::chmod(OfficeTempFolder(profile).c_str(), 0777);
  Process& nobodys = scene.Office(profile, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  ASSERT_EQ(scene.failures(), "");
  scene.EndOwner();
  EndLeftOffices();
  EXPECT_TRUE(Scene::Running(nobodys));
  EXPECT_TRUE(fsys::exists(profile));
}

TEST(OfficeEndOthersTest, ALibreOfficeThatDoesNotGoWhenAskedIsKilled) {
  if (Soffice().empty()) GTEST_SKIP() << "LibreOffice is not installed";
  Scene scene;
  const fsys::path profile = scene.TempProfile(scene.Owner());
  Process& stubborn = scene.Office(profile);
  ASSERT_EQ(scene.failures(), "");
  // Stopped, it cannot take a SIGTERM; only SIGKILL ends it.
  ASSERT_EQ(::kill(-stubborn.pid(), SIGSTOP), 0);
  scene.EndOwner();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_GE(EndLeftOffices(), 1);
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_FALSE(Scene::Running(stubborn));
  EXPECT_EQ(stubborn.exitCode(), 128 + SIGKILL);
  EXPECT_GE(took, std::chrono::milliseconds(kOfficeGentleEndMs));
  EXPECT_FALSE(fsys::exists(profile));
}

// The programs a question starts carry the entry that names their Velmora:
// once that Velmora has ended, the sweep ends them, asked first; a
// program carrying a running owner's entry and one carrying none are left
// alone. (The real file manager of a killed Velmora: left_file_manager_test.)
class QuestionProgramEndTest : public OfficeEndTest {
 protected:
  void SetUp() override {
    if (GetParam() && geteuid() != 0) GTEST_SKIP() << "running as nobody needs root";
  }
};

INSTANTIATE_TEST_SUITE_P(AsUser, QuestionProgramEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Nobody" : "Self"; });

TEST_P(QuestionProgramEndTest, TheProgramsOfAnEndedVelmoraAreEnded) {
  const std::string failures = Run([](const fsys::path&) {
    Scene scene;
    const ProfileOwner ended = scene.Owner();
    const auto start = [&](const std::vector<std::string>& env) -> Process& {
      process::StartOptions options;
      options.ownGroup = true;
      options.nullStdin = true;
      options.extraEnv = env;
      return scene.Keep(process::Start({"/bin/sleep", "600"}, options));
    };
    Process& left = start({QuestionOwnerEntry(ended)});
    Process& runningOwners = start({QuestionOwnerEntry()});
    Process& unnamed = start({});
    if (!scene.failures().empty()) return scene.failures();
    scene.EndOwner();

    scene.Expect(EndLeftQuestionPrograms() == 1, "not the one program ended");
    scene.Expect(!Scene::Running(left), "the left program runs on");
    scene.Expect(left.exitCode() == 128 + SIGTERM, "the left program was not asked first");
    scene.Expect(Scene::Running(runningOwners), "a running owner's program was ended");
    scene.Expect(Scene::Running(unnamed), "a program without the entry was ended");
    return scene.failures();
  });
  EXPECT_EQ(failures, "");
}

// A program given OwnInstanceEntries runs on a private runtime folder of
// its own, named after this process, and still reaches the session bus the
// user's runtime folder offered ($XDG_RUNTIME_DIR/bus, where GLib and
// libdbus look when no address is named), whatever the folder's name holds
// (D-Bus addresses escape bytes such as the blank and the comma).
TEST(OwnInstanceTest, AProgramOnItsOwnRuntimeFolderStillReachesTheSessionBus) {
  if (!FindInPath("dbus-daemon") || !FindInPath("gdbus")) GTEST_SKIP() << "no dbus-daemon or gdbus";
  velmora::test::TempRoot root;
  const fsys::path runtime = root.root() / "run time,1";
  fsys::create_directories(runtime);
  std::optional<Process> bus = process::Start(
      {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + (root.root() / "run%20time%2C1/bus").string()});
  ASSERT_TRUE(bus.has_value());
  ASSERT_TRUE(velmora::test::WaitFor([&] { return fsys::exists(runtime / "bus"); })) << "no session bus";
  velmora::test::ScopedEnv session;
  session.Set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  session.Set("DISPLAY", std::nullopt);  // no bus started for an X display instead
  session.Set("XDG_RUNTIME_DIR", runtime.string());

  const std::optional<std::vector<std::string>> entries = OwnInstanceEntries();
  ASSERT_TRUE(entries.has_value());
  fsys::path own;
  for (const std::string& entry : *entries)
    if (entry.rfind("XDG_RUNTIME_DIR=", 0) == 0) own = entry.substr(16);
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.parent_path(), OfficeTempRoot());
  const std::optional<ProfileOwner> owner = ProfileOwner::OfFolder(own, kQuestionRuntimePrefix);
  EXPECT_TRUE(owner && owner->pid == getpid());
  struct stat st {};
  EXPECT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  process::StartOptions options;
  options.extraEnv = *entries;
  options.nullStdin = true;
  std::optional<Process> call = process::Start({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                                "--object-path", "/org/freedesktop/DBus", "--method",
                                                "org.freedesktop.DBus.GetId"},
                                               options);
  ASSERT_TRUE(call.has_value());
  EXPECT_EQ(call->Wait(velmora::test::kEventWaitMs), process::kWaitObject0);
  EXPECT_EQ(call->exitCode(), 0) << "the session bus was not reached";
  bus->Terminate();
  bus->Wait(10000);
  std::error_code ec;
  fsys::remove_all(own, ec);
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
