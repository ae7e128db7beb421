// CQbxNameStringQueue: a list of name=value pairs. Each item's block holds
// one pair record:
//   offset 0          int32  name length n
//   offset 4          int32  value length v
//   offset 8          n + 1  name, zero-terminated
//   offset 9 + n      v + 1  value, zero-terminated
// in a block of n + v + 13 bytes. Names are kept in their standard form
// (outer white space removed) and found without regard to the case of ASCII
// letters; setting a name that exists replaces both its spelling and value.
#pragma once

#include "base/tirrel/qbx_single_link_queue.h"
#include "base/tirrel/tirrel_export.h"

class CQbxMemoryPtr;

class TIRREL_API CQbxNameStringQueue : public CQbxSingleLinkQueue {
 public:
  CQbxNameStringQueue();
  CQbxNameStringQueue(const CQbxNameStringQueue& other);
  ~CQbxNameStringQueue();

  // The name without leading and trailing space, tab, CR, LF, VT, FF;
  // "" for null. Pooled.
  static const char* StandNameString(const char* name);
  // Writes the pair record into the block, growing it as needed (null name
  // or value count as ""); false when the block has no buffer afterwards.
  static bool SetValue(CQbxMemoryPtr& block, const char* name, const char* value);

  // Index of the pair with that name, -1 when absent.
  int FindItem(const char* name) const;
  // Sets the value of the name; a new pair is appended when it is absent.
  bool SetValue(const char* name, const char* value);
  const char* GetValue(const char* name) const;  // null when absent
  const char* GetItemName(int index) const;      // null for a bad index
  const char* GetItemValue(int index) const;

  CQbxNameStringQueue& operator=(const CQbxNameStringQueue& other);

  // "Items=%d\r\n" then "Item%d={%s,%s}\r\n" per pair; pooled.
  const char* Dump(bool show);
};
