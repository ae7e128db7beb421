// The store shared between processes: each child forgets what it inherited
// (ResetForTests) so that everything it sees comes from the files.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace platform::registry {
namespace {

using velmora::test::TempRoot;

// Runs body in a forked child and turns its return value into the exit code. _exit ends the child
// right there, so it neither returns into the test nor runs the exit handlers it inherited from
// the parent.
pid_t StartChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    ResetForTests();
    _exit(body());
  }
  return pid;
}

// A normal exit gives the child's own code, death by a signal gives 128 plus the signal number, so
// SIGKILL (9) comes back as 137.
int WaitChild(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RegistryProcessTest : public ::testing::Test {
 protected:
  std::filesystem::path HiveFile(std::string_view root) const {
    return temp_.root() / "registry" / (std::string(root) + ".reg");
  }
  TempRoot temp_;
};

TEST_F(RegistryProcessTest, ValueWrittenByOneProcessIsReadByAnother) {
  HKEY key = 0;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_ALL_ACCESS, &key), kOk);
  ASSERT_EQ(SetString(key, "Greeting", "来自父进程"), kOk);
  std::string data;
  // This lookup makes the parent read the key before the child adds the value, so the later
  // success shows that an open handle picks up a change made by another process.
  ASSERT_EQ(QueryValue(key, "Counter", nullptr, &data), kErrorFileNotFound);

  pid_t child = StartChild([] {
    std::string text;
    // Each failing step has its own exit code, which WaitChild hands to the assertion in the
    // parent.
    if (GetString(HKEY_CURRENT_USER, "software\\shared", "greeting", &text) != kOk || text != "来自父进程") return 1;
    HKEY k = 0;
    if (OpenKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_WRITE, &k) != kOk) return 2;
    return SetDword(k, "Counter", 42) == kOk ? 0 : 3;
  });
  ASSERT_EQ(WaitChild(child), 0);

  // The handle opened before the child wrote sees the new value.
  uint32_t counter = 0;
  EXPECT_EQ(GetDword(key, "", "Counter", &counter), kOk);
  EXPECT_EQ(counter, 42u);
  CloseKey(key);
}

TEST_F(RegistryProcessTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kChildren = 4, kValues = 25;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    children.push_back(StartChild([c] {
      HKEY k = 0;
      if (CreateKey(HKEY_LOCAL_MACHINE, "Software\\Race", 0, KEY_ALL_ACCESS, &k) != kOk) return 1;
      // The names p0_0 to p3_24 are all distinct, so no write replaces another and 4 * 25 = 100
      // values must remain. A write based on an outdated copy of the file would leave fewer.
      for (int i = 0; i < kValues; ++i)
        if (SetDword(k, "p" + std::to_string(c) + "_" + std::to_string(i), static_cast<uint32_t>(i)) != kOk) return 2;
      return 0;
    }));
  }
  for (pid_t pid : children) EXPECT_EQ(WaitChild(pid), 0);
  HKEY key = 0;
  ASSERT_EQ(OpenKey(HKEY_LOCAL_MACHINE, "Software\\Race", KEY_READ, &key), kOk);
  KeyInfo info;
  ASSERT_EQ(QueryInfoKey(key, &info), kOk);
  EXPECT_EQ(info.values, static_cast<uint32_t>(kChildren * kValues));
  CloseKey(key);
}

TEST_F(RegistryProcessTest, KillDuringAWriteLeavesAWholeFile) {
  constexpr size_t kSize = 1 << 20;
  HKEY key = 0;
  ASSERT_EQ(CreateKey(HKEY_CURRENT_USER, "Software\\Crash", 0, KEY_ALL_ACCESS, &key), kOk);
  std::string big(kSize, '\0');
  ASSERT_EQ(SetValue(key, "Big", REG_BINARY, big.data(), kSize), kOk);

  // The child rewrites the value again and again; it is killed while the
  // temporary file of one of those writes is there.
  pid_t child = StartChild([] {
    HKEY k = 0;
    if (OpenKey(HKEY_CURRENT_USER, "Software\\Crash", KEY_WRITE, &k) != kOk) return 1;
    // The loop ends only on a store error or by the kill. Every version is filled with a single
    // byte value, which is what makes a mixture of two versions detectable afterwards.
    for (int i = 1;; ++i) {
      std::string data(kSize, static_cast<char>(i));
      if (SetValue(k, "Big", REG_BINARY, data.data(), kSize) != kOk) return 2;
    }
  });
  std::filesystem::path temp = HiveFile("HKEY_CURRENT_USER");
  temp += ".tmp";
  const bool seen = velmora::test::WaitFor([&] { return std::filesystem::exists(temp); }, velmora::test::kEventWaitMs,
                                            std::chrono::microseconds(50));
  // The kill comes before seen is checked, so the endless child is stopped and reaped even when
  // the wait timed out.
  kill(child, SIGKILL);
  EXPECT_EQ(WaitChild(child), 128 + SIGKILL);
  EXPECT_TRUE(seen) << "the child never got to write";

  // Whatever write was under way, the file holds one whole version.
  ResetForTests();
  std::string data;
  uint32_t type = 0;
  // The root has no default value, so "not found" is the right answer here; a torn file would give
  // kErrorBadDb instead.
  ASSERT_EQ(QueryValue(HKEY_CURRENT_USER, "", &type, &data), kErrorFileNotFound);
  HKEY again = 0;
  ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, "Software\\Crash", KEY_ALL_ACCESS, &again), kOk);
  ASSERT_EQ(QueryValue(again, "Big", &type, &data), kOk);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(data.size(), kSize);
  // The first byte tells which version survived, and all the others must match it. Zero is
  // possible too: that is the parent's own first write.
  EXPECT_EQ(data, std::string(kSize, data[0]));
  // The lock died with the child and the next write goes through.
  EXPECT_EQ(SetDword(again, "After", 1), kOk);
  // Drops the cached copy once more so that "After" is read from the file, through the root
  // because open handles are forgotten as well.
  ResetForTests();
  uint32_t after = 0;
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, "Software\\Crash", "After", &after), kOk);
  EXPECT_EQ(after, 1u);
  CloseKey(again);
}

}  // namespace
}  // namespace platform::registry
