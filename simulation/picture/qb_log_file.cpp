/*
 * Keeps a log in one growing file: a header, index blocks holding record offsets, and records
 * added at the end. A record's number selects its index block and the slot in it; Append adds a
 * block when those present are full. Reading goes from header to block to record and tests what it
 * finds on the way. header_ is a working copy that ReadHeader refreshes and WriteHeader stores, so
 * changes belong between the two. error_ is often set before a step that then succeeds, so it
 * means something only after a failure.
 */
#include "simulation/picture/qb_log_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "simulation/picture/folder_macros.h"
#include "simulation/picture/log_codec.h"
#include "simulation/picture/sim_text.h"

namespace pontrax {

namespace fs = platform::fs;

namespace {

// Byte offsets in the header. The block table runs from 152 to 952, room for 800 / 4 = 200
// offsets, and the end-of-file offset follows it.
constexpr int kCount = 132, kBlocks = 136, kFlagByte = 144, kTable = 152, kEnd = 952;
constexpr int kMaxBlocks = 1 << 20;  // 500 million records: far beyond any run

// Bytes are widened to unsigned before shifting, so a high top byte cannot overflow a signed int.
int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void PutInt(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(u >> (8 * k));
}

std::string ComputerName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  // The record's field runs from byte 56 to 88, so 31 bytes leave one for the closing zero.
  return CutGbk(name, 31);
}

bool HasWildcard(const std::string& path) { return path.find_first_of("?*") != std::string::npos; }

}  // namespace

int32_t CQbLogFile::HeaderInt(int offset) const { return GetInt(header_ + offset); }
void CQbLogFile::SetHeaderInt(int offset, int32_t value) { PutInt(header_ + offset, value); }

bool CQbLogFile::Create(const char* path, uint8_t creationFlag) {
  const std::string expanded = Macros().ExpandMacros(path ? path : "");
  // The folders of the path.
  const size_t slash = expanded.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0) fs::CreateDirectories(expanded.substr(0, slash));
  // A read-only file could resist deletion, so its attributes are cleared first.
  fs::SetAttributes(expanded, fs::kAttrNormal);
  fs::DeleteFile(expanded);
  fs::File file;
  const uint32_t start = platform::time::TickCount();
  // Create-new fails while the old file is still there, so the loop waits for it to go. A timeout_
  // of 0 retries without end.
  while (!file.Open(expanded, fs::kAccessRead | fs::kAccessWrite, fs::kShareNone, fs::kCreateNew)) {
    if (timeout_ && platform::time::TickCount() - start >= timeout_) {
      error_ = "不能创建文件" + expanded;
      return false;
    }
    platform::time::Sleep(1);
  }
  // Header and first block are built in one buffer and written together.
  uint8_t head[kHeaderSize + kBlockSize] = {};
  std::memcpy(head, "HLLG", 4);
  std::memcpy(head + 4, kLogFlagText, std::strlen(kLogFlagText));
  PutInt(head + kCount, 0);
  PutInt(head + kBlocks, 1);
  head[kFlagByte] = creationFlag;
  PutInt(head + kTable, kHeaderSize);
  PutInt(head + kEnd, kHeaderSize + kBlockSize);
  uint8_t* block = head + kHeaderSize;
  std::memcpy(block, "BLK#", 4);
  // Each block stores its own offset at byte 8, and later writes take their target from there.
  PutInt(block + 8, kHeaderSize);
  if (file.Write(head, sizeof head) != static_cast<int64_t>(sizeof head)) {
    error_ = "写入文件错误!";
    file.Close();
    // A partly written log is removed, so no later Open finds a broken header.
    fs::DeleteFile(expanded);
    return false;
  }
  return true;
}

bool CQbLogFile::Open(const char* path, bool readOnly) {
  Close();
  const std::string expanded = Macros().ExpandMacros(path ? path : "");
  if (HasWildcard(expanded) || !fs::Exists(expanded) || fs::IsDirectory(expanded)) {
    // A missing log is created even for a read-only open.
    if (!Create(expanded.c_str(), 1)) return false;
  }
  // The attributes are cleared so that a read-only file can be opened for writing; Close puts them
  // back, or the timeout branch below does.
  savedAttributes_ = fs::GetAttributes(expanded);
  if (savedAttributes_ != fs::kInvalidAttributes) fs::SetAttributes(expanded, fs::kAttrNormal);
  const uint32_t access = readOnly ? fs::kAccessRead : fs::kAccessRead | fs::kAccessWrite;
  // A reader lets others write meanwhile, but a writer shares only reading, so a second writer
  // waits in the loop below.
  const uint32_t share = readOnly ? fs::kShareRead | fs::kShareWrite : fs::kShareRead;
  const uint32_t start = platform::time::TickCount();
  while (!file_.Open(expanded, access, share, fs::kOpenExisting)) {
    if (timeout_ && platform::time::TickCount() - start >= timeout_) {
      error_ = "不能打开文件" + expanded;
      if (savedAttributes_ != fs::kInvalidAttributes) fs::SetAttributes(expanded, savedAttributes_);
      savedAttributes_ = fs::kInvalidAttributes;
      return false;
    }
    platform::time::Sleep(1);
  }
  path_ = expanded;
  return true;
}

bool CQbLogFile::Close() {
  if (file_.IsOpen()) {
    file_.Close();
    if (savedAttributes_ != fs::kInvalidAttributes) fs::SetAttributes(path_, savedAttributes_);
  }
  // Forgetting the saved value keeps it from being applied to the next file.
  savedAttributes_ = fs::kInvalidAttributes;
  return true;
}

// Returns 0 for bad arguments, -1 when the seek fails, otherwise the bytes read, which may be
// fewer than asked at the end of the file. Callers therefore compare the result with the length
// they wanted.
int64_t CQbLogFile::Read(int64_t offset, void* buffer, int64_t length) {
  error_ = "Read调用参数非法或超出范围!";
  if (!buffer || length < 0 || offset < 0) return 0;
  if (file_.Seek(offset, 0) != offset) {
    error_ = "lseek error!";
    return -1;
  }
  int64_t done = 0;
  while (done < length) {
    const int64_t n = file_.Read(static_cast<uint8_t*>(buffer) + done, static_cast<uint64_t>(length - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t CQbLogFile::Write(int64_t offset, const void* buffer, int64_t length) {
  error_ = "Read调用参数非法或超出范围!";
  if (!buffer || length < 0 || offset < 0) return 0;
  if (file_.Seek(offset, 0) != offset) {
    error_ = "lseek error!";
    return -1;
  }
  int64_t done = 0;
  while (done < length) {
    const int64_t n = file_.Write(static_cast<const uint8_t*>(buffer) + done, static_cast<uint64_t>(length - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool CQbLogFile::ReadHeader() {
  if (!IsOpen()) {
    error_ = "日志文件没有打开。";
    return false;
  }
  error_ = "日志文件存取错误。";
  if (Read(0, header_, kHeaderSize) != kHeaderSize) return false;
  if (std::memcmp(header_, "HLLG", 4) != 0) {
    error_ = "文件内部类型错误!";
    return false;
  }
  return true;
}

bool CQbLogFile::WriteHeader() {
  if (!IsOpen()) {
    error_ = "日志文件没有打开。";
    return false;
  }
  std::memcpy(header_, "HLLG", 4);
  return Write(0, header_, kHeaderSize) == kHeaderSize;
}

int CQbLogFile::GetCount() {
  // Reading the header again picks up records added through another handle since the last call.
  if (!ReadHeader()) return -1;
  return HeaderInt(kCount);
}

int CQbLogFile::GetIndexBlockCount() {
  if (!ReadHeader()) return -1;
  return HeaderInt(kBlocks);
}

bool CQbLogFile::ReadIndexBlock(int k, uint8_t* buffer) {
  if (!buffer) buffer = block_;
  // Zeroed first, so a failure leaves no entries of an earlier block behind.
  std::memset(buffer, 0, kBlockSize);
  if (k < 0) {
    error_ = "ReadIndexBlock调用参数非法或超出范围!";
    return false;
  }
  if (!ReadHeader()) return false;
  return ReadBlockFromHeader(k, buffer);
}

// Block k through the header copy read last.
bool CQbLogFile::ReadBlockFromHeader(int k, uint8_t* buffer) {
  error_ = "ReadIndexBlock调用参数非法或超出范围!";
  if (k < 0 || k >= HeaderInt(kBlocks)) return false;
  if (k < kHeaderBlocks) {
    const int32_t at = HeaderInt(kTable + 4 * k);
    if (at <= 0 || Read(at, buffer, kBlockSize) != kBlockSize) {
      error_ = "读取文件错误！";
      std::memset(buffer, 0, kBlockSize);
      return false;
    }
    return true;
  }
  // Blocks beyond the table form a chain: the last four bytes of each, at 2044, hold the offset of
  // the next. The walk starts at the last block in the table, so the second block past the table
  // takes three reads. An offset of 0 or less ends it as an error.
  int32_t at = HeaderInt(kTable + 4 * (kHeaderBlocks - 1));
  for (int i = kHeaderBlocks - 1;; ++i) {
    if (at <= 0 || Read(at, buffer, kBlockSize) != kBlockSize) {
      error_ = "读取文件错误！";
      std::memset(buffer, 0, kBlockSize);
      return false;
    }
    if (i == k) return true;
    at = GetInt(buffer + 2044);
  }
}

// The new block goes to the end of the file first, then it is linked, and the header is written
// last. A failure on the way leaves the stored count and end offset as they were.
bool CQbLogFile::AddIndexBlock() {
  if (!ReadHeader()) return false;
  const int32_t b = HeaderInt(kBlocks);
  if (b <= 0) {
    error_ = "读取文件内容错误!";
    return false;
  }
  const int32_t at = HeaderInt(kEnd);
  uint8_t block[kBlockSize] = {};
  std::memcpy(block, "BLK#", 4);
  PutInt(block + 4, b);
  PutInt(block + 8, at);
  if (Write(at, block, kBlockSize) < kBlockSize) {
    error_ = "写入文件错误!";
    return false;
  }
  if (b < kHeaderBlocks) {
    SetHeaderInt(kTable + 4 * b, at);
  } else {
    uint8_t previous[kBlockSize];
    // This must run before kBlocks is raised or after it, but not with a lower count: b - 1 has to
    // be below the stored number of blocks.
    if (!ReadBlockFromHeader(b - 1, previous)) return false;
    PutInt(previous + 2044, at);
    if (Write(GetInt(previous + 8), previous, kBlockSize) < kBlockSize) {
      error_ = "写入文件错误!";
      return false;
    }
  }
  SetHeaderInt(kBlocks, b + 1);
  SetHeaderInt(kEnd, at + kBlockSize);
  return WriteHeader();
}

// Writes the record, then its index block, then the header. Until the header is stored, the count
// does not include the record, and the next Append writes over the same place.
bool CQbLogFile::Append(const char* id, const void* data, int32_t length) {
  error_ = "CQbLogFile::Append参数错误。";
  if (!data || length < 0 || !ReadHeader()) return false;
  const int32_t n = HeaderInt(kCount);
  const int32_t blocks = HeaderInt(kBlocks);
  const int64_t size = file_.Size();
  // A header that does not describe this file is never written through.
  if (blocks < 1 || blocks > kMaxBlocks || n < 0 || n / kSlotsPerBlock > blocks ||
      HeaderInt(kEnd) < kHeaderSize + kBlockSize || HeaderInt(kEnd) > size) {
    error_ = "日志文件数据错误(CQbLogFile::Append) 。";
    return false;
  }
  // Numbers start at 0, so with one block the record numbered kSlotsPerBlock is the first to need
  // another.
  if (n / kSlotsPerBlock >= blocks && !AddIndexBlock()) return false;
  const int k = n / kSlotsPerBlock;
  uint8_t block[kBlockSize];
  if (!ReadBlockFromHeader(k, block)) return false;
  const std::string identifier = id ? id : "";
  // Added in 64 bits, since a large length could overflow an int32; the 1 is the identifier's
  // closing zero.
  const int64_t s64 = static_cast<int64_t>(identifier.size()) + 1 + length + kRecordOverhead;
  // Read only now, because AddIndexBlock may have moved the end by one block.
  const int32_t endOffset = HeaderInt(kEnd);
  // Offsets are stored as 32-bit signed values, so the new end must not pass INT32_MAX.
  if (s64 > INT32_MAX - static_cast<int64_t>(endOffset)) {
    error_ = "CQbLogFile::Append参数错误。";
    return false;
  }
  const int32_t s = static_cast<int32_t>(s64);
  // Slots start at byte 16 and must stop before the link at 2044, which leaves room for at most
  // (2044 - 16) / 4 = 507.
  PutInt(block + 16 + 4 * (n % kSlotsPerBlock), endOffset);
  PutInt(block + 12, n % kSlotsPerBlock + 1);

  // Filled with zeros, so the time, computer and identifier fields are terminated without writing
  // the zeros separately.
  std::vector<uint8_t> record(static_cast<size_t>(s), 0);
  uint8_t* r = record.data();
  std::memcpy(r + 4, "ITM#", 4);
  PutInt(r + 8, endOffset);
  PutInt(r + 12, n);
  PutInt(r + 16, s);
  PutInt(r + 24, static_cast<int32_t>(identifier.size() + 1));
  PutInt(r + 28, length);
  const platform::time::LocalTime t = platform::time::Now();
  char when[32];
  std::snprintf(when, sizeof when, "%04d.%02d.%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::memcpy(r + 32, when, std::min<size_t>(std::strlen(when), 23));
  const std::string computer = ComputerName();
  std::memcpy(r + 56, computer.data(), computer.size());
  std::memcpy(r + 88, identifier.data(), identifier.size());
  if (length > 0) std::memcpy(r + 88 + identifier.size() + 1, data, static_cast<size_t>(length));

  SetHeaderInt(kCount, n + 1);
  SetHeaderInt(kEnd, endOffset + s);
  // The sum covers the plain bytes after itself, so it must be taken before scrambling. The first
  // 20 bytes stay plain, which lets ReadRecord test tag, offset and size before it loads the rest.
  PutInt(r, static_cast<int32_t>(LogChecksum(r + 4, record.size() - 4)));
  ScrambleLogBytes(r + 20, record.size() - 20);

  if (Write(endOffset, r, s) != s) {
    error_ = "写入文件错误!";
    return false;
  }
  if (Write(GetInt(block + 8), block, kBlockSize) < kBlockSize) {
    error_ = "写入文件错误!";
    return false;
  }
  return WriteHeader();
}

bool CQbLogFile::AppendText(const char* id, const char* text) {
  const std::string t = text ? text : "";
  // The closing zero is stored too, so an empty or null text still takes one data byte.
  return Append(id, t.c_str(), static_cast<int32_t>(t.size() + 1));
}

bool CQbLogFile::ReadRecord(int n, std::vector<uint8_t>& record) {
  record.clear();
  if (n < 0) {
    error_ = "ReadIndexBlock调用参数非法或超出范围!";
    return false;
  }
  uint8_t block[kBlockSize];
  if (!ReadIndexBlock(n / kSlotsPerBlock, block)) return false;
  const int32_t at = GetInt(block + 16 + 4 * (n % kSlotsPerBlock));
  uint8_t head[kRecordOverhead];
  // A slot never filled holds 0 and ends here.
  if (at <= 0 || Read(at, head, kRecordOverhead) != kRecordOverhead) {
    error_ = "读取文件错误！";
    return false;
  }
  error_ = "日志文件数据错误！";
  const int32_t s = GetInt(head + 16);
  // The size is taken from the file: it must fit inside the file.
  if (std::memcmp(head + 4, "ITM#", 4) != 0 || GetInt(head + 8) != at || s < kRecordOverhead ||
      static_cast<int64_t>(at) + s > file_.Size())
    return false;
  record.resize(static_cast<size_t>(s));
  if (Read(at, record.data(), s) != s) {
    record.clear();
    return false;
  }
  // Starts at byte 20 as in Append; any other start would shift the mask.
  UnscrambleLogBytes(record.data() + 20, record.size() - 20);
  return true;
}

std::string CQbLogFile::RecordId(const std::vector<uint8_t>& record) {
  if (record.size() < kRecordOverhead) return "";
  const int32_t idLength = GetInt(record.data() + 24);
  const size_t room = record.size() - 88;
  // The stored length is cut to what the record holds, and strnlen then drops the closing zero.
  const size_t len = idLength > 0 ? std::min<size_t>(static_cast<size_t>(idLength), room) : 0;
  const char* p = reinterpret_cast<const char*>(record.data() + 88);
  return std::string(p, strnlen(p, len));
}

std::string CQbLogFile::RecordData(const std::vector<uint8_t>& record) {
  if (record.size() < kRecordOverhead) return "";
  const int32_t idLength = GetInt(record.data() + 24);
  const int32_t dataLength = GetInt(record.data() + 28);
  const size_t room = record.size() - 88;
  // The data follows the identifier and its zero: for Q1 the length is 3, so the data starts at 88
  // + 3 = 91.
  if (idLength < 0 || static_cast<size_t>(idLength) > room || dataLength < 0) return "";
  const size_t len = std::min<size_t>(static_cast<size_t>(dataLength), room - static_cast<size_t>(idLength));
  return std::string(reinterpret_cast<const char*>(record.data() + 88 + idLength), len);
}

std::string CQbLogFile::BuildReport() {
  if (!IsOpen()) return "日志文件没有打开。";
  if (!ReadHeader()) return error_;
  char line[512];
  const std::string flag(reinterpret_cast<const char*>(header_ + 4), strnlen(reinterpret_cast<const char*>(header_ + 4), 128));
  std::snprintf(line, sizeof line, "FileSize=%d   FlagString=%s IndexBlockCount=%d Count=%d\r\n", HeaderInt(kEnd),
                flag.c_str(), HeaderInt(kBlocks), HeaderInt(kCount));
  std::string report = line;
  const int count = GetCount();
  std::vector<uint8_t> record;
  for (int i = 0; i < count; ++i) {
    std::snprintf(line, sizeof line, "\r\nindex=%d ", i);
    report += line;
    if (!ReadRecord(i, record)) {
      // An unreadable record is noted in its place and the loop goes on.
      report += "(" + error_ + ")";
      continue;
    }
    const std::string data = RecordData(record);
    // Going through c_str ends the value at its first zero, which drops the one stored by
    // AppendText.
    report += "IDString=" + RecordId(record) + " value=" + std::string(data.c_str());
  }
  return report;
}

// Returns the text shown in the box: the output file's name when the file could be opened,
// otherwise the report itself.
std::string CQbLogFile::Dump(const char* dumpPath) {
  std::string report = BuildReport();
  if (dumpPath) {
    const std::string dump = Macros().ExpandMacros(dumpPath);
    fs::SetAttributes(dump, fs::kAttrNormal);
    fs::DeleteFile(dump);
    fs::File out;
    if (out.Open(dump, fs::kAccessWrite, fs::kShareRead, fs::kCreateAlways)) {
      out.Write(report.c_str(), report.size() + 1);
      out.Close();
      const std::optional<std::string> full = fs::FullPath(dump);
      report = "输出文件名是<" + (full ? *full : dump) + ">";
    }
  }
  platform::ui::MessageBox(report);
  return report;
}

}  // namespace pontrax
