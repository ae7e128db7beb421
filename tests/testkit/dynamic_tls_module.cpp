// A library loaded at run time with a small block of dynamic TLS, for the
// leak check's exit test (dynamic_tls_exit_test.cpp).
#include <cstdlib>

namespace {
struct Block {
  void* held;
  char pad[24];
};
thread_local Block block;
}  // namespace

// Allocates `size` bytes held only by this thread's block; returns where the
// block is (allocated on first use).
extern "C" __attribute__((visibility("default"))) void* velmora_dynamic_tls_hold(std::size_t size) {
  block.held = std::malloc(size);
  return &block;
}

extern "C" __attribute__((visibility("default"))) void velmora_dynamic_tls_release() {
  std::free(block.held);
  block.held = nullptr;
}
