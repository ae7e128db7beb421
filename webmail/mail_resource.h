// The attachment store of the mailbox ("resource\" in the web folder, one
// sub-folder per letter id) and the file helpers of the pages.
//
// Ids and names come from the mailbox file or from the authoring page, so
// they become paths only through ResourceFolder and AttachmentPath: an id
// must be decimal digits, a name one plain component (no separator, ":",
// "." or ".."). Paths are GBK texts as the platform fs layer takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace webmail {

// "<webFolder>resource\<id>\"; none for an id that is not all digits.
std::optional<std::string> ResourceFolder(std::string_view webFolder, std::string_view id);
// "<webFolder>resource\<id>\<name>"; none for a bad id or name.
std::optional<std::string> AttachmentPath(std::string_view webFolder, std::string_view id, std::string_view name);
bool IsLetterId(std::string_view id);
bool IsPlainFileName(std::string_view name);

// One file copied; with failIfExists false an existing target is replaced.
bool CopyOneFile(bool failIfExists, std::string_view source, std::string_view target);
// Every file and sub-folder deleted, then the folder itself. Entries that
// cannot be deleted stay and the walk goes on. Nothing for a missing path.
void DeleteFolderTree(std::string_view folder);
// The same, keeping the folder itself.
void EmptyFolder(std::string_view folder);

}  // namespace webmail
