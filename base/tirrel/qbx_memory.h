// Tirrel's raw allocator: every owned buffer of the library is taken here,
// so that a test can make allocations fail on purpose and watch the
// library's shortage paths (kept values, null results, the fatal exit).
#pragma once

#include <cstddef>

#include "base/tirrel/tirrel_export.h"

namespace tirrel {

// malloc/calloc/free; null when memory is short (or a failure is simulated).
TIRREL_API void* AllocateBlock(std::size_t bytes);
TIRREL_API void* AllocateZeroedBlock(std::size_t bytes);
TIRREL_API void FreeBlock(void* block);

namespace testing {
// The next `skip` allocations succeed, then `count` fail (count < 0: all
// further ones fail); FailAllocations(0, 0) ends the simulation.
TIRREL_API void FailAllocations(int skip, int count);
}  // namespace testing

}  // namespace tirrel
