// The steps every check of the history record shares.
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_history_steps.h"
#include "graders/imageeditor/psd_paths.h"
#include "graders/imageeditor/psd_text.h"
#include "platform/fs/fs.h"

namespace lumbrel {

// The checks read the copy in the answer folder and not the record itself, so opened speaks of the
// copy alone. The record's path is worked out once and kept in the state for later checks.
HistoryCopy ReadHistoryCopy(PsdGradingState& state) {
  std::string copyPath = WithBackslash(state.m_AnswerFolder) + PsdGradingState::kLogCopyName;
  if (state.m_RecordPath.empty()) state.m_RecordPath = RecordPathFor(state.m_AnswerFolder);
  // A copy that fails is not reported: an older copy, if any, is read.
  platform::fs::CopyFile(state.m_RecordPath, copyPath, false);
  HistoryCopy copy;
  copy.opened = ReadTextFile(copyPath, copy.text);
  return copy;
}

CPsdStepList CollectSavedSteps(PsdGradingState& state, std::string_view log) {
  CPsdStepList sessions;
  SplitFileSessions(log, sessions, state.m_OpenedFileName);
  CPsdStepList saved;
  for (const PsdStep& session : sessions) {
    // A fresh list for each session keeps one session's replay apart from the steps of another.
    // The replay has to come before the cut at the last save, which works on the replayed steps.
    CPsdStepList replayed;
    ReplayHistory(session.text, replayed);
    KeepStepsUntilLastSave(replayed, saved);
  }
  return saved;
}

CPsdStepList LayerSteps(const CPsdStepList& saved, std::string_view locator) {
  CPsdStepList steps;
  MarkLayerSteps(saved, locator, steps);
  return steps;
}

// The last match wins; an empty result means that no title matched or that the matching step has
// no text.
std::string LastStepWithTitle(const CPsdStepList& list, std::string_view label) {
  std::string text;
  for (const PsdStep& step : list)
    if (Contains(step.title, label)) text = step.text;
  return text;
}

std::string ValueAfterLabel(std::string_view text, std::string_view label) {
  size_t at = Find(text, label);
  if (at == npos) return {};
  size_t start = at + label.size();
  size_t nl = text.find('\n', start);
  // The blank after the label and a '\r' before the newline stay in the value: " 5\r" for a line
  // "侧面: 5". A last line without a newline gives an empty string.
  return nl == std::string_view::npos ? std::string() : std::string(text.substr(start, nl - start));
}

bool FlagMarker(std::string_view text, std::string_view marker, std::string_view value) {
  bool present = Contains(text, marker);
  // A value holding neither "true" nor "false" is met in neither case.
  return (present && Contains(value, "true")) || (!present && Contains(value, "false"));
}

}  // namespace lumbrel
