// CQbLogFile: the binary simulation log ("HLLG").
//
// Layout (32-bit little-endian integers, offsets from the file start):
//  - header, 1024 bytes: "HLLG", the flag text (128), record count (132),
//    index block count (136), creation flag byte (144), offsets of index
//    blocks 0..199 (152), end offset = file size (952);
//  - index blocks, 2048 bytes: "BLK#", number, own offset, used slots, 500
//    record offsets (16), link to the next block (2044, from block 199 on);
//  - records of S = id length + 1 + data length + 92 bytes: checksum,
//    "ITM#", own offset, number, S in the clear, then scrambled (log_codec.h)
//    0, id length with its zero, data length, time text (24), computer name
//    (32), identifier, data, 0.
// Record n lies in block n / 500, slot n % 500. The header is written last
// on every append, so a record that was not written whole is never counted.
// Share modes are the platform layer's advisory locks: a read-write open
// lets others read only; opens are retried for up to the open time-out.
// Every path is expanded with the folder macros first. Failures return
// false (or -1) and leave a text for GetErrorText.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

namespace pontrax {

class CQbLogFile {
 public:
  static constexpr int kHeaderSize = 1024;
  static constexpr int kBlockSize = 2048;
  static constexpr int kSlotsPerBlock = 500;
  static constexpr int kHeaderBlocks = 200;
  static constexpr int kRecordOverhead = 92;

  CQbLogFile() = default;
  ~CQbLogFile() { Close(); }
  CQbLogFile(const CQbLogFile&) = delete;
  CQbLogFile& operator=(const CQbLogFile&) = delete;

  bool Create(const char* path, uint8_t creationFlag);
  bool Open(const char* path, bool readOnly);
  bool Close();
  bool IsOpen() const { return file_.IsOpen(); }

  bool ReadHeader();
  bool WriteHeader();
  int GetCount();
  int GetIndexBlockCount();
  bool ReadIndexBlock(int k, uint8_t* buffer);
  bool AddIndexBlock();

  // Bytes transferred at offset; 0 for a null buffer or a negative length
  // or offset; -1 when the seek fails.
  int64_t Read(int64_t offset, void* buffer, int64_t length);
  int64_t Write(int64_t offset, const void* buffer, int64_t length);

  bool Append(const char* id, const void* data, int32_t length);
  bool AppendText(const char* id, const char* text);
  // The whole unscrambled record.
  bool ReadRecord(int n, std::vector<uint8_t>& record);
  static std::string RecordId(const std::vector<uint8_t>& record);
  static std::string RecordData(const std::vector<uint8_t>& record);

  // The report of the whole file; written to dumpPath when given, then
  // shown in a message box. Returns the text that was shown.
  std::string Dump(const char* dumpPath);

  const std::string& GetErrorText() const { return error_; }
  const std::string& path() const { return path_; }
  void set_open_timeout(uint32_t ms) { timeout_ = ms; }

  // Header fields of the copy read last.
  int32_t HeaderInt(int offset) const;

 private:
  void SetHeaderInt(int offset, int32_t value);
  bool ReadBlockFromHeader(int k, uint8_t* buffer);
  std::string BuildReport();

  uint32_t savedAttributes_ = platform::fs::kInvalidAttributes;
  platform::fs::File file_;
  uint32_t timeout_ = 2000;
  uint8_t header_[kHeaderSize] = {};
  uint8_t block_[kBlockSize] = {};
  std::string error_;
  std::string path_;
};

// The flag text of every log header.
inline constexpr const char* kLogFlagText = "二进制数据日志文件。";

}  // namespace pontrax
