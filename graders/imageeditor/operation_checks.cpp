// What the candidate did to the answer file, from the operation history
// that Range::OperateFile rebuilt (m_OperateDetail).
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_history_log.h"
#include "graders/imageeditor/psd_operation.h"
#include "graders/imageeditor/psd_paths.h"
#include "graders/imageeditor/psd_text.h"
#include "grading/support/grader_data_convert.h"
#include "grading/support/psd_item_values.h"

namespace lumbrel {

namespace {

// The parameter lines of an entry's first detail.
std::vector<std::string> FirstDetailLines(const CPsdHistoryLog& log, int k) {
  CPsdOperation op;
  op.SetText(log.GetEntry(k));
  CPsdOperationDetail detail;
  detail.SetText(op.GetDetail(1));
  std::vector<std::string> lines;
  int count = detail.GetParameterCount();
  // The log has CR LF line ends; a '\r' left on a path would make the whole-line comparison in
  // OpenedAt fail.
  for (int p = 1; p <= count; ++p) lines.push_back(RemoveChar(detail.GetParameter(p), '\r'));
  return lines;
}

// Reads one named parameter of the first detail, where FirstDetailLines hands back whole lines;
// SavedAt needs it for the 在 line of a 存储 step.
std::string FirstDetailValue(const CPsdHistoryLog& log, int k, std::string_view name) {
  CPsdOperation op;
  op.SetText(log.GetEntry(k));
  CPsdOperationDetail detail;
  detail.SetText(op.GetDetail(1));
  return detail.GetParameterValue(name);
}

// The title only picks out the opening entries; the file name in it is not compared. What decides
// is a detail line equal to the full path, so D:\ks\0001\A.PSD meets D:\KS\0001\a.psd because both
// sides are lowered.
bool OpenedAt(const CPsdHistoryLog& log, const std::string& expected) {
  std::string title;
  for (int k = 1; k <= log.GetEntryCount(); ++k) {
    if (!log.GetEntryTitle(k, title) || !Contains(title, "文件") || !Contains(title, "已打开")) continue;
    for (const std::string& line : FirstDetailLines(log, k))
      if (Lower(line) == Lower(expected)) return true;
  }
  return false;
}

// Two kinds of entry can prove a save: a 存储 step through its 在 value, and the closing entry
// through any of its detail lines.
bool SavedAt(const CPsdHistoryLog& log, const std::string& expected) {
  size_t cut = FindLast(expected, "\\");
  std::string folder = Lower(cut == npos ? std::string() : expected.substr(0, cut + 1));
  std::string file = Lower(expected);
  auto matches = [&](const std::string& candidate) {
    std::string c = Lower(candidate);
    return !c.empty() && c.back() == '\\' ? c == folder : c == file;
  };
  std::string title;
  for (int k = 1; k <= log.GetEntryCount(); ++k) {
    if (!log.GetEntryTitle(k, title)) continue;
    if (title == "存储") {
      if (matches(FirstDetailValue(log, k, "在"))) return true;
    } else if (Contains(title, "文件") && Contains(title, "已关闭")) {
      for (const std::string& line : FirstDetailLines(log, k))
        if (matches(line)) return true;
    }
  }
  return false;
}

}  // namespace

double AbsDifference(double a, double b) { return a - b >= 0 ? a - b : b - a; }

double CheckOperateFile(PsdGradingState& state, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  CPsdHistoryLog log;
  log.SetText(state.m_OperateDetail);
  // Rule paths are relative to the exam root: with the answer folder D:\KS\0001\PS1, the argument
  // 0001\a.psd becomes D:\KS\0001\a.psd.
  std::string root = ExamRootOf(state.m_AnswerFolder);
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    std::string expected = root + "\\" + argument->GetValue();
    if (argument->IsNameOneOf("OpenFilePath")) {
      met += OpenedAt(log, expected);
    } else if (argument->IsNameOneOf("SaveFilePath")) {
      met += SavedAt(log, expected);
    }
  }
  // An argument with an unknown name still counts in n: one right open path, one right save path
  // and Other=1 give 2/3.
  return static_cast<double>(met) / n;
}

double CheckOperation(PsdGradingState& state, const Token& command, const std::string& operationName) {
  int n = ArgumentCount(state, command);
  // Without arguments the history is not consulted, so the line is met even if the operation was
  // undone or never done.
  if (n < 1) return 1.0;
  CPsdHistoryLog log;
  log.SetText(state.m_OperateDetail);
  double best = 0;
  for (int s = 1; s <= log.CountSessions(); ++s) {
    std::string text = log.GetSessionText(s);
    // Each session is parsed again on its own, so i counts entries within that session.
    // ScoreOperationEntry must get this same session text, or the number would point at another
    // entry.
    CPsdHistoryLog session;
    session.SetText(text);
    std::string title;
    for (int i = 1; i <= session.GetEntryCount(); ++i) {
      // The title must equal the operation name exactly, and an entry that was undone is passed
      // over.
      if (!session.GetEntryTitle(i, title) || title != operationName || !session.IsEntryInEffect(i)) continue;
      try {
        // Entries compete and do not add up: the best single one, from whichever session, gives
        // the result.
        best = std::max(best, ScoreOperationEntry(state, command, text, i));
      } catch (...) {
        // an entry that cannot be scored is passed over
      }
    }
  }
  return best;
}

double ScoreOperationEntry(PsdGradingState& state, const Token& command, const std::string& sessionText, int entry) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::string layerName, toolTitle, numbers;
  bool hasLayer = false, hasSelection = false, hasArgv = false;
  // The first pass only collects the layer and the selection; argv items wait for the second pass,
  // after the range rules have had their say. If a name is repeated, the last value stands.
  for (const Token* argument : Arguments(state, command)) {
    if (argument->IsNameOneOf("layer")) {
      hasLayer = true;
      layerName = argument->GetValue();
    } else if (argument->IsNameOneOf("RectSelection", "ovalSelection", "SignalRowSelection", "SignalLineSelection")) {
      hasSelection = true;
      numbers = argument->GetValue();
      toolTitle = argument->IsNameOneOf("RectSelection")   ? "矩形选框"
                  : argument->IsNameOneOf("ovalSelection") ? "椭圆选框"
                  : argument->IsNameOneOf("SignalRowSelection") ? "单行选框"
                                                                : "单列选框";
    } else if (argument->IsNameOneOf("argv")) {
      hasArgv = true;
    }
  }
  CPsdHistoryLog log;
  log.SetText(sessionText);
  int kinds = 0, met = 0;
  bool layerSaved = false;
  std::string title;
  if (hasLayer) {
    // kinds counts which sorts of range the rule asks for, layer and selection, so 0 to 2. The
    // relative-score rule further down depends on it.
    kinds = 1;
    for (int j = 1; j < entry; ++j) {
      if (!log.GetEntryTitle(j, title) || !ContainsAfterStart(title, "图层") || !ContainsAfterStart(title, layerName))
        continue;
      // A layer choice reaches the operation only if it was not undone and no close lies between
      // the two.
      if (!log.IsEntryInEffect(j) || log.FindTitleBetween(j, entry, "已关闭")) continue;
      ++met;
      if (log.IsSavedBeforeClose(1)) layerSaved = true;
    }
  }
  if (hasSelection) {
    kinds += 1;
    // Unlike the layer loop, this one includes entry itself, so an operation that is itself a
    // selection step is examined too.
    for (int i = 1; i <= entry; ++i) {
      if (!log.GetEntryTitle(i, title) || title != toolTitle) continue;
      // The selection must still stand when the operation runs: a 取消选择 or a close in between voids
      // it, and the session must have been saved afterwards.
      if (log.IsEntryInEffect(i) && !log.FindTitleBetween(i, entry, "已关闭") &&
          !log.FindTitleBetween(i, entry, "取消选择") && log.IsSavedBeforeClose(i) &&
          MatchSelectionBounds(numbers, log.GetEntry(i)))
        ++met;
    }
  }
  // With this setting on, a missed range cancels the whole entry, argv items included. A rule with
  // an absent layer and a matching argv scores 1/2 without it and 0 with it.
  if (state.m_TargetRangeRelativeScore == 1) {
    if (kinds == 1 && met == 0) return 0;
    if (kinds == 2 && !layerSaved) return 0;
  }
  if (hasArgv) {
    CPsdOperation op;
    op.SetText(log.GetEntry(entry));
    CPsdOperationDetail detail;
    detail.SetText(op.GetDetail(1));
    std::vector<std::string> lines;
    for (int p = 1, count = detail.GetParameterCount(); p <= count; ++p)
      lines.push_back(grading::CQbxDataConvert::Trim(detail.GetParameter(p)));
    int items = 0, itemsMet = 0;
    for (const Token* argument : Arguments(state, command)) {
      if (!argument->IsNameOneOf("argv")) continue;
      grading::CPsdRuleItemValue item;
      item.SetItem(grading::CQbxDataConvert::Trim(argument->GetRawText()).c_str());
      ++items;
      // The break lets an item count once, however many parameter lines agree with it.
      for (const std::string& line : lines)
        if (item.Compare(line.c_str())) {
          ++itemsMet;
          break;
        }
    }
    // Makes the argv items all or nothing while leaving points earned by layer or selection: with
    // 半径 right and 模式 wrong, 1/2 drops to 0/2.
    if (state.m_ArgvRelativeScore == 1 && itemsMet != items) itemsMet = 0;
    met += itemsMet;
  }
  return static_cast<double>(met) / n;
}

bool MatchSelectionBounds(std::string_view numbers, std::string_view entryText) {
  if (numbers.empty()) return false;
  std::vector<double> values;
  size_t start = 0;
  // The <= lets a trailing comma end in an empty piece, which is skipped like any other, so
  // "11,,19,111," yields 11, 19 and 111.
  while (start <= numbers.size()) {
    size_t comma = numbers.find(',', start);
    std::string_view piece = numbers.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (!piece.empty()) values.push_back(ReadReal(piece));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  CPsdOperationDetail lines;
  lines.SetText(entryText);
  size_t k = 0;
  for (int p = 1, count = lines.GetParameterCount(); p <= count; ++p) {
    CPsdParameter parameter;
    parameter.SetText(lines.GetParameter(p));
    std::string name = parameter.GetName();
    // Numbers pair with sides in the order the entry lists them, not by name; lines such as 模式 use
    // up no number.
    if (name != "顶" && name != "左" && name != "底" && name != "右") continue;
    // A side with no number left fails the match: "10,20" cannot describe an entry that lists
    // three sides.
    if (k >= values.size()) return false;
    // The tolerance is one unit inclusive: 111 is accepted for 110, 112 is not.
    if (AbsDifference(ReadReal(parameter.GetValue()), values[k]) > 1.0) return false;
    ++k;
  }
  // Numbers beyond the sides listed are ignored, and an entry without coordinate lines matches any
  // list that is not empty.
  return k <= 4;
}

}  // namespace lumbrel
