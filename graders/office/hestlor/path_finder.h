// The library's one directory-search object: FindPath looks a path up
// (wildcards allowed in its last component) and keeps the first match.
//
// A path ending in "." or ".." names that entry of an existing folder (a
// directory match flagged IsDots), as a directory search reports it. Path
// texts go through the fs layer, so a path never leaves its drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hestlor {

class CPathFinder {
 public:
  // This finder on its first match, or null when nothing matches.
  const CPathFinder* FindPath(std::string_view path);

  bool IsDirectory() const;
  bool IsDots() const { return m_bDots; }
  bool IsFile() const { return !IsDirectory() && !m_bDots; }
  uint32_t GetAttributes() const { return m_Attributes; }
  const std::string& GetFullPath() const { return m_FullPath; }

 private:
  bool m_bDots = false;
  uint32_t m_Attributes = 0;
  std::string m_FullPath;
};

// The process-wide finder (holds the last lookup only).
CPathFinder& TheFinder();

}  // namespace hestlor
