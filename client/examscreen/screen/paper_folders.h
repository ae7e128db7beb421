// The folders of a paper on disk: the paper folder of the test settings,
// its pristine backup (every "\EXAM" of the path becomes "\HLBACKUP") and
// a question's backup inside it, and the deletion of a folder tree when
// the exam screen closes. Paths are GBK texts; "\" and "/" both separate.
#pragma once

#include <string>
#include <string_view>

namespace velmora::examscreen {

// "\EXAM" replaced by "\HLBACKUP" in the folder (without a trailing "\").
std::string BackupFolderOf(std::string_view paperFolder);
// The backup of a question's work folder: the backup folder, "\", the
// folder name without its trailing "\".
std::string QuestionBackupFolder(std::string_view paperFolder, std::string_view folderName);

// Deletes the folder with everything in it, however deep, in time linear
// in its size: read-only files go too, a link inside is removed as a link
// and never followed. An empty path, a drive ("C:\") or a file-system root
// deletes nothing and gives false. True when the folder itself was
// removed; at an entry that cannot be deleted the removal stops, false.
bool DeleteFolderTree(std::string folder);

}  // namespace velmora::examscreen
