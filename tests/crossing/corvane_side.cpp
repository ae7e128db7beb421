/*
 * Runs Corvane's launch routines for the tests and hands back plain values. The two functions that
 * write a block share one static LaunchState and release it before writing, so a new write starts
 * from no block of the last one. ShellLaunchText only builds a text and leaves that state alone.
 */
#include "tests/crossing/corvane_side.h"

#include "foundation/share/share_text.h"
#include "shell/corvane/launch_record.h"
#include "shell/corvane/launch_share.h"

namespace crossing {

namespace {
corvane::LaunchState& State() {
  static corvane::LaunchState state;
  return state;
}
}  // namespace

std::optional<std::string> ShellWritesLaunchFrom(std::string_view shellFolder) {
  State().Release();
  if (!corvane::WriteLaunchRecord(shellFolder, State()) || !State().block) return std::nullopt;
  return State().launchText;
}

std::optional<std::string> ShellLaunchText(const ShellRecord& r) {
  corvane::LaunchRecord record;
  record.examFolder = r.examFolder;
  record.testSets = r.testSets;
  record.slot = r.slot;
  record.startTime = r.startTime;
  record.endTime = r.endTime;
  record.envText = r.envText;
  record.envNumber12 = r.envNumber12;
  record.paperKey = r.paperKey;
  record.envNumber14 = r.envNumber14;
  std::optional<std::string> joined = corvane::JoinLaunchRecord(record);
  if (!joined) return std::nullopt;
  return corvane::WrapLaunchText(*joined);
}

bool ShellWritesBlock(std::string_view plain, size_t cut) {
  State().Release();
  std::string scrambled = foundation::EncodeShareText(plain);
  // The comparison keeps the unsigned subtraction from wrapping round: a cut as long as the text
  // or longer leaves it empty.
  scrambled.resize(scrambled.size() > cut ? scrambled.size() - cut : 0);
  return corvane::WriteShareMemory(corvane::kLaunchShareName, scrambled, State());
}

void ReleaseShellBlock() { State().Release(); }

}  // namespace crossing
