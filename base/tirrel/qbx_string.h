// CQbxString: a zero-terminated GBK text in a buffer the object owns.
// CQbxStringQueue: a rotating pool of 32 such strings; members of the
// library hand out computed texts from the library-wide pool, so a returned
// pointer stays valid for the next 30 requests without the caller freeing
// anything (copy it at once when it must live longer).
//
// A null text given to a member counts as "". Allocation failures keep the
// old buffer (CQbxString) or end the process through
// CQbxWindowsCtrl::OutMemory (the pool's constructor and Copy).
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxString {
 public:
  CQbxString();                // room for 4 characters, empty text
  explicit CQbxString(int n);  // room for n characters (at least 1)
  CQbxString(const CQbxString& other);  // copies the text into its own buffer
  ~CQbxString();

  // Replaces the text; the buffer, or null when the text had to be cut
  // because no new buffer could be had (the old one then holds the head).
  const char* SetData(const char* text);
  void operator=(const char* text) { SetData(text); }
  // Copies the other's text (nothing for the object itself); returns it.
  const char* operator=(const CQbxString& other);

  // The text becomes a followed by b; null (text unchanged) when no memory
  // can be had. Either may point into this string.
  const char* StrCat(const char* a, const char* b);

  int GetLength() const;  // 0 without buffer
  const char* c_str() const { return m_Buffer; }
  operator const char*() const { return m_Buffer; }

 protected:
  // Room for n characters plus the terminator (content kept as far as it
  // fits); with keep, a buffer that already holds them stays. Null for
  // n < 1 or a failed allocation (old buffer kept).
  char* SetNewSize(int n, bool keep);
  void FreeMemory();

 private:
  char* m_Buffer;      // owned, zero-terminated; null after a failed allocation
  int32_t m_Capacity;  // characters the buffer holds, terminator included
};

class TIRREL_API CQbxStringQueue {
 public:
  enum { kPoolSize = 32, kRotation = 31 };

  CQbxStringQueue();
  CQbxStringQueue(const CQbxStringQueue& other);
  ~CQbxStringQueue();

  // The next buffer of the rotation: positions 1..30, then 0 (the 32nd
  // string is never handed out).
  CQbxString* GetNewItem();
  // Copies the text into the next buffer and returns that copy.
  const char* Copy(const char* text);
  // Sets all 32 strings to "".
  void Clear();
  // Copies the other pool's cursor and texts into its own strings.
  CQbxStringQueue& operator=(const CQbxStringQueue& other);

  // The library-wide pool, alive from the loading of Tirrel to its unloading.
  static CQbxStringQueue* GetDefaultObject();

 private:
  struct SPoolBlock {
    int32_t cursor;
    CQbxString items[kPoolSize];
  };
  SPoolBlock* m_Block;
};
