/*
 * Manages one zero-filled heap block and the number of its bytes in use. Storing goes through
 * SetValue, which has SetNewSize grow the block when it is too small; assignment, and through it
 * the copy constructor, builds on SetValue. A new block is allocated before the old one is freed,
 * so a shortage leaves the old contents in place.
 */
#include "base/tirrel/qbx_memory_ptr.h"

#include <cstring>

#include "base/tirrel/crc32.h"
#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/tirrel_text.h"

CQbxMemoryPtr::CQbxMemoryPtr() : m_BufferSize(0), m_DataSize(0), m_Buffer(nullptr) {}

CQbxMemoryPtr::CQbxMemoryPtr(int n) : CQbxMemoryPtr() {
  if (n <= 0) return;
  m_Buffer = tirrel::AllocateZeroedBlock(static_cast<size_t>(n));
  if (m_Buffer) m_BufferSize = n;
}

// Starting from the empty state matters: the assignment looks at this object's buffer and may free
// it.
CQbxMemoryPtr::CQbxMemoryPtr(const CQbxMemoryPtr& other) : CQbxMemoryPtr() { *this = other; }

CQbxMemoryPtr::~CQbxMemoryPtr() { FreeBuffer(); }

void CQbxMemoryPtr::FreeBuffer() {
  tirrel::FreeBlock(m_Buffer);
  m_Buffer = nullptr;
  m_BufferSize = 0;
  m_DataSize = 0;
}

void* CQbxMemoryPtr::SetNewSize(int n, bool keep) {
  if (n <= 0) return nullptr;
  // A block that is large enough comes back as it is, with its old bytes and size; without keep,
  // even an equal size is allocated anew.
  if (keep && m_Buffer && m_BufferSize >= n) return GetBuffer();
  void* fresh = tirrel::AllocateZeroedBlock(static_cast<size_t>(n));
  if (!fresh) return nullptr;
  if (m_Buffer) std::memcpy(fresh, m_Buffer, static_cast<size_t>(m_BufferSize < n ? m_BufferSize : n));
  tirrel::FreeBlock(m_Buffer);
  m_Buffer = fresh;
  m_BufferSize = n;
  // Keeps the data size within the block: 7 bytes in use cut to a block of 4 become 4.
  if (m_DataSize > n) m_DataSize = n;
  return GetBuffer();
}

int CQbxMemoryPtr::SetValue(const void* data, int n) {
  if (n > 0 && (!m_Buffer || m_BufferSize < n)) SetNewSize(n, true);
  if (!m_Buffer || n <= 0 || m_BufferSize < n) return 0;
  char* buffer = static_cast<char*>(m_Buffer);
  // memmove and zero the rest afterwards: the data may lie in this block.
  if (data) std::memmove(buffer, data, static_cast<size_t>(n));
  else std::memset(buffer, 0, static_cast<size_t>(n));
  std::memset(buffer + n, 0, static_cast<size_t>(m_BufferSize - n));
  m_DataSize = n;
  return n;
}

int CQbxMemoryPtr::SetValue(const char* text) {
  if (!text) return 0;
  const size_t length = std::strlen(text) + 1;
  // Sizes are kept as int, so a text that is longer with its zero is refused before the cast.
  if (length > 0x7FFFFFFF) return 0;
  return SetValue(static_cast<const void*>(text), static_cast<int>(length));
}

void CQbxMemoryPtr::Clear() {
  if (m_Buffer && m_BufferSize > 0) std::memset(m_Buffer, 0, static_cast<size_t>(m_BufferSize));
}

int CQbxMemoryPtr::SetDataSize(int n) {
  if (n < 0) return -1;
  m_DataSize = n < m_BufferSize ? n : m_BufferSize;
  return m_DataSize;
}

void CQbxMemoryPtr::operator=(const CQbxMemoryPtr& other) {
  if (this == &other) return;
  // An empty block copies as an empty block, not as this block's old bytes.
  if (!other.m_Buffer || other.m_BufferSize <= 0) {
    FreeBuffer();
    return;
  }
  // SetValue counts the whole buffer as data, so the real data size is set afterwards: for a
  // 4-byte buffer with 3 in use, 4 becomes 3 again.
  if (SetValue(other.m_Buffer, other.m_BufferSize) == other.m_BufferSize) SetDataSize(other.m_DataSize);
}

const char* CQbxMemoryPtr::Dump(bool show) {
  if (!GetBuffer()) return tirrel::PooledDump("Empty Data Block Structure", show);
  // The standard CRC-32 of the whole buffer, as zip and zlib compute it.
  CQbxCRC32 crc;
  // Spare bytes after the data are summed too, so the same data in a larger buffer can give
  // another value.
  const uint32_t sum = ~crc.GetMemCRC(m_Buffer, m_BufferSize, 0xFFFFFFFFu);
  const std::string text = "Pointer:" + tirrel::PointerText(m_Buffer) +
                           tirrel::FormatText("\r\nCurrent Size:%d\r\nBuffer Size:%d\r\nCRC32:%u", m_DataSize,
                                              m_BufferSize, sum);
  return tirrel::PooledDump(text, show);
}
