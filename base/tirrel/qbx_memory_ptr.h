// CQbxMemoryPtr: an owned byte block with a buffer size and a separate data
// size (the bytes in use, never above the buffer size after a resize).
// Buffers are zero-filled when made. Allocation failures return null or 0
// and keep the old state.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxMemoryPtr {
 public:
  CQbxMemoryPtr();               // no buffer, sizes 0
  explicit CQbxMemoryPtr(int n);  // zero-filled buffer of n bytes, data size 0
  CQbxMemoryPtr(const CQbxMemoryPtr& other);
  ~CQbxMemoryPtr();

  void FreeBuffer();  // both sizes 0

  void* GetBuffer() const { return m_BufferSize > 0 ? m_Buffer : nullptr; }
  operator const void*() const { return GetBuffer(); }
  operator const char*() const { return static_cast<const char*>(GetBuffer()); }
  int GetSize() const { return m_DataSize; }       // data size
  int GetMaxSize() const { return m_BufferSize; }  // buffer size

  // Without keep, or when the buffer is smaller than n: a new zero-filled
  // buffer of exactly n bytes with the first min(old, n) bytes kept; the
  // data size is cut to n. Null for n <= 0 or a failed allocation.
  void* SetNewSize(int n, bool keep);
  // Stores n bytes (null data: n zero bytes) at the start of the zero-filled
  // buffer, growing it as needed; n, or 0 when nothing was stored.
  int SetValue(const void* data, int n);
  int SetValue(const char* text);  // with its terminating zero
  void Clear();                    // zero-fills the buffer; sizes unchanged
  // -1 for n < 0; otherwise the data size becomes n cut to the buffer size.
  int SetDataSize(int n);

  // Copies the other's whole buffer and its data size into its own buffer.
  void operator=(const CQbxMemoryPtr& other);

  // "Pointer:..\r\nCurrent Size:..\r\nBuffer Size:..\r\nCRC32:.." or
  // "Empty Data Block Structure"; message box when show is true. Pooled.
  const char* Dump(bool show);

 private:
  int32_t m_BufferSize;
  int32_t m_DataSize;
  void* m_Buffer;
};
