// The folder sends of CSocketChannel: a folder frame for the folder and
// each folder below it, a file frame for each file, walked by descriptors
// (platform/fs/folder_walk.h) with a stack of its own, so that the time a
// send takes grows with what it sends and never with the square of a
// tree's depth, and nothing is read through a link. A frame names its
// target in kFileTargetMax bytes: an entry whose target is longer is not
// sent, nor anything below it (which could not be named either), and is
// reported by notice 11 (value 100, extra the kind); the send is then
// false. The walk so stops where frames stop: a tree nested thousands of
// levels deep costs no more than the levels a frame can name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "client/link/link_frames.h"
#include "client/link/socket_channel.h"
#include "platform/fs/entries_at.h"
#include "platform/fs/folder_walk.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace client {

bool CSocketChannel::SendFolder(size_t rootLength, std::string_view folder, std::string_view targetRoot,
                                std::string_view type) {
  const int kind = SendingFileKind(type);
  std::string target = std::string(targetRoot) + std::string(folder.substr(std::min(rootLength, folder.size())));
  // A folder frame's target ends in a separator.
  const auto nameable = [&](bool isFolder) { return target.size() + (isFolder ? 1 : 0) <= kFileTargetMax; };
  if (!nameable(true)) {
    OnNotify(kNoticeSendFailed, 100, kind);
    return false;
  }
  bool ok = SendFolderHeader(target, type);
  const int top = platform::fs::OpenFolder(folder);
  platform::fs::FolderWalk walk(top);
  if (top >= 0) close(top);
  // The names of each folder entered, in finding order, the next one to
  // send, and the length of the folder's target.
  struct Level {
    std::vector<std::string> names;
    size_t next = 0;
    size_t targetSize = 0;
  };
  const auto listed = [&](Level& level) {
    level.targetSize = target.size();
    if (!platform::fs::EntryNames(walk.fd(), level.names)) return false;
    platform::fs::SortAsFound(level.names);
    return true;
  };
  std::vector<Level> levels(1);
  if (top < 0 || !walk.ok() || !listed(levels.back())) {
    OnNotify(kNoticeSendFailed, 100, kind);
    return false;
  }
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.names.size()) {
      levels.pop_back();
      if (levels.empty()) break;
      if (!walk.Leave()) {
        OnNotify(kNoticeSendFailed, 100, kind);
        return false;
      }
      continue;
    }
    const std::string& name = level.names[level.next++];
    target.resize(level.targetSize);
    target += '\\';
    target += platform::text::Utf8ToGbkLossy(name);
    struct stat st;
    if (fstatat(walk.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone meanwhile
      OnNotify(kNoticeSendFailed, 100, kind);
      ok = false;
      continue;
    }
    // Links, FIFOs, sockets and devices are no files of the folder.
    const bool isFolder = S_ISDIR(st.st_mode);
    if (!isFolder && !S_ISREG(st.st_mode)) continue;
    if (!nameable(isFolder)) {
      OnNotify(kNoticeSendFailed, 100, kind);
      ok = false;
      continue;
    }
    if (!isFolder) {
      platform::fs::File file;
      std::string content;
      if (!file.OpenAt(walk.fd(), name.c_str(), platform::fs::kAccessRead,
                       platform::fs::kShareRead | platform::fs::kShareWrite, platform::fs::kOpenExisting) ||
          !file.ReadToEnd(content, kMaxSendBytes)) {
        OnNotify(kNoticeSendFailed, 100, kind);
        ok = false;
        continue;
      }
      ok = SendContent(std::move(content), target, type, kind) && ok;
      continue;
    }
    ok = SendFolderHeader(target, type) && ok;
    Level inner;
    if (!walk.Enter(name.c_str()) || !listed(inner)) {
      // The folder frame went; what it holds cannot be read.
      if (walk.depth() == levels.size()) walk.Leave();
      OnNotify(kNoticeSendFailed, 100, kind);
      ok = false;
      continue;
    }
    levels.push_back(std::move(inner));
  }
  return ok;
}

}  // namespace client
