// The leak check at a test program's exit completes while threads hold
// dynamic TLS of a library loaded at run time (as Qt's platform plugins are),
// wherever in memory the blocks lie, and what is held only there is no leak.
// The verdict is the program's exit status: LeakSanitizer fails it for a
// leak or when its own tracer dies.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace {

using Hold = void* (*)(std::size_t);
using Release = void (*)();

// What the last probing thread found: 1 its block starts 16 bytes into a
// page (it stays), 2 elsewhere (it ends).
std::atomic<int> verdict{0};

TEST(DynamicTlsExit, AThreadWhoseBlockStartsSixteenBytesIntoAPageIsRunningAtExit) {
  void* module = dlopen(VELMORA_DYNAMIC_TLS_MODULE, RTLD_NOW);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto hold = reinterpret_cast<Hold>(dlsym(module, "velmora_dynamic_tls_hold"));
  const auto release = reinterpret_cast<Release>(dlsym(module, "velmora_dynamic_tls_release"));
  ASSERT_TRUE(hold && release);
  // The main thread's block holds a block too, to the end.
  hold(77);

  // A block at that offset is what GCC 12's runtime takes for a glibc
  // 2.19-2.24 one; new threads get new blocks until one lies there.
  bool parked = false;
  for (int i = 0; i < 100000 && !parked; ++i) {
    verdict = 0;
    std::thread probe([hold, release] {
      const bool stays = reinterpret_cast<uintptr_t>(hold(77)) % 4096 == 16;
      if (!stays) release();
      verdict = stays ? 1 : 2;
      verdict.notify_one();
      while (stays) pause();
    });
    verdict.wait(0);
    parked = verdict == 1;
    if (parked) {
      probe.detach();
    } else {
      probe.join();
    }
  }
  ASSERT_TRUE(parked) << "no thread's block started 16 bytes into a page";
}

}  // namespace
