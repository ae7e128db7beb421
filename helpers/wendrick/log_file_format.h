// LOGFILE.DAT, the download-tool log: a 512-byte header and records one
// after another (integers int32 little-endian).
//
// Header: 0 "HLGF"; 4 "自定义日志文件(二进制数据流)" with its zero (29 bytes);
//   33 seven random bytes; 40 the number 26; 44 record count; 48 end of the
//   used part (where the next record goes; 512 in a new file); 52 offset of
//   the first record (512); 56..511 random bytes.
// Record (DownloadLogRecord), length L = n + 68 for a text of n bytes with
//   its zero: 0 "HIID"; 4 L; 8 a GUID; 24 the local time of writing
//   "%04d.%02d.%02d %02d:%02d:%02d", zero-filled to 24 bytes; 48 the text,
//   scrambled; 48+n four zero bytes; 52+n the GUID again.
// Scrambling: the text as 32-bit little-endian words, each replaced by the
// XOR of kChainSeed and every word up to it; the 1 to 3 bytes after the last
// whole word are XOR-ed with the last chain value (the seed for a text of
// under 4 bytes), byte i with the value's byte i.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/clock.h"

namespace wendrick {

inline constexpr size_t kHeaderSize = 512;
inline constexpr size_t kRecordOverhead = 68;
inline constexpr int32_t kMinRecordLength = 52;
inline constexpr int32_t kHeaderNumber = 26;
inline constexpr uint32_t kChainSeed = 0x5A3C96E1u;
inline constexpr std::string_view kLogMagic = "HLGF";
inline constexpr std::string_view kRecordMagic = "HIID";

struct LogHeader {
  int32_t recordCount = 0;
  int32_t endOffset = static_cast<int32_t>(kHeaderSize);
  int32_t firstOffset = static_cast<int32_t>(kHeaderSize);
};

// A new file's header: random bytes with the fixed fields written over.
std::array<uint8_t, kHeaderSize> NewHeader(const LogHeader& header);
// Writes the three counters into an existing header image.
void StoreCounters(std::array<uint8_t, kHeaderSize>& image, const LogHeader& header);
// The counters of a header image; nullopt when it is not a log's header
// (another magic, a negative count, or offsets inside the header or an end
// before the first record: a record written there would destroy the log).
std::optional<LogHeader> ParseHeader(const std::array<uint8_t, kHeaderSize>& image);

void ScrambleText(std::string& text);
void UnscrambleText(std::string& text);

// A whole record for the text (zero included in the record, not in text).
std::string BuildRecord(std::string_view text, const std::array<uint8_t, 16>& guid,
                        const platform::time::LocalTime& now);

// The record text for one dialog's values.
std::string RecordText(std::string_view tool, std::string_view address, std::string_view folder,
                       std::string_view fileName, std::string_view referrer, std::string_view comment);

// The value of key in a record text: the rest of the line that begins with
// key and "=", up to its CR LF; "" when no line has the key. The folder
// key's value gets a trailing "\" when it is not empty and lacks one.
std::string FieldValue(std::string_view text, std::string_view key);

inline constexpr const char* kKeyTool = "下载工具";
inline constexpr const char* kKeyAddress = "网址";
inline constexpr const char* kKeyFolder = "存储目录";
inline constexpr const char* kKeyFileName = "另存文件名";

}  // namespace wendrick
