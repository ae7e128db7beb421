// CQbxStringLinkQueue: a list of texts (each item's block holds one text
// with its terminator) with GBK-aware blank trimming.
//
// Blanks, judged at a position: the full-width blank A1 A1 (two bytes);
// CR LF (two bytes) only when the caller's crlf flag is true; otherwise any
// single byte 1..32 (a lone CR or LF is one). A byte with its top bit set
// and a byte after it form one double-byte character; CR LF is also stepped
// over as one two-byte unit.
//
// Texts handed out through ReturnString, Dump, GetRangeText and the
// trimming members live in the list's result text until the next such call
// on the same list. Index arguments count from 0.
#pragma once

#include "base/tirrel/qbx_single_link_queue.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxStringLinkQueue : public CQbxSingleLinkQueue {
 public:
  CQbxStringLinkQueue();
  CQbxStringLinkQueue(const CQbxStringLinkQueue& other);
  ~CQbxStringLinkQueue();

  using CQbxSingleLinkQueue::AppendAfterTail;
  using CQbxSingleLinkQueue::AppendItem;
  using CQbxSingleLinkQueue::AppendItemAfter;
  using CQbxSingleLinkQueue::InsertItemBefore;

  // Inserts a copy of the text after (before) item i, into an empty list
  // when i is -1; the stored copy, null for a null text or a bad index.
  const char* AppendItemAfter(int index, const char* text);
  const char* InsertItemBefore(int index, const char* text);
  const char* AppendAfterTail(const char* text);
  const char* AppendItem(const char* text);

  const char* GetItem(int index) const;  // null out of range
  const char* SetItem(int index, const char* text);  // null without item i
  bool Clear();

  // Copies the items; the result text stays the list's own.
  CQbxStringLinkQueue& operator=(const CQbxStringLinkQueue& other);

  // Items first..last joined without separator; first < 0 counts as 0,
  // last -1 or past the end as the last item; "" for an empty range.
  const char* GetRangeText(int first, int last);
  // "StringQueueItems:%d\r\n" then "%d:%s\r\n" per item.
  const char* Dump(bool show);
  const char* ReturnString(const char* text);

  // A blank starts at p (p points into a zero-terminated text).
  static bool IsBlankChar(const char* p, bool crlf);
  // The character at p takes two bytes.
  static bool IsDoubleChar(const char* p);
  // Only blanks follow from p on (an empty rest counts).
  static bool IsBlankString(const char* p, bool crlf);

  const char* TrimBlankLeft(const char* text, bool crlf);
  const char* TrimBlankRight(const char* text, bool crlf);
  // Blanks between the first and the last non-blank character removed.
  const char* TrimBlankMid(const char* text, bool crlf);
  // Left, then right, then mid, each on the previous result.
  const char* TrimBlank(const char* text, bool crlf, bool left, bool mid, bool right);
  const char* TrimBlankAll(const char* text, bool crlf);

 private:
  CQbxString m_Result;
};
