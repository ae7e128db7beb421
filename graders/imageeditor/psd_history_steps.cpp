/*
 * Turns the editor's log into lists of steps in passes that can feed one another: the log is cut
 * into sessions, a session into titled steps, undone work is taken out, and a list is then cut at
 * its last save or narrowed to one layer. StepsOf parses the steps for both SplitSteps and
 * ReplayHistory. The passes append to the caller's list without clearing it, and nothing is kept
 * between calls except openedFileName, which the caller holds.
 */
#include "graders/imageeditor/psd_history_steps.h"

#include <algorithm>
#include <cstdlib>

#include "graders/imageeditor/psd_operation.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

constexpr std::string_view kRestart = "Photoshop 已启动";

// The start of the line that holds pos. The search runs back from pos - 1, so a pos already at a
// line start is returned as it is: in "ab\ncd" both 3 and 4 give 3. The test for 0 keeps pos - 1
// from wrapping.
size_t LineStart(std::string_view text, size_t pos) {
  size_t nl = text.rfind('\n', pos == 0 ? 0 : pos - 1);
  return pos == 0 || nl == std::string_view::npos ? 0 : nl + 1;
}

// Both phrases contain "存储" without being a save, so they must go before a text is searched for
// it; "存储:是" survives.
std::string WithoutSaveNoise(std::string_view text) { return RemoveAll(RemoveAll(text, "已存储"), "存储:否"); }

// The offset stays relative to the whole session even when steps around it are erased;
// ReplayHistory relies on that to find the text before the first step left.
struct StepAt {
  PsdStep step;
  size_t offset;  // where its title line starts in the session text
};

std::vector<StepAt> StepsOf(std::string_view session) {
  std::vector<StepAt> steps;
  size_t pos = 0;
  bool first = true;
  while (pos < session.size()) {
    size_t nl = session.find('\n', pos);
    size_t next = nl == std::string_view::npos ? session.size() : nl + 1;
    std::string_view line = session.substr(pos, next - pos);
    // A session from SplitFileSessions begins in the middle of its opening line, so its first line
    // is not taken as a title, whatever its TABs.
    if (!first && CountLeadingTabs(line) == 1) {
      std::string_view title = line.substr(1);
      while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.remove_suffix(1);
      steps.push_back({{std::string(), std::string(title), std::string()}, pos});
    }
    first = false;
    pos = next;
  }
  // A step's text runs from after its title line to the next title line.
  for (size_t i = 0; i < steps.size(); ++i) {
    size_t textBegin = session.find('\n', steps[i].offset);
    textBegin = textBegin == std::string_view::npos ? session.size() : textBegin + 1;
    size_t textEnd = i + 1 < steps.size() ? steps[i + 1].offset : session.size();
    steps[i].step.text = std::string(session.substr(textBegin, textEnd - textBegin));
  }
  return steps;
}

bool IsUndoOrRedo(const std::string& title) { return title == "还原" || title == "重做"; }

// The run of undo and redo steps from index from on, added to n; the index
// after the run.
size_t TakeRun(const std::vector<StepAt>& work, size_t from, long long& n) {
  size_t j = from;
  // Only the net count matters: from n = -1, one undo and one redo give -1 again.
  for (; j < work.size() && IsUndoOrRedo(work[j].step.title); ++j) n += work[j].step.title == "还原" ? -1 : 1;
  return j;
}

bool IsCarriedLine(std::string_view line, bool saves) {
  return Contains(line, "选择 图层") || Contains(line, "选择 背景") || (saves && Contains(line, "存储"));
}

}  // namespace

bool IsUndoRedone(std::string_view text) {
  if (!Contains(text, "还原")) return true;
  // Decides at the first undo that ends a line; earlier ones with more text on their line are
  // stepped over.
  for (size_t at = Find(text, "还原"); at != npos; at = Find(text, "还原", at + std::string_view("还原").size())) {
    size_t after = at + std::string_view("还原").size();
    if (after == text.size() || text[after] == '\r' || text[after] == '\n') return Find(text, "重做", after) != npos;
  }
  return Contains(text, "重做");
}

void SplitFileSessions(std::string_view record, CPsdStepList& list, std::string& openedFileName) {
  // Positions found in upper are used to cut record, so Upper must leave byte offsets unchanged.
  const std::string upper = Upper(record);
  size_t pos = 0;
  while (pos < record.size()) {
    // Built anew for each session, because the scan below can change openedFileName.
    const std::string openMark = Upper("文件 " + openedFileName + " 已打开");
    const std::string closeMark = Upper("文件 " + openedFileName + " 已关闭");
    size_t at = Find(upper, openMark, pos);
    if (at == npos) break;
    size_t start = at + openMark.size();
    size_t closeAt = Find(upper, closeMark, start);
    bool atClose = closeAt != npos;
    size_t end = atClose ? closeAt : record.size();
    size_t resume = atClose ? closeAt + closeMark.size() : record.size();
    size_t restart = Find(record, kRestart, start);
    // A restart before the close mark ends the session at the start of its line. atClose is
    // cleared so that a save noted after a later close is not credited to this session.
    if (restart != npos && restart < end) {
      end = LineStart(record, restart);
      atClose = false;
      resume = restart + kRestart.size();
    }
    // An opened file of any kind renames openedFileName, but only a ".psd" ends the session.
    // closeMark was built earlier, so after 图.jpg opens, the session still ends at the old name's
    // close.
    for (size_t f = Find(record, "文件 ", start); f != npos && f < end; f = Find(record, "文件 ", f + std::string_view("文件 ").size())) {
      size_t nl = record.find('\n', f);
      std::string_view line = record.substr(f, nl == std::string_view::npos ? std::string_view::npos : nl - f);
      if (!Contains(line, " 已打开")) continue;
      std::string name = Before(line.substr(std::string_view("文件 ").size()), " 已打开");
      openedFileName = name;
      if (Contains(Lower(name), ".psd")) {
        end = LineStart(record, f);
        atClose = false;
        // Resuming at the opening line itself lets the next pass find its open mark under the new
        // name.
        resume = end;
        break;
      }
    }
    // The restart or other opening may share a line with the open mark, and LineStart then lands
    // before start; without this, end - start would wrap.
    end = std::max(end, start);
    std::string session(record.substr(start, end - start));
    if (atClose) {
      std::string_view tail = record.substr(resume);
      // The save answer counts only up to the next file line or exit. A mark that is not found
      // must compare greater than any position.
      size_t cut = std::min(Find(tail, "文件 "), Find(tail, "Photoshop 退出"));
      if (Contains(tail.substr(0, cut), "存储:是")) session += "\r\n存储:是";
    }
    list.Append(std::move(session), "", "");
    pos = std::max(resume, start);
  }
}

void SplitSteps(std::string_view sessionText, CPsdStepList& list) {
  for (StepAt& s : StepsOf(sessionText)) list.Append(std::move(s.step.text), std::move(s.step.title), "");
}

// Steps before i are settled and in force, and work[i] is examined next. Each removal shifts the
// later steps down, so i is reset to the first unexamined one.
void ReplayHistory(std::string_view sessionText, CPsdStepList& list) {
  std::vector<StepAt> work = StepsOf(sessionText);
  if (work.empty()) {
    if (Contains(WithoutSaveNoise(sessionText), "存储")) list.Append(std::string(sessionText), "", "");
    return;
  }
  size_t i = 0;
  while (i < work.size()) {
    work[i].step.text = WithoutSaveNoise(work[i].step.text);
    // Refers into work, so it must not be read after the erase calls below.
    const PsdStep& step = work[i].step;
    if (Contains(step.title, "还原")) {
      // The undo and the undo/redo run after it are settled at once; the
      // steps that stay undone leave with them.
      long long n = -1;  // wide: counts come from the log and must not wrap
      // For A, B, C, undo, undo, redo, D: i is 3 and n ends at -1, the three history steps go,
      // then C, and i becomes 2, at D. The min below stops surplus undos at the first step.
      size_t j = TakeRun(work, i + 1, n);
      work.erase(work.begin() + i, work.begin() + j);
      if (n < 0) {
        size_t k = std::min<size_t>(static_cast<size_t>(-static_cast<long long>(n)), i);
        work.erase(work.begin() + (i - k), work.begin() + i);
        i -= k;
      }
      continue;
    }
    // The move relative to this step: 0 leaves it current, -1 makes the one before it current.
    long long n = 0;
    // Holds copies, since the lines are views into a step that may be erased.
    std::string carried;
    if (Contains(step.text, "历史记录状态")) {
      for (std::string_view line : SplitLines(step.text)) {
        if (Contains(line, "选择 下一个 历史记录状态")) {
          n += 1;
        } else if (Contains(line, "选择 上一个 历史记录状态")) {
          n -= 1;
        } else if (Contains(line, "选择 上次 历史记录状态")) {
          n = 0;
        } else if (Contains(line, "选择 历史记录状态")) {
          n += ReadInt(After(line, "选择 历史记录状态"));
        } else if (Contains(line, "选择 快照")) {
          // Drops this step and all before it. It is assigned, not added, so it overrides earlier
          // moves in the text.
          n = -static_cast<long long>(i + 1);
        }
        if (IsCarriedLine(line, true)) carried.append(line).append("\n");
      }
    } else if (size_t snap = Find(step.text, "选择 快照"); snap != npos) {
      n = -static_cast<long long>(i + 1);
      for (std::string_view line : SplitLines(std::string_view(step.text).substr(snap)))
        if (IsCarriedLine(line, false)) carried.append(line).append("\n");
    } else {
      ++i;
      continue;
    }
    // The step stays with its whole text, so carried is not needed.
    if (n >= 0) {
      ++i;
      continue;
    }
    size_t carriedFrom = work[i].offset;
    // Undos after a move back count on from the state it reached: for A, B, C with one state back,
    // then an undo, i is 2, n becomes -2, B and C go, and i becomes 1. Redos can raise n to 0, and
    // the step then stays.
    size_t j = TakeRun(work, i + 1, n);
    work.erase(work.begin() + i + 1, work.begin() + j);
    size_t k = std::min<size_t>(n < 0 ? static_cast<size_t>(-static_cast<long long>(n)) : 0, i + 1);
    work.erase(work.begin() + (i + 1 - k), work.begin() + (i + 1));
    i = i + 1 - k;  // the step after the one that became current
    if (!carried.empty()) {
      if (i > 0) {
        work[i - 1].step.text += carried;
      } else {
        // The carried lines stand where the step they were written in stood.
        work.insert(work.begin(), StepAt{{carried, std::string(), std::string()}, carriedFrom});
        i = 1;
      }
    }
  }
  // Layer selections before the first remaining step stay in force (the
  // history does not undo them).
  size_t firstOffset = work.empty() ? sessionText.size() : work.front().offset;
  // Cut from the session itself, so it still holds the text of removed steps and any save noise.
  std::string_view before = sessionText.substr(0, firstOffset);
  if (Contains(before, "选择 图层") || Contains(before, "选择 背景")) list.Append(std::string(before), "", "");
  for (StepAt& s : work) list.Append(std::move(s.step.text), std::move(s.step.title), "");
}

void KeepStepsUntilLastSave(const CPsdStepList& steps, CPsdStepList& out) {
  // Stays -1 when no step saved, and the copying loop then does nothing.
  int last = -1;
  for (int i = 0; i < steps.Count(); ++i)
    if (Contains(WithoutSaveNoise(steps.At(i).text), "存储")) last = i;
  for (int i = 0; i <= last; ++i) out.Append(steps.At(i).text, steps.At(i).title, steps.At(i).layer);
}

namespace {

struct LayerEvents {
  std::string ours1, ours2;  // selections of the layer
  // The next selection at or after from: its position, whether it is the
  // layer's and its length; npos when none.
  size_t Next(std::string_view text, size_t from, bool& ours, size_t& length) const {
    size_t best = npos;
    length = 0;
    // The layer's own marks go first and the others must be strictly nearer to win: "选择 图层 “标题”"
    // also matches "选择 图层" at the same place, yet has to count as the layer's.
    for (const std::string* mark : {&ours1, &ours2}) {
      size_t p = Find(text, *mark, from);
      if (p != npos && (p < best || (p == best && mark->size() > length))) best = p, ours = true, length = mark->size();
    }
    for (std::string_view other : {"选择 图层", "选择 背景", "新图层"}) {
      size_t p = Find(text, other, from);
      if (p < best) best = p, ours = false, length = other.size();
    }
    return best;
  }
  // Applies the selections in text to selected; the position of the first
  // selection of another layer (npos when none).
  size_t Apply(std::string_view text, bool& selected) const {
    size_t firstOther = npos;
    size_t from = 0;
    for (;;) {
      bool ours = false;
      size_t length = 0;
      size_t at = Next(text, from, ours, length);
      if (at == npos) break;
      selected = ours;
      // Keeps the first departure even if the layer is selected again later in the text.
      if (!ours && firstOther == npos) firstOther = LineStart(text, at);
      from = at + length;
    }
    return firstOther;
  }
};

}  // namespace

void MarkLayerSteps(const CPsdStepList& steps, std::string_view layerText, CPsdStepList& out) {
  // An empty name would make the second mark "选择 ", which matches the selection of other layers
  // too.
  if (layerText.empty()) return;
  LayerEvents events{"选择 图层 “" + std::string(layerText) + "”", "选择 " + std::string(layerText)};
  bool selected = false;
  for (const PsdStep& step : steps) {
    // The title is applied before during is read and the text after it. A step titled "新图层" is
    // therefore left out, while a step whose text selects the layer only starts the stretch for
    // the next one.
    events.Apply(step.title, selected);
    bool during = selected;
    size_t other = events.Apply(step.text, selected);
    if (during) out.Append(other == npos ? step.text : step.text.substr(0, other), step.title, std::string(layerText));
  }
}

}  // namespace lumbrel
