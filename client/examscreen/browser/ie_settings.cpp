/*
 * Turns settings lines into registry writes and, in the other direction, current registry values
 * into settings lines. Applying runs from a section or a file through ApplyText, which parses the
 * text into m_Script, and ApplyLine, which has ReadSettingsLine judge the whole line before the
 * first value is written. Saving runs through BackupSettings, which has SaveSettingsLine build one
 * line for each usable rule line and then rewrites the file. Both directions load their text into
 * the same m_Sections and m_Script, so each run replaces what the previous one parsed.
 */
#include "client/examscreen/browser/ie_settings.h"

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;
using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

constexpr std::string_view kInit = "INIT::";
constexpr size_t kShownLine = 200;

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::text::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Accepts one optional sign and at least one digit: "-1" passes, while "", "+" and " 3" do not. It
// guards number settings because DecimalValue would quietly make 0 of a word such as "three". The
// range is not checked here.
bool IsWholeNumber(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Rebuilt from the tokens with one blank between them, so the spacing can differ from the source
// line.
std::string LineText(const CRuleScriptLine& line) {
  std::string text;
  for (int i = 0; i < line.GetCount(); ++i) {
    if (i > 0) text += ' ';
    text += line.GetItem(i)->GetRawText();
  }
  return text;
}

// At most n bytes of a GBK text, never half a character.
std::string Shorten(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  size_t end = 0;
  while (end < n) {
    // A byte from 0x81 up that has a successor starts a two-byte character. With n = 3 and two
    // ASCII letters before such a character, end stops at 2, because 2 + 2 would pass the limit.
    const size_t step = static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.size() ? 2 : 1;
    if (end + step > n) break;
    end += step;
  }
  return text.substr(0, end) + "...";
}

// Starts from a fresh result, so the writes gathered before the problem was met are dropped and
// the line sets nothing.
IESettingsLine Unparsable(std::string problem) {
  IESettingsLine out;
  out.kind = IESettingsLine::kUnparsable;
  out.problem = std::move(problem);
  return out;
}

}  // namespace

// Only reads the line; the registry is not touched. The early "return out" exits leave kind at
// kIgnored, which the caller passes over silently, unlike kUnparsable.
IESettingsLine ReadSettingsLine(const CRuleScriptLine& line) {
  IESettingsLine out;
  const CRuleScriptToken* first = line.GetItem(0);
  if (!first) return out;
  const std::string& head = first->GetRawText();
  if (head.size() <= kInit.size() || !StartsNoCase(head, kInit)) return out;
  const std::string group = head.substr(kInit.size());
  if (group == "DeleteTempWhenClose") {
    out.kind = IESettingsLine::kDeleteTempWhenClose;
    return out;
  }
  // The exact comparison is needed here because FindGroupKey ignores case and would accept
  // "advancedsetting".
  if (group != "AdvancedSetting" && group != "InternetSetting" && group != "LocalSetting" &&
      group != "TrustSetting") {
    return out;
  }
  CIESettingTable table;
  if (!table.FindGroupKey(group, &out.groupKey)) return out;
  const int count = line.GetArgumentCount(first);
  if (count < 0) return out;
  if (count > 0) {
    // Item 0 is the head and item 1 the "(", so with two arguments the ")" has to be item 4.
    const CRuleScriptToken* close = line.GetItem(1 + count + 1);
    if (!close || close->GetRawText() != ")") return Unparsable("\"(\" without \")\"");
  }
  // After an unknown setting the loop goes on checking the form of the arguments but gathers no
  // more writes. In (InlineImages=no, Foo=1, PlayAnimations) Foo ends the gathering, yet the bare
  // PlayAnimations still makes the whole line unparsable.
  bool known = true;
  for (int n = 1; n <= count; ++n) {
    const CRuleScriptToken* argument = line.GetArgument(first, n);
    if (argument->GetRawText() == "(") return Unparsable("\"(\" inside the arguments");
    if (argument->GetName().empty()) return Unparsable("\"" + argument->GetRawText() + "\" is not name=value");
    if (!known) continue;
    IESettingsLine::Write write;
    if (!table.FindSetting(argument->GetName(), &write.valueName, &write.text)) {
      known = false;  // a setting not in the table ends the line
      continue;
    }
    write.value = argument->GetValue();
    if (!write.text && !IsWholeNumber(write.value)) {
      return Unparsable("\"" + argument->GetRawText() + "\" needs a whole number");
    }
    out.writes.push_back(std::move(write));
  }
  out.kind = IESettingsLine::kGroup;
  return out;
}

std::string SaveSettingsLine(CRuleScriptLine& line) {
  line.SetCursor(0);
  const CRuleScriptToken* token = line.Current();
  // Steps over leading ranges, as in RANGE::Page(1) -> RANGE::Frame(2) -> AdvancedSetting(...).
  // Without a "->" the loop stops at the token after the range, and the group check below decides
  // about it.
  while (token && StartsNoCase(token->GetRawText(), "RANGE::")) {
    if (!line.SkipArguments(token)) return {};
    token = line.Current();
    if (!token || token->GetRawText() != "->") break;
    token = line.Next();
  }
  if (!token || !token->IsOneOf("AdvancedSetting", "InternetSetting", "LocalSetting", "TrustSetting")) return {};
  CIESettingTable table;
  std::string key;
  const int count = line.GetArgumentCount(token);
  if (count <= 0 || !table.FindGroupKey(token->GetRawText(), &key)) return {};
  std::string text = "Init::" + token->GetRawText() + "(";
  for (int n = 1; n <= count; ++n) {
    const CRuleScriptToken* argument = line.GetArgument(token, n);
    std::string valueName, name, value;
    bool isText = false;
    // A rule argument may be a bare setting name as well as a comparison.
    const std::string& named = argument->GetName().empty() ? argument->GetRawText() : argument->GetName();
    // An unknown setting is skipped and the following ones are still saved, whereas in
    // ReadSettingsLine it ends the line.
    if (!table.FindSetting(named, &valueName, &isText)) continue;
    // A value that cannot be read is saved as "2", for text and number settings alike.
    if (table.ReadValue(reg::HKEY_CURRENT_USER, key, valueName, &value, isText ? reg::REG_SZ : reg::REG_DWORD) !=
        CIESettingTable::kDone) {
      value = "2";
    }
    // Gives the setting name as the table spells it, whatever case the rule used.
    table.FindSettingName(valueName, &name, &isText);
    // A start page usually holds "//", which would end the line when it is read back without
    // quotes.
    text += name == "StartPage" ? name + "=\"" + value + "\"," : name + "=" + value + ",";
  }
  // The last comma becomes the closing bracket. If every argument was skipped, the text still ends
  // in "(", has no ")" and comes back as "".
  if (text.back() == ',') text.back() = ')';
  return text.find(')') == std::string::npos ? std::string() : text;
}

// True says nothing about the lines themselves; refused ones are found in problems().
bool CIESettings::ApplySection(const std::string& questionText, const std::string& /*unused*/) {
  m_Sections.SetText(questionText.c_str());
  m_SectionP = m_Sections.FindItem('P');
  ApplyText(m_SectionP);
  return true;
}

// The file is applied whole, without picking out a section. When false is returned, problems()
// still holds the list of the previous apply.
bool CIESettings::ApplyFile(const std::string& /*unused*/, const std::string& path) {
  std::string text;
  if (path.empty() || !platform::fs::ReadWholeFile(path, text)) return false;
  ApplyText(text);
  return true;
}

void CIESettings::ApplyText(const std::string& text) {
  problems_.clear();
  m_Script.Load(text.c_str(), 1, foundation::RuleTokenSplit::kFirstEqual);
  // Refused lines never reach the loop below, so they are reported here, and only when they start
  // with the prefix; others are passed over like any foreign line.
  for (const std::string& rejected : m_Script.GetRejectedLines()) {
    const std::string_view trimmed = platform::text::TrimLeftBlanks(rejected);
    if (StartsNoCase(trimmed, kInit)) Report(std::string(trimmed) + " (not a readable line)");
  }
  for (int i = 0; i < m_Script.GetLineCount(); ++i) {
    m_CurrentLine = m_Script.GetLine(i);
    if (m_CurrentLine->Current()) ApplyLine(*m_CurrentLine);
  }
  // The pointer refers to a line of m_Script, which the next Load replaces.
  m_CurrentLine = nullptr;
}

void CIESettings::ApplyLine(const CRuleScriptLine& line) {
  const IESettingsLine read = ReadSettingsLine(line);
  switch (read.kind) {
    case IESettingsLine::kIgnored: return;
    case IESettingsLine::kUnparsable: Report(LineText(line) + " (" + read.problem + ")"); return;
    case IESettingsLine::kDeleteTempWhenClose: SetDeleteTempWhenClose(true); return;
    case IESettingsLine::kGroup: break;
  }
  CIESettingTable table;
  for (const IESettingsLine::Write& w : read.writes) {
    table.WriteValue(reg::HKEY_CURRENT_USER, read.groupKey, w.valueName, w.value, w.text ? reg::REG_SZ : reg::REG_DWORD);
  }
}

// Keeps the full text in problems_, while the message box shows a shortened one.
void CIESettings::Report(const std::string& what) {
  problems_.push_back(what);
  platform::ui::MessageBox(kMessageBadSettingsLine + Shorten(what, kShownLine), "",
                           platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
}

bool CIESettings::SetDeleteTempWhenClose(bool flag) {
  reg::HKEY key = 0;
  // The key is created only when it cannot be opened, unlike the group keys, which WriteValue
  // expects to exist.
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kCacheSettingsKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk &&
      reg::CreateKey(reg::HKEY_CURRENT_USER, kCacheSettingsKey, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS,
                     &key) != reg::kOk) {
    return false;
  }
  const bool written = reg::SetDword(key, "Persistent", flag ? 0u : 1u) == reg::kOk;
  reg::CloseKey(key);
  return written;
}

bool CIESettings::BackupSettings(const std::string& ruleText, const std::string& path) {
  if (ruleText.empty() || path.empty()) return false;
  std::string file;
  // The file is rewritten whole below, so an existing file that cannot be read stops the backup;
  // going on would lose its content. A missing file starts out empty.
  if (platform::fs::Exists(path) && !platform::fs::ReadWholeFile(path, file)) return false;
  m_Sections.SetText(ruleText.c_str());
  m_Script.Load(m_Sections.FindItem('D'), 1);
  for (int i = 0; i < m_Script.GetLineCount(); ++i) {
    foundation::CRuleScriptLine* line = m_Script.GetLine(i);
    if (!line->Current()) continue;
    const std::string saved = SaveSettingsLine(*line);
    if (!saved.empty()) file += saved + "\r\n";
  }
  return platform::fs::WriteFileAtomic(path, file);
}

}  // namespace velmora::examscreen
