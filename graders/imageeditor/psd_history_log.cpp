#include "graders/imageeditor/psd_history_log.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_operation.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

void CPsdHistoryLog::SetText(std::string_view text) {
  m_Text = text;
  m_Entries.clear();
  size_t pos = 0;
  while (pos < m_Text.size()) {
    size_t end = m_Text.find('\n', pos);
    size_t next = end == std::string::npos ? m_Text.size() : end + 1;
    if (CountLeadingTabs(std::string_view(m_Text).substr(pos, next - pos)) == 1) {
      if (!m_Entries.empty()) m_Entries.back().end = pos;
      m_Entries.push_back({pos, m_Text.size()});
    }
    pos = next;
  }
}

std::string CPsdHistoryLog::GetEntry(int k) const {
  if (k < 1 || k > GetEntryCount()) return {};
  const Span& s = m_Entries[k - 1];
  return m_Text.substr(s.begin, s.end - s.begin);
}

bool CPsdHistoryLog::GetEntryTitle(int k, std::string& title) const {
  title.clear();
  if (k < 1 || k > GetEntryCount()) return false;
  const Span& s = m_Entries[k - 1];
  size_t end = m_Text.find('\n', s.begin);
  if (end == std::string::npos || end > s.end) end = s.end;
  title = LineTitle(std::string_view(m_Text).substr(s.begin, end - s.begin));
  return !title.empty();
}

std::string CPsdHistoryLog::GetOperationName(int k) const {
  CPsdOperation op;
  op.SetText(GetEntry(k));
  std::string name;
  op.GetDetailTitle(1, name);
  return name;
}

bool CPsdHistoryLog::FindTitleBetween(int from, int to, std::string_view text) const {
  std::string title;
  for (int i = std::max(from + 1, 1); i < to && i <= GetEntryCount(); ++i)
    if (GetEntryTitle(i, title) && Contains(title, text)) return true;
  return false;
}

bool CPsdHistoryLog::IsSavedBeforeClose(int k) const {
  std::string title;
  for (int i = k + 1; i <= GetEntryCount(); ++i) {
    if (!GetEntryTitle(i, title)) continue;
    if (title == "存储") return true;
    if (ContainsAfterStart(title, "文件") && ContainsAfterStart(title, "已关闭")) {
      CPsdOperation op;
      op.SetText(GetEntry(i));
      CPsdOperationDetail detail;
      detail.SetText(op.GetDetail(1));
      if (detail.GetParameterValue("存储") == "是") return true;
    }
  }
  return false;
}

int CPsdHistoryLog::CountSessions() const {
  if (!Contains(m_Text, "关闭")) return 1;
  int sessions = 1;
  for (int i = 1; i < GetEntryCount(); ++i)
    if (GetOperationName(i) == "关闭") ++sessions;
  return sessions;
}

std::string CPsdHistoryLog::GetSessionText(int n) const {
  if (n < 1) return {};
  int closes = 0;
  std::string text;
  for (int i = 1; i <= GetEntryCount(); ++i) {
    bool isClose = GetOperationName(i) == "关闭";
    if (closes == n - 1) text += GetEntry(i);
    if (isClose && ++closes == n) break;
  }
  return text;
}

int CPsdHistoryLog::CountOpenOperations() const {
  int count = 0;
  for (int i = 1; i <= GetEntryCount(); ++i)
    if (GetOperationName(i) == "打开") ++count;
  return count;
}

// The history panel after entry k: position is the current state counted
// from the state entry k made (0); moves of the panel since the last new
// operation are kept one per slot and settled into the position when the
// next operation comes. An undo is one state back; redo takes back the
// latest undo not yet taken back; an undo right after history-state
// selections takes them back; "上次" returns to where the selections
// started. The entry is lost when a new operation starts from a position
// before it (the states after the current one are then replaced).
bool CPsdHistoryLog::IsEntryInEffect(int k) const {
  enum Last { kOther, kSelect, kPrevious, kDelete };
  int position = 0;
  std::vector<int> slots;        // moves since the last new operation
  std::vector<size_t> undoSlots; // slots of undos not yet taken back
  int selectRun = 0;             // the moves of the selections just made
  bool selectedSince = false;    // a state selection since the last new operation
  Last last = kOther;
  std::string title;
  for (int i = k + 1; i <= GetEntryCount(); ++i) {
    if (!GetEntryTitle(i, title)) continue;
    int move = 0;
    bool isMove = true;
    if (title == "选择 下一个 历史记录状态") {
      move = 1;
    } else if (title == "选择 上一个 历史记录状态") {
      move = -1;
    } else if (Contains(title, "选择 历史记录状态")) {
      move = ReadInt(RemoveChar(RemoveChar(After(title, "选择 历史记录状态"), '\n'), '\r'));
    } else {
      isMove = false;
    }
    if (isMove) {
      slots.push_back(move);
      // Clamped to ±INT_MAX: the moves come from the log, and the run is negated below.
      const long long run = (last == kSelect ? static_cast<long long>(selectRun) : 0) + move;
      selectRun = static_cast<int>(std::clamp<long long>(run, -INT_MAX, INT_MAX));
      selectedSince = true;
      last = kSelect;
      continue;
    }
    if (title == "选择 上次 历史记录状态") {
      if (!selectedSince) {
        ReportMessageText("maybe occure the unknowned matter!");
        return false;
      }
      slots.push_back(-std::accumulate(slots.begin(), slots.end(), 0));
      last = kPrevious;
      continue;
    }
    if (title == "选择 当前历史记录状态") continue;
    if (title == "还原") {
      if (last == kDelete) {
        ++position;
      } else {
        slots.push_back(last == kPrevious ? 0 : last == kSelect ? -selectRun : -1);
        undoSlots.push_back(slots.size() - 1);
      }
      last = kOther;
      continue;
    }
    if (title == "重做") {
      if (!undoSlots.empty()) {
        slots[undoSlots.back()] = 0;
        undoSlots.pop_back();
      }
      last = kOther;
      continue;
    }
    if (title == "删除 当前历史记录状态") {
      --position;
      last = kDelete;
      continue;
    }
    // A new operation.
    position += std::accumulate(slots.begin(), slots.end(), 0);
    slots.clear();
    undoSlots.clear();
    selectedSince = false;
    last = kOther;
    if (position < 0) {
      ReportMessageText("无效");
      return false;
    }
    bool noNewState = (StartsWith(title, "选择") && !StartsWith(title, "选择反选")) || title == "存储";
    if (noNewState) continue;
    ++position;
    if (ContainsAfterStart(title, "文件") && ContainsAfterStart(title, "已关闭")) return true;
  }
  return true;
}

}  // namespace lumbrel
