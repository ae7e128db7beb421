/*
 * Looks a path up through the fs layer and keeps the first match in the finder itself. FindPath
 * returns a pointer to that same object, so with the shared finder a later lookup overwrites what
 * an earlier caller still holds.
 */
#include "graders/office/hestlor/path_finder.h"

#include <optional>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"

namespace hestlor {

namespace fs = platform::fs;

bool CPathFinder::IsDirectory() const { return (m_Attributes & fs::kAttrDirectory) != 0; }

const CPathFinder* CPathFinder::FindPath(std::string_view path) {
  // Reset before any test, so a failed lookup leaves no earlier match behind.
  m_bDots = false;
  m_Attributes = 0;
  m_FullPath.clear();
  std::vector<std::string> parts = fs::SplitPath(path);
  if (parts.empty()) return nullptr;
  if (fs::EndsWithSeparator(path)) return nullptr;  // a search for "folder\" finds nothing
  const std::string& last = parts.back();
  if (last == "." || last == "..") {
    std::optional<std::string> full = fs::FullPath(path);
    if (!full || !fs::IsDirectory(*full)) return nullptr;
    m_bDots = true;
    m_Attributes = fs::GetAttributes(*full);
    if (m_Attributes == fs::kInvalidAttributes) m_Attributes = fs::kAttrDirectory;
    m_FullPath = *full;
    return this;
  }
  std::optional<std::string> full = fs::FullPath(path);
  if (!full) return nullptr;
  std::vector<fs::FindData> found = fs::FindFiles(*full);
  if (found.empty()) return nullptr;
  m_Attributes = found.front().attributes;
  // The search yields a bare name, so the folder is put back in front; a wildcard is thereby
  // replaced by the name found.
  m_FullPath = fs::JoinPath(fs::ParentFolder(*full), found.front().name);
  return this;
}

CPathFinder& TheFinder() {
  static CPathFinder finder;
  return finder;
}

}  // namespace hestlor
