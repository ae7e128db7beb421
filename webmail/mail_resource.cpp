/*
 * Builds paths in the attachment store from a letter id and a file name, and copies and deletes
 * files. ResourceFolder checks the id before it joins any text, and AttachmentPath extends its
 * result once the name has passed too. EmptyFolder and DeleteFolderTree call each other to work
 * down a tree.
 */
#include "webmail/mail_resource.h"

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "webmail/mailbox_format.h"

namespace webmail {

namespace fs = platform::fs;

bool IsLetterId(std::string_view id) {
  // The limit counts characters, so 20 digits pass and 21 are refused.
  if (id.empty() || id.size() > 20) return false;
  for (char c : id)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find(':') != std::string_view::npos) return false;
  // GBK-aware: a trail byte 0x5C inside a character is no separator.
  const auto parts = fs::SplitPath(name);
  // A single part is not enough: it must equal the whole name, so no separator has been dropped.
  return parts.size() == 1 && parts.front() == name;
}

std::optional<std::string> ResourceFolder(std::string_view webFolder, std::string_view id) {
  if (!IsLetterId(id)) return std::nullopt;
  return fs::WithSeparator(webFolder) + mailbox::kResourceFolder + std::string(id) + "\\";
}

std::optional<std::string> AttachmentPath(std::string_view webFolder, std::string_view id, std::string_view name) {
  auto folder = ResourceFolder(webFolder, id);
  if (!folder || !IsPlainFileName(name)) return std::nullopt;
  return *folder + std::string(name);
}

bool CopyOneFile(bool failIfExists, std::string_view source, std::string_view target) {
  return fs::CopyFile(source, target, failIfExists);
}

void EmptyFolder(std::string_view folder) {
  const std::string prefix = fs::WithSeparator(folder);
  for (const auto& entry : fs::FindFiles(prefix + "*")) {
    const std::string path = prefix + entry.name;
    // A link to a folder goes as a link: what it points to stays.
    if ((entry.attributes & fs::kAttrDirectory) && !fs::DeleteFile(path)) {
      // Reached only for a directory that DeleteFile refused, which is then walked as a real
      // folder.
      DeleteFolderTree(path);
    } else {
      fs::DeleteFile(path);
    }
  }
}

void DeleteFolderTree(std::string_view folder) {
  if (!fs::IsDirectory(folder)) return;
  EmptyFolder(folder);
  // Trailing separators come off before the removal; the length test keeps a path of just "\" from
  // becoming empty.
  std::string path(folder);
  while (path.size() > 1 && fs::EndsWithSeparator(path)) path.pop_back();
  fs::RemoveDirectory(path);
}

}  // namespace webmail
