// The journaled install of a client update and its recovery at start-up.
// A child process unpacks a real pack (Squale) and installs it; it is
// killed with SIGKILL at random points, then the recovery runs: the program
// folder is then, byte for byte, the old installation or the new one.
#include "client/app/update_install.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "client/app/client_update_files.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;  // relative path: bytes, or "<dir>"

std::string VersionFile(const std::string& version) {
  std::string data(200, ' ');
  data.replace(100, version.size(), version);
  return data;
}

class UpdateInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    old_ = {{"CurrVer.dll", VersionFile("1")}, {"HLVMVer.dat", "5.0"}, {"Velmora", "old program"}};
    for (int i = 0; i < 12; ++i) old_["lib" + std::to_string(i) + ".so"] = "old library " + std::to_string(i);
    for (int i = 0; i < 6; ++i) old_["RES/" + std::to_string(i) + ".bmp"] = "old bitmap " + std::to_string(i);
    old_["RES"] = "<dir>";
    // The pack replaces most files, adds some in new folders and brings
    // its updater; some old files stay as they were.
    Files pack = {{"HLVMVer.dat", "5.1"}, {"Velmora", "new program"}, {"HLUPDATE.EXE", "#!/bin/sh\n"}};
    for (int i = 0; i < 9; ++i) pack["lib" + std::to_string(i) + ".so"] = "new library " + std::to_string(i);
    for (int i = 0; i < 6; ++i) pack["RES/" + std::to_string(i) + ".bmp"] = "new bitmap " + std::to_string(i);
    for (int i = 0; i < 8; ++i) pack["NEW/sub/" + std::to_string(i) + ".dat"] = "new part " + std::to_string(i);
    new_ = old_;
    for (const auto& [name, data] : pack) new_[name] = data;
    new_["NEW"] = new_["NEW/sub"] = "<dir>";
    new_["CurrVer.dll"] = VersionFile("2");

    const fsys::path source = root_.root() / "store" / "HLP2";
    Write(source, pack);
    platform::module::Library squale("Squale.dll");
    auto compress = squale.Function<HlCompressFunction>("HlCompress");
    ASSERT_TRUE(compress);
    const std::string archive = platform::fs::FromNative(root_.root() / "store" / "HLP2.HLC");
    ASSERT_TRUE(compress(platform::fs::FromNative(source).c_str(), archive.c_str(), 0));
    pack_ = velmora::test::ReadFile(root_.root() / "store" / "HLP2.HLC");
  }

  static void Write(const fsys::path& folder, const Files& files) {
    for (const auto& [name, data] : files) {
      if (data == "<dir>")
        fsys::create_directories(folder / name);
      else
        velmora::test::WriteFile(folder / name, data);
    }
  }
  // Every entry under the program folder but the pack that the server sent.
  Files State() const {
    Files state;
    for (const auto& entry : fsys::recursive_directory_iterator(program_)) {
      const std::string name = fsys::relative(entry.path(), program_).generic_string();
      if (name == "HLP2.HLC") continue;
      if (entry.is_symlink())
        state[name] = "-> " + fsys::read_symlink(entry.path()).string();
      else
        state[name] = entry.is_directory() ? "<dir>" : velmora::test::ReadFile(entry.path());
    }
    return state;
  }
  // The old installation with the pack as the server stored it.
  void Reset() {
    fsys::remove_all(program_);
    Write(program_, old_);
    velmora::test::WriteFile(program_ / "HLP2.HLC", pack_);
  }
  // What the client does once the pack is checked: unpack it into the
  // staging folder, then install it.
  static void UnpackAndInstall(const std::function<void()>& step) {
    platform::module::Library squale("Squale.dll");
    auto uncompress = squale.Function<HlUnCompressFunction>("HlUnCompress");
    const std::string staging = std::string(kFolder) + kUpdateStagingFolder + "\\";
    if (!uncompress || !platform::fs::CreateDirectories(staging) ||
        !uncompress((std::string(kFolder) + "HLP2.HLC").c_str(), staging.c_str(), 1))
      _exit(3);
    _exit(InstallUpdate(kFolder, "2", step) == InstallResult::kInstalled ? 0 : 4);
  }

  static constexpr const char* kFolder = "C:\\Velmora\\";
  velmora::test::TempRoot root_;
  const fsys::path program_ = root_.drive('c') / "Velmora";
  Files old_, new_;
  std::string pack_;
};

TEST_F(UpdateInstallTest, AKilledInstallIsUndoneOrCompletedAtTheNextStart) {
  // An install that runs through, counting its steps and its time.
  Reset();
  int steps = 0;
  const auto started = Clock::now();
  pid_t child = fork();
  if (child == 0) UnpackAndInstall({});
  int status = 0;
  waitpid(child, &status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() + 1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(State(), new_);
  Reset();
  ASSERT_TRUE(platform::fs::CreateDirectories(std::string(kFolder) + kUpdateStagingFolder));
  ASSERT_TRUE(platform::module::Library("Squale.dll").Function<HlUnCompressFunction>("HlUnCompress")(
      (std::string(kFolder) + "HLP2.HLC").c_str(), (std::string(kFolder) + kUpdateStagingFolder + "\\").c_str(), 1));
  ASSERT_EQ(InstallUpdate(kFolder, "2", [&steps] { ++steps; }), InstallResult::kInstalled);
  ASSERT_EQ(State(), new_);
  ASSERT_GT(steps, 40);

  // Killed at a random step of the install, or at a random moment of the
  // whole (inside the unpack and the writes too).
  std::mt19937 random(104);
  int kills = 0, oldAfter = 0, newAfter = 0;
  for (int round = 0; kills < 200 && round < 800; ++round) {
    Reset();
    const bool atStep = round % 4 != 3;
    const int killAt = static_cast<int>(random() % steps) + 1;
    child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      int done = 0;
      UnpackAndInstall([&] {
        if (atStep && ++done == killAt) raise(SIGKILL);
      });
    }
    if (!atStep) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % whole));
      kill(child, SIGKILL);
    }
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      continue;
    }
    ++kills;
    const RecoveryResult recovered = RecoverInterruptedUpdate(kFolder);
    ASSERT_NE(recovered, RecoveryResult::kLeft) << "round " << round << " step " << killAt << " " << atStep << "\n"
                                                << velmora::test::ReadFile(program_ / kUpdateJournal);
    const Files after = State();
    ASSERT_TRUE(after == old_ || after == new_) << "a mixed program folder after round " << round << " (step "
                                                << (atStep ? killAt : -1) << ")";
    (after == old_ ? oldAfter : newAfter)++;
    // Recovered once, the next start finds nothing to do.
    EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kNothing);
  }
  EXPECT_GE(kills, 200);
  EXPECT_GT(oldAfter, 0);
  EXPECT_GT(newAfter, 0);
}

// Installs that cannot run through leave the old installation whole.
TEST_F(UpdateInstallTest, AFailedInstallLeavesTheOldFolder) {
  struct Case {
    const char* what;
    Files staged;
    Files program;  // beyond the old installation
    bool versionReadOnly;
    InstallResult result;
  } cases[] = {
      {"a file in the way of a folder", {{"HLVMVer.dat", "5.1"}, {"NEW/a.dat", "a"}, {"RES/0.bmp/x", "x"}}, {}, false,
       InstallResult::kNotMoved},
      {"a folder in the way of a file", {{"HLVMVer.dat", "5.1"}, {"ZZPLACE", "file"}}, {{"ZZPLACE/inside", "<dir>"}},
       false, InstallResult::kNotMoved},
      {"the journal's own name", {{"HLVMVer.dat", "5.1"}, {"HLPSTAGE.JNL", "VELMORA UPDATE JOURNAL 1\ncommit\n"}}, {},
       false, InstallResult::kNotMoved},
      {"a version file that cannot be written", {{"HLVMVer.dat", "5.1"}, {"NEW/a.dat", "a"}}, {}, true,
       InstallResult::kVersionNotRecorded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    fsys::remove(program_ / "HLP2.HLC");
    Write(program_, c.program);
    if (c.versionReadOnly) fsys::permissions(program_ / kCurrentVersionFile, fsys::perms::owner_read | fsys::perms::group_read);
    const Files before = State();
    Write(program_ / kUpdateStagingFolder, c.staged);
    EXPECT_EQ(InstallUpdate(kFolder, "2"), c.result);
    // The client drops the staging folders of a refused update.
    fsys::remove_all(program_ / kUpdateStagingFolder);
    fsys::remove_all(program_ / "HLPSTAGE.OLD");
    EXPECT_EQ(State(), before);
    EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kNothing);
  }
}

// What the start finds: no journal (leftover staging folders go), a
// journal it cannot read (everything stays), another process installing.
TEST_F(UpdateInstallTest, RecoveryOfLeftoversAndItsLimits) {
  Reset();
  fsys::remove(program_ / "HLP2.HLC");
  Write(program_, {{"HLPSTAGE/half.dat", "cut"}, {"HLPSTAGE.OLD/lib0.so", "old library 0"}});
  EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kNothing);
  EXPECT_EQ(State(), old_);

  Write(program_, {{"HLPSTAGE.JNL", "VELMORA UPDATE JOURNAL 1\ninstall\nN ../outside\n"}, {"HLPSTAGE/x", "x"}});
  const Files garbled = State();
  EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kLeft);
  EXPECT_EQ(State(), garbled);
  fsys::remove_all(program_ / "HLPSTAGE");
  fsys::remove(program_ / "HLPSTAGE.JNL");

  // A client that installs holds the lock; a copy started meanwhile keeps
  // its hands off.
  Write(program_, {{"HLPSTAGE/y", "y"}});
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    platform::fs::AcquireNamedLock(kUpdateLock);
    (void)!write(ready[1], "x", 1);
    pause();
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kBusy);
  EXPECT_TRUE(fsys::exists(program_ / "HLPSTAGE" / "y"));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]), close(ready[1]);
  EXPECT_EQ(RecoverInterruptedUpdate(kFolder), RecoveryResult::kNothing);
  EXPECT_EQ(State(), old_);
}

}  // namespace
}  // namespace client
