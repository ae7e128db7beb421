// Records of the paper files SysMenu.tts and KSSJ.TTS.
//
// All integers are 32-bit little-endian, signed. The paper key is one byte;
// a scrambled byte is the plain byte XOR the key. Exactly these bytes are
// scrambled: bytes 0..30 of a SysMenu record's name, all 68 bytes of the
// KSHEAD, bytes 0 and 1 of each answer slot of a question record, and every
// byte of every question text. Everything else is stored plain.
//
// SysMenu.tts: int32 count n, then n records of 44 bytes (4 + 44 * n bytes).
// KSSJ.TTS: KSHEAD at 0; category blocks and texts wherever the offsets
// point. A list block (types 0..3, 5..7) is an int32 question count, a
// 10-byte score text and 184-byte question records from block + 14; an
// operation block (type 4) is a 54-byte head followed by its text.
//
// The Encode/Decode functions copy bytes only; scrambling is separate
// (ScrambleBytes), so that a record can be examined as stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace foundation {

// Category types of SysMenu.tts.
enum : int32_t {
  kCategorySingleChoice = 0,
  kCategoryMultipleChoice = 1,
  kCategoryChoiceFillIn = 2,
  kCategoryTrueFalse = 3,
  kCategoryOperation = 4,
  kCategoryFillIn = 5,
  kCategoryProgramFillIn = 6,
  kCategoryNetwork = 7,
  kCategoryNone = -1,
};
// The operation kind of Chinese-character entry (its text is shown whole).
constexpr int32_t kKindChineseInput = 1;

// True for the category types whose block is a question list.
bool IsListCategory(int32_t type);
// True for the fill-in lists (choice fill-in, fill-in, programming fill-in,
// network application): questions of one or more blanks.
bool IsFillInCategory(int32_t type);

// XORs every byte of the range with key.
void ScrambleBytes(void* data, size_t size, uint8_t key);

// Little-endian int32 at p.
int32_t ReadInt32(const uint8_t* p);
void WriteInt32(uint8_t* p, int32_t value);

// A NUL-terminated text in a fixed field of width bytes (never read past
// it), and the reverse: the text cut to width - 1 bytes, NUL-padded.
std::string FieldText(const uint8_t* field, size_t width);
void SetFieldText(uint8_t* field, size_t width, std::string_view text);

// A 10-byte score text (decimal text): all ten bytes may hold characters,
// so it ends at the first NUL or after ten. Writing cuts it to ten bytes.
std::string ScoreFieldText(const uint8_t* field);
void SetScoreField(uint8_t* field, std::string_view text);

// --- SysMenu.tts ------------------------------------------------------------
constexpr size_t kSysMenuCountSize = 4;
constexpr size_t kSysMenuRecordSize = 44;
constexpr size_t kSysMenuScrambledBytes = 31;  // name bytes 0..30

struct SysMenuRecord {
  char name[32];
  int32_t type;
  int32_t subKind;  // the kind code
  int32_t offset;   // of the category's block in KSSJ.TTS
};
static_assert(sizeof(SysMenuRecord) == kSysMenuRecordSize);

void EncodeSysMenuRecord(const SysMenuRecord& record, uint8_t out[kSysMenuRecordSize]);
SysMenuRecord DecodeSysMenuRecord(const uint8_t in[kSysMenuRecordSize]);
// Offset of record i in SysMenu.tts.
constexpr int64_t SysMenuRecordOffset(int64_t index) { return 4 + 44 * index; }

// --- KSHEAD -----------------------------------------------------------------
constexpr size_t kKsHeadSize = 68;

struct KSHEAD {
  char reserved[11];
  char candidateId[32];  // the admission ticket number
  char examFlag[21];     // the last 19 characters of the exam's identifier
  int32_t paperNumber;
};
static_assert(sizeof(KSHEAD) == kKsHeadSize);

// The exam flag as the header keeps it, and so as a header is compared
// with it: blanks trimmed, then its last 19 characters.
std::string KsHeadFlag(std::string_view testflag);

void EncodeKsHead(const KSHEAD& head, uint8_t out[kKsHeadSize]);
KSHEAD DecodeKsHead(const uint8_t in[kKsHeadSize]);

// --- Question list blocks ---------------------------------------------------
constexpr size_t kListHeadSize = 14;  // int32 count + 10-byte score text
constexpr size_t kScoreTextSize = 10;
constexpr size_t kQuestionRecordSize = 184;
constexpr size_t kAnswerSlots = 10;
constexpr size_t kTagSize = 32;

// Offset of question j of the list block at blockOffset.
constexpr int64_t QuestionRecordOffset(int64_t blockOffset, int64_t question) {
  return blockOffset + 14 + 184 * question;
}

// A 184-byte question record, kept as stored; the slot bytes are read and
// written as stored (scrambled), the caller applies the key.
struct QuestionRecord {
  std::array<uint8_t, kQuestionRecordSize> bytes{};

  int32_t textOffset() const { return ReadInt32(&bytes[0]); }
  int32_t textLength() const { return ReadInt32(&bytes[4]); }
  uint8_t slotCount() const { return bytes[8]; }
  // Byte 0 (the candidate's answer) and byte 1 (the standard answer) of slot k.
  uint8_t candidateByte(size_t k) const { return bytes[20 + 12 * k]; }
  uint8_t standardByte(size_t k) const { return bytes[21 + 12 * k]; }
  int32_t electiveMark() const { return ReadInt32(&bytes[132]); }
  int32_t subIndex() const { return ReadInt32(&bytes[136]); }
  std::string scoreText() const { return ScoreFieldText(&bytes[140]); }
  std::string tag() const { return FieldText(&bytes[150], kTagSize); }

  void setTextOffset(int32_t v) { WriteInt32(&bytes[0], v); }
  void setTextLength(int32_t v) { WriteInt32(&bytes[4], v); }
  void setSlotCount(uint8_t v) { bytes[8] = v; }
  void setCandidateByte(size_t k, uint8_t v) { bytes[20 + 12 * k] = v; }
  void setStandardByte(size_t k, uint8_t v) { bytes[21 + 12 * k] = v; }
  void setElectiveMark(int32_t v) { WriteInt32(&bytes[132], v); }
  void setSubIndex(int32_t v) { WriteInt32(&bytes[136], v); }
  void setScoreText(std::string_view text) { SetScoreField(&bytes[140], text); }
  void setTag(std::string_view text) { SetFieldText(&bytes[150], kTagSize, text); }
};
static_assert(sizeof(QuestionRecord) == kQuestionRecordSize);

// --- Operation question blocks ----------------------------------------------
constexpr size_t kOperationHeadSize = 54;

struct OperationQuestionHead {
  int32_t textLength = 0;
  std::string fullScoreText;  // at most 10 characters
  int32_t topicIndex = 0;
  int32_t subIndex = 0;
  std::string tag;  // at most 31 characters
};

void EncodeOperationHead(const OperationQuestionHead& head, uint8_t out[kOperationHeadSize]);
OperationQuestionHead DecodeOperationHead(const uint8_t in[kOperationHeadSize]);

}  // namespace foundation
