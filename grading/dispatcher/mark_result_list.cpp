/*
 * Builds and reads back the byte block of marking results. Records are encoded field by field at
 * fixed offsets into a small image, and Append adds that image to the end of the block. The block
 * holds no index, so GetTotal and GetItemScore find a record by walking from the start and using
 * each section's item count to reach the next section. Sections and items must therefore be added
 * in reading order, each section directly before its items, with a count that matches them.
 */
#include "grading/dispatcher/mark_result_list.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {

// Shifting an unsigned copy makes the bytes independent of the host's byte order and keeps
// negative values exact: -2 is stored as FE FF FF FF.
void PutInt32(uint8_t* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t GetInt32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(v);
}
// The bit pattern goes through memcpy because reading a float through an integer pointer would be
// undefined behaviour.
void PutFloat(uint8_t* p, float value) {
  static_assert(sizeof(float) == 4);
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  PutInt32(p, static_cast<int32_t>(bits));
}
float GetFloat(const uint8_t* p) {
  uint32_t bits = static_cast<uint32_t>(GetInt32(p));
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}
// A field as stored: up to its first NUL, then zeros.
void PutField(uint8_t* p, const char* field, size_t width) {
  // Stopping at width - 1 leaves at least one zero byte, so the stored field is terminated even
  // when the source array has no NUL.
  size_t n = strnlen(field, width - 1);
  std::memset(p, 0, width);
  std::memcpy(p, field, n);
}
void GetField(char* field, const uint8_t* p, size_t width) {
  std::memset(field, 0, width);
  size_t n = strnlen(reinterpret_cast<const char*>(p), width - 1);
  std::memcpy(field, p, n);
}

}  // namespace

void SetResultText(char* field, size_t width, std::string_view text) {
  std::memset(field, 0, width);
  // Cut to the field, never inside a double-byte character.
  size_t n = 0;
  // Steps over whole characters: a byte from 0x81 up takes the following byte with it. With width
  // 8 and "ab" followed by three two-byte characters, n goes 1, 2, 4, 6; the next step would reach
  // 8, past the limit of 7, so 6 bytes are kept.
  while (n < text.size()) {
    size_t step = (static_cast<unsigned char>(text[n]) >= 0x81 && n + 1 < text.size()) ? 2 : 1;
    if (n + step > width - 1) break;
    n += step;
  }
  if (n) std::memcpy(field, text.data(), n);
}

void EncodeSection(const MarkResultSection& s, uint8_t out[kMarkResultSectionSize]) {
  PutInt32(out + 0, s.CategoryType);
  PutField(out + 4, s.CategoryName, sizeof s.CategoryName);
  PutInt32(out + 48, s.ItemCount);
}

MarkResultSection DecodeSection(const uint8_t in[kMarkResultSectionSize]) {
  MarkResultSection s;
  s.CategoryType = GetInt32(in + 0);
  GetField(s.CategoryName, in + 4, sizeof s.CategoryName);
  s.ItemCount = GetInt32(in + 48);
  return s;
}

// Each offset is the sum of the widths before it: 4 + 32 = 36 for KindCode, 40 + 44 = 84 for
// TopicIndex. GetTotal and GetItemScore read Score at 96 directly, so a layout change must reach
// them and DecodeItem too.
void EncodeItem(const MarkResultItem& item, uint8_t out[kMarkResultItemSize]) {
  PutInt32(out + 0, item.Sequence);
  PutField(out + 4, item.Tag, sizeof item.Tag);
  PutInt32(out + 36, item.KindCode);
  PutField(out + 40, item.CategoryName, sizeof item.CategoryName);
  PutInt32(out + 84, item.TopicIndex);
  PutInt32(out + 88, item.SubIndex);
  PutFloat(out + 92, item.FullScore);
  PutFloat(out + 96, item.Score);
}

MarkResultItem DecodeItem(const uint8_t in[kMarkResultItemSize]) {
  MarkResultItem item;
  item.Sequence = GetInt32(in + 0);
  GetField(item.Tag, in + 4, sizeof item.Tag);
  item.KindCode = GetInt32(in + 36);
  GetField(item.CategoryName, in + 40, sizeof item.CategoryName);
  item.TopicIndex = GetInt32(in + 84);
  item.SubIndex = GetInt32(in + 88);
  item.FullScore = GetFloat(in + 92);
  item.Score = GetFloat(in + 96);
  return item;
}

CMarkResultList::~CMarkResultList() = default;

bool CMarkResultList::Append(const uint8_t* record, size_t size) {
  // The block grows by exactly one record.
  std::vector<uint8_t> grown(m_nSize + size, 0);
  if (m_nSize) std::memcpy(grown.data(), m_pData.data(), m_nSize);
  std::memcpy(grown.data() + m_nSize, record, size);
  m_pData.swap(grown);
  m_nSize = static_cast<unsigned>(m_pData.size());
  return true;
}

bool CMarkResultList::AddSection(MarkResultSection section) {
  uint8_t image[kMarkResultSectionSize];
  EncodeSection(section, image);
  return Append(image, sizeof image);
}

bool CMarkResultList::AddItem(MarkResultItem item) {
  uint8_t image[kMarkResultItemSize];
  EncodeItem(item, image);
  return Append(image, sizeof image);
}

bool CMarkResultList::Clear() {
  // Swapping with an empty vector also releases the memory, which clear() alone need not do.
  std::vector<uint8_t>().swap(m_pData);
  m_nSize = 0;
  return true;
}

bool CMarkResultList::CopyOut(void* buffer, unsigned size) const {
  // An empty list is refused even for size 0, so true means that records were copied.
  if (m_nSize == 0 || buffer == nullptr || size != m_nSize) return false;
  std::memcpy(buffer, m_pData.data(), m_nSize);
  return true;
}

double CMarkResultList::GetTotal(int sectionCount) const {
  double sum = 0.0;
  size_t at = 0;
  for (int s = 0; s < sectionCount; ++s) {
    if (at + kMarkResultSectionSize > m_nSize) break;
    // The item count sits at offset 48 of the section record. A section with 2 items takes 52 +
    // 200 bytes, so the next one starts at 252.
    int32_t items = GetInt32(&m_pData[at + 48]);
    at += kMarkResultSectionSize;
    for (int32_t i = 0; i < items; ++i) {
      // A count larger than the stored items ends the walk with the sum so far.
      if (at + kMarkResultItemSize > m_nSize) return sum;
      sum += GetFloat(&m_pData[at + 96]);
      at += kMarkResultItemSize;
    }
  }
  return sum;
}

bool CMarkResultList::SetData(const void* source, unsigned length) {
  if (length == 0 || source == nullptr) return false;
  const uint8_t* p = static_cast<const uint8_t*>(source);
  // The bytes are taken without checking their structure; the walking methods do their own bounds
  // checks.
  m_pData.assign(p, p + length);
  m_nSize = length;
  return true;
}

bool CMarkResultList::GetItemScore(int section, int item, float* score) const {
  if (section < 0 || item < 0 || score == nullptr) return false;
  size_t at = 0;
  for (int s = 0; s < section; ++s) {
    if (at + kMarkResultSectionSize > m_nSize) return false;
    int32_t items = GetInt32(&m_pData[at + 48]);
    // A negative count would turn into a huge size_t in the multiplication below and spoil the
    // offset.
    if (items < 0) return false;
    at += kMarkResultSectionSize + static_cast<size_t>(items) * kMarkResultItemSize;
  }
  if (at + kMarkResultSectionSize > m_nSize) return false;
  int32_t items = GetInt32(&m_pData[at + 48]);
  // Without this check an item number past the section's end would read the bytes of the next
  // section as an item.
  if (item >= items) return false;
  at += kMarkResultSectionSize + static_cast<size_t>(item) * kMarkResultItemSize;
  if (at + kMarkResultItemSize > m_nSize) return false;
  *score = GetFloat(&m_pData[at + 96]);
  return true;
}

}  // namespace quillon
