/*
 * Measures the free room of a folder's disk and answers message boxes by it. FullDiskBoxHold asks
 * for the room anew at each box, so boxes pass again once space is freed. Holds must end in the
 * reverse order of their making, since each puts back the sink it replaced.
 */
#include "client/examscreen/screen/disk_room.h"

#include <sys/statvfs.h>

#include <utility>

#include "platform/fs/fs.h"

namespace velmora::examscreen {

std::optional<uint64_t> FreeBytes(const std::string& folder) {
  const auto native = platform::fs::ToNative(folder);
  struct statvfs st {};
  if (!native || statvfs(native->c_str(), &st) != 0) return std::nullopt;
  // The cast comes first, so that blocks times block size is computed in 64 bits.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

bool LacksMarkingRoom(const std::string& folder) {
  const std::optional<uint64_t> free = FreeBytes(folder);
  // An unknown room gives false, and exactly kMarkingRoom bytes are enough.
  return free && *free < kMarkingRoom;
}

std::string DiskFullMessage(const std::string& folder, const std::string& step) {
  // "D:" of "D:\KS"; a folder without a drive letter is named as it stands.
  const bool lettered = folder.size() >= 2 && folder[1] == ':';
  const std::string disk = lettered ? folder.substr(0, 2) : folder;
  return "磁盘" + disk + "已满，无法" + step + "。\r\n\r\n您的答案仍保留在考生文件夹中。请删除磁盘" + disk +
         "上不需要的文件，腾出空间后再次" + step + "。";
}

FullDiskBoxHold::FullDiskBoxHold(std::string folder)
    : folder_(std::move(folder)), previous_(platform::ui::SetMessageSink(this)) {}

FullDiskBoxHold::~FullDiskBoxHold() { platform::ui::SetMessageSink(previous_); }

int FullDiskBoxHold::Show(std::string_view text, std::string_view title, uint32_t flags) {
  if (LacksMarkingRoom(folder_)) return platform::ui::IDOK;
  return previous_->Show(text, title, flags);
}

}  // namespace velmora::examscreen
