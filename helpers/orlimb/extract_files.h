// CExtractFiles: unpacks a file-list pack (the format of the compressed
// archives, read from its end) into a folder for the picture questions:
// no check of the top folder, every folder member a folder of its own name,
// and a member file that cannot be created fails the unpacking. The pack
// stays where it is. Members with names that would leave the folder are
// refused (the pack reader's rule).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "helpers/squale/file_list_archive.h"

namespace orlimb {

class CExtractFiles {
 public:
  explicit CExtractFiles(std::string packPath) : pack_(std::move(packPath)) {}

  // Reads the pack's tables; false for a pack that cannot be read.
  bool ReadTable();
  // Unpacks every member; false at the first member that fails (members
  // unpacked before it stay).
  bool ExtractAll(std::string_view destination);

  const std::vector<squale::FileInfo>& records() const { return records_; }

 private:
  squale::CFileListArchive pack_;
  std::vector<squale::FileInfo> records_;
};

}  // namespace orlimb
