#include "client/app/client_update_files.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdlib>

#include "client/db/sql_format.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace client {

namespace {
constexpr size_t kMarkerOffset = 100;
constexpr size_t kMarkerFileSize = 200;
}  // namespace

std::string ReadMarkerField(const std::string& path, size_t length) {
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data) || data.size() < kMarkerFileSize) return {};
  std::string field = data.substr(kMarkerOffset, length);
  field.resize(std::strlen(field.c_str()));
  return client::db::TrimBlanks(field);
}

bool WriteMarkerField(const std::string& path, std::string_view text) {
  std::string data;
  if (platform::fs::Exists(path) && !platform::fs::ReadWholeFile(path, data)) return false;
  if (data.size() < kMarkerFileSize) data.resize(kMarkerFileSize, '\0');
  if (data.size() < kMarkerOffset + text.size()) data.resize(kMarkerOffset + text.size(), '\0');
  data.replace(kMarkerOffset, text.size(), text);
  return platform::fs::WriteFileAtomic(path, data);
}

std::string ReadCurrentVersion(const std::string& programFolder) {
  return platform::text::UpperAscii(ReadMarkerField(programFolder + kCurrentVersionFile, 4));
}

bool WriteCurrentVersion(const std::string& programFolder, std::string_view version) {
  return WriteMarkerField(programFolder + kCurrentVersionFile, version);
}

bool IsNewerVersion(std::string_view current, std::string_view site) {
  return std::atol(std::string(current).c_str()) < std::atol(std::string(site).c_str());
}

bool DigestMatches(const std::string& path, std::string_view expectedHex) {
  if (expectedHex.empty()) return false;
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) return false;
  QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())),
                               QCryptographicHash::Sha256)
          .toHex();
  return platform::text::LowerAscii(expectedHex) == digest.toStdString();
}

bool StagedInstall::Install(const std::filesystem::path& staging, const std::filesystem::path& programFolder,
                            const std::filesystem::path& backup) {
  namespace fsys = std::filesystem;
  moves_.clear();
  madeFolders_.clear();
  std::error_code ec;
  std::vector<fsys::path> files;
  for (auto it = fsys::recursive_directory_iterator(staging, ec); !ec && it != fsys::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_symlink(ec) || (!it->is_regular_file(ec) && !it->is_directory(ec))) return false;  // nothing moved yet
    if (it->is_regular_file(ec)) files.push_back(fsys::relative(it->path(), staging, ec));
  }
  if (ec) return false;
  for (const fsys::path& relative : files) {
    const fsys::path target = programFolder / relative;
    // Missing folders are made outermost first and removed again on undo.
    std::vector<fsys::path> missing;
    for (fsys::path folder = target.parent_path(); folder != programFolder && !fsys::exists(fsys::symlink_status(folder, ec));
         folder = folder.parent_path())
      missing.push_back(folder);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!fsys::create_directory(*it, ec) || ec) {
        Rollback();
        return false;
      }
      madeFolders_.push_back(*it);
    }
    Move move{target, {}};
    const fsys::file_status old = fsys::symlink_status(target, ec);
    if (fsys::exists(old)) {
      if (!fsys::is_regular_file(old) && !fsys::is_symlink(old)) {
        Rollback();
        return false;
      }
      move.backup = backup / relative;
      fsys::create_directories(move.backup.parent_path(), ec);
      fsys::remove(move.backup, ec);
      if (ec || (fsys::create_hard_link(target, move.backup, ec), ec)) {
        Rollback();
        return false;
      }
    }
    fsys::rename(staging / relative, target, ec);
    if (ec) {
      if (!move.backup.empty()) fsys::remove(move.backup, ec);
      Rollback();
      return false;
    }
    moves_.push_back(move);
  }
  return true;
}

void StagedInstall::Rollback() {
  namespace fsys = std::filesystem;
  std::error_code ec;
  for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
    if (it->backup.empty())
      fsys::remove(it->target, ec);
    else
      fsys::rename(it->backup, it->target, ec);
  }
  for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) fsys::remove(*it, ec);
  moves_.clear();
  madeFolders_.clear();
}

}  // namespace client
