/*
 * Hands out the lock values, from shared memory once mapping works and from a process-local copy
 * otherwise. The mutex guards the pointers, not the values. References into the block must not be
 * used after ReleaseFlags().
 */
#include "simulation/kblock/lock_flags.h"

#include <mutex>
#include <optional>

#include "platform/shm/shm.h"

namespace tamsor {

namespace {

std::mutex g_mutex;
platform::shm::Block* g_block = nullptr;  // released by ReleaseFlags only
LockFlags* g_flags = nullptr;
bool g_released = false;

LockFlags& LocalFlags() {
  static LockFlags local{};
  return local;
}

}  // namespace

LockFlags& Flags() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_flags) return *g_flags;
  if (!g_released) {
    std::optional<platform::shm::Block> block = platform::shm::Block::Create("TamsorLockState", sizeof(LockFlags));
    if (block && block->writable()) {
      g_block = new platform::shm::Block(std::move(*block));
      // A cast without construction: initialising here would wipe values that other processes have
      // set.
      g_flags = reinterpret_cast<LockFlags*>(g_block->writable());
      return *g_flags;
    }
  }
  return LocalFlags();
}

bool FlagsInUse() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_flags != nullptr;
}

void ReleaseFlags() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Stops Flags() from mapping the block again.
  g_released = true;
  g_flags = nullptr;
  delete g_block;
  g_block = nullptr;
}

}  // namespace tamsor
