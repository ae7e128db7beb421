/*
 * Turns the rule file and control.dat into one comma-joined text and publishes it, wrapped and
 * scrambled, in a named memory block held by LaunchState. Each stage needs the one before it, and
 * the state's folder is filled only once the record has joined, so an empty examFolder tells the
 * caller that no start is possible.
 */
#include "shell/corvane/launch_share.h"

#include <cstring>
#include <memory>

#include "foundation/share/share_text.h"
#include "helpers/miradel/miradel.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/module/module.h"
#include "platform/text/blank_text.h"
#include "platform/ui/ui.h"
#include "shell/corvane/launch_record.h"

namespace corvane {

namespace fs = platform::fs;
namespace ui = platform::ui;

bool WriteShareMemory(std::string_view name, std::string_view text, LaunchState& state) {
  state.block = platform::shm::Block::Create(name, text.size() + 1);
  // The size is checked as well as the handle, because the copy below needs the text and its zero:
  // a 5-byte text needs 6 bytes.
  if (!state.block || !state.block->writable() || state.block->size() < text.size() + 1) {
    state.block.reset();
    return false;
  }
  char* at = state.block->writable();
  std::memcpy(at, text.data(), text.size());
  // An older, larger block of the same name keeps no tail of its own text.
  std::memset(at + text.size(), 0, state.block->size() - text.size());
  return true;
}

bool WriteLaunchRecord(std::string_view shellFolder, LaunchState& state) {
  // Cleared before anything can fail, so no early return leaves the folder of a previous start
  // standing.
  state.examFolder.clear();
  platform::module::Library miradel("Miradel.dll");
  auto info = std::make_unique<EnvRuleInfo>();
  auto entry = std::make_unique<EnvRuleEntry>();
  std::memset(info.get(), 0, sizeof *info);
  std::memset(entry.get(), 0, sizeof *entry);

  const std::string rules = fs::JoinPath(shellFolder, "envrule.dat");
  // Tested before Miradel's state is looked at, so a missing rule file stays silent even when
  // Miradel is missing too.
  if (!fs::Exists(rules)) return false;
  auto getEnvInfo = miradel.IsLoaded() ? miradel.Function<GetEnvInfoFunction>("GetEnvInfo") : nullptr;
  if (!getEnvInfo || !getEnvInfo(info.get(), entry.get(), rules.c_str())) {
    ui::MessageBox(kReinstallMessage, "提示", ui::MB_ICONINFORMATION);
    return false;
  }

  std::string controlDat;
  std::optional<std::string> control;
  // An unreadable file leaves control without a value, and TestSetsOf then gives the default
  // settings.
  if (fs::ReadWholeFile(fs::JoinPath(shellFolder, "control.dat"), controlDat)) control = std::move(controlDat);
  LaunchRecord record = LaunchRecordFrom(*info, *entry, TestSetsOf(control));
  std::optional<std::string> joined = JoinLaunchRecord(record);
  // A comma inside a field would shift every field after it: no record,
  // and the start stops for want of an exam folder.
  if (!joined) return false;
  state.examFolder =
      std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(record.examFolder)));
  WriteShareMemory(kLaunchShareName, foundation::EncodeShareText(WrapLaunchText(*joined)), state);
  state.launchText = kLaunchToken;
  return true;
}

}  // namespace corvane
