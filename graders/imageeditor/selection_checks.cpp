// A rectangular selection and what was done with it (Feather), and a
// general check of a layer step's words (LayerKeyWord).
#include <cmath>
#include <optional>

#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

// An item the rule does not name stays unset here and can then not be met: an empty optional fails
// RectangleMet and RadiusMet, an empty string is not "true".
struct FeatherRule {
  float tolerance = 0.1f;
  std::optional<double> sides[4];  // top, left, bottom, right
  std::optional<double> radius;
  std::string inverse, clear;
  int items = 0;  // the items the rule names (the four sides make one)
};

constexpr const char* kSideLabels[4] = {"顶:", "左:", "底:", "右:"};
constexpr const char* kSideNames[4] = {"顶", "左", "底", "右"};

// Arguments may come in any order, and a repeated name overwrites the earlier value. Unknown names
// leave the rule unchanged, though CheckFeather still counts them in its N.
FeatherRule ReadFeatherRule(const PsdGradingState& state, const Token& command) {
  FeatherRule rule;
  bool sides = false, radius = false, inverse = false, clear = false;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("容差")) rule.tolerance = static_cast<float>(ReadReal(value));
    for (int s = 0; s < 4; ++s)
      if (argument->IsNameOneOf(kSideNames[s])) rule.sides[s] = ReadReal(value), sides = true;
    if (argument->IsNameOneOf("羽化半径")) rule.radius = ReadReal(value), radius = true;
    if (argument->IsNameOneOf("选择反选")) rule.inverse = value, inverse = true;
    if (argument->IsNameOneOf("模糊")) rule.clear = value, clear = true;
  }
  // The flags add up as 0 or 1. One named side is enough to count the rectangle as an item, while
  // RectangleMet asks for all four.
  rule.items = sides + radius + inverse + clear;
  return rule;
}

bool RectangleMet(std::string_view text, const FeatherRule& rule) {
  for (int s = 0; s < 4; ++s) {
    if (!Contains(text, kSideLabels[s]) || !rule.sides[s]) return false;
    std::string v = After(text, kSideLabels[s]);
    // The number ends at its unit, centimetres or pixels, and is compared as it stands, with no
    // conversion. With a tolerance of 0.5, a recorded 220 meets a rule of 220.5 but not one of
    // 221.
    double side = ReadReal(Contains(v, "厘米") ? Before(v, " 厘米") : Before(v, " 像素"));
    if (std::fabs(side - *rule.sides[s]) > rule.tolerance) return false;
  }
  return true;
}

bool RadiusMet(std::string_view after, const FeatherRule& rule) {
  // The rule's tolerance does not apply to the radius; the tiny margin only absorbs rounding.
  return rule.radius && std::fabs(ReadReal(Before(after, " 像素")) - *rule.radius) <= 0.000001;
}

}  // namespace

double CheckFeather(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) {
    // This check marks the line with an error code when the copy cannot be read; CheckLayerKeyWord
    // returns 0 without one.
    state.m_LineError = kCodeNoRecordCopy;
    return 0;
  }
  CPsdStepList steps = LayerSteps(CollectSavedSteps(state, copy.text), locator);
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  FeatherRule rule = ReadFeatherRule(state, command);

  // The flags live outside the loop over runs, so one run may supply the rectangle and a later one
  // the radius.
  bool rectangle = false, radius = false, inverse = false, clear = false;
  const int count = steps.Count();
  int k = 0;
  while (k < count) {
    if (!Contains(steps.At(k).text, "设置 选区")) {
      ++k;
      continue;
    }
    // A run: the selection and the steps that go on working with it.
    int current = k;
    // Each pass looks at step current, while k already points at the one after it. A run opens
    // only at a step that sets a selection, so a feather that follows an unrelated step is passed
    // over.
    for (;;) {
      const PsdStep& step = steps.At(current);
      const std::string& text = step.text;
      const std::string& title = step.title;
      if (!(Contains(text, "设置 选区") || Contains(title, "选择反选") || Contains(title, "清除") ||
            Contains(title, "羽化") || Contains(title, "移动选区")))
        break;
      ++k;
      if (Contains(text, "设置 选区")) {
        rectangle = rectangle || RectangleMet(text, rule);
        // A selection made with its own feather value can meet the radius without a separate
        // feather step.
        if (Contains(text, "羽化:")) radius = radius || RadiusMet(After(text, "羽化:"), rule);
      }
      if (Contains(title, "羽化")) {
        if (Contains(text, "半径:"))
          radius = radius || RadiusMet(After(text, "半径:"), rule);
        else if (Contains(text, "羽化:"))
          radius = radius || RadiusMet(After(text, "羽化:"), rule);
      }
      // The comparison is exact: with "True" the item is not met but stays in the denominator, so
      // three of four give 0.75.
      if (Contains(title, "选择反选") && rule.inverse == "true") inverse = true;
      // The clearing counts only when it was done on the layer being graded.
      if (Contains(title, "清除") && rule.clear == "true" && Trim(step.layer) == locator) clear = true;
      if (rectangle && radius && inverse && clear) {
        k = count;
        break;
      }
      if (k >= count) break;
      current = k;
    }
    // This passes the step that ended the run. It sets no selection, so no new run can be lost by
    // skipping it.
    ++k;
  }
  int met = rectangle + radius + inverse + clear;
  // Rules give all eight arguments (the tolerance and the four sides count
  // in N as one item); a rule that names fewer is scored over the items it
  // names. (Like every check, the line caps the result at 1.)
  int denominator = n - 4 >= 1 ? n - 4 : rule.items;
  // Only a tolerance, or only unknown names, leaves nothing to measure and earns the full score.
  if (denominator < 1) return 1.0;
  return static_cast<double>(met) / denominator;
}

// Arguments work in order: each Operation picks a step, and those after it are tested against that
// step's text. The Operation counts in N as well, so a found step with one wrong value gives 1 of
// 2.
double CheckLayerKeyWord(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  CPsdStepList steps = LayerSteps(CollectSavedSteps(state, copy.text), locator);
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::string current;
  int cursor = 0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("Operation")) {
      current.clear();
      bool found = false;
      // The search runs on to the end, so the last matching step wins. The next Operation starts
      // from that same step and not from the beginning, which is why asking for A and then B fails
      // when B was done before A.
      for (int p = cursor; p < steps.Count(); ++p)
        if (Contains(steps.At(p).title, value)) {
          current = steps.At(p).text;
          cursor = p;
          found = true;
        }
      met += found;
      continue;
    }
    // After an Operation that was not found, its properties earn nothing until another Operation
    // succeeds.
    if (current.empty()) continue;
    if (argument->IsNameOneOf("Property") && Contains(current, value)) ++met;
    const std::string& name = argument->GetName();
    if (!name.empty() && Contains(current, name)) {
      std::string s = After(current, name);
      s = s.empty() ? s : s.substr(1);  // the ":" after the name
      size_t crlf = s.find("\r\n");
      if (crlf != std::string::npos) s.resize(crlf);
      // The value is compared whole, including the blank after the colon: " 20" matches a line
      // ending in ": 20", and "20" does not.
      if (s == value) ++met;
    }
  }
  return static_cast<double>(met) / n;
}

}  // namespace lumbrel
