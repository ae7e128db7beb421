/*
 * Maps a question kind to program names, and walks folders recursively to empty, remove or copy
 * them. EmptyFolder and DeleteFolder call each other: the first hands each real subfolder to the
 * second, which empties it and then removes it. The check of folder names looks at the text alone,
 * so it can run before anything on the disk is touched.
 */
#include "helpers/folkirk/question_reset.h"

#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"

namespace folkirk {

namespace fs = platform::fs;

// The views point at string literals, so they stay valid after the returned vector is gone.
std::vector<std::string_view> ApplicationsOfKind(int32_t kind) {
  switch (kind) {
    case 2:
    case 3:
      return {"WINWORD.EXE"};
    case 4:
      return {"EXCEL.EXE"};
    case 5:
      return {"POWERPNT.EXE"};
    case 6:
      return {"Authorware 7.exe"};
    case 7:
    case 150:
      return {"iexplore.exe"};
    case 8:
      return {"msimn.exe"};
    case 9:
    case 130:
      return {"Photoshop.exe"};
    case 10:
      return {"flash.exe"};
    case 11:
      return {"MSACCESS.EXE"};
    case 31:
      return {"FRONTPG.EXE", "Dreamweaver.exe"};
    case 32:
      return {"mspaint.exe"};
    case 64:
      return {"MSDEV.EXE"};
    case 65:
      return {"VB6.EXE"};
    case 66:
      return {"notepad.exe"};
    case 128:
      return {"coolpro2.exe"};
    case 129:
      return {"Adobe Premiere Pro.exe"};
    case 131:
      return {"VFP6.EXE"};
    case 140:
      return {"NTVDM.EXE"};
    default:
      return {};
  }
}

void EndProcessesByName(std::string_view imageName) { platform::process::TerminateByName(imageName); }

void EmptyFolder(std::string_view folder) {
  const std::string prefix = helpers::WithSeparator(folder);
  auto entries = fs::FindFiles(prefix + "*.*");
  for (const auto& entry : entries) {
    std::string path = prefix + entry.name;
    if (entry.attributes & fs::kAttrDirectory) {
      // A link to a folder goes as a link: what it points to stays.
      if (!fs::DeleteFile(path)) DeleteFolder(path);
    } else {
      // Under Windows file rules a read-only file cannot be deleted, so the attribute is cleared
      // first.
      fs::SetAttributes(path, fs::kAttrNormal);
      fs::DeleteFile(path);
    }
  }
  if (!entries.empty()) fs::SetAttributes(helpers::WithoutSeparator(folder), fs::kAttrNormal);
}

bool DeleteFolder(std::string_view folder) {
  EmptyFolder(folder);
  std::string_view path = helpers::WithoutSeparator(folder);
  fs::SetAttributes(path, fs::kAttrNormal);
  return fs::RemoveDirectory(path);
}

void CopyFolder(std::string_view source, std::string_view target) {
  // Only the last level is created here; the parent folders must already exist. A target that is
  // already there is simply used.
  fs::CreateDirectory(helpers::WithoutSeparator(target));
  const std::string from = helpers::WithSeparator(source), to = helpers::WithSeparator(target);
  for (const auto& entry : fs::FindFiles(from + "*.*")) {
    std::string src = from + entry.name, dst = to + entry.name;
    if (entry.attributes & fs::kAttrDirectory) {
      fs::CreateDirectory(dst);
      CopyFolder(src, dst);
    }
    fs::SetAttributes(src, fs::kAttrNormal);
    // The false argument allows an existing target file to be overwritten.
    fs::CopyFile(src, dst, false);  // fails for folders, which are done above
  }
}

bool IsContainedFolderName(std::string_view name) {
  if (name.empty() || helpers::IsSeparator(name.front())) return false;
  // A colon is refused at every position, which covers both "D:\KS" and the drive-relative
  // "C:Word".
  if (name.find(':') != std::string_view::npos) return false;
  auto parts = fs::SplitPath(name);
  if (parts.empty()) return false;
  // Windows drops trailing dots and spaces from names, so ". " could stand for ".". A component
  // made only of these characters is refused, while "..a" passes because of its letter.
  for (const auto& part : parts)
    if (part.find_first_not_of(". ") == std::string::npos) return false;
  return true;
}

}  // namespace folkirk
