// CQbxMarkCollect: the counts of the checks of one rule line: items checked
// (total), items satisfied (ok) and items that could not be checked at all
// (lost, they count as failed). A plain value; no count is ever negative.
//
// Completion = ok / (total + lost), limited to 0..1 (percentage: integer
// ok * 100 / (total + lost), limited to 0..100); a line with nothing
// checked or lost is complete (1.0, 100).
#pragma once

#include <cstdint>

#include "base/lextorn/lextorn_export.h"

class LEXTORN_API CQbxMarkCollect {
 public:
  CQbxMarkCollect();  // all counts 0
  CQbxMarkCollect(const CQbxMarkCollect& other);
  ~CQbxMarkCollect();
  CQbxMarkCollect& operator=(const CQbxMarkCollect& other);

  void Clear();
  // Add n; a negative n, or one that would pass the int32_t range, is
  // refused (false, count unchanged).
  bool AddTotal(int n);
  bool AddOk(int n);
  bool AddLost(int n);
  // Set the count; a negative n sets 0. True.
  bool SetTotal(int n);
  bool SetOk(int n);
  bool SetLost(int n);

  bool HasLost() const;

  int GetCompletePercent() const;
  double GetCompleted() const;

  // ok and total through AddOk and AddTotal, lost added as it is.
  void operator+=(const CQbxMarkCollect& other);
  CQbxMarkCollect operator+(const CQbxMarkCollect& other) const;

  // "OK=%d Total=%d Lost=%d CompletePercent=%d\r\n"; pooled; also shown in
  // a message box when show is true.
  const char* Dump(bool show) const;

 private:
  int32_t m_Ok;
  int32_t m_Total;
  int32_t m_Lost;
};
