// Fuzz target: the browser settings-line reader over any settings text. A
// line read as settings names only table settings under a table group, a
// number setting only with a whole number, and a save line of any rule line
// is either empty or one closed "Init::" line.
#include <cstdint>
#include <string>

#include "client/examscreen/browser/ie_settings.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::examscreen;
  const std::string text(velmora::fuzz::AsText(data, size));
  foundation::CRuleScript script;
  script.Load(text.c_str(), 1, foundation::RuleTokenSplit::kFirstEqual);
  CIESettingTable table;
  for (int i = 0; i < script.GetLineCount(); ++i) {
    const IESettingsLine line = ReadSettingsLine(*script.GetLine(i));
    if (line.kind == IESettingsLine::kUnparsable && line.problem.empty()) __builtin_trap();
    if (line.kind != IESettingsLine::kGroup) {
      if (!line.writes.empty()) __builtin_trap();
      continue;
    }
    if (line.groupKey.empty()) __builtin_trap();
    for (const IESettingsLine::Write& w : line.writes) {
      std::string name;
      bool isText = false;
      if (!table.FindSettingName(w.valueName, &name, &isText) || isText != w.text) __builtin_trap();
      if (w.text) continue;
      const size_t digits = w.value.find_first_not_of("+-") == 0 ? 0 : 1;
      if (w.value.size() <= digits || w.value.find_first_not_of("0123456789", digits) != std::string::npos) {
        __builtin_trap();
      }
    }
  }
  foundation::CRuleScript rules;
  rules.Load(text.c_str(), 1);
  for (int i = 0; i < rules.GetLineCount(); ++i) {
    const std::string saved = SaveSettingsLine(*rules.GetLine(i));
    if (!saved.empty() && (saved.rfind("Init::", 0) != 0 || saved.back() != ')')) __builtin_trap();
  }
  return 0;
}
