// The two exports: the backup of the exam folder and the reset of one
// question from it.
#include "helpers/folkirk/folkirk.h"

#include <cstring>
#include <string>

#include "helpers/folkirk/question_reset.h"
#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"

namespace {

bool Reset(const char* backupFolder, const char* examFolder, const ExamQuestionItem& item) {
  if (backupFolder == nullptr || examFolder == nullptr) return false;
  // A result equal to the array size means that no terminating zero was found, so the longest
  // accepted name has 259 bytes.
  size_t length = strnlen(item.folderName, sizeof item.folderName);
  if (length == sizeof item.folderName) return false;
  std::string_view name(item.folderName, length);
  // The name comes with the paper; it must not lead out of the exam folder.
  if (!folkirk::IsContainedFolderName(name)) return false;

  const std::string question = helpers::WithSeparator(name);
  const std::string examQuestion = helpers::WithSeparator(examFolder) + question;
  const std::string backupQuestion = helpers::WithSeparator(backupFolder) + question;
  // The programs are ended before the folder is emptied, since a running one could still write
  // into it. By now every check has passed, so a refused call ends no program.
  for (std::string_view image : folkirk::ApplicationsOfKind(item.kind)) folkirk::EndProcessesByName(image);
  folkirk::EmptyFolder(examQuestion);
  // CopyFolder overwrites but deletes nothing; without the emptying before it, files added to the
  // question folder would survive the reset.
  folkirk::CopyFolder(backupQuestion, examQuestion);
  return true;
}

bool Backup(const char* source, const char* target) {
  if (source == nullptr || target == nullptr) return false;
  const std::string from = helpers::WithSeparator(source), to = helpers::WithSeparator(target);
  platform::fs::CreateDirectories(to);
  // This check decides, not the result of the creation, so a target that already exists is
  // accepted.
  if (!platform::fs::IsDirectory(to)) return false;
  folkirk::CopyFolder(from, to);
  return true;
}

}  // namespace

extern "C" bool Folkirk(const char* backupFolder, const char* examFolder, ExamQuestionItem item) {
  try {
    return Reset(backupFolder, examFolder, item);
  } catch (...) {
    // No exception may cross the C interface into the caller, so a failed allocation, for
    // instance, becomes false.
    return false;
  }
}

extern "C" bool BackupScroll(const char* source, const char* target) {
  try {
    return Backup(source, target);
  } catch (...) {
    return false;
  }
}
