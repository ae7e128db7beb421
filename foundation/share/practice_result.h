// The practice result that Velmora hands back to the practice shell.
//
// A process's exit code keeps only its low 8 bits here, and the practice
// result (300000 + the total × 100) is larger: besides the exit code it
// goes into a small named block that the shell makes before it starts
// Velmora and reads once Velmora has ended. The block holds the result as
// a decimal text ending in a zero byte; an empty block means no result.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/shm/shm.h"

namespace foundation {

inline constexpr const char kPracticeResultShareName[] = "AKFcijmUgh02309278R";
inline constexpr size_t kPracticeResultBlockSize = 16;

// The shell: an empty block for the coming run (nullopt when it cannot be
// made). Keep it until the result has been read.
std::optional<platform::shm::Block> CreatePracticeResultBlock();
// Velmora: writes the result into the shell's block; false when there is
// none (Velmora was not started by the shell), which makes no block.
bool WritePracticeResult(int result);
// The shell: the result the run wrote; nullopt when it wrote none.
std::optional<int> ReadPracticeResult();

}  // namespace foundation
