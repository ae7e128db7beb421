#include "base/tirrel/qbx_memory.h"

#include <cstdlib>

namespace tirrel {
namespace {

// Simulated shortage: allocations to let through, then allocations to refuse.
int g_skip = 0;
int g_fail = 0;

bool ShouldFail() {
  if (g_fail == 0) return false;
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  if (g_fail > 0) --g_fail;
  return true;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void* AllocateZeroedBlock(std::size_t bytes) {
  if (ShouldFail()) return nullptr;
  return std::calloc(bytes == 0 ? 1 : bytes, 1);
}

void FreeBlock(void* block) { std::free(block); }

namespace testing {
void FailAllocations(int skip, int count) {
  g_skip = skip < 0 ? 0 : skip;
  g_fail = count;
}
}  // namespace testing

}  // namespace tirrel
