// The results buffer handed to the marking's caller: for every category of
// the paper, in SysMenu order, one 52-byte section record followed by one
// 100-byte item record per question of that category.
//
// Section (52 bytes): int32 CategoryType, char[44] CategoryName, int32
// ItemCount (items that follow). Item (100 bytes): int32 Sequence,
// char[32] Tag, int32 KindCode, char[44] CategoryName, int32 TopicIndex,
// int32 SubIndex, float FullScore, float Score. Integers are little-endian,
// scores IEEE single precision, texts GBK and NUL-terminated inside their
// fields (the rest of a field is zero; a text that does not fit is cut to
// the field's width - 1).
//
// The caller sizes its buffer as categories * 52 + questions * 100 bytes;
// CopyOut copies only into a buffer of exactly the produced size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct MarkResultSection {
  int32_t CategoryType = 0;
  char CategoryName[44] = {};
  int32_t ItemCount = 0;
};

struct MarkResultItem {
  int32_t Sequence = 0;
  char Tag[32] = {};
  int32_t KindCode = 0;
  char CategoryName[44] = {};
  int32_t TopicIndex = 0;
  int32_t SubIndex = 0;
  float FullScore = 0.0f;
  float Score = 0.0f;
};

constexpr size_t kMarkResultSectionSize = 52;
constexpr size_t kMarkResultItemSize = 100;

// Little-endian images of the records.
void EncodeSection(const MarkResultSection& section, uint8_t out[kMarkResultSectionSize]);
MarkResultSection DecodeSection(const uint8_t in[kMarkResultSectionSize]);
void EncodeItem(const MarkResultItem& item, uint8_t out[kMarkResultItemSize]);
MarkResultItem DecodeItem(const uint8_t in[kMarkResultItemSize]);

// Copies text into a fixed field: cut to width - 1 bytes, zero-padded.
void SetResultText(char* field, size_t width, std::string_view text);

class CMarkResultList {
 public:
  CMarkResultList() = default;
  virtual ~CMarkResultList();
  CMarkResultList(const CMarkResultList&) = delete;
  CMarkResultList& operator=(const CMarkResultList&) = delete;

  bool AddSection(MarkResultSection section);
  bool AddItem(MarkResultItem item);
  bool Clear();
  // Copies the block only when size equals the produced size and the block
  // exists; otherwise the buffer is untouched and the result false.
  bool CopyOut(void* buffer, unsigned size) const;
  // Sum of Score over the items of the first sectionCount sections; never
  // reads past the produced size.
  double GetTotal(int sectionCount) const;
  // Replaces the block by a copy of length bytes (false and no change for 0
  // or a null source).
  bool SetData(const void* source, unsigned length);
  // Score of item number item of the section after skipping section
  // sections; false when the walk leaves the block.
  bool GetItemScore(int section, int item, float* score) const;

  const uint8_t* data() const { return m_pData.empty() ? nullptr : m_pData.data(); }
  unsigned size() const { return m_nSize; }

 private:
  bool Append(const uint8_t* record, size_t size);

  std::vector<uint8_t> m_pData;  // exactly m_nSize bytes
  unsigned m_nSize = 0;
};

}  // namespace quillon
