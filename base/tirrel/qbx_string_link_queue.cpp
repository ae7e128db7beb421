/*
 * Keeps texts as items of a singly linked list and strips blanks from texts. Every adding method
 * goes through LinkNewText, which makes the item, fills it and has the base class link it. The
 * trimming methods, the range text and the dump leave their result in the one buffer m_Result, so
 * each such call replaces the text returned by the one before. All walks over a text advance by
 * StepChar, so the second byte of a two-byte character is never taken for a character of its own.
 */
#include "base/tirrel/qbx_string_link_queue.h"

#include <new>
#include <string>

#include "base/tirrel/tirrel_text.h"

namespace {

// Must not be called at the terminator, where it would step beyond the text; the callers test for
// the end first.
const char* StepChar(const char* p) { return p + (CQbxStringLinkQueue::IsDoubleChar(p) ? 2 : 1); }

// Where the run of blanks that reaches the end of the text begins, found by
// walking characters from p (the same steps as any other walk of the text).
const char* TrailingBlanks(const char* p, bool crlf) {
  // Walks forward because, seen from the end, a byte cannot be told apart as a single character or
  // the second half of a double one. A text of blanks alone gives p itself.
  const char* end = p;
  while (*p) {
    const bool blank = CQbxStringLinkQueue::IsBlankChar(p, crlf);
    p = StepChar(p);
    // p has already moved on, so end lies just behind the last character that is not blank: "a b
    // " gives offset 3.
    if (!blank) end = p;
  }
  return end;
}

// Makes an item holding a copy of the text and hands it to link; the
// stored copy, or null (item released) when either step fails.
template <class Link>
const char* LinkNewText(const char* text, Link link) {
  if (!text) return nullptr;
  CQbxSingleLinkQueueItem* item = new (std::nothrow) CQbxSingleLinkQueueItem();
  if (!item) return nullptr;
  // The text is stored before linking, so an item without text never enters the list. Until link
  // succeeds the item belongs to this function, which therefore deletes it on failure.
  if (!item->SetData(text) || !link(item)) {
    delete item;
    return nullptr;
  }
  return static_cast<const char*>(item->GetData());
}

}  // namespace

CQbxStringLinkQueue::CQbxStringLinkQueue() { m_Result.SetData(""); }

// Only the items are copied; the new object starts with an empty result text of its own.
CQbxStringLinkQueue::CQbxStringLinkQueue(const CQbxStringLinkQueue& other) : CQbxSingleLinkQueue(other) {
  m_Result.SetData("");
}

CQbxStringLinkQueue::~CQbxStringLinkQueue() {}

const char* CQbxStringLinkQueue::AppendItemAfter(int index, const char* text) {
  CQbxSingleLinkQueueItem* after = index == -1 ? nullptr : CQbxSingleLinkQueue::GetItem(index);
  // -1 deliberately passes null to the base class, so any other index without an item must be
  // refused here or it would act like -1.
  if (index != -1 && !after) return nullptr;
  return LinkNewText(text, [&](CQbxSingleLinkQueueItem* item) {
    return CQbxSingleLinkQueue::AppendItemAfter(after, item) != nullptr;
  });
}

const char* CQbxStringLinkQueue::InsertItemBefore(int index, const char* text) {
  CQbxSingleLinkQueueItem* before = index == -1 ? nullptr : CQbxSingleLinkQueue::GetItem(index);
  // As in AppendItemAfter, only -1 may reach the base class as null.
  if (index != -1 && !before) return nullptr;
  return LinkNewText(text, [&](CQbxSingleLinkQueueItem* item) {
    return CQbxSingleLinkQueue::InsertItemBefore(before, item) != nullptr;
  });
}

const char* CQbxStringLinkQueue::AppendAfterTail(const char* text) {
  return LinkNewText(text, [&](CQbxSingleLinkQueueItem* item) {
    return CQbxSingleLinkQueue::AppendAfterTail(item) != nullptr;
  });
}

const char* CQbxStringLinkQueue::AppendItem(const char* text) { return AppendAfterTail(text); }

const char* CQbxStringLinkQueue::GetItem(int index) const {
  CQbxSingleLinkQueueItem* item = CQbxSingleLinkQueue::GetItem(index);
  return item ? static_cast<const char*>(item->GetData()) : nullptr;
}

// Replaces the text inside the existing item, so the list's order and count stay as they are. A
// missing item, a null text or a failed copy gives null.
const char* CQbxStringLinkQueue::SetItem(int index, const char* text) {
  CQbxSingleLinkQueueItem* item = CQbxSingleLinkQueue::GetItem(index);
  if (!item || !text || !item->SetData(text)) return nullptr;
  return static_cast<const char*>(item->GetData());
}

bool CQbxStringLinkQueue::Clear() { return Free(); }

// m_Result is left alone, since it holds the last returned text and is not part of the list.
CQbxStringLinkQueue& CQbxStringLinkQueue::operator=(const CQbxStringLinkQueue& other) {
  CQbxSingleLinkQueue::operator=(other);
  return *this;
}

const char* CQbxStringLinkQueue::GetRangeText(int first, int last) {
  const int count = GetCount();
  if (first < 0) first = 0;
  // An empty list makes last -1, so the loop does not run and the result is "". With four items,
  // first 1 and last -1 cover items 1 to 3.
  if (last == -1 || last >= count) last = count - 1;
  std::string text;
  for (int i = first; i <= last; ++i) {
    const char* item = GetItem(i);
    if (item) text += item;
  }
  return ReturnString(text.c_str());
}

const char* CQbxStringLinkQueue::Dump(bool show) {
  const int count = GetCount();
  std::string text = tirrel::FormatText("StringQueueItems:%d\r\n", count);
  for (int i = 0; i < count; ++i) {
    const char* item = GetItem(i);
    // An item without text is written as NULL, because a null pointer must not reach %s.
    text += item ? tirrel::FormatText("%d:%s\r\n", i, item) : tirrel::FormatText("%d:NULL\r\n", i);
  }
  if (show) tirrel::PooledDump(text, true);
  return ReturnString(text.c_str());
}

const char* CQbxStringLinkQueue::ReturnString(const char* text) {
  const char* stored = m_Result.SetData(text ? text : "");
  // SetData gives null when it had to cut the text; the buffer then still holds the head, which is
  // returned instead.
  return stored ? stored : m_Result.c_str();
}

bool CQbxStringLinkQueue::IsBlankChar(const char* p, bool crlf) {
  // The end of the text is not a blank, which stops the loops that skip blanks.
  if (!p || !*p) return false;
  if (tirrel::IsWideBlank(p)) return true;
  // With crlf clear the pair is one ordinary two-byte unit.
  if (p[0] == '\r' && p[1] == '\n') return crlf;
  return tirrel::IsBlankByte(static_cast<unsigned char>(p[0]));
}

bool CQbxStringLinkQueue::IsDoubleChar(const char* p) {
  if (!p || !*p) return false;
  // A high byte directly before the terminator counts as single, otherwise a step of two would
  // jump over the end.
  if (tirrel::IsHighByte(static_cast<unsigned char>(p[0]))) return p[1] != '\0';
  return p[0] == '\r' && p[1] == '\n';
}

// Null and empty texts count as blank, although IsBlankChar denies both.
bool CQbxStringLinkQueue::IsBlankString(const char* p, bool crlf) {
  if (!p) return true;
  for (; *p; p = StepChar(p))
    if (!IsBlankChar(p, crlf)) return false;
  return true;
}

const char* CQbxStringLinkQueue::TrimBlankLeft(const char* text, bool crlf) {
  if (!text) return ReturnString("");
  while (*text && IsBlankChar(text, crlf)) text = StepChar(text);
  return ReturnString(text);
}

const char* CQbxStringLinkQueue::TrimBlankRight(const char* text, bool crlf) {
  if (!text) return ReturnString("");
  // Copied up to the start of the trailing blanks, so a text of blanks alone becomes empty.
  std::string kept(text, TrailingBlanks(text, crlf));
  return ReturnString(kept.c_str());
}

// Removes only blanks between the first and the last other character: " a b " becomes " ab ".
const char* CQbxStringLinkQueue::TrimBlankMid(const char* text, bool crlf) {
  if (!text) return ReturnString("");
  std::string out;
  const char* p = text;
  // Leading blanks stay as they are; here CR LF always counts as blank.
  while (*p && IsBlankChar(p, true)) {
    const char* next = StepChar(p);
    out.append(p, next);
    p = next;
  }
  const char* tail = TrailingBlanks(p, crlf);
  // TrailingBlanks walked from this same p with the same steps, so p lands exactly on tail and
  // never in the middle of a character.
  while (p < tail) {
    const char* next = StepChar(p);
    if (!IsBlankChar(p, crlf)) out.append(p, next);
    p = next;
  }
  // What remains from tail on is the run of trailing blanks, kept unchanged.
  out.append(p);
  return ReturnString(out.c_str());
}

const char* CQbxStringLinkQueue::TrimBlank(const char* text, bool crlf, bool left, bool mid, bool right) {
  if (!text) return ReturnString("");
  // Each step works on the previous result; the result text may be the
  // argument of the next step, which SetData copes with.
  std::string current = text;
  // current takes a copy after each step, so the next argument lies outside m_Result, which that
  // step overwrites. With all three set, " a b " becomes "a b ", then "a b", then "ab".
  if (left) current = TrimBlankLeft(current.c_str(), crlf);
  if (right) current = TrimBlankRight(current.c_str(), crlf);
  if (mid) current = TrimBlankMid(current.c_str(), crlf);
  return ReturnString(current.c_str());
}

// With crlf clear, CR LF pairs stay in the text, since they do not count as blank then.
const char* CQbxStringLinkQueue::TrimBlankAll(const char* text, bool crlf) {
  return TrimBlank(text, crlf, true, true, true);
}
