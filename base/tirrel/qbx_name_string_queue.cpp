/*
 * Stores name and value pairs as packed records in the items of the base list. Writing goes
 * through the static SetValue, which builds a record in a scratch block, and the member SetValue
 * then puts it into a found or new item. Reading goes through ReadPair, which checks the record
 * before it hands out pointers into the item's block. Such pointers hold only until that pair is
 * set again or its item is deleted.
 */
#include "base/tirrel/qbx_name_string_queue.h"

#include <cstring>
#include <string>

#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/text/text.h"

namespace {

bool IsNameSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string Standard(const char* name) {
  if (!name) return std::string();
  const char* begin = name;
  const char* end = name + std::strlen(name);
  while (begin < end && IsNameSpace(*begin)) ++begin;
  while (end > begin && IsNameSpace(end[-1])) --end;
  return std::string(begin, end);
}

// The name and value of a pair record, checked against the block's size.
bool ReadPair(const CQbxSingleLinkQueueItem* item, const char** name, const char** value) {
  if (!item) return false;
  int32_t size = 0;
  const char* data = static_cast<const char*>(item->GetData(&size));
  // Ten bytes is the smallest record: two 4-byte lengths and the terminators of an empty name and
  // an empty value.
  if (!data || size < 10) return false;
  int32_t n = 0, v = 0;
  std::memcpy(&n, data, 4);
  std::memcpy(&v, data + 4, 4);
  // The sum is taken in 64 bits because two large lengths would overflow an int32. For "ab" and
  // "xyz" it is 2 + 3 + 10 = 15, the terminators are at offsets 10 and 14, and the value starts at
  // 11.
  if (n < 0 || v < 0 || static_cast<int64_t>(n) + v + 10 > size) return false;
  if (data[8 + n] != '\0' || data[9 + n + v] != '\0') return false;
  *name = data + 8;
  *value = data + 9 + n;
  return true;
}

}  // namespace

CQbxNameStringQueue::CQbxNameStringQueue() {}

CQbxNameStringQueue::CQbxNameStringQueue(const CQbxNameStringQueue& other) : CQbxSingleLinkQueue(other) {}

CQbxNameStringQueue::~CQbxNameStringQueue() {}

const char* CQbxNameStringQueue::StandNameString(const char* name) {
  // The text lives in a string of the rotating pool, so later pooled calls will overwrite it; a
  // caller that needs it longer must copy it.
  return CQbxStringQueue::GetDefaultObject()->Copy(Standard(name).c_str());
}

bool CQbxNameStringQueue::SetValue(CQbxMemoryPtr& block, const char* name, const char* value) {
  if (!name) name = "";
  if (!value) value = "";
  const size_t n = std::strlen(name), v = std::strlen(value);
  if (n + v + 13 > 0x7FFFFFFF) return false;
  // The zero fill supplies both terminators and the bytes behind the value, so only the lengths
  // and characters are copied in.
  std::string record(n + v + 13, '\0');
  const int32_t n32 = static_cast<int32_t>(n), v32 = static_cast<int32_t>(v);
  std::memcpy(record.data(), &n32, 4);
  std::memcpy(record.data() + 4, &v32, 4);
  std::memcpy(record.data() + 8, name, n);
  std::memcpy(record.data() + 9 + n, value, v);
  return block.SetValue(record.data(), static_cast<int>(record.size())) == static_cast<int>(record.size());
}

int CQbxNameStringQueue::FindItem(const char* name) const {
  const std::string wanted = Standard(name);
  for (int index = 0;; ++index) {
    CQbxSingleLinkQueueItem* item = CQbxSingleLinkQueue::GetItem(index);
    if (!item) return -1;
    const char *itemName = nullptr, *itemValue = nullptr;
    // A record that fails the check is passed over but still counts as an index, so the result
    // fits GetItemName and GetItemValue.
    if (ReadPair(item, &itemName, &itemValue) && platform::text::EqualsNoCase(itemName, wanted)) return index;
  }
}

bool CQbxNameStringQueue::SetValue(const char* name, const char* value) {
  const std::string standard = Standard(name);
  CQbxMemoryPtr record;
  // Building the record first means a failure here leaves the list untouched. It also copies the
  // value before any item changes, so a value obtained from GetValue may be passed in.
  if (!SetValue(record, standard.c_str(), value)) return false;
  const int index = FindItem(standard.c_str());
  if (index >= 0) return CQbxSingleLinkQueue::GetItem(index)->SetData(record.GetBuffer(), record.GetSize());
  CQbxSingleLinkQueueItem* item = AppendItem();
  if (!item) return false;
  if (item->SetData(record.GetBuffer(), record.GetSize())) return true;
  // Takes the new item out again, so a failed call leaves no item without a record.
  DeleteItem(item);
  return false;
}

const char* CQbxNameStringQueue::GetValue(const char* name) const {
  // An absent name gives index -1, for which the base GetItem returns null and ReadPair fails, so
  // the result is null.
  return GetItemValue(FindItem(name));
}

const char* CQbxNameStringQueue::GetItemName(int index) const {
  const char *name = nullptr, *value = nullptr;
  return ReadPair(CQbxSingleLinkQueue::GetItem(index), &name, &value) ? name : nullptr;
}

const char* CQbxNameStringQueue::GetItemValue(int index) const {
  const char *name = nullptr, *value = nullptr;
  return ReadPair(CQbxSingleLinkQueue::GetItem(index), &name, &value) ? value : nullptr;
}

CQbxNameStringQueue& CQbxNameStringQueue::operator=(const CQbxNameStringQueue& other) {
  CQbxSingleLinkQueue::operator=(other);
  return *this;
}

const char* CQbxNameStringQueue::Dump(bool show) {
  const int count = GetCount();
  std::string text = tirrel::FormatText("Items=%d\r\n", count);
  for (int i = 0; i < count; ++i) {
    const char* name = GetItemName(i);
    const char* value = GetItemValue(i);
    text += tirrel::FormatText("Item%d={%s,%s}\r\n", i, name ? name : "", value ? value : "");
  }
  return tirrel::PooledDump(text, show);
}
