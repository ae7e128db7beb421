// CIESettings: the browser settings of a web-browsing question. Settings
// lines (rule-script syntax) are applied to the current user's registry:
//
//   INIT::AdvancedSetting(InlineImages=no, PlayAnimations=no)
//   INIT::InternetSetting(1200=3)
//   INIT::DeleteTempWhenClose
//
// "INIT::" is matched without regard to case, the group name exactly; a
// value with blanks, commas, parentheses or "//" is written in double
// quotes. Other lines are ignored. A setting that is not in the table
// ends its line (the settings before it are written). An INIT:: line that
// cannot be read whole (no closing ")", an argument without "name=", a
// number setting whose value is not a whole number, a line the rule script
// refuses) sets nothing and is reported in a message box naming the line.
//
// BackupSettings writes the current values of the settings that the
// question's grading rules (section D) look at as "Init::" lines, appended
// to the question's settings file; the file is replaced atomically.
#pragma once

#include <string>
#include <vector>

#include "client/examscreen/browser/ie_setting_table.h"
#include "foundation/rules/rule_script.h"
#include "foundation/section/section_text.h"

namespace velmora::examscreen {

inline constexpr const char kMessageBadSettingsLine[] = "浏览器设置行无法识别，该行未作任何设置：";
inline constexpr const char kCacheSettingsKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache";

// What one settings line asks for.
struct IESettingsLine {
  enum Kind { kIgnored, kDeleteTempWhenClose, kGroup, kUnparsable };
  struct Write {
    std::string valueName, value;
    bool text = false;
  };
  Kind kind = kIgnored;
  std::string groupKey;       // kGroup: the key under HKEY_CURRENT_USER
  std::vector<Write> writes;  // kGroup: up to the first setting not in the table
  std::string problem;        // kUnparsable: what is wrong
};
// Reads a line parsed in mode 1 with the split at the first "=".
IESettingsLine ReadSettingsLine(const foundation::CRuleScriptLine& line);
// The save line ("Init::Group(name=value,...)") of a grading rule line
// (parsed in mode 1), from the current registry values; "" when the line
// names no known setting of a group.
std::string SaveSettingsLine(foundation::CRuleScriptLine& line);

class CIESettings {
 public:
  CIESettings() = default;
  virtual ~CIESettings() = default;

  // Applies section P of a question text; the second text is not used.
  bool ApplySection(const std::string& questionText, const std::string& unused);
  // Applies the settings lines of a file; false when the path is empty or
  // the file cannot be read.
  bool ApplyFile(const std::string& unused, const std::string& path);
  // Appends the save lines of section D of the rule text to the file; false
  // when a text is empty or the file cannot be read or written.
  bool BackupSettings(const std::string& ruleText, const std::string& path);
  // "Persistent" under the cache settings: 0 when flag is set, else 1.
  bool SetDeleteTempWhenClose(bool flag);

  // The lines the last apply refused, each with its reason.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void ApplyText(const std::string& text);
  void ApplyLine(const foundation::CRuleScriptLine& line);
  void Report(const std::string& what);

  foundation::CSectionText m_Sections;
  foundation::CRuleScript m_Script;
  const foundation::CRuleScriptLine* m_CurrentLine = nullptr;
  std::string m_SectionP;
  std::vector<std::string> problems_;
};

}  // namespace velmora::examscreen
