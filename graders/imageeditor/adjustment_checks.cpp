// Hue/saturation, brightness/contrast and levels, from the last kept step
// of each.
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

// How a row's value is compared: kContains looks for it inside the text after the label, kPair
// compares two comma-separated parts whole, and kFlagInverted reads the label as a marker whose
// presence means false.
enum class Rule { kContains, kPair, kFlagInverted };

struct Row {
  const char* argument;
  Rule rule;
  const char* label;
};

// Both texts split at their first ",": a text without one has an empty
// first part.
void SplitPair(std::string_view text, std::string& first, std::string& second) {
  // "0,255" gives "0" and "255", while "255" gives "" and "255", so a lone number never equals a
  // logged pair. Spaces are kept in both parts.
  size_t comma = Find(text, ",");
  first = comma == npos ? std::string() : std::string(text.substr(0, comma));
  second = std::string(comma == npos ? text : text.substr(comma + 1));
}

bool PairMet(std::string_view chosen, std::string_view label, std::string_view value) {
  std::string logFirst, logSecond, first, second;
  SplitPair(After(chosen, label), logFirst, logSecond);
  // The logged second part ends before the character before the line feed
  // (the line's CR).
  size_t nl = logSecond.find('\n');
  // For "255\r\n" the line feed is at 4, so three characters remain. The test for 0 keeps nl - 1
  // from wrapping round and taking the whole text.
  logSecond = nl == std::string::npos || nl == 0 ? std::string() : logSecond.substr(0, nl - 1);
  SplitPair(value, first, second);
  return logFirst == first && logSecond == second;
}

bool RowMet(const Row& row, std::string_view chosen, std::string_view value) {
  switch (row.rule) {
    case Rule::kContains: return Contains(ValueAfterLabel(chosen, row.label), value);
    case Rule::kPair: return PairMet(chosen, row.label, value);
    case Rule::kFlagInverted: {
      // The marker is searched in the whole step, so an empty step counts as unmarked and meets
      // "true". A value holding neither word is not met.
      bool present = Contains(chosen, row.label);
      return (present && Contains(value, "false")) || (!present && Contains(value, "true"));
    }
  }
  return false;
}

// Returns the share of the command's arguments that their rows meet, or 0 when the record's copy
// cannot be opened.
double CheckAdjustment(PsdGradingState& state, const Token& command, std::string_view stepLabel,
                       std::initializer_list<Row> rows, bool needsStep) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  std::string chosen = LastStepWithTitle(CollectSavedSteps(state, copy.text), stepLabel);
  int n = ArgumentCount(state, command);
  // This comes before the needsStep test, so a command without arguments scores full even if no
  // such step was kept.
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    if (needsStep && chosen.empty()) return 0;
    // An argument that no row names still counts in n: 色相=20 with an unknown 备注=x gives 1 / 2 =
    // 0.5.
    for (const Row& row : rows)
      if (argument->IsNameOneOf(row.argument) && RowMet(row, chosen, argument->GetValue())) ++met;
  }
  return static_cast<double>(met) / n;
}

}  // namespace

double CheckHueAndSaturation(PsdGradingState& state, const Token& command) {
  return CheckAdjustment(state, command, "色相/饱和度",
                         {{"不透明度", Rule::kContains, "不透明度:"},
                          {"模式", Rule::kContains, "模式:"},
                          {"光谱分格颜色", Rule::kContains, "光谱分格颜色:"},
                          {"色相", Rule::kContains, "色相:"},
                          {"饱和度", Rule::kContains, "饱和度:"},
                          {"明度", Rule::kContains, "明度:"},
                          {"着色", Rule::kFlagInverted, "无“着色”"}},
                         false);
}

double CheckBrightAndContrast(PsdGradingState& state, const Token& command) {
  return CheckAdjustment(state, command, "亮度/对比度",
                         {{"不透明度", Rule::kContains, "不透明度:"},
                          {"模式", Rule::kContains, "模式:"},
                          {"光谱分格颜色", Rule::kContains, "光谱分格颜色:"},
                          {"亮度", Rule::kContains, "亮度:"},
                          {"对比度", Rule::kContains, "对比度:"}},
                         false);
}

// Unlike the other two checks, this one needs a kept step: without it, any argument brings the
// result to 0.
double CheckLevels(PsdGradingState& state, const Token& command) {
  return CheckAdjustment(state, command, "色阶",
                         {{"不透明度", Rule::kContains, "不透明度:"},
                          {"模式", Rule::kContains, "模式:"},
                          {"光谱分格颜色", Rule::kContains, "光谱分格颜色:"},
                          {"灰度系数", Rule::kContains, "灰度系数:"},
                          {"输出", Rule::kPair, "输出:"},
                          {"输入", Rule::kPair, "输入:"}},
                         true);
}

}  // namespace lumbrel
