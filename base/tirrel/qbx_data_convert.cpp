/*
 * Trims and joins C texts and turns bytes or 32-bit words into digit texts and back. Encoders fill
 * a zeroed working buffer, which one helper marks if asked, frees and hands on as a pooled text.
 * The byte decoders share one group loop and differ only in how they read a group; the word
 * decoder has its own, since it also accepts a negative count. Callers of the encoders must be
 * ready for a thrown text, while trimming right or on both sides falls back to the argument.
 */
#include "base/tirrel/qbx_data_convert.h"

#include <cstring>
#include <string>

#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/text/blank_text.h"

namespace {

// A digit's place in this table is its value, and a smaller base uses just the front of it.
// Reordering it would change the encoded texts and break the decoding of existing ones.
const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst!@#$%^&*";
// 64 digits and the closing null.
static_assert(sizeof kDigits == 65);

const char* OrEmpty(const char* text) { return text ? text : ""; }

CQbxStringQueue* Pool() { return CQbxStringQueue::GetDefaultObject(); }

// A pooled copy of the text; the fallback when no pooled buffer can be had.
const char* PooledOr(const std::string& text, const char* fallback) {
  CQbxString* item = Pool()->GetNewItem();
  const char* copy = item ? item->SetData(text.c_str()) : nullptr;
  return copy ? copy : fallback;
}

// The working buffer of a radix text; its shortage is thrown to the caller.
char* WorkingBuffer(size_t bytes) {
  // The block comes zeroed and callers ask for one byte more than their digits, so the text is
  // terminated without a further write.
  char* buffer = static_cast<char*>(tirrel::AllocateZeroedBlock(bytes));
  if (!buffer) throw "Allocate memory failure!";
  return buffer;
}

// Takes over the buffer and frees it, so callers must not touch it afterwards. Marking stops at
// the null, which therefore stays unmarked.
const char* PooledWorkingText(char* buffer, bool high) {
  if (high)
    for (char* p = buffer; *p; ++p) *p = static_cast<char>(static_cast<unsigned char>(*p) | 0x80);
  std::string text(buffer);
  tirrel::FreeBlock(buffer);
  return Pool()->Copy(text.c_str());
}

// Decodes length / width groups of digits into the zero-filled buffer, as
// many as it holds; decode gives a group's byte or -1. The number of groups
// in the text, or -1 for a bad size, length or group.
template <class Decode>
int DecodeGroups(const char* text, void* buffer, int size, size_t width, Decode decode) {
  if (size <= 0 || !buffer) return -1;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  // Cleared before the text is checked, so a bad length leaves zeros behind and not old contents.
  // A bad group further on leaves the bytes decoded before it.
  std::memset(out, 0, static_cast<size_t>(size));
  text = OrEmpty(text);
  const size_t length = std::strlen(text);
  if (length % width != 0 || length / width > 0x7FFFFFFF) return -1;
  const size_t n = length / width;
  // Groups past the buffer are counted but not decoded or checked: "0F0G" with room for one byte
  // stores 0x0F and returns 2.
  for (size_t i = 0; i < n && i < static_cast<size_t>(size); ++i) {
    const int value = decode(text + width * i);
    if (value < 0) return -1;
    out[i] = static_cast<unsigned char>(value);
  }
  return static_cast<int>(n);
}

}  // namespace

void CQbxDataConvert::ReleaseItem(void*) {}

bool CQbxDataConvert::IsBlankChar(char c, bool crlf) {
  // Decided before the general test, which counts CR and LF as blanks.
  if (c == '\r' || c == '\n') return crlf;
  return platform::text::IsBlankByte(static_cast<unsigned char>(c));
}

const char* CQbxDataConvert::TrimLeft(const char* text) {
  // What is left is the tail of a C text, so it is a C text itself.
  return Pool()->Copy(platform::text::TrimLeftBlanks(OrEmpty(text)).data());
}

const char* CQbxDataConvert::TrimRight(const char* text) {
  text = OrEmpty(text);
  // The cut end has no null of its own in the source text, so a std::string supplies it.
  return PooledOr(std::string(platform::text::TrimRightBlanks(text)), text);
}

const char* CQbxDataConvert::Trim(const char* text) {
  text = OrEmpty(text);
  return PooledOr(platform::text::RemoveBlanks(text), text);
}

const char* CQbxDataConvert::StrCat(const char* a, const char* b) {
  CQbxString* item = Pool()->GetNewItem();
  const char* joined = item ? item->StrCat(a, b) : nullptr;
  // Unlike the trims there is no argument to fall back on, so a shortage ends the process here.
  if (!joined) CQbxWindowsCtrl::OutMemory();
  return joined;
}

int CQbxDataConvert::GetValue(char c, int base) {
  if (base < 0 || base > 64 || c == '\0') return -1;
  // The search covers only the first base digits, so 'F' is 15 in base 16 but -1 in base 10, and
  // base 0 finds nothing.
  const void* at = std::memchr(kDigits, c, static_cast<size_t>(base));
  return at ? static_cast<int>(static_cast<const char*>(at) - kDigits) : -1;
}

char CQbxDataConvert::GetChar(int value, int base) {
  if (base < 0 || base > 64 || value < 0 || value >= base) return ' ';
  return kDigits[value];
}

const char* CQbxDataConvert::GetString16(const void* data, int count, bool high) {
  // Null data is accepted with a count of 0 and gives an empty text by the normal path.
  if (count < 0 || (!data && count > 0)) return Pool()->Copy("");
  char* buffer = WorkingBuffer(static_cast<size_t>(count) * 2 + 1);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < count; ++i) {
    buffer[2 * i] = kDigits[bytes[i] >> 4];
    buffer[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return PooledWorkingText(buffer, high);
}

int CQbxDataConvert::GetMem16(const char* text, void* buffer, int size, bool high) {
  return DecodeGroups(text, buffer, size, 2, [high](const char* group) {
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      // Marked digits lose the mark; unmarked ones pass as they are.
      char c = group[k];
      if (high) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
      const int digit = CQbxDataConvert::GetValue(c, 16);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  });
}

const char* CQbxDataConvert::GetString10(const void* data, int count, bool high) {
  if (count < 0 || (!data && count > 0)) return Pool()->Copy("");
  char* buffer = WorkingBuffer(static_cast<size_t>(count) * 3 + 1);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < count; ++i) {
    // 255 gives 255 / 100 = 2, 25 % 10 = 5 and 255 % 10 = 5; small values keep their leading
    // zeros, so 1 becomes "001".
    buffer[3 * i] = kDigits[bytes[i] / 100];
    buffer[3 * i + 1] = kDigits[bytes[i] / 10 % 10];
    buffer[3 * i + 2] = kDigits[bytes[i] % 10];
  }
  return PooledWorkingText(buffer, high);
}

int CQbxDataConvert::GetMem10(const char* text, void* buffer, int size, bool high) {
  return DecodeGroups(text, buffer, size, 3, [high](const char* group) {
    int value = 0;
    for (int k = 0; k < 3; ++k) {
      // Marked digits lose 128, so only digits that carry the mark pass.
      int c = static_cast<unsigned char>(group[k]);
      // An unmarked '0' becomes 48 - 128 = -80 and fails the range test below.
      if (high) c -= 128;
      if (c < '0' || c > '9') return -1;
      value = value * 10 + (c - '0');
    }
    // Three digits reach 999, but a byte ends at 255.
    return value > 255 ? -1 : value;
  });
}

const char* CQbxDataConvert::GetString64(const uint32_t* words, int count, bool high) {
  if (count < 0 || (!words && count > 0)) return Pool()->Copy("");
  char* buffer = WorkingBuffer(static_cast<size_t>(count) * 6 + 1);
  for (int i = 0; i < count; ++i) {
    const uint32_t w = words[i];
    // The first digit carries the top two bits, the other five six each.
    buffer[6 * i] = kDigits[w >> 30];
    // The shifts run 24, 18, 12, 6, 0. With the two top bits written first, 0xFFFFFFFF becomes 3
    // and five times 63, "3*****".
    for (int k = 1; k < 6; ++k) buffer[6 * i + k] = kDigits[(w >> (30 - 6 * k)) & 0x3F];
  }
  return PooledWorkingText(buffer, high);
}

int CQbxDataConvert::GetMem64(const char* text, uint32_t* words, int count, bool high) {
  if (count > 0 && !words) return -1;
  // Clearing comes before the length check, so a refused length still leaves zeros.
  if (count > 0) std::memset(words, 0, static_cast<size_t>(count) * sizeof(uint32_t));
  text = OrEmpty(text);
  const size_t length = std::strlen(text);
  if (length % 6 != 0) return -1;
  const size_t n = length / 6;
  if (n > 0x7FFFFFFF) return -1;
  // A negative count only asks how many words the text holds; its characters are not checked.
  if (count < 0) return static_cast<int>(n);
  for (size_t i = 0; i < n && i < static_cast<size_t>(count); ++i) {
    uint32_t value = 0;
    for (int k = 0; k < 6; ++k) {
      char c = text[6 * i + k];
      if (high) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
      const int digit = GetValue(c, 64);
      if (digit < 0) return -1;
      value = value * 64 + static_cast<uint32_t>(digit);
    }
    words[i] = value;
  }
  return static_cast<int>(n);
}
