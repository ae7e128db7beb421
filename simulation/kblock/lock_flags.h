// The lock state that every process of the system shares: four 32-bit
// values in the named shared memory block "TamsorLockState" (its own name,
// apart from the exam client's lock block).
//
// The block is mapped on first use and stays mapped until the library's
// unload step releases it; the process that created it then removes the
// name, as a shared section goes with the module that made it. Each value is one
// aligned atomic word; nothing else is locked.
#pragma once

#include <atomic>
#include <cstdint>

namespace tamsor {

struct LockFlags {
  std::atomic<int32_t> hook;     // nonzero while a key hook is installed (the installer's pid)
  std::atomic<int32_t> beep;     // every swallowed key press beeps
  std::atomic<int32_t> taskKeys; // the task-switching keys are swallowed
  std::atomic<int32_t> escape;   // a plain Esc is swallowed
};
static_assert(sizeof(LockFlags) == 16);

// The shared values; a process-local block when the shared one cannot be
// mapped (the lock then holds in this process only).
__attribute__((visibility("default"))) LockFlags& Flags();

// True once this process has mapped the shared block.
bool FlagsInUse();
// Unmaps the block (the last act of the unload step); later calls get the
// process-local values.
__attribute__((visibility("default"))) void ReleaseFlags();

}  // namespace tamsor
