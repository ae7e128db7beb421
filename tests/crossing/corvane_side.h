// The practice shell's side of the launch hand-over, for tests that read it
// with Velmora's code: Corvane's own routines write the launch block
// "AKFcijmUgh02309278". Plain types only, so that a test reads Corvane's
// output with Velmora's code without including the two programs' headers
// in one file.
//
// The block stays until ReleaseShellBlock or the next write, as it outlasts
// the Velmora that the shell waits for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace crossing {

// corvane::LaunchRecord's fields.
struct ShellRecord {
  std::string examFolder, testSets, slot, startTime, endTime, envText;
  int32_t envNumber12 = 0, paperKey = 0, envNumber14 = 0;
};

// The shell's start step over an installed shell folder (envrule.dat read
// through Miradel, control.dat): Velmora's command-line token, nullopt when
// no record was written.
std::optional<std::string> ShellWritesLaunchFrom(std::string_view shellFolder);

// "[HLX]<check>,<record>[HLY]" as the shell wraps the record; nullopt when
// the shell refuses it.
std::optional<std::string> ShellLaunchText(const ShellRecord& record);

// The text scrambled as the shell scrambles it, with cut characters taken
// off its end, put into the block.
bool ShellWritesBlock(std::string_view plain, size_t cut = 0);

void ReleaseShellBlock();

}  // namespace crossing
