/*
 * Links items that each own a memory block into a chain that runs both ways, starting at m_First.
 * Linking happens in AppendItemAfter and InsertItemBefore, which record the list in m_Owner;
 * RemoveItem clears that mark together with both neighbours. An item's destructor releases its
 * block but does not mend the chain, so a single item has to be unlinked before it is deleted.
 * Copying a list builds new items and copies the block contents.
 */
#include "base/tirrel/qbx_single_link_queue.h"

#include <new>
#include <string>

#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/tirrel_text.h"

// --- Items ----------------------------------------------------------------

CQbxSingleLinkQueueItem::CQbxSingleLinkQueueItem()
    : m_Prev(nullptr), m_Next(nullptr), m_Data(new (std::nothrow) CQbxMemoryPtr(4)), m_Owner(nullptr) {}

// The delegated constructor makes a loose item with its own block first, so the assignment finds
// valid members.
CQbxSingleLinkQueueItem::CQbxSingleLinkQueueItem(const CQbxSingleLinkQueueItem& other)
    : CQbxSingleLinkQueueItem() {
  *this = other;
}

CQbxSingleLinkQueueItem::~CQbxSingleLinkQueueItem() { delete m_Data; }

bool CQbxSingleLinkQueueItem::SetData(const void* data, int n) {
  if (!m_Data || n < 0) return false;
  if (n == 0) {
    // Storing nothing only sets the data size to 0; the buffer and its old bytes stay, and GetData
    // still returns the pointer.
    m_Data->SetDataSize(0);
    return true;
  }
  return m_Data->SetValue(data, n) == n;
}

bool CQbxSingleLinkQueueItem::SetData(const char* text) {
  if (!m_Data || !text) return false;
  // The terminator is stored as well, so "abc" takes four bytes and can be read back as a C
  // string.
  return SetData(static_cast<const void*>(text), static_cast<int>(std::char_traits<char>::length(text) + 1));
}

const void* CQbxSingleLinkQueueItem::GetData(int32_t* size) const {
  if (size) *size = m_Data ? m_Data->GetSize() : 0;
  return m_Data ? m_Data->GetBuffer() : nullptr;
}

void CQbxSingleLinkQueueItem::operator=(const CQbxSingleLinkQueueItem& other) {
  if (this == &other) return;
  if (!m_Owner) {
    m_Prev = nullptr;
    m_Next = nullptr;
  }
  if (!m_Data) m_Data = new (std::nothrow) CQbxMemoryPtr();
  if (!m_Data) return;
  // Copies the contents and not the pointer, as each item deletes its own block.
  if (other.m_Data) *m_Data = *other.m_Data;
  else m_Data->FreeBuffer();
}

const char* CQbxSingleLinkQueueItem::Dump(bool show) {
  std::string value = m_Data ? std::string(m_Data->Dump(false)) : std::string();
  std::string text = "Prev=" + tirrel::PointerText(m_Prev) + " Next=" + tirrel::PointerText(m_Next) +
                     " this=" + tirrel::PointerText(this) + " Value={" + value + "}";
  return tirrel::PooledDump(text, show);
}

// --- The list -------------------------------------------------------------

CQbxSingleLinkQueue::CQbxSingleLinkQueue() : m_First(nullptr) {}

// m_First has to be null before the assignment, which starts by freeing the present chain.
CQbxSingleLinkQueue::CQbxSingleLinkQueue(const CQbxSingleLinkQueue& other) : m_First(nullptr) { *this = other; }

CQbxSingleLinkQueue::~CQbxSingleLinkQueue() { Free(); }

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::AppendItem() {
  CQbxSingleLinkQueueItem* item = new (std::nothrow) CQbxSingleLinkQueueItem();
  if (!item) return nullptr;
  // An item without a block is refused here, so code that gets an item from AppendItem can use its
  // block without a check, as the list assignment does.
  if (!item->m_Data || !AppendAfterTail(item)) {
    delete item;
    return nullptr;
  }
  return item;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::GetTail() const {
  CQbxSingleLinkQueueItem* item = m_First;
  while (item && item->m_Next) item = item->m_Next;
  return item;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::AppendItemAfter(CQbxSingleLinkQueueItem* after,
                                                              CQbxSingleLinkQueueItem* item) {
  // An item linked anywhere (even alone in another list) would be owned twice.
  if (!item || item->m_Owner || item->m_Prev || item->m_Next || item == m_First) return nullptr;
  if (!after) {
    if (m_First) return nullptr;
    m_First = item;
    item->m_Owner = this;
    return item;
  }
  // The owner mark rejects an `after` from another list, and the walk confirms that it is really
  // in this chain.
  if (after->m_Owner != this || !FindItem(after) || FindItem(item)) return nullptr;
  item->m_Owner = this;
  // The new item takes its neighbours from `after` before `after` is changed. Putting B between A
  // and C sets B's links to A and C, then C's previous link to B and A's next link to B.
  // Overwriting A's next link earlier would lose C.
  item->m_Prev = after;
  item->m_Next = after->m_Next;
  if (after->m_Next) after->m_Next->m_Prev = item;
  after->m_Next = item;
  return item;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::InsertItemBefore(CQbxSingleLinkQueueItem* before,
                                                               CQbxSingleLinkQueueItem* item) {
  if (!item || item->m_Owner || item->m_Prev || item->m_Next || item == m_First) return nullptr;
  if (!before) {
    if (m_First) return nullptr;
    m_First = item;
    item->m_Owner = this;
    return item;
  }
  if (before->m_Owner != this || !FindItem(before) || FindItem(item)) return nullptr;
  item->m_Owner = this;
  item->m_Next = before;
  item->m_Prev = before->m_Prev;
  // Without a predecessor `before` was the head, so m_First must move to the new item.
  if (before->m_Prev) before->m_Prev->m_Next = item;
  else m_First = item;
  before->m_Prev = item;
  return item;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::AppendAfterTail(CQbxSingleLinkQueueItem* item) {
  // On an empty list GetTail gives null, which is the one case where AppendItemAfter accepts a
  // null `after`.
  return AppendItemAfter(GetTail(), item);
}

int CQbxSingleLinkQueue::GetCount() const {
  int n = 0;
  for (CQbxSingleLinkQueueItem* item = m_First; item; item = item->m_Next) ++n;
  return n;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::GetItem(int index) const {
  if (index < 0) return nullptr;
  CQbxSingleLinkQueueItem* item = m_First;
  while (item && index-- > 0) item = item->m_Next;
  return item;
}

// Compares addresses only and never reads through the given pointer.
bool CQbxSingleLinkQueue::FindItem(const CQbxSingleLinkQueueItem* item) const {
  if (!item) return false;
  for (CQbxSingleLinkQueueItem* i = m_First; i; i = i->m_Next)
    if (i == item) return true;
  return false;
}

bool CQbxSingleLinkQueue::RemoveItem(CQbxSingleLinkQueueItem* item) {
  // The search comes first, so the links of a null or foreign item are not touched.
  if (!FindItem(item)) return false;
  if (item->m_Prev) item->m_Prev->m_Next = item->m_Next;
  else m_First = item->m_Next;
  if (item->m_Next) item->m_Next->m_Prev = item->m_Prev;
  // The item must leave with no links and no owner, since the linking methods refuse one that
  // still has them.
  item->m_Prev = nullptr;
  item->m_Next = nullptr;
  item->m_Owner = nullptr;
  return true;
}

CQbxSingleLinkQueueItem* CQbxSingleLinkQueue::RemoveItem(int index) {
  CQbxSingleLinkQueueItem* item = GetItem(index);
  return item && RemoveItem(item) ? item : nullptr;
}

bool CQbxSingleLinkQueue::DeleteItem(CQbxSingleLinkQueueItem* item) {
  // An item that is not in this list is not deleted either; it stays with whoever holds it.
  if (!RemoveItem(item)) return false;
  delete item;
  return true;
}

bool CQbxSingleLinkQueue::DeleteItem(int index) { return DeleteItem(GetItem(index)); }

bool CQbxSingleLinkQueue::Free() {
  CQbxSingleLinkQueueItem* item = m_First;
  m_First = nullptr;
  while (item) {
    // The next link is read before the delete, as it lies inside the item being released.
    CQbxSingleLinkQueueItem* next = item->m_Next;
    delete item;
    item = next;
  }
  return true;
}

void CQbxSingleLinkQueue::operator=(const CQbxSingleLinkQueue& other) {
  if (this == &other) return;
  Free();
  for (CQbxSingleLinkQueueItem* source = other.m_First; source; source = source->m_Next) {
    CQbxSingleLinkQueueItem* item = AppendItem();
    // A shortage ends the copy, and the items made up to then remain, in their order.
    if (!item) break;
    if (source->m_Data) *item->m_Data = *source->m_Data;
  }
}

const char* CQbxSingleLinkQueue::Dump(bool show) {
  const int count = GetCount();
  std::string text = tirrel::FormatText("QueueItems:%d\r\n", count);
  int index = 0;
  // Each item's dump is a pooled text, so it is appended to the local string at once, before later
  // dumps reuse the pool.
  for (CQbxSingleLinkQueueItem* item = m_First; item; item = item->m_Next, ++index)
    text += tirrel::FormatText("%d:%s\r\n", index, item->Dump(false));
  return tirrel::PooledDump(text, show);
}
