#include "client/examscreen/screen/paper_folders.h"

#include <filesystem>

#include "platform/fs/fs.h"

namespace velmora::examscreen {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithoutTrailingSeparators(std::string_view path) {
  std::string text(path);
  while (!text.empty() && IsSeparator(text.back())) text.pop_back();
  return text;
}

// A drive or the root of a file system, however it is spelled ("D:",
// "D:\\", "\", "/", a native path that maps there).
bool IsDriveOrRoot(const std::string& folder) {
  const std::string bare = WithoutTrailingSeparators(folder);
  if (bare.empty() || (bare.size() == 2 && bare[1] == ':')) return true;
  const auto native = platform::fs::ToNative(bare);
  if (!native) return true;  // nowhere to delete
  const std::filesystem::path normal = native->lexically_normal();
  if (normal == normal.root_path() || normal.relative_path().empty()) return true;
  if (bare.size() > 2 && bare[1] == ':') {
    const auto drive = platform::fs::ToNative(bare.substr(0, 2) + "\\");
    if (drive && std::filesystem::path(WithoutTrailingSeparators(drive->lexically_normal().string())) ==
                     std::filesystem::path(WithoutTrailingSeparators(normal.string())))
      return true;
  }
  return false;
}

}  // namespace

std::string BackupFolderOf(std::string_view paperFolder) {
  const std::string source = WithoutTrailingSeparators(paperFolder);
  std::string target;
  size_t at = 0, hit;
  while ((hit = source.find("\\EXAM", at)) != std::string::npos) {
    target += source.substr(at, hit - at) + "\\HLBACKUP";
    at = hit + 5;
  }
  return target + source.substr(at);
}

std::string QuestionBackupFolder(std::string_view paperFolder, std::string_view folderName) {
  return BackupFolderOf(paperFolder) + "\\" + WithoutTrailingSeparators(folderName);
}

bool DeleteFolderTree(std::string folder) {
  if (folder.empty() || !IsSeparator(folder.back())) folder += '\\';
  // "C:\" is three characters; other spellings of a root are caught too.
  if (folder.size() == 3 || IsDriveOrRoot(folder)) return false;
  if (!platform::fs::IsDirectory(WithoutTrailingSeparators(folder))) return false;
  // By descriptors: a candidate's tree may nest deeper than a path can
  // name, and a removal by paths would cost each level as much as all the
  // levels above it, on the screen's thread.
  return platform::fs::RemoveTree(WithoutTrailingSeparators(folder));
}

}  // namespace velmora::examscreen
