// The exam-server link's wire formats: fixed 1040-byte frames.
//
// "COMM" frames: bytes 4-7 a four-digit code, bytes 8-1039 the text (zero
// filled). "FILE" frames: bytes 4-7 the type, 8-11 the content length
// (int32 little-endian), 12-1039 the target path; the content follows on
// the same stream. Readers never look past the bytes they were given:
// texts are bounded by the frame, not only by their terminating zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace client {

inline constexpr size_t kFrameSize = 1040;
inline constexpr size_t kSmartFrameSize = 1056;  // 16-byte sender address + frame
inline constexpr size_t kAddressSize = 16;
inline constexpr size_t kCommTextMax = kFrameSize - 8;     // 1032
inline constexpr size_t kFileTargetMax = kFrameSize - 12 - 1;  // 1027 + terminator

// A COMM frame: "COMM", the first four characters of code, the first
// min(text.size(), 1032) bytes of text, zero fill.
std::string BuildCommFrame(std::string_view code, std::string_view text);

// What a receiver reads from a command frame of `size` bytes.
struct CommFrameView {
  int code = 0;       // bytes 4-7 as a terminated decimal text (atoi)
  std::string text;   // from byte 8 to the first zero byte or the frame's end
};
CommFrameView ParseCommFrame(const char* frame, size_t size);

// Leading decimal digits of a text of at most 4 bytes, as atoi reads them
// (blanks first, then an optional sign); 0 when none.
int FourCharNumber(const char* bytes, size_t size);

// The file kind a sender reports for a type: "SCRL" 7001, "QUIZ" 7002
// (either case), anything else 0.
int SendingFileKind(std::string_view type);

struct FileHeader {
  std::string type;    // the four type characters (fewer when zero bytes end them)
  int32_t length = 0;  // content bytes
  std::string target;  // terminated path, bounded by the frame
  int kind = 0;        // the type read as a decimal number (receiver's file kind)
};
// True when the frame starts with "FILE".
bool IsFileFrame(const char* frame, size_t size);
// A header frame; false when the target does not fit (1027 bytes).
bool BuildFileHeader(std::string_view type, int32_t length, std::string_view target, std::string& frame);
// Reads a whole 1040-byte header.
FileHeader ParseFileHeader(const char* frame);

// The 393-byte text of command 1303: "%04d" kind, the server-side name
// (bytes 4-263, terminated), the local target (264-391, terminated), a zero.
// Over-long names are cut to fit their fields.
std::string BuildFileRequest(int kind, std::string_view name, std::string_view target);

// Blanks (space, tab, CR, LF, VT, FF) removed from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace client
