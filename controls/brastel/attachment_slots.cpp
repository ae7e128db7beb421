/*
 * Finds a free attachment slot and measures the chosen file for it, and later copies the filled
 * slots into a letter's folder; the page keeps the slots in between.
 */
#include "controls/brastel/attachment_slots.h"

#include "controls/brastel/mail_page.h"
#include "platform/fs/fs.h"
#include "platform/ui/ui.h"
#include "webmail/mail_resource.h"

namespace brastel {

std::optional<PickedAttachment> PickAttachment(QLabel* const names[3]) {
  int slot = -1;
  // The loop ends at the first empty label, so a gap left in the middle is filled first.
  for (int i = 0; i < 3 && slot < 0; ++i)
    if (names[i]->text().isEmpty()) slot = i;
  if (slot < 0) {
    platform::ui::MessageBox("附件添加不能超过3个", "提示");
    return std::nullopt;
  }
  const std::string path = Module().chooseOpenFile();
  if (path.empty()) return std::nullopt;
  const auto size = platform::fs::FileSize(path);
  if (!size) {
    platform::ui::MessageBox("无法打开附件文件", "提示");
    return std::nullopt;
  }
  // The last path component becomes the name; 1536 bytes are shown as "1536B".
  return PickedAttachment{slot, {platform::fs::SplitPath(path).back(), path, std::to_string(*size) + "B"}};
}

void CopySlotsToResource(const std::string& id, const AttachmentSlot slotsOfLetter[3]) {
  const auto folder = ResourceDir(id);
  if (!folder) return;
  platform::fs::CreateDirectories(*folder);
  for (int i = 0; i < 3; ++i) {
    const AttachmentSlot& slot = slotsOfLetter[i];
    // The name is appended to the folder path, so only a plain file name keeps the copy inside
    // that folder.
    if (slot.name.empty() || !webmail::IsPlainFileName(slot.name)) continue;
    webmail::CopyOneFile(false, slot.path, *folder + slot.name);
  }
}

}  // namespace brastel
