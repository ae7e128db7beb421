// Layer masks, gradients, the paint bucket and the clone stamp, from the
// steps done on the rule's layer.
#include <cmath>

#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

// A point value "x,y" split at its first ",".
void SplitPoint(std::string_view value, std::string& x, std::string& y) {
  // "10,20" gives "10" and "20"; without a comma the whole value becomes x and y stays empty.
  size_t comma = Find(value, ",");
  x = std::string(comma == npos ? value : value.substr(0, comma));
  y = comma == npos ? std::string() : std::string(value.substr(comma + 1));
}

// The limit is inclusive, so the default tolerance of 0 accepts only equal numbers.
bool Within(std::string_view a, std::string_view b, float tolerance) {
  return std::fabs(ReadReal(a) - ReadReal(b)) <= tolerance;
}

// met / N, or met / (N - 1) when a tolerance argument was given; a rule
// whose only arguments are tolerances is met, as a rule without arguments.
double Fraction(int met, int n, bool toleranceGiven) {
  // The tolerance sets how the others are compared and earns nothing itself: 容错, 起始 and 结束 with
  // both points right give 2 / (3 - 1) = 1.0, while 容错 alone leaves a denominator of 0 and counts
  // as met.
  int denominator = toleranceGiven ? n - 1 : n;
  return denominator < 1 ? 1.0 : static_cast<double>(met) / denominator;
}

// A gradient point after label: compared as numbers within the tolerance;
// chosen keeps only what follows the point.
bool GradientPoint(std::string& chosen, std::string_view label, std::string_view value, float tolerance) {
  // A missing label leaves chosen as it was, so later arguments can still be tried on the full
  // text.
  if (!Contains(chosen, label)) return false;
  std::string w = After(chosen, label);
  // One unit is picked for both coordinates: pixels if 像素 occurs anywhere after the label,
  // otherwise centimetres.
  std::string unit = Contains(w, "像素") ? " 像素" : " 厘米";
  std::string x = Before(w, unit);
  w = After(w, ", ");
  std::string y = Before(w, unit);
  // Text up to the end of this point is dropped whether or not the point matches. From "自:10 像素,
  // 20 像素至:…" x is 10, y is 20, and chosen goes on from "至:". Rule arguments must therefore follow
  // the order of the step text; 结束 placed first would cut away a 自: standing before it.
  chosen = After(w, unit);
  std::string rx, ry;
  SplitPoint(value, rx, ry);
  return Within(x, rx, tolerance) && Within(y, ry, tolerance);
}

// The paint bucket's start point, compared as text; chosen keeps only what
// follows the point.
bool BucketPoint(std::string& chosen, std::string_view value) {
  if (!Contains(chosen, "自:")) return false;
  std::string w = After(chosen, "自:");
  std::string x = Before(w, " 像素");
  w = After(w, ", ");
  std::string y = Before(w, " 像素");
  chosen = After(w, " 像素");
  std::string rx, ry;
  SplitPoint(value, rx, ry);
  // Being compared as text, "10" and "10.0" differ, and no tolerance applies; only pixel positions
  // are understood.
  return x == rx && y == ry;
}

// Takes chosen by view and does not shorten it, so the place of 位置 among the rule's arguments does
// not affect the other tests.
bool StampPosition(std::string_view chosen, std::string_view value, float tolerance) {
  if (!Contains(chosen, "位置:")) return false;
  std::string b = After(chosen, "位置:");
  std::string x, y;
  if (Contains(b, "像素")) {
    x = Before(b, " 像素");
    y = Before(After(chosen, "像素, "), " 像素");
  } else {
    x = Before(b, " 厘米");
    y = Before(After(chosen, "厘米, "), " 厘米");
  }
  std::string rx, ry;
  SplitPoint(value, rx, ry);
  return Within(x, rx, tolerance) && Within(y, ry, tolerance);
}

}  // namespace

double CheckLayerMask(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  // This comes before the argument count, so without a readable history copy even a rule without
  // arguments gets 0. The other checks here keep the same order.
  if (!copy.opened) return 0;
  CPsdStepList steps = LayerSteps(CollectSavedSteps(state, copy.text), locator);
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::string maskText, next;
  for (int i = 0; i < steps.Count(); ++i) {
    const PsdStep& step = steps.At(i);
    // Later mask steps overwrite earlier ones, so the last one is judged. next holds the title of
    // the step right after it, or nothing if the mask step ended the list.
    if (Contains(step.text, "蒙版 通道") || Contains(step.title, "图层蒙版")) {
      maskText = step.text;
      next = i + 1 < steps.Count() ? steps.At(i + 1).title : std::string();
    }
  }
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    // With no mask step on the layer the rule fails as a whole, even for arguments that expect a
    // tool not to be used.
    if (maskText.empty()) return 0;
    const std::string& value = argument->GetValue();
    for (const char* tool : {"画笔工具", "橡皮擦"}) {
      if (!argument->IsNameOneOf(tool)) continue;
      // Only the step directly after the mask counts as use of the tool. If its title names 画笔工具,
      // then 画笔工具=true and 橡皮擦=false are both met, giving 2/2; a value other than true or false
      // earns nothing.
      bool used = Contains(next, tool);
      if ((used && value == "true") || (!used && value == "false")) ++met;
    }
  }
  return static_cast<double>(met) / n;
}

double CheckGradient(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  // The gradient is taken from the saved steps of the rule's layer; the arguments below are then
  // looked up in the text of that one step.
  std::string chosen = LastStepWithTitle(LayerSteps(CollectSavedSteps(state, copy.text), locator), "渐变");
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  float tolerance = 0.0f;
  bool toleranceGiven = false;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    // Without a 渐变 step to look at, a rule with arguments scores 0 outright.
    if (chosen.empty()) return 0;
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("容错")) {
      // Arguments are handled in rule order, so 容错 affects only the points written after it; a
      // point before it is compared with tolerance 0.
      tolerance = static_cast<float>(ReadReal(value));
      toleranceGiven = true;
    } else if (argument->IsNameOneOf("起始")) {
      met += GradientPoint(chosen, "自:", value, tolerance);
    } else if (argument->IsNameOneOf("结束")) {
      met += GradientPoint(chosen, "至:", value, tolerance);
    } else if (argument->IsNameOneOf("类型")) {
      met += Contains(chosen, "类型:" + value);
    } else if (argument->IsNameOneOf("渐变名称")) {
      // The closing quote is part of the search, so the whole gradient name has to match, not just
      // its beginning.
      met += Contains(chosen, "名称:“" + value + "”");
    } else if (argument->IsNameOneOf("不透明度")) {
      met += Contains(chosen, "不透明度:" + value);
    } else if (argument->IsNameOneOf("透明区域")) {
      met += FlagMarker(chosen, "带“透明区域”", value);
    } else if (argument->IsNameOneOf("仿色")) {
      met += FlagMarker(chosen, "带“仿色”", value);
    }
  }
  return Fraction(met, n, toleranceGiven);
}

double CheckPaintBucket(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  std::string chosen = LastStepWithTitle(LayerSteps(CollectSavedSteps(state, copy.text), locator), "油漆桶");
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    // As with the gradient, arguments cannot be met without a step, so the rule ends at 0.
    if (chosen.empty()) return 0;
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("起始")) {
      // BucketPoint shortens chosen too: arguments after 起始 see only the text behind the start
      // point.
      met += BucketPoint(chosen, value);
    } else if (argument->IsNameOneOf("容差")) {
      // 容差 is a setting the candidate had to choose, not a tolerance for this check, so it earns
      // its share like any other argument.
      met += Contains(chosen, "容差:" + value);
    } else if (argument->IsNameOneOf("使用")) {
      met += Contains(chosen, "使用:" + value);
    } else if (argument->IsNameOneOf("图案名称")) {
      // The closing quote is left out here, so a value that is the beginning of the pattern name
      // is enough, unlike 渐变名称 in CheckGradient.
      met += Contains(chosen, "名称:“" + value);
    } else if (argument->IsNameOneOf("消除锯齿")) {
      met += FlagMarker(chosen, "带“消除锯齿”", value);
    }
  }
  // No argument acts as a tolerance in this check, so the plain count divides and Fraction is not
  // needed.
  return static_cast<double>(met) / n;
}

double CheckCloneStamp(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  std::string chosen;
  for (const PsdStep& step : LayerSteps(CollectSavedSteps(state, copy.text), locator)) {
    // The description is read from the title, not the step text. Cutting repeatedly leaves what
    // follows the last 设置 源取样点, so earlier sampling points cannot be taken for the stamp's
    // position.
    std::string t = step.title;
    while (Contains(t, "设置 源取样点")) t = After(t, "设置 源取样点");
    size_t stamp = Find(t, "仿制图章");
    // The cut falls just behind 仿制图章, keeping the word itself in the text because the 仿制图章工具
    // argument looks for it.
    if (stamp != npos) t = t.substr(0, stamp + std::string_view("仿制图章").size());
    chosen = t;
  }
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  float tolerance = 0.0f;
  bool toleranceGiven = false;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("容错")) {
      // As in CheckGradient, 容错 has to come before 位置 in the rule to have an effect on it.
      tolerance = static_cast<float>(ReadReal(value));
      toleranceGiven = true;
    } else if (argument->IsNameOneOf("位置")) {
      met += StampPosition(chosen, value, tolerance);
    } else if (argument->IsNameOneOf("画笔直径")) {
      met += Contains(chosen, "主直径:" + value);
    } else if (argument->IsNameOneOf("仿制图章工具")) {
      met += FlagMarker(chosen, "仿制图章", value);
    }
  }
  // An empty chosen brings no early 0 here; each argument is judged on its own and the tolerance
  // is left out of the count.
  return Fraction(met, n, toleranceGiven);
}

}  // namespace lumbrel
