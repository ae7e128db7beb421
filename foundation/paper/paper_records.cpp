/*
 * Converts the paper files' fixed-layout records between raw bytes and structs, and holds the
 * small field, key and category helpers that go with them. Integers go through ReadInt32 and
 * WriteInt32, low byte first, and texts sit in fields of fixed width. The encode and decode
 * functions know nothing of the key, so a caller unscrambles a scrambled record before decoding
 * it, as DumpPaper does, and scrambles it after encoding.
 */
#include "foundation/paper/paper_records.h"

#include <algorithm>
#include <cstring>

#include "platform/text/blank_text.h"

namespace foundation {

bool IsListCategory(int32_t type) {
  return (type >= kCategorySingleChoice && type <= kCategoryTrueFalse) ||
         (type >= kCategoryFillIn && type <= kCategoryNetwork);
}

bool IsFillInCategory(int32_t type) {
  return type == kCategoryChoiceFillIn || (type >= kCategoryFillIn && type <= kCategoryNetwork);
}

// XOR undoes itself, so one call scrambles and a second with the same key restores: 0x41 under key
// 0xA7 becomes 0xE6, and 0xE6 becomes 0x41 again.
void ScrambleBytes(void* data, size_t size, uint8_t key) {
  auto* p = static_cast<uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) p[i] ^= key;
}

int32_t ReadInt32(const uint8_t* p) {
  // Widening to unsigned first keeps a top byte of 0x80 or more from being shifted into an int's
  // sign bit; C0 1D FE FF gives 0xFFFE1DC0, which is -123456.
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

void WriteInt32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

std::string KsHeadFlag(std::string_view testflag) {
  const std::string_view flag = platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(testflag));
  // The end of an overlong flag is kept, not its start: 25 characters lose their first 6.
  return std::string(flag.size() > 19 ? flag.substr(flag.size() - 19) : flag);
}

std::string FieldText(const uint8_t* field, size_t width) {
  const auto* begin = reinterpret_cast<const char*>(field);
  const auto* nul = static_cast<const char*>(std::memchr(begin, 0, width));
  // A field with no NUL is full and yields all width bytes.
  return std::string(begin, nul ? static_cast<size_t>(nul - begin) : width);
}

void SetFieldText(uint8_t* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  if (width == 0) return;
  // One byte is held back for the NUL, so a longer text is cut to width - 1 bytes.
  std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

std::string ScoreFieldText(const uint8_t* field) { return FieldText(field, kScoreTextSize); }

void SetScoreField(uint8_t* field, std::string_view text) {
  std::memset(field, 0, kScoreTextSize);
  // Unlike in SetFieldText, the text may fill the whole field with no NUL after it; ScoreFieldText
  // can still read it because FieldText stops at the width.
  std::memcpy(field, text.data(), std::min(text.size(), kScoreTextSize));
}

void EncodeSysMenuRecord(const SysMenuRecord& record, uint8_t out[kSysMenuRecordSize]) {
  std::memcpy(out, record.name, sizeof record.name);
  WriteInt32(out + 32, record.type);
  WriteInt32(out + 36, record.subKind);
  WriteInt32(out + 40, record.offset);
}

SysMenuRecord DecodeSysMenuRecord(const uint8_t in[kSysMenuRecordSize]) {
  SysMenuRecord r;
  std::memcpy(r.name, in, sizeof r.name);
  r.type = ReadInt32(in + 32);
  r.subKind = ReadInt32(in + 36);
  r.offset = ReadInt32(in + 40);
  return r;
}

void EncodeKsHead(const KSHEAD& head, uint8_t out[kKsHeadSize]) {
  std::memcpy(out, head.reserved, 11);
  std::memcpy(out + 11, head.candidateId, 32);
  std::memcpy(out + 43, head.examFlag, 21);
  WriteInt32(out + 64, head.paperNumber);
}

KSHEAD DecodeKsHead(const uint8_t in[kKsHeadSize]) {
  KSHEAD h;
  std::memcpy(h.reserved, in, 11);
  std::memcpy(h.candidateId, in + 11, 32);
  std::memcpy(h.examFlag, in + 43, 21);
  h.paperNumber = ReadInt32(in + 64);
  return h;
}

void EncodeOperationHead(const OperationQuestionHead& head, uint8_t out[kOperationHeadSize]) {
  std::memset(out, 0, kOperationHeadSize);
  WriteInt32(out, head.textLength);
  SetScoreField(out + 4, head.fullScoreText);
  WriteInt32(out + 14, head.topicIndex);
  WriteInt32(out + 18, head.subIndex);
  SetFieldText(out + 22, kTagSize, head.tag);
}

OperationQuestionHead DecodeOperationHead(const uint8_t in[kOperationHeadSize]) {
  OperationQuestionHead h;
  h.textLength = ReadInt32(in);
  h.fullScoreText = ScoreFieldText(in + 4);
  h.topicIndex = ReadInt32(in + 14);
  h.subIndex = ReadInt32(in + 18);
  h.tag = FieldText(in + 22, kTagSize);
  return h;
}

}  // namespace foundation
