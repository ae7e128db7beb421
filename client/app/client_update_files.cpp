/*
 * Reads and writes short texts at a fixed place in a marker file, and builds the update's version
 * check on them. The version functions only add the file name and go through the marker functions,
 * so both directions share one layout. The digest check stands apart and reads the whole file into
 * memory.
 */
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
  // Cuts at the first zero byte: with length 4, "12" followed by two zero bytes gives "12".
  field.resize(std::strlen(field.c_str()));
  return client::db::TrimBlanks(field);
}

bool WriteMarkerField(const std::string& path, std::string_view text) {
  std::string data;
  // A missing file starts out empty, but an existing one that can't be read fails here, or its
  // other bytes would be replaced by zeros.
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
  // Equal versions are not newer, so a recorded update isn't offered again.
  return std::atol(std::string(current).c_str()) < std::atol(std::string(site).c_str());
}

bool DigestMatches(const std::string& path, std::string_view expectedHex) {
  if (expectedHex.empty()) return false;
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) return false;
  // fromRawData doesn't copy, so data must outlive the hashing.
  QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())),
                               QCryptographicHash::Sha256)
          .toHex();
  return platform::text::LowerAscii(expectedHex) == digest.toStdString();
}

}  // namespace client
