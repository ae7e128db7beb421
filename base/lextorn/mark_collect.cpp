/*
 * Counts checked, satisfied and lost items and derives a completion from them. Adding refuses what
 * does not fit and setting turns negatives into 0, so the counts stay between 0 and the int32_t
 * limit. Both completion methods share one denominator, total plus lost.
 */
#include "base/lextorn/mark_collect.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/tirrel/qbx_string.h"
#include "platform/ui/ui.h"

namespace {

// Subtracting n from the limit keeps the test itself from overflowing: at count 3, adding
// 2147483647 is refused since 3 > 0.
bool AddCount(int32_t& count, int n) {
  if (n < 0 || count > std::numeric_limits<int32_t>::max() - n) return false;
  count += n;
  return true;
}

}  // namespace

CQbxMarkCollect::CQbxMarkCollect() : m_Ok(0), m_Total(0), m_Lost(0) {}
CQbxMarkCollect::CQbxMarkCollect(const CQbxMarkCollect& other) = default;
CQbxMarkCollect::~CQbxMarkCollect() = default;
CQbxMarkCollect& CQbxMarkCollect::operator=(const CQbxMarkCollect& other) = default;

void CQbxMarkCollect::Clear() { m_Ok = m_Total = m_Lost = 0; }

bool CQbxMarkCollect::AddTotal(int n) { return AddCount(m_Total, n); }
bool CQbxMarkCollect::AddOk(int n) { return AddCount(m_Ok, n); }
bool CQbxMarkCollect::AddLost(int n) { return AddCount(m_Lost, n); }

bool CQbxMarkCollect::SetTotal(int n) {
  m_Total = std::max(n, 0);
  return true;
}
bool CQbxMarkCollect::SetOk(int n) {
  m_Ok = std::max(n, 0);
  return true;
}
bool CQbxMarkCollect::SetLost(int n) {
  m_Lost = std::max(n, 0);
  return true;
}

bool CQbxMarkCollect::HasLost() const { return m_Lost > 0; }

int CQbxMarkCollect::GetCompletePercent() const {
  // Total and lost may both be near the 32-bit limit, so the sum needs 64 bits.
  int64_t d = int64_t{m_Total} + m_Lost;
  if (d <= 0) return 100;
  // The division cuts off: 2 of 3 gives 200 / 3 = 66. More ok than total is limited to 100.
  return static_cast<int>(std::clamp<int64_t>(int64_t{m_Ok} * 100 / d, 0, 100));
}

double CQbxMarkCollect::GetCompleted() const {
  int64_t d = int64_t{m_Total} + m_Lost;
  if (d <= 0) return 1.0;
  return std::clamp(static_cast<double>(m_Ok) / static_cast<double>(d), 0.0, 1.0);
}

// The counts are added one by one: a refused ok does not stop total or lost.
void CQbxMarkCollect::operator+=(const CQbxMarkCollect& other) {
  AddOk(other.m_Ok);
  AddTotal(other.m_Total);
  // Lost items are never negative, so only the range can stop them.
  m_Lost = static_cast<int32_t>(std::min<int64_t>(int64_t{m_Lost} + other.m_Lost, std::numeric_limits<int32_t>::max()));
}

CQbxMarkCollect CQbxMarkCollect::operator+(const CQbxMarkCollect& other) const {
  CQbxMarkCollect sum(*this);
  sum += other;
  return sum;
}

const char* CQbxMarkCollect::Dump(bool show) const {
  std::string text = "OK=" + std::to_string(m_Ok) + " Total=" + std::to_string(m_Total) +
                     " Lost=" + std::to_string(m_Lost) + " CompletePercent=" + std::to_string(GetCompletePercent()) +
                     "\r\n";
  if (show) platform::ui::MessageBox(text);
  return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str());
}
