// Layer effects from the record: the last step of the layer that set its
// layer style, cut to the effect the rule names.
#include <cmath>

#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

// The effects, numbered from 1, and where each one's section starts.
constexpr const char* kEffects[] = {"投影", "斜面和浮雕", "描边", "内阴影", "外发光", "内发光"};
constexpr const char* kSectionStarts[] = {"图层样式", "斜面和浮雕", "描边", "内阴影", "外发光", "内发光"};

enum class Rule { kContains, kColour, kFlag, kAngle };

struct Row {
  int effect;
  const char* argument;
  Rule rule;
  const char* label;         // kContains: label before the value; kColour: colour label; kFlag: the switch
  const char* cut = nullptr; // kColour: the colour text ends before this
};

constexpr Row kRows[] = {
    {1, "模式", Rule::kContains, "模式:"},
    {1, "颜色R", Rule::kColour, "颜色:", "不透明度"},
    {1, "颜色G", Rule::kColour, "颜色:", "不透明度"},
    {1, "颜色B", Rule::kColour, "颜色:", "不透明度"},
    {1, "不透明度", Rule::kContains, "不透明度:"},
    {1, "角度", Rule::kAngle, "全角:"},
    {1, "距离", Rule::kContains, "距离:"},
    {1, "扩展", Rule::kContains, "扩展:"},
    {1, "大小", Rule::kContains, "大小:"},
    {1, "杂色", Rule::kContains, "杂色:"},
    {1, "等高线", Rule::kContains, "等高线:"},
    {1, "等高线名称", Rule::kContains, "名称:“"},
    {1, "消除锯齿", Rule::kFlag, "消除锯齿"},
    {1, "图层挖空", Rule::kFlag, "图层挖空"},
    {2, "高光模式", Rule::kContains, "高光模式:"},
    {2, "高光颜色R", Rule::kColour, "高光颜色:", "高光不透明度"},
    {2, "高光颜色G", Rule::kColour, "高光颜色:", "高光不透明度"},
    {2, "高光颜色B", Rule::kColour, "高光颜色:", "高光不透明度"},
    {2, "高光不透明度", Rule::kContains, "高光不透明度:"},
    {2, "暗调模式", Rule::kContains, "暗调模式:"},
    {2, "暗调颜色R", Rule::kColour, "暗调颜色:", "暗调不透明度"},
    {2, "暗调颜色G", Rule::kColour, "暗调颜色:", "暗调不透明度"},
    {2, "暗调颜色B", Rule::kColour, "暗调颜色:", "暗调不透明度"},
    {2, "暗调不透明度", Rule::kContains, "暗调不透明度:"},
    {2, "方法", Rule::kContains, "方法:"},
    {2, "样式", Rule::kContains, "样式:"},
    {2, "角度", Rule::kContains, "全角:"},
    {2, "高度", Rule::kContains, "全局高度:"},
    {2, "深度", Rule::kContains, "深度:"},
    {2, "大小", Rule::kContains, "大小:"},
    {2, "方向", Rule::kContains, "方向:"},
    {2, "光泽曲线", Rule::kContains, "光泽曲线:"},
    {2, "光泽等高线名称", Rule::kContains, "名称:“"},
    {2, "软化", Rule::kContains, "软化:"},
    {2, "使用全局光", Rule::kFlag, "使用全局光"},
    {2, "消除锯齿光泽", Rule::kFlag, "消除锯齿光泽"},
    {2, "应用形状", Rule::kFlag, "应用形状"},
    {2, "应用纹理", Rule::kFlag, "应用纹理"},
    {3, "大小", Rule::kContains, "大小:"},
    {3, "颜色R", Rule::kColour, "颜色:"},
    {3, "颜色G", Rule::kColour, "颜色:"},
    {3, "颜色B", Rule::kColour, "颜色:"},
    {4, "大小", Rule::kContains, "大小:"},
    {4, "距离", Rule::kContains, "距离:"},
    {4, "阻塞", Rule::kContains, "阻塞:"},
    {4, "杂色", Rule::kContains, "杂色:"},
    {4, "等高线名称", Rule::kContains, "名称:“"},
    {4, "颜色R", Rule::kColour, "颜色:"},
    {4, "颜色G", Rule::kColour, "颜色:"},
    {4, "颜色B", Rule::kColour, "颜色:"},
    {5, "大小", Rule::kContains, "大小:"},
    {5, "范围", Rule::kContains, "范围:"},
    {5, "扩展", Rule::kContains, "扩展:"},
    {5, "方法", Rule::kContains, "方法:"},
    {5, "杂色", Rule::kContains, "杂色:"},
    {5, "混合模式", Rule::kContains, "模式:"},
    {5, "等高线名称", Rule::kContains, "名称:“"},
    {5, "颜色R", Rule::kColour, "颜色:"},
    {5, "颜色G", Rule::kColour, "颜色:"},
    {5, "颜色B", Rule::kColour, "颜色:"},
    {6, "大小", Rule::kContains, "大小:"},
    {6, "范围", Rule::kContains, "范围:"},
    {6, "抖动", Rule::kContains, "抖动:"},
    {6, "方法", Rule::kContains, "方法:"},
    {6, "杂色", Rule::kContains, "杂色:"},
    {6, "不透明度", Rule::kContains, "不透明度:"},
    {6, "阻塞", Rule::kContains, "阻塞:"},
    {6, "混合模式", Rule::kContains, "模式:"},
    {6, "等高线名称", Rule::kContains, "名称:“"},
    {6, "颜色R", Rule::kColour, "颜色:"},
    {6, "颜色G", Rule::kColour, "颜色:"},
    {6, "颜色B", Rule::kColour, "颜色:"},
};

// The effect's section of a style text: from its start to the first of the
// other five effect names after it.
std::string Section(std::string_view style, int effect) {
  size_t start = Find(style, kSectionStarts[effect - 1]);
  if (start == npos) return {};
  size_t end = style.size();
  for (int other = 1; other <= 6; ++other) {
    if (other == effect) continue;
    size_t at = Find(style, kEffects[other - 1], start + std::string_view(kSectionStarts[effect - 1]).size());
    if (at != npos && at < end) end = at;
  }
  return std::string(style.substr(start, end - start));
}

// The channel's number in the colour text after the red, green or blue
// label, within 0.5 of the value; a missing label is not met.
bool ColourMet(std::string_view section, const Row& row, std::string_view value) {
  if (!Contains(section, row.label)) return false;
  std::string colour = After(section, row.label);
  if (row.cut) colour = Before(colour, row.cut);
  const char last = row.argument[std::string_view(row.argument).size() - 1];
  const char* label = last == 'R' ? "红色:" : last == 'G' ? "绿色:" : "蓝色:";
  if (!Contains(colour, label)) return false;
  std::string read = Before(After(colour, label), "\n");
  return std::fabs(ReadReal(value) - ReadReal(read)) <= 0.5;
}

bool FlagMet(std::string_view section, std::string_view name, std::string_view value) {
  if (value == "true") return Contains(section, "带“" + std::string(name) + "”");
  if (value == "false") return Contains(section, "无“" + std::string(name) + "”");
  return false;
}

// The drop shadow's angle text: of every layer step that set a layer style
// with a drop shadow, the latest whose section holds "全角:".
std::string AngleText(const CPsdStepList& steps) {
  std::string angle;
  for (const PsdStep& step : steps) {
    if (!Contains(step.text, "设置 图层样式") || !Contains(step.text, "投影")) continue;
    std::string section = Section(step.text, 1);
    if (Contains(section, "全角:")) angle = section;
  }
  return angle;
}

}  // namespace

double CheckLayerStyle(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  CPsdStepList steps = LayerSteps(CollectSavedSteps(state, copy.text), locator);
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::string style;
  for (const PsdStep& step : steps)
    if (Contains(step.text, "设置 图层样式")) style = step.text;

  int effect = 0, met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("图层样式")) {
      if (!Contains(style, value)) return 0;
      ++met;
      for (int e = 1; e <= 6; ++e)
        if (value == kEffects[e - 1]) effect = e;
    }
    if (effect == 0) continue;  // settings before the effect is named are not judged
    style = Section(style, effect);
    for (const Row& row : kRows) {
      if (row.effect != effect || !argument->IsNameOneOf(row.argument)) continue;
      bool ok = false;
      switch (row.rule) {
        case Rule::kContains: ok = Contains(style, row.label + value); break;
        case Rule::kColour: ok = ColourMet(style, row, value); break;
        case Rule::kFlag: ok = FlagMet(style, row.label, value); break;
        case Rule::kAngle: ok = Contains(AngleText(steps), row.label + value); break;
      }
      met += ok;
      break;
    }
  }
  return static_cast<double>(met) / n;
}

}  // namespace lumbrel
