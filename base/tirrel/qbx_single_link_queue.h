// CQbxSingleLinkQueue: a doubly linked list of items, each owning a memory
// block. The list owns its items; an item taken out with RemoveItem belongs
// to the caller until it is linked into a list again. There is no tail
// pointer or count: counting and appending walk the list (lists are short).
// Copy assignment copies every item's block, so two lists never share one.
// Every item knows the list that links it, so no item is ever linked into
// two lists (an item alone in its list has no neighbours to tell).
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class CQbxMemoryPtr;
class CQbxSingleLinkQueue;

class TIRREL_API CQbxSingleLinkQueueItem {
 public:
  CQbxSingleLinkQueueItem();  // unlinked, with a 4-byte block
  CQbxSingleLinkQueueItem(const CQbxSingleLinkQueueItem& other);  // unlinked copy
  ~CQbxSingleLinkQueueItem();

  // The block takes the bytes; true when all were stored.
  bool SetData(const void* data, int n);
  bool SetData(const char* text);  // with its terminating zero
  // The block's buffer; *size (when given) receives its data size.
  const void* GetData(int32_t* size = nullptr) const;

  // Nothing for the item itself; otherwise the block takes a copy of the
  // other's block and a loose item stays loose. An item in a list keeps its
  // place: unlinking it here would cut the list behind it.
  void operator=(const CQbxSingleLinkQueueItem& other);

  // "Prev=%p Next=%p this=%p Value={<block dump>}"; pooled.
  const char* Dump(bool show);

 private:
  friend class CQbxSingleLinkQueue;
  CQbxSingleLinkQueueItem* m_Prev;
  CQbxSingleLinkQueueItem* m_Next;
  CQbxMemoryPtr* m_Data;
  CQbxSingleLinkQueue* m_Owner;  // the list linking the item; null when loose
};

class TIRREL_API CQbxSingleLinkQueue {
 public:
  CQbxSingleLinkQueue();
  CQbxSingleLinkQueue(const CQbxSingleLinkQueue& other);
  ~CQbxSingleLinkQueue();

  // A new item linked at the tail; null when it cannot be made.
  CQbxSingleLinkQueueItem* AppendItem();
  CQbxSingleLinkQueueItem* GetTail() const;
  // Links item after `after` (with a null `after` only into an empty list);
  // null, linking nothing, for a null item, a null `after` on a non-empty
  // list, an `after` of another list or an item that is already linked
  // into any list (this one or another, even as its only item).
  CQbxSingleLinkQueueItem* AppendItemAfter(CQbxSingleLinkQueueItem* after, CQbxSingleLinkQueueItem* item);
  CQbxSingleLinkQueueItem* InsertItemBefore(CQbxSingleLinkQueueItem* before, CQbxSingleLinkQueueItem* item);
  CQbxSingleLinkQueueItem* AppendAfterTail(CQbxSingleLinkQueueItem* item);

  int GetCount() const;
  // Item i from 0; null for a negative index or one past the end.
  CQbxSingleLinkQueueItem* GetItem(int index) const;
  bool FindItem(const CQbxSingleLinkQueueItem* item) const;  // null gives false

  // Unlinks without releasing (the caller owns the item afterwards).
  bool RemoveItem(CQbxSingleLinkQueueItem* item);
  CQbxSingleLinkQueueItem* RemoveItem(int index);
  // Unlinks and releases; false when the item is not in the list.
  bool DeleteItem(CQbxSingleLinkQueueItem* item);
  bool DeleteItem(int index);
  bool Free();  // releases every item

  void operator=(const CQbxSingleLinkQueue& other);

  // "QueueItems:%d\r\n" then "%d:%s\r\n" per item; pooled.
  const char* Dump(bool show);

 protected:
  CQbxSingleLinkQueueItem* m_First;
};
