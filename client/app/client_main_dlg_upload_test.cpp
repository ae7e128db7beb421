// The server's re-collection of a missing answer archive, killed while it
// packs: the archive that the next re-collection would send is whole or
// absent, never cut, and what the killed packs left in the archive folder
// goes with the next pack. Squale's own reader unpacks the final archive.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "client/app/client_main_dlg.h"
#include "client/link/client_messages.h"
#include "helpers/squale/squale.h"
#include "platform/fs/fs.h"
#include "platform/module/module.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace client {
namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

class RecollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::fs::SetSystemRoot(root_.root());
    EnvRuleInfo settings{};
    std::strcpy(settings.PaperFolder, "D:\\KS\\");
    dialog_.SetTestSettings(settings);
    std::mt19937 random(5);
    noise_.resize(64 << 10);
    for (char& c : noise_) c = static_cast<char>(random());
    velmora::test::WriteFile(exam_ / "answer.txt", "typed answer");
    velmora::test::WriteFile(exam_ / "sub" / "noise.bin", noise_);
    fsys::create_directories(pb_);
  }
  // The re-collection of candidate 0001 in a child process; its pid.
  pid_t StartRecollection() {
    const pid_t child = fork();
    if (child == 0) {
      dialog_.OnMessage(WM_CLIENT_RECOLLECT_ANSWERS, reinterpret_cast<uintptr_t>("0001"), 0);
      _exit(fsys::exists(pb_ / "0001.HLC") ? 0 : 1);
    }
    return child;
  }
  // Names in the archive folder other than the archive.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fsys::directory_iterator(pb_, ec))
      if (entry.path().filename() != "0001.HLC") names.push_back(entry.path().filename().string());
    return names;
  }
  bool Packing() const {
    std::error_code ec;
    return !Leftovers().empty() || fsys::exists(pb_ / "0001.HLC", ec);
  }
  std::string Archive() const { return velmora::test::ReadFile(pb_ / "0001.HLC"); }

  velmora::test::TempRoot root_;
  const fsys::path exam_ = root_.drive('d') / "KS", pb_ = root_.drive('d') / "KSPB";
  std::string noise_;
  CClientMainDlg dialog_;
};

TEST_F(RecollectionTest, AKillWhilePackingLeavesNoCutArchiveAndTheNextPackClearsUp) {
  // A whole pack first: its archive, and how long packing takes.
  pid_t child = StartRecollection();
  ASSERT_GT(child, 0);
  while (!Packing()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  const auto started = Clock::now();
  int status = 0;
  waitpid(child, &status, 0);
  const auto packing = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count() + 1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string whole = Archive();
  ASSERT_EQ(Leftovers(), std::vector<std::string>{});

  std::mt19937 random(1210);
  int kills = 0, cutShort = 0;
  for (int round = 0; round < 800 && kills < 200; ++round) {
    fsys::remove(pb_ / "0001.HLC");  // the server asks again for an archive that is missing
    child = StartRecollection();
    ASSERT_GT(child, 0);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!Packing() && waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::microseconds(random() % packing));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) continue;
    ++kills;
    if (fsys::exists(pb_ / "0001.HLC")) {
      ASSERT_EQ(Archive().size(), whole.size()) << "a cut archive after kill " << kills;
      ASSERT_TRUE(Archive() == whole) << "a damaged archive after kill " << kills;
    } else {
      ++cutShort;
    }
    // Each pack clears what the one before it left: never more than the
    // killed pack's own two files.
    ASSERT_LE(Leftovers().size(), 2u);
  }
  EXPECT_GE(kills, 200);
  EXPECT_GT(cutShort, 0) << "no kill fell into the packing";

  // The next re-collection packs whole and leaves nothing else behind; a
  // link with a leftover's name, and what it points to, stay.
  const fsys::path outside = root_.root() / "outside.HLC.part";
  velmora::test::WriteFile(outside, "not ours");
  fsys::create_symlink(outside, pb_ / "0002.HLC.part");
  fsys::remove(pb_ / "0001.HLC");
  child = StartRecollection();
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"0002.HLC.part"});
  EXPECT_EQ(velmora::test::ReadFile(outside), "not ours");
  platform::module::Library squale("Squale.dll");
  auto unpack = squale.Function<HlUnCompressFunction>("HlUnCompress");
  ASSERT_TRUE(unpack);
  ASSERT_TRUE(unpack("D:\\KSPB\\0001.HLC", "D:\\OUT", 102));
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "OUT" / "sub" / "noise.bin"), noise_);
  EXPECT_EQ(velmora::test::ReadFile(root_.drive('d') / "OUT" / "answer.txt"), "typed answer");
}

}  // namespace
}  // namespace client
