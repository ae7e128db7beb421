#include "client/app/client_update_files.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdlib>

#include "client/db/sql_format.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace client {

namespace {
constexpr size_t kVersionOffset = 100;
constexpr size_t kVersionFileSize = 200;
}  // namespace

std::string ReadCurrentVersion(const std::string& programFolder) {
  std::string data;
  if (!platform::fs::ReadWholeFile(programFolder + kCurrentVersionFile, data) || data.size() < kVersionFileSize)
    return {};
  std::string field = data.substr(kVersionOffset, 4);
  field.resize(std::strlen(field.c_str()));
  return platform::text::UpperAscii(client::db::TrimBlanks(field));
}

bool WriteCurrentVersion(const std::string& programFolder, std::string_view version) {
  const std::string path = programFolder + kCurrentVersionFile;
  std::string data;
  if (platform::fs::Exists(path) && !platform::fs::ReadWholeFile(path, data)) return false;
  if (data.size() < kVersionFileSize) data.resize(kVersionFileSize, '\0');
  if (data.size() < kVersionOffset + version.size()) data.resize(kVersionOffset + version.size(), '\0');
  data.replace(kVersionOffset, version.size(), version);
  return platform::fs::WriteFileAtomic(path, data);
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

}  // namespace client
