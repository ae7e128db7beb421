// The two archive exports. Each call builds its pack object and coder on
// its own stack; the only state between calls is the list of source paths.
#include "helpers/squale/squale.h"

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/squale/file_list_archive.h"
#include "helpers/squale/lzari_coder.h"
#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"

namespace {

namespace fs = platform::fs;

// Shared by both exports, and each clears it on entry. Nothing locks it, which is one reason calls
// must not overlap.
std::vector<std::string>& SourceList() {
  static std::vector<std::string> list;
  return list;
}

bool Compress(const char* source, const char* archive, int32_t deleteSources) {
  auto& list = SourceList();
  list.clear();
  if (source == nullptr || archive == nullptr || *archive == '\0') return false;
  const std::string archivePath = archive;
  const std::string packPath = archivePath + ".cmb";
  // Clears a pack that a killed call may have left. Both deletions come before the source check,
  // so a missing source still costs the old archive.
  fs::DeleteFile(packPath);
  fs::DeleteFile(archivePath);  // a failed call leaves no old archive behind
  if (!fs::Exists(source)) return false;
  if (std::find(list.begin(), list.end(), source) == list.end()) list.emplace_back(source);

  std::string folder(helpers::ParentFolder(archivePath));
  if (!folder.empty()) {
    fs::CreateDirectories(folder);
    // This check decides, not the result of the creation: a folder already there passes, a file in
    // its place fails.
    if (!fs::IsDirectory(folder)) return false;
  }

  squale::CFileListArchive pack(packPath);
  // Only hands the choice over. Every failure below returns before DeletePackedSources, so the
  // sources then stay.
  pack.SetDeleteSources(deleteSources);
  if (!pack.PackList(list, packPath)) {
    fs::DeleteFile(packPath);
    return false;
  }
  squale::CLzariCoder coder;
  if (!coder.EncodeFile(packPath, archivePath)) {
    fs::DeleteFile(packPath);
    fs::DeleteFile(archivePath);
    return false;
  }
  fs::DeleteFile(packPath);
  // Sources go only once the archive holds them.
  pack.DeletePackedSources();
  // The result speaks for the archive alone; how the removal of sources went does not enter it.
  return true;
}

bool UnCompress(const char* archive, const char* destination, int32_t mode) {
  SourceList().clear();
  // An empty destination would put the pack into the current folder.
  if (archive == nullptr || destination == nullptr || *destination == '\0') return false;
  const std::string folder = helpers::WithSeparator(destination);
  fs::CreateDirectories(folder);

  const std::string name(helpers::LastComponent(archive));
  // For "C:\arc\P1.HLC" and "D:\p" the pack is "D:\p\P1.HLC.cmb", so the destination must have
  // room for the whole pack besides its members.
  const std::string packPath = folder + name + ".cmb";
  fs::DeleteFile(packPath);
  // The destination folder has been created by now and stays even when the archive is missing.
  if (!fs::Exists(archive) || fs::IsDirectory(archive)) return false;

  // Removes the pack only. The archive is kept, and members already extracted are not taken back.
  auto fail = [&] {
    fs::DeleteFile(packPath);
    return false;
  };
  squale::CLzariCoder coder;
  if (!coder.DecodeFile(archive, packPath)) return fail();
  if (!fs::IsDirectory(folder) && !fs::CreateDirectory(folder)) return fail();

  size_t dot = name.rfind('.');
  // Cuts at the last dot only: "P1.HLC" gives "P1", "a.b.HLC" gives "a.b".
  std::string topName = dot == std::string::npos ? std::string() : name.substr(0, dot);
  squale::CFileListArchive pack(packPath);
  pack.SetUnpack(mode, folder, topName);
  std::vector<squale::FileInfo> records;
  if (!pack.ReadTable(records)) return fail();
  if (!pack.ExtractAll(records, folder)) return fail();

  if (mode != 201 && mode != 102) {
    // Attributes are reset first because a read-only file refuses deletion under Windows rules.
    fs::SetAttributes(archive, fs::kAttrNormal);
    fs::DeleteFile(archive);
  }
  fs::DeleteFile(packPath);
  return true;
}

}  // namespace

extern "C" bool HlCompress(const char* source, const char* archive, int32_t deleteSources) {
  // An exception, such as a failed allocation, must not leave a C export; the caller sees false.
  try {
    return Compress(source, archive, deleteSources);
  } catch (...) {
    return false;
  }
}

extern "C" bool HlUnCompress(const char* archive, const char* destination, int32_t mode) {
  try {
    return UnCompress(archive, destination, mode);
  } catch (...) {
    return false;
  }
}
