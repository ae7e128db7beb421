// The test runs check for leaks: a block that nothing points to any more is
// found, so a leak in the project's code fails the test that makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

TEST(LeakCheck, AnUnreachableBlockIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  // Hidden from the scan by a mask, then freed again, so that only the
  // check in the middle sees a leak and the program ends clean.
  constexpr uintptr_t kMask = 0x5A5A5A5A5A5A5A5Aull;
  volatile uintptr_t hidden = reinterpret_cast<uintptr_t>(std::malloc(4096)) ^ kMask;
  EXPECT_NE(__lsan_do_recoverable_leak_check(), 0)
      << "leak detection is off: run the tests with ASAN_OPTIONS=detect_leaks=1";
  std::free(reinterpret_cast<void*>(hidden ^ kMask));
#else
  GTEST_SKIP() << "not a sanitizer build";
#endif
}

}  // namespace
