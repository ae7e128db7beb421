// The type mask tool and the polygon tool.
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

namespace {

// The text selects the layer last: it holds layerSelect and no other layer
// selection after its last occurrence.
bool SelectsLast(std::string_view text, std::string_view layerSelect) {
  // Searching from the end matters: an earlier selection of the layer does not count if another
  // layer was chosen later. Empty text gives false, which CheckFontMask relies on when no
  // selection move names a layer.
  size_t at = FindLast(text, layerSelect);
  if (at == npos) return false;
  std::string_view after = text.substr(at + layerSelect.size());
  return !Contains(after, "选择 图层") && !Contains(after, "选择 背景");
}

// Compares the two coordinates as strings. From "居中: 120 像素, 80 像素" x is " 120" and y is "80", so
// the rule must say " 120,80" with the leading blank. A value without a comma leaves the second
// part empty.
bool PolygonPoint(std::string_view chosen, std::string_view label, std::string_view value) {
  if (!Contains(chosen, label)) return false;
  std::string u = After(chosen, label);
  std::string x = Before(u, " 像素");
  u = After(u, ", ");
  std::string y = Before(u, " 像素");
  size_t comma = Find(value, ",");
  std::string rx(comma == npos ? value : value.substr(0, comma));
  std::string ry = comma == npos ? std::string() : std::string(value.substr(comma + 1));
  return x == rx && y == ry;
}

}  // namespace

double CheckFontMask(PsdGradingState& state, const Token& command, const std::string& locator) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  CPsdStepList saved = CollectSavedSteps(state, copy.text);
  CPsdStepList layerSteps = LayerSteps(saved, locator);
  const std::string layerSelect = "选择 图层 “" + locator + "”";
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;

  std::string typeText;
  int idx = -1;
  // idx is a position in the list that list points to, so the two must change together; the steps
  // after the type mask are read from that same list.
  const CPsdStepList* list = &layerSteps;
  // No early exit: the last type-mask step on the layer is the one graded.
  for (int i = 0; i < layerSteps.Count(); ++i)
    if (Contains(layerSteps.At(i).title, "文字蒙版工具")) {
      typeText = layerSteps.At(i).text;
      idx = i;
    }
  if (idx < 0) {
    // The layer's own steps hold none: a type-mask step of the record that
    // ends, or whose selection moves end, with the layer selected.
    list = &saved;
    const int last = saved.Count() - 1;
    for (int j = 0; j <= last;) {
      if (!Contains(saved.At(j).title, "文字蒙版工具")) {
        ++j;
        continue;
      }
      if (SelectsLast(saved.At(j).text, layerSelect)) {
        typeText = saved.At(j).text;
        idx = j;
      }
      int m = j;
      if (j < last) {
        std::string sel;
        // Follows the selection moves directly after the type mask. sel keeps the text of the
        // latest move that selects a layer, and m the last move, so a later paste is looked for
        // after the moves. The record's final step is not taken as a move.
        for (int k = j + 1; k < last && Contains(saved.At(k).title, "移动选区"); ++k) {
          if (Contains(saved.At(k).text, "选择 图层") || Contains(saved.At(k).text, "选择 背景")) sel = saved.At(k).text;
          m = k;
        }
        if (SelectsLast(sel, layerSelect)) {
          typeText = saved.At(j).text;
          // The text graded is still that of the type mask at j, but the position moves to the
          // last move, so that idx + 1 is the step after it.
          idx = m;
        }
      }
      // Continues behind the moves already read; with none, m is still j.
      j = m + 1;
    }
  }
  std::string pasteText, cutNextText;
  // Needs two steps after the type mask, since a cut is judged by the step that follows it. With
  // only one, both texts stay empty, so 拷贝 is judged by the type mask alone and 粘贴=false is met.
  if (idx >= 0 && idx + 2 < list->Count()) {
    const PsdStep& following = list->At(idx + 1);
    if (Contains(following.title, "粘贴")) pasteText = following.text;
    if (Contains(following.title, "剪切")) cutNextText = list->At(idx + 2).text;
  }

  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("内容")) {
      // The closing quote is left out of the search, so the beginning of the text is enough: 标 is
      // met by 标题.
      met += Contains(typeText, "文本:“" + value);
    } else if (argument->IsNameOneOf("字体")) {
      met += Contains(typeText, "字体名称:“" + value);
    } else if (argument->IsNameOneOf("大小")) {
      met += Contains(typeText, "大小:" + value);
    } else if (argument->IsNameOneOf("对齐")) {
      met += Contains(typeText, "对齐:" + value);
    } else if (argument->IsNameOneOf("消除锯齿")) {
      met += Contains(typeText, "消除锯齿:" + value);
    } else if (argument->IsNameOneOf("拷贝")) {
      // Once a paste follows, this item is lost whatever its value, false included.
      met += pasteText.empty() && FlagMarker(typeText, "拷贝", value);
    } else if (argument->IsNameOneOf("粘贴")) {
      // A direct paste is judged first, otherwise the step after a cut. With neither, the text is
      // empty and only a "false" value can be met.
      met += pasteText.empty() ? FlagMarker(cutNextText, "粘贴", value) : FlagMarker(pasteText, "粘贴", value);
    }
  }
  // Arguments with unknown names earn nothing but still count in n.
  return static_cast<double>(met) / n;
}

double CheckPolygon(PsdGradingState& state, const Token& command) {
  HistoryCopy copy = ReadHistoryCopy(state);
  if (!copy.opened) return 0;
  // Only the last polygon step is graded; without one the text is empty and a rule such as 边数=5
  // gets 0.
  std::string chosen = LastStepWithTitle(CollectSavedSteps(state, copy.text), "多边形");
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    const std::string& value = argument->GetValue();
    if (argument->IsNameOneOf("居中")) {
      met += PolygonPoint(chosen, "居中:", value);
    } else if (argument->IsNameOneOf("边角")) {
      met += PolygonPoint(chosen, "边角:", value);
    } else if (argument->IsNameOneOf("边数")) {
      // The value needs only to occur in the line, so the blank after the colon does not matter
      // here, unlike in PolygonPoint.
      met += Contains(RemoveChar(ValueAfterLabel(chosen, "侧面:"), '\r'), value);
    } else if (argument->IsNameOneOf("缩进")) {
      met += Contains(ValueAfterLabel(chosen, "缩进:"), value);
    } else if (argument->IsNameOneOf("样式")) {
      met += Contains(ValueAfterLabel(chosen, "样式:"), value);
    } else if (argument->IsNameOneOf("半径")) {
      met += Contains(ValueAfterLabel(chosen, "角半径:"), value);
    }
  }
  return static_cast<double>(met) / n;
}

}  // namespace lumbrel
