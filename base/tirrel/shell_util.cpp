// CQbxFunction::CreateGroupItem: a shell link (.LNK) in a folder.
#include <string>

#include "base/tirrel/file_util.h"
#include "base/tirrel/qbx_directory_queue.h"
#include "base/tirrel/qbx_function.h"
#include "base/tirrel/shell_link.h"
#include "platform/fs/fs.h"

namespace pfs = platform::fs;

namespace {

// The shell takes link file names of at most this many UTF-16 units.
constexpr size_t kMaxLinkPath = 260;

}  // namespace

bool CQbxFunction::CreateGroupItem(const char* folder, const char* workingFolder, const char* name,
                                   const char* target) {
  std::string working = workingFolder != nullptr ? workingFolder : "";
  std::string linkFile = tirrel::JoinPath(folder != nullptr ? folder : "", std::string(name != nullptr ? name : "") + ".LNK");
  CQbxDirectoryQueue::MakeHomeDirectory(linkFile.c_str());

  std::string given = target != nullptr ? target : "";
  std::string absolute = CQbxDirectoryQueue::GetFullPath(given.c_str());
  // An overlong full path is dropped in favour of the target as it was given.
  if (absolute.size() > 1024) absolute = given;

  if (pfs::Exists(linkFile)) {
    // Attributes are reset first, since a read-only file could refuse deletion. The old link goes
    // before the target is checked, so a later failure leaves no link at all.
    pfs::SetAttributes(linkFile, pfs::kAttrNormal);
    pfs::DeleteFile(linkFile);
  }

  // The target is looked for below the working folder first, and by its own full path only if that
  // finds nothing or no working folder was given.
  std::string linkTarget = tirrel::JoinPath(working, given);
  if (working.empty() || !pfs::Exists(linkTarget)) linkTarget = absolute;
  if (!pfs::Exists(linkTarget)) return false;

  tirrel::ShellLink link;
  link.target = CQbxDirectoryQueue::GetFullPath(linkTarget.c_str());
  link.workingFolder = working;
  link.description = name != nullptr ? name : "";
  uint32_t attributes = pfs::GetAttributes(link.target);
  // When the attributes cannot be read, the default 0x20 from ShellLink stays.
  if (attributes != pfs::kInvalidAttributes) link.targetAttributes = attributes;
  pfs::FileTimes times;
  if (pfs::GetFileTimes(link.target, times)) {
    link.creation = times.creation;
    link.access = times.lastAccess;
    link.write = times.lastWrite;
  }
  // The link's size field has 32 bits, so for a file of 4 GB or more it stays 0.
  if (std::optional<uint64_t> size = pfs::FileSize(link.target); size && *size <= 0xFFFFFFFFu)
    link.targetSize = static_cast<uint32_t>(*size);

  std::string bytes;
  std::string fullLink = CQbxDirectoryQueue::GetFullPath(linkFile.c_str());
  if (fullLink.size() > kMaxLinkPath || !tirrel::BuildShellLink(link, &bytes)) return false;
  // A link that could not be saved is a failure, not a success.
  return pfs::WriteFileAtomic(fullLink, bytes);
}
