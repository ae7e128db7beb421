#include "helpers/wendrick/download_log.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>

#include "helpers/common/little_endian.h"
#include "helpers/squale/path_text.h"
#include "helpers/wendrick/log_file_format.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace wendrick {
namespace {

namespace fs = platform::fs;
namespace reg = platform::registry;

constexpr int kOpenAttempts = 26;  // the first try and 25 retries
constexpr uint32_t kRetryDelayMs = 25;
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// %NAME% replaced by the environment's value; unknown names stay as written.
std::string ExpandEnvironment(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    size_t close = open == std::string::npos ? std::string::npos : text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    std::string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
    } else {
      out.append(text, open, close - open + 1);
    }
    i = close + 1;
  }
  out.append(text, i, std::string::npos);
  return out;
}

std::string DocumentsFolder() {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kShellFolders, reg::KEY_READ, &key) != reg::kOk) return {};
  uint32_t type = 0;
  std::string data;
  int32_t rc = reg::QueryValue(key, "Personal", &type, &data);
  reg::CloseKey(key);
  if (rc != reg::kOk || (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ)) return {};
  std::string folder = data.substr(0, data.find('\0'));
  return type == reg::REG_EXPAND_SZ ? ExpandEnvironment(folder) : folder;
}

bool OpenWithRetries(fs::File& file, const std::string& path, uint32_t access, uint32_t share) {
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) platform::time::Sleep(kRetryDelayMs);
    if (file.Open(path, access, share, fs::kOpenExisting)) return true;
    if (fs::LastError() != fs::kErrorSharingViolation) return false;
  }
  return false;
}

bool ReadAt(fs::File& file, int64_t offset, void* buffer, size_t count) {
  if (file.Seek(offset, 0) != offset) return false;
  size_t got = 0;
  while (got < count) {
    int64_t n = file.Read(static_cast<char*>(buffer) + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAt(fs::File& file, int64_t offset, const void* buffer, size_t count) {
  return file.Seek(offset, 0) == offset && file.Write(buffer, count) == static_cast<int64_t>(count);
}

// An opened log: closed and hidden when it goes.
class OpenLog {
 public:
  explicit OpenLog(std::string path) : path_(std::move(path)) {}
  ~OpenLog() {
    if (!file_.IsOpen()) return;
    file_.Close();
    fs::SetAttributes(path_, fs::kAttrHidden);
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;

  bool OpenForWriting() {
    fs::SetAttributes(path_, fs::kAttrNormal);
    if (!fs::Exists(path_)) {
      fs::File created;
      if (created.Open(path_, fs::kAccessWrite, fs::kShareNone, fs::kCreateNew)) {
        auto image = NewHeader(LogHeader{});
        bool written = created.Write(image.data(), image.size()) == static_cast<int64_t>(image.size());
        created.Close();
        if (!written) {
          fs::DeleteFile(path_);
          return false;
        }
      }
    }
    return OpenWithRetries(file_, path_, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone) && ReadHeader();
  }

  bool OpenForReading() {
    if (!fs::Exists(path_)) return false;
    return OpenWithRetries(file_, path_, fs::kAccessRead, fs::kShareRead) && ReadHeader();
  }

  // Calls visit(index, text) for each record in order until it answers
  // false; the text is unscrambled and keeps its terminating zero. True
  // when visit stopped the walk or the records end exactly at the end
  // offset; false when a damaged record ended it early.
  bool Walk(const std::function<bool(int32_t, const std::string&)>& visit) {
    const int64_t fileSize = file_.Size();
    int64_t offset = header_.firstOffset;
    for (int32_t index = 0; offset < header_.endOffset; ++index) {
      uint8_t head[8];
      if (!ReadAt(file_, offset, head, sizeof head)) return false;
      const int32_t length = helpers::ReadInt32Le(head + 4);
      if (length < kMinRecordLength || offset + length > fileSize) return false;
      std::string text;
      if (length >= static_cast<int32_t>(kRecordOverhead)) {
        text.resize(static_cast<size_t>(length) - kRecordOverhead);
        if (!ReadAt(file_, offset + 48, text.data(), text.size())) return false;
        UnscrambleText(text);
      }
      if (!visit(index, text)) return true;
      offset += length;
    }
    return offset == header_.endOffset;
  }

  bool Append(const std::string& record) {
    LogHeader updated = header_;
    if (static_cast<int64_t>(updated.endOffset) + static_cast<int64_t>(record.size()) > INT32_MAX) return false;
    // A count already at its largest cannot count one more record.
    if (updated.recordCount == INT32_MAX) return false;
    if (!WriteAt(file_, header_.endOffset, record.data(), record.size())) return false;
    updated.endOffset += static_cast<int32_t>(record.size());
    updated.recordCount += 1;
    StoreCounters(image_, updated);
    if (!WriteAt(file_, 0, image_.data(), image_.size()) || !file_.Flush()) return false;
    header_ = updated;
    return true;
  }

 private:
  bool ReadHeader() {
    if (!ReadAt(file_, 0, image_.data(), image_.size())) return false;
    std::optional<LogHeader> header = ParseHeader(image_);
    if (!header) return false;
    header_ = *header;
    return true;
  }

  std::string path_;
  fs::File file_;
  std::array<uint8_t, kHeaderSize> image_{};
  LogHeader header_;
};

std::array<uint8_t, 16> NewGuid() {
  std::array<uint8_t, 16> guid;
  uuid_t id;
  uuid_generate(id);
  std::copy(std::begin(id), std::end(id), guid.begin());
  return guid;
}

bool SameValue(const std::string& wanted, const std::string& stored) {
  return wanted.empty() || platform::text::EqualsNoCase(wanted, stored);
}

}  // namespace

std::string LogPath(const char* path) {
  std::string file;
  if (path != nullptr && *path != '\0') {
    file = path;
  } else {
    std::string folder = DocumentsFolder();
    if (folder.empty()) folder = fs::SystemFolder();
    file = helpers::WithSeparator(folder) + "LOGFILE.DAT";
  }
  return fs::FullPath(file).value_or(file);
}

bool AppendUnlessPresent(const std::string& logPath, std::string_view text) {
  OpenLog log(logPath);
  if (!log.OpenForWriting()) return false;
  std::string wanted(text);
  wanted.push_back('\0');
  bool present = false;
  const bool whole = log.Walk([&](int32_t, const std::string& stored) {
    present = stored == wanted;
    return !present;
  });
  if (present) return true;
  // Behind a damaged record a new one could never be found again.
  if (!whole) return false;
  return log.Append(BuildRecord(text, NewGuid(), platform::time::Now()));
}

int32_t FindRecord(const std::string& logPath, const RecordQuery& query) {
  OpenLog log(logPath);
  if (!log.OpenForReading()) return 0;
  const std::string folder = helpers::WithSeparator(query.folder);
  int32_t found = 0;
  log.Walk([&](int32_t index, const std::string& stored) {
    std::string text = stored.substr(0, stored.find('\0'));
    if (SameValue(query.tool, FieldValue(text, kKeyTool)) && SameValue(query.address, FieldValue(text, kKeyAddress)) &&
        SameValue(folder, FieldValue(text, kKeyFolder)) && SameValue(query.fileName, FieldValue(text, kKeyFileName))) {
      found = index + 1;
      return false;
    }
    return true;
  });
  return found;
}

bool DeleteLog(const std::string& logPath) {
  fs::SetAttributes(logPath, fs::kAttrNormal);
  fs::DeleteFile(logPath);
  return !fs::Exists(logPath);
}

}  // namespace wendrick
