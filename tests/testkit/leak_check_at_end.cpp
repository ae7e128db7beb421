// Every test program looks for leaks once its tests have run, before the
// program ends: at exit, static destructors stop the threads of the
// libraries and Qt plugins loaded at run time while LeakSanitizer's tracer
// walks their thread-local blocks, and the tracer now and then dies on a
// block just freed. Here every thread still stands. The check at exit is
// then left out; a leak found here fails the program as it would there.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class LeakCheckAtEnd : public ::testing::Environment {
 public:
  void TearDown() override {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
  }
};

[[maybe_unused]] ::testing::Environment* const kLeakCheck =
    ::testing::AddGlobalTestEnvironment(new LeakCheckAtEnd);

}  // namespace
