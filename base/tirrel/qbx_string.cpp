#include "base/tirrel/qbx_string.h"

#include <cstring>
#include <new>

#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/qbx_windows_ctrl.h"

namespace {
const char* OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

CQbxString::CQbxString() : m_Buffer(nullptr), m_Capacity(0) { SetNewSize(4, false); }

CQbxString::CQbxString(int n) : m_Buffer(nullptr), m_Capacity(0) { SetNewSize(n < 1 ? 1 : n, false); }

CQbxString::CQbxString(const CQbxString& other) : m_Buffer(nullptr), m_Capacity(0) {
  if (!SetData(other.m_Buffer)) SetNewSize(4, false);
}

CQbxString::~CQbxString() { FreeMemory(); }

char* CQbxString::SetNewSize(int n, bool keep) {
  if (n < 1) return nullptr;
  if (keep && m_Buffer && m_Capacity >= n + 1) return m_Buffer;
  // One position more than asked for, for the terminator.
  const size_t capacity = static_cast<size_t>(n) + 1;
  char* fresh = static_cast<char*>(tirrel::AllocateZeroedBlock(capacity));
  if (!fresh) return nullptr;
  if (m_Buffer) {
    size_t keepBytes = static_cast<size_t>(m_Capacity) < capacity ? static_cast<size_t>(m_Capacity) : capacity;
    std::memcpy(fresh, m_Buffer, keepBytes);
    fresh[capacity - 1] = '\0';
    tirrel::FreeBlock(m_Buffer);
  }
  m_Buffer = fresh;
  m_Capacity = static_cast<int32_t>(capacity);
  return m_Buffer;
}

void CQbxString::FreeMemory() {
  tirrel::FreeBlock(m_Buffer);
  m_Buffer = nullptr;
  m_Capacity = 0;
}

const char* CQbxString::SetData(const char* text) {
  text = OrEmpty(text);
  const size_t length = std::strlen(text);
  if (length >= 0x7FFFFFFF) return nullptr;
  // The new buffer is made before the old one goes, so a text that points
  // into this string is still readable while it is copied.
  char* fresh = static_cast<char*>(tirrel::AllocateZeroedBlock(length + 1));
  if (!fresh) {
    if (m_Buffer && m_Capacity > 0) {
      const size_t room = static_cast<size_t>(m_Capacity) - 1;
      const size_t n = length < room ? length : room;
      std::memmove(m_Buffer, text, n);
      std::memset(m_Buffer + n, 0, static_cast<size_t>(m_Capacity) - n);
    }
    return nullptr;
  }
  std::memcpy(fresh, text, length);
  tirrel::FreeBlock(m_Buffer);
  m_Buffer = fresh;
  m_Capacity = static_cast<int32_t>(length + 1);
  return m_Buffer;
}

const char* CQbxString::operator=(const CQbxString& other) {
  if (this != &other) SetData(other.m_Buffer);
  return m_Buffer;
}

const char* CQbxString::StrCat(const char* a, const char* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  const size_t la = std::strlen(a), lb = std::strlen(b);
  if (la + lb >= 0x7FFFFFFF) return nullptr;
  char* fresh = static_cast<char*>(tirrel::AllocateZeroedBlock(la + lb + 1));
  if (!fresh) return nullptr;
  std::memcpy(fresh, a, la);
  std::memcpy(fresh + la, b, lb);
  tirrel::FreeBlock(m_Buffer);
  m_Buffer = fresh;
  m_Capacity = static_cast<int32_t>(la + lb + 1);
  return m_Buffer;
}

int CQbxString::GetLength() const { return m_Buffer ? static_cast<int>(std::strlen(m_Buffer)) : 0; }

// --- The pool -----------------------------------------------------------

CQbxStringQueue::CQbxStringQueue() : m_Block(nullptr) {
  void* raw = tirrel::AllocateBlock(sizeof(SPoolBlock));
  if (!raw) CQbxWindowsCtrl::OutMemory();
  m_Block = new (raw) SPoolBlock();
  m_Block->cursor = 0;
}

CQbxStringQueue::CQbxStringQueue(const CQbxStringQueue& other) : CQbxStringQueue() { *this = other; }

CQbxStringQueue::~CQbxStringQueue() {
  if (!m_Block) return;
  m_Block->~SPoolBlock();
  tirrel::FreeBlock(m_Block);
  m_Block = nullptr;
}

CQbxString* CQbxStringQueue::GetNewItem() {
  // Without a pool block every request gets a string of its own that nobody
  // releases; the pool's constructor ends the process before that can be.
  if (!m_Block) return new (std::nothrow) CQbxString();
  ++m_Block->cursor;
  if (m_Block->cursor >= kRotation) m_Block->cursor = 0;
  return &m_Block->items[m_Block->cursor];
}

const char* CQbxStringQueue::Copy(const char* text) {
  CQbxString* item = GetNewItem();
  if (!item) CQbxWindowsCtrl::OutMemory();
  const char* copy = item->SetData(text);
  if (!copy) CQbxWindowsCtrl::OutMemory();
  return copy;
}

void CQbxStringQueue::Clear() {
  if (!m_Block) return;
  for (CQbxString& s : m_Block->items) s.SetData("");
}

CQbxStringQueue& CQbxStringQueue::operator=(const CQbxStringQueue& other) {
  if (this == &other || !m_Block || !other.m_Block) return *this;
  m_Block->cursor = other.m_Block->cursor;
  for (int i = 0; i < kPoolSize; ++i) m_Block->items[i] = other.m_Block->items[i];
  return *this;
}

namespace {
// Built before any other static object of the library and destroyed after
// them, so every member may hand out pooled texts from load to unload.
CQbxStringQueue g_DefaultPool __attribute__((init_priority(101)));
}  // namespace

CQbxStringQueue* CQbxStringQueue::GetDefaultObject() { return &g_DefaultPool; }
