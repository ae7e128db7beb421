// Writing the launch record for a practice start: the record from the
// environment rule file (through Miradel, loaded by name for the call) and
// control.dat, checked, wrapped, scrambled with EncodeShareText and put into
// the named block that Velmora reads.
//
// The block lives in LaunchState until the next start releases it or the
// shell ends, so it outlasts the Velmora that the shell waits for. It holds
// exactly the scrambled text and one zero byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shm/shm.h"

namespace corvane {

inline constexpr const char kReinstallMessage[] = "软件启动过程中发现异常，请重新安装软件！\r\n\r\n确定：重新安装。";

struct LaunchState {
  std::string examFolder;  // trimmed; empty until a record was written
  std::string launchText;  // the launch token after a record was written
  std::optional<platform::shm::Block> block;
  // Where Velmora leaves the practice result (foundation/share/practice_result.h).
  std::optional<platform::shm::Block> resultBlock;

  // Drops the blocks of the previous start (their names go with them).
  void Release() {
    block.reset();
    resultBlock.reset();
  }
};

// False, with no exam folder, without a message when envrule.dat is
// missing or a field holds a comma; after the reinstall message when
// Miradel or its export is missing or GetEnvInfo fails. A block that cannot be made leaves
// nothing written and the start goes on (true).
bool WriteLaunchRecord(std::string_view shellFolder, LaunchState& state);

// Creates the block sized to the text and its zero and copies both in.
bool WriteShareMemory(std::string_view name, std::string_view text, LaunchState& state);

}  // namespace corvane
