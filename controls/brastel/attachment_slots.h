// The three attachment slots that the compose and authoring pages share:
// picking a file into the first free slot and copying the slots' files
// into a letter's attachment folder.
#pragma once

#include <QLabel>

#include <optional>
#include <string>

namespace brastel {

struct AttachmentSlot {
  std::string name, path, size;  // GBK; size as "<bytes>B"
};

// The free slot (0..2) by the name labels and the file the module's chooser
// gives for it. None after "附件添加不能超过3个" (all three taken), a
// cancelled chooser, or "无法打开附件文件" (the file cannot be measured).
struct PickedAttachment {
  int slot;
  AttachmentSlot value;
};
std::optional<PickedAttachment> PickAttachment(QLabel* const names[3]);

// Creates the letter's folder "resource\<id>\" and copies every slot with a
// plain file name into it, replacing what is there. Nothing for an id that
// is not all digits.
void CopySlotsToResource(const std::string& id, const AttachmentSlot slotsOfLetter[3]);

}  // namespace brastel
