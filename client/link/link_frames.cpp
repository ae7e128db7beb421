/*
 * Converts between fixed 1040-byte frames and the values they carry, keeping no state between
 * calls. The builders start from a zero-filled buffer and copy each field in at a fixed offset.
 * The parsers end a text at its first zero byte or at its field's end, so a completely filled
 * field still reads back. ParseCommFrame takes a buffer of any length, but ParseFileHeader reads
 * all 1040 bytes and needs a whole frame.
 */
#include "client/link/link_frames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace client {

std::string BuildCommFrame(std::string_view code, std::string_view text) {
  std::string frame(kFrameSize, '\0');
  std::memcpy(frame.data(), "COMM", 4);
  std::memcpy(frame.data() + 4, code.data(), std::min<size_t>(code.size(), 4));
  // A text of exactly 1032 bytes leaves no terminating zero, so a reader must also stop at the
  // frame's end.
  std::memcpy(frame.data() + 8, text.data(), std::min(text.size(), kCommTextMax));
  return frame;
}

// Reading at most four bytes keeps the value within 9999, so it cannot overflow. Reading stops at
// the first non-digit: "12A4" gives 12.
int FourCharNumber(const char* bytes, size_t size) {
  size_t n = std::min<size_t>(size, 4);
  size_t i = 0;
  while (i < n && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  int value = 0;
  for (; i < n && bytes[i] >= '0' && bytes[i] <= '9'; ++i) value = value * 10 + (bytes[i] - '0');
  return negative ? -value : value;
}

CommFrameView ParseCommFrame(const char* frame, size_t size) {
  CommFrameView view;
  if (size > 4) view.code = FourCharNumber(frame + 4, size - 4);
  if (size > 8) {
    size_t end = std::min(size, kFrameSize);
    const char* text = frame + 8;
    const void* zero = std::memchr(text, 0, end - 8);
    // Without a zero byte the text runs to the cut end: a 20-byte datagram yields 12 bytes.
    view.text.assign(text, zero ? static_cast<const char*>(zero) - text : end - 8);
  }
  return view;
}

int SendingFileKind(std::string_view type) {
  auto upper = [](std::string_view t) {
    std::string u(t.substr(0, 4));
    for (char& c : u) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return u;
  };
  std::string u = upper(type);
  // The size test keeps "SCRLX" from matching, since upper() keeps just the first four characters.
  if (type.size() == 4 && u == "SCRL") return 7001;
  if (type.size() == 4 && u == "QUIZ") return 7002;
  return 0;
}

bool IsFileFrame(const char* frame, size_t size) { return size >= 4 && std::memcmp(frame, "FILE", 4) == 0; }

bool BuildFileHeader(std::string_view type, int32_t length, std::string_view target, std::string& frame) {
  // An over-long target is refused, not cut, because a shortened path would name another place;
  // frame is left untouched.
  if (target.size() > kFileTargetMax) return false;
  frame.assign(kFrameSize, '\0');
  std::memcpy(frame.data(), "FILE", 4);
  std::memcpy(frame.data() + 4, type.data(), std::min<size_t>(type.size(), 4));
  uint32_t len = static_cast<uint32_t>(length);
  for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<char>((len >> (8 * i)) & 0xFF);
  std::memcpy(frame.data() + 12, target.data(), target.size());
  return true;
}

FileHeader ParseFileHeader(const char* frame) {
  FileHeader h;
  const char* type = frame + 4;
  const void* zero = std::memchr(type, 0, 4);
  h.type.assign(type, zero ? static_cast<const char*>(zero) - type : 4);
  h.kind = FourCharNumber(h.type.data(), h.type.size());
  uint32_t len = 0;
  // The unsigned char cast keeps bytes from 0x80 up from sign-extending into the higher bytes.
  for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<unsigned char>(frame[8 + i])) << (8 * i);
  h.length = static_cast<int32_t>(len);
  const char* target = frame + 12;
  zero = std::memchr(target, 0, kFrameSize - 12);
  h.target.assign(target, zero ? static_cast<const char*>(zero) - target : kFrameSize - 12);
  return h;
}

std::string BuildFileRequest(int kind, std::string_view name, std::string_view target) {
  std::string text(393, '\0');
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", kind);
  std::memcpy(text.data(), digits, 4);
  // The limits of 259 and 127 leave bytes 263 and 391 zero, so both names stay terminated.
  std::memcpy(text.data() + 4, name.data(), std::min<size_t>(name.size(), 259));
  std::memcpy(text.data() + 264, target.data(), std::min<size_t>(target.size(), 127));
  return text;
}

// The result points into the caller's characters, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace client
