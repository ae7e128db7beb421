/*
 * Keeps name and value texts in one allocated block, a header followed by slots, and looks names
 * up by a linear search. A slot owns its two CQbxString objects, so releasing a list means
 * deleting the texts first and the block second. SetNameValue creates the object's own list on
 * first use and doubles it when full. The static methods do the same allocating and releasing for
 * lists held by a caller.
 */
#include "base/tirrel/qbx_name_variables.h"

#include <cstring>
#include <new>

#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/qbx_string.h"
#include "platform/text/text.h"

namespace {

constexpr int kMinimumCapacity = 10;

size_t ListBytes(int32_t capacity) {
  return sizeof(SNameVariablesList) + static_cast<size_t>(capacity) * sizeof(SNameVariablesSlot);
}

CQbxString* NewText(const char* text) {
  CQbxString* s = new (std::nothrow) CQbxString();
  if (s && !s->SetData(text ? text : "")) {
    delete s;
    s = nullptr;
  }
  return s;
}

}  // namespace

CQbxNameVariables::CQbxNameVariables() : m_List(nullptr) {}

CQbxNameVariables::CQbxNameVariables(const CQbxNameVariables& other) : m_List(nullptr) { *this = other; }

CQbxNameVariables::~CQbxNameVariables() { Free(m_List); }

SNameVariablesList* CQbxNameVariables::AllocateList(int n) {
  const int32_t capacity = n < kMinimumCapacity ? kMinimumCapacity : n;
  // Keeps the byte count of the whole block within the range of a 32-bit int; the division avoids
  // an overflow in the test itself.
  if (capacity > (0x7FFFFFFF - static_cast<int32_t>(sizeof(SNameVariablesList))) /
                     static_cast<int32_t>(sizeof(SNameVariablesSlot)))
    return nullptr;
  auto* list = static_cast<SNameVariablesList*>(tirrel::AllocateZeroedBlock(ListBytes(capacity)));
  if (list) list->capacity = capacity;
  return list;
}

bool CQbxNameVariables::Allocate(SNameVariablesList*& list, int n) {
  // With a capacity of 110 a request for 11 to 109 keeps the list. 110 is too many, and 10 or
  // fewer replaces it because the list is then too large. The 64-bit sum cannot overflow for a
  // large n.
  if (list && n < list->capacity && static_cast<int64_t>(list->capacity) < static_cast<int64_t>(n) + 100)
    return true;
  // The replaced list is released, texts included; its owner asked for a
  // fresh table.
  SNameVariablesList* fresh = AllocateList(n);
  Free(list);
  list = fresh;
  return list != nullptr;
}

void CQbxNameVariables::FreeBuffer(SNameVariablesList* list) {
  if (!list) return;
  SNameVariablesSlot* slots = list->Slots();
  // Runs to the capacity and not to the count, so texts in slots behind the count are released
  // too.
  for (int32_t i = 0; i < list->capacity; ++i) {
    delete slots[i].name;
    delete slots[i].value;
    slots[i].name = nullptr;
    slots[i].value = nullptr;
  }
  list->count = 0;
}

bool CQbxNameVariables::Free(SNameVariablesList*& list) {
  // The texts are reached through the block, so they must go before it does.
  FreeBuffer(list);
  tirrel::FreeBlock(list);
  list = nullptr;
  return true;
}

SNameVariablesList* CQbxNameVariables::GetCurrentPtr(SNameVariablesList* list) { return list ? list : m_List; }

int CQbxNameVariables::FindItem(const char* name, SNameVariablesList* list) {
  SNameVariablesList* current = GetCurrentPtr(list);
  if (!current || !name) return -1;
  const SNameVariablesSlot* slots = current->Slots();
  // A list may come from the caller, so a count above the capacity is cut to keep the search
  // inside the block.
  const int32_t used = current->count < current->capacity ? current->count : current->capacity;
  for (int32_t i = 0; i < used; ++i)
    if (slots[i].name && platform::text::EqualsNoCase(slots[i].name->c_str(), name)) return i;
  return -1;
}

bool CQbxNameVariables::SetNameValue(const char* name, const char* value, SNameVariablesList* list) {
  if (!name) return false;
  SNameVariablesList* current = GetCurrentPtr(list);
  if (!current) {
    m_List = AllocateList(kMinimumCapacity);
    current = m_List;
    if (!current) return false;
  }
  const int index = FindItem(name, current);
  if (index >= 0) {
    SNameVariablesSlot& slot = current->Slots()[index];
    if (!slot.value) slot.value = NewText(value);
    return slot.value && slot.value->SetData(value ? value : "") != nullptr;
  }
  if (current->count >= current->capacity) {
    // A caller's list cannot grow, because the caller would be left with a pointer to the released
    // block.
    if (current != m_List) return false;
    // Grow the own list: the slots move, their texts stay.
    SNameVariablesList* grown = AllocateList(current->capacity * 2);
    if (!grown) return false;
    std::memcpy(grown->Slots(), current->Slots(), static_cast<size_t>(current->capacity) * sizeof(SNameVariablesSlot));
    grown->count = current->count;
    // Only the block is released. Free would also delete the texts that the grown list now points
    // to.
    tirrel::FreeBlock(current);
    m_List = current = grown;
  }
  SNameVariablesSlot& slot = current->Slots()[current->count];
  // Both texts are made before the slot is touched, so a shortage leaves the list and its count as
  // they were. Deleting the one that is null does nothing.
  CQbxString* newName = NewText(name);
  CQbxString* newValue = NewText(value);
  if (!newName || !newValue) {
    delete newName;
    delete newValue;
    return false;
  }
  delete slot.name;
  delete slot.value;
  slot.name = newName;
  slot.value = newValue;
  ++current->count;
  return true;
}

CQbxNameVariables& CQbxNameVariables::operator=(const CQbxNameVariables& other) {
  if (this == &other) return *this;
  Free(m_List);
  if (!other.m_List) return *this;
  m_List = AllocateList(other.m_List->capacity);
  if (!m_List) return *this;
  m_List->count = other.m_List->count;
  const SNameVariablesSlot* from = other.m_List->Slots();
  SNameVariablesSlot* to = m_List->Slots();
  // Every text is duplicated, since sharing the pointers would make both objects delete the same
  // strings.
  for (int32_t i = 0; i < other.m_List->capacity; ++i) {
    if (from[i].name) to[i].name = NewText(from[i].name->c_str());
    if (from[i].value) to[i].value = NewText(from[i].value->c_str());
  }
  return *this;
}
