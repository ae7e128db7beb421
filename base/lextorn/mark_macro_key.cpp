/*
 * Parses a macro head in front of a rule line into key, name and arguments. SetValuesString lets
 * EqlMacroKey find the closing mark, cuts the text between key and mark with CutArguments, and
 * stores the first item as the name and the rest as arguments. GetArgumentValue then looks a value
 * up among these. Texts built on request go through KeepResult into one result text.
 */
#include "base/lextorn/mark_macro_key.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/lextorn/argument_text.h"
#include "foundation/text/value_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace {

struct SMacroKeyRow {
  EnumMacroKey code;
  const char* text;
  const char* name;
};

const SMacroKeyRow kMacroKeys[] = {
    {MacroKeyBegin, "{#MacroBegin:", "Begin"},
    {MacroKeyEnd, "{#MacroEnd:", "End"},
    {MacroKeyLine, "{#MacroLine:", "Line"},
    {MacroKeyItem, "{#MacroItem:", "Item"},
};

const char* Text(const CQbxString& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

CQbxMarkMacroKey::CQbxMarkMacroKey() : m_Code(MacroKeyError) {}

// The result text is not copied, so a copy starts without one.
CQbxMarkMacroKey::CQbxMarkMacroKey(const CQbxMarkMacroKey& other)
    : m_Arguments(other.m_Arguments), m_Name(other.m_Name), m_Code(other.m_Code) {}

CQbxMarkMacroKey::~CQbxMarkMacroKey() = default;

CQbxMarkMacroKey& CQbxMarkMacroKey::operator=(const CQbxMarkMacroKey& other) {
  if (this == &other) return *this;
  m_Arguments = other.m_Arguments;
  m_Name = other.m_Name;
  m_Code = other.m_Code;
  return *this;
}

int CQbxMarkMacroKey::GetMacroKeyCount() { return static_cast<int>(std::size(kMacroKeys)); }

const char* CQbxMarkMacroKey::GetMultiKeyString() {
  std::string keys;
  for (const SMacroKeyRow& row : kMacroKeys) {
    if (!keys.empty()) keys += ';';
    keys += row.text;
  }
  return KeepResult(keys.c_str());
}

EnumMacroKey CQbxMarkMacroKey::GetMacroKey(const char* text) {
  if (!text) return MacroKeyError;
  for (const SMacroKeyRow& row : kMacroKeys) {
    if (std::strncmp(text, row.text, std::strlen(row.text)) == 0) return row.code;
  }
  return MacroKeyError;
}

const char* CQbxMarkMacroKey::GetKeyName(int code) {
  if (code == MacroKeyError) return "Error";
  for (const SMacroKeyRow& row : kMacroKeys) {
    if (row.code == code) return row.name;
  }
  return "???";
}

// The offset includes the two bytes of the closing mark: in {#MacroEnd:#} the mark stands at 11,
// which gives 13.
bool CQbxMarkMacroKey::EqlMacroKey(const char* text, int* position) {
  if (position) *position = 0;
  if (GetMacroKey(text) == MacroKeyError) return false;
  const char* close = std::strstr(text, "#}");
  if (!close) return false;
  if (position) *position = static_cast<int>(close - text) + 2;
  return true;
}

// Name and code are reset before the check, but the arguments are cleared after it, so a rejected
// text leaves the earlier arguments in place.
bool CQbxMarkMacroKey::SetValuesString(const char* text) {
  m_Name.SetData("");
  m_Code = MacroKeyError;
  int behind = 0;
  if (!EqlMacroKey(text, &behind)) return false;
  // Dropping the last two bytes keeps the closing mark out of the last item.
  std::string_view head(text, static_cast<std::size_t>(behind) - 2);
  m_Code = GetMacroKey(text);
  // The first colon is the one that ends the key, as the keys hold no other.
  std::size_t colon = head.find(':');
  if (colon == std::string_view::npos) return false;
  m_Arguments.Clear();
  std::vector<std::string> items = lextorn::CutArguments(head.substr(colon + 1));
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == 0) {
      m_Name.SetData(items[i].c_str());
    } else {
      m_Arguments.AppendItem(items[i].c_str());
    }
  }
  return true;
}

int CQbxMarkMacroKey::GetArgumentsCount() const { return m_Arguments.GetCount(); }

const char* CQbxMarkMacroKey::GetArgumentsItem(int index) const { return m_Arguments.GetItem(index); }

const char* CQbxMarkMacroKey::GetArgumentValue(const char* name) {
  // With the = in the key, Ind does not match Index=3. A null name looks for an argument that
  // starts with =.
  std::string key = std::string(name ? name : "") + "=";
  for (int i = 0, n = m_Arguments.GetCount(); i < n; ++i) {
    const char* item = m_Arguments.GetItem(i);
    std::string_view argument = item ? item : "";
    if (argument.size() >= key.size() && platform::text::EqualsNoCase(argument.substr(0, key.size()), key)) {
      return MyRealFormat(std::string(argument.substr(key.size())).c_str());
    }
  }
  return KeepResult("");
}

const char* CQbxMarkMacroKey::MyRealFormat(const char* text) {
  return KeepResult(foundation::UnescapeValueText(text ? text : "").c_str());
}

const char* CQbxMarkMacroKey::Dump(bool show) {
  int count = m_Arguments.GetCount();
  std::string text = std::string("MacroKey: Type=") + GetKeyName(m_Code) + " Name=" + Text(m_Name) +
                     " Count=" + std::to_string(count) + "\r\n";
  for (int i = 0; i < count; ++i) {
    // Numbers get at least three digits; 16 bytes also hold the ten digits of the largest int.
    char number[16];
    std::snprintf(number, sizeof number, "%03d", i + 1);
    const char* item = m_Arguments.GetItem(i);
    text += std::string("\r\nItem(") + number + "): {" + (item ? item : "") + "}";
  }
  if (show) platform::ui::MessageBox(text);
  return KeepResult(text.c_str());
}

// Replaces the text of the previous call, so callers must copy a result they want to keep.
const char* CQbxMarkMacroKey::KeepResult(const char* text) {
  m_Result.SetData(text);
  return Text(m_Result);
}
