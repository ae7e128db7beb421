// CQbxNameVariables: a table of name/value slots. The list block is
//   int32 count (slots in use), int32 capacity, then capacity slots of two
//   pointers (an owned name and an owned value text, both null when empty).
// Members that take a list pointer work on that list, or on the object's
// own list when it is null.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class CQbxString;

struct SNameVariablesSlot {
  CQbxString* name;
  CQbxString* value;
};

struct SNameVariablesList {
  int32_t count;
  int32_t capacity;
  // The slots follow the header in the same block.
  SNameVariablesSlot* Slots() { return reinterpret_cast<SNameVariablesSlot*>(this + 1); }
  const SNameVariablesSlot* Slots() const { return reinterpret_cast<const SNameVariablesSlot*>(this + 1); }
};
static_assert(sizeof(SNameVariablesList) % alignof(SNameVariablesSlot) == 0);

class TIRREL_API CQbxNameVariables {
 public:
  CQbxNameVariables();  // no list
  CQbxNameVariables(const CQbxNameVariables& other);
  ~CQbxNameVariables();

  // A zero-filled list with capacity n, at least 10; null when short of memory.
  static SNameVariablesList* AllocateList(int n);
  // Keeps the present list when n < capacity < n + 100; otherwise releases
  // it and stores a new list for n (false and null when none can be had).
  static bool Allocate(SNameVariablesList*& list, int n);
  // Releases the texts of every slot; the slots become empty, count 0.
  static void FreeBuffer(SNameVariablesList* list);
  // FreeBuffer, then releases the list; the pointer becomes null.
  static bool Free(SNameVariablesList*& list);

  // Index of the first slot (below the count) whose name equals the name
  // without regard to case; -1 when absent or without list.
  int FindItem(const char* name, SNameVariablesList* list = nullptr);
  // Replaces the value of a found name, else fills the next slot, growing
  // the list (the object's own list only) when it is full. False for a
  // null name, a full given list or a shortage of memory.
  bool SetNameValue(const char* name, const char* value, SNameVariablesList* list = nullptr);
  CQbxNameVariables& operator=(const CQbxNameVariables& other);

 protected:
  SNameVariablesList* GetCurrentPtr(SNameVariablesList* list);

 private:
  SNameVariablesList* m_List;
};
