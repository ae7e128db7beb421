// The open document and the line's layer, asked through automation.
#include <cmath>

#include "foundation/text/number_format.h"
#include "graders/imageeditor/psd_checks.h"
#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_text.h"
#include "grading/support/psd_item_values.h"

namespace lumbrel {

namespace {

using platform::automation::Error;

// The raw text goes in whole, so the item also receives the operator of a rule such as Width>500
// and not just the value after it.
grading::CPsdRuleItemValue ItemOf(const Token& argument) {
  grading::CPsdRuleItemValue item;
  item.SetItem(argument.GetRawText().c_str());
  return item;
}

// The limit is inclusive: a rule of 250 accepts 240, but not 239.5.
bool Within10(const Token& argument, double actual) { return std::fabs(ReadReal(argument.GetValue()) - actual) <= 10; }

}  // namespace

// A key found anywhere in the name replaces the whole name, so 华文楷体 becomes 楷体; a name without a
// key, such as Arial, is returned unchanged.
std::string RuleFontName(std::string_view editorFont) {
  static const std::pair<const char*, const char*> kNames[] = {
      {"SimHei", "黑体"},       {"SimSun", "宋体"},       {"楷体", "楷体"},
      {"LiSu", "隶书"},         {"KaiTi_GB2312", "楷体"}, {"FangSong_GB2312", "仿宋"},
  };
  std::string name(editorFont);
  // The loop goes on after a match, so a replacement is tested against the later rows too. A new
  // row must not have a key that occurs in an earlier row's replacement.
  for (const auto& [contains, becomes] : kNames)
    if (Contains(name, contains)) name = becomes;
  return name;
}

// The divisor counts unknown arguments too. For a 400 by 300 document with three layers,
// Width>500, Height<=300, LayerCount==2 and Other=1 give one of four, 0.25.
double CheckDocumentInfo(PsdGradingState& state, const ps::Document& document, const Token& command) {
  int n = ArgumentCount(state, command);
  // A bare command counts as fully met, and leaving here also keeps n from being zero in the
  // division below.
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    grading::CPsdRuleItemValue item = ItemOf(*argument);
    if (argument->IsNameOneOf("Height") && item.Compare(document.Height())) ++met;
    if (argument->IsNameOneOf("Width") && item.Compare(document.Width())) ++met;
    if (argument->IsNameOneOf("LayerCount")) {
      ps::ArtLayers layers;
      try {
        layers = document.Layers();
      } catch (const Error&) {
        continue;  // no collection: the argument is not met
      }
      // The braces fix the type passed to Compare as int32_t and reject a narrowing conversion at
      // compile time.
      if (layers && item.Compare(int32_t{layers.Count()})) ++met;
    }
  }
  return static_cast<double>(met) / n;
}

double SaveAsJpegTest(PsdGradingState& state, const ps::Document& document, const Token& command) {
  (void)state, (void)command;
  ps::JPEGSaveOptions options = ps::JPEGSaveOptions::Create();
  options.SetEmbedColorProfile(true);
  options.SetFormatOptions(1);
  options.SetMatte(1);
  options.SetQuality(5);
  document.SaveAs("C:\\HDKS\\test", options);
  options.Release();
  // The result is 0 even after a successful save, so the command never earns a score.
  return 0;
}

// The layer kind and text item are tested before the arguments are counted, so a bare command
// earns 1.0 only on a text layer whose item can be read. A failed name, font, size or text costs
// one argument, while a failed colour read returns 0 for the whole command and drops what was
// already met.
double CheckLayerText(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command) {
  if (layer.Kind() != ps::kTextLayer) return 0;
  ps::TextItem text;
  try {
    text = layer.TextItem();
  } catch (...) {
    state.m_LineError = kCodeTextItemFailed;
    return 0;
  }
  if (!text) return 0;
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    grading::CPsdRuleItemValue item = ItemOf(*argument);
    try {
      if (argument->IsNameOneOf("Font")) {
        met += item.Compare(RuleFontName(text.Font()).c_str());
      } else if (argument->IsNameOneOf("Size")) {
        met += item.Compare(text.Size());
      } else if (argument->IsNameOneOf("Text")) {
        met += item.Compare(text.Contents().c_str());
      } else if (argument->IsNameOneOf("Name")) {
        met += item.Compare(layer.Name().c_str());
      }
    } catch (const Error&) {
      // a fact the editor cannot give leaves the argument unmet
    }
    // This runs for each argument after the chain above; names other than the three channels pass
    // through without touching the colour.
    for (const char* channel : {"ColorR", "ColorG", "ColorB"}) {
      if (!argument->IsNameOneOf(channel)) continue;
      ps::SolidColor color;
      try {
        color = text.Color();
      } catch (...) {
        state.m_FatalError = kCodeTextColorFailed;
        return 0;
      }
      // A null colour sets the fatal error for ColorR but the line error for ColorG and ColorB.
      if (!color) {
        (channel[5] == 'R' ? state.m_FatalError : state.m_LineError) = kCodeTextColorMissing;
        return 0;
      }
      // Written before the RGB part is read, so the line stays in the report even when that read
      // fails.
      state.m_RuleReport += "fontsolidcolor\n";
      ps::RGBColor rgb;
      double value = 0;
      try {
        rgb = color.RGB();
        // Index 5 is the letter after "Color", and only the channel asked for is read, so a
        // failing red does not disturb a rule on green.
        if (rgb) value = channel[5] == 'R' ? rgb.Red() : channel[5] == 'G' ? rgb.Green() : rgb.Blue();
      } catch (...) {
        state.m_FatalError = kCodeTextRgbFailed;
        return 0;
      }
      if (!rgb) {
        state.m_LineError = kCodeTextRgbMissing;
        return 0;
      }
      state.m_RuleReport += std::string("Fontrgbcolor\nFont") + channel[5] + PrintReal(value) + "\n";
      met += Within10(*argument, value);
    }
  }
  return static_cast<double>(met) / n;
}

double CheckLinkedLayers(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    if (!argument->IsNameOneOf("链接图层")) continue;
    std::optional<std::vector<ps::ArtLayer>> linked;
    try {
      // The links are read again for each argument, and a failure returns 0 for the command
      // whatever was met before.
      linked = layer.LinkedLayers();
    } catch (const Error&) {
      return 0;
    }
    if (!linked) return 0;
    // The name must match exactly, and the break lets an argument count once even if several
    // linked layers share that name.
    for (const ps::ArtLayer& other : *linked)
      if (other && other.Name() == argument->GetValue()) {
        ++met;
        break;
      }
  }
  return static_cast<double>(met) / n;
}

// Only the blend mode read is guarded here; an Error from another property leaves the function and
// is the caller's to handle.
double CheckLayerProperty(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    grading::CPsdRuleItemValue item = ItemOf(*argument);
    grading::CBlendModeItemValue blend;
    blend.SetItem(argument->GetRawText().c_str());
    if (argument->IsNameOneOf("Name")) {
      met += item.Compare(layer.Name().c_str());
    } else if (argument->IsNameOneOf("FillOpacity")) {
      met += item.Compare(layer.FillOpacity());
    } else if (argument->IsNameOneOf("Opacity")) {
      met += item.Compare(layer.Opacity());
    } else if (argument->IsNameOneOf("BlendMode")) {
      // A blend key the reader does not know fails this argument alone.
      try {
        met += blend.Compare(int32_t{layer.BlendMode()});
      } catch (const Error&) {
      }
    } else if (argument->IsNameOneOf("Visible")) {
      // Visibility becomes 1 or 0, so the rule is compared with a number.
      met += item.Compare(int32_t{layer.Visible() ? 1 : 0});
    }
  }
  return static_cast<double>(met) / n;
}

double CheckLayerPosition(PsdGradingState& state, const ps::ArtLayer& layer, const Token& command) {
  int n = ArgumentCount(state, command);
  if (n < 1) return 1.0;
  std::optional<std::array<double, 4>> read = layer.Bounds();
  // The zeros serve only the message of the test mode. The comparisons below also ask for a real
  // read, so missing bounds cannot satisfy x1=0.
  std::array<double, 4> bounds = read.value_or(std::array<double, 4>{0, 0, 0, 0});
  static const char* const kNames[4] = {"x1", "y1", "x2", "y2"};
  int met = 0;
  for (const Token* argument : Arguments(state, command)) {
    // "Test" is written alone, without an operator.
    if (argument->IsNameOneOf("Test") || argument->IsOneOf("Test")) {
      std::string text;
      for (int i = 0; i < 4; ++i)
        text += "(" + std::string(kNames[i]) + ") pData[" + std::to_string(i) +
                "].vt = " + foundation::FormatFixed(bounds[i], 0, 6) + " \r\n";
      ShowMessage(text);
      // The flag keeps the editor running after this check so that the layer can still be looked
      // at; the argument itself counts as met.
      state.m_KeepEditorOpen = true;
      ++met;
      continue;
    }
    for (int i = 0; i < 4; ++i)
      if (read && argument->IsNameOneOf(kNames[i]) && ItemOf(*argument).Compare((*read)[i])) ++met;
  }
  return static_cast<double>(met) / n;
}

}  // namespace lumbrel
