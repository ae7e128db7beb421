/*
 * Turns one token's text into a raw text, a name and a value, and answers questions about them.
 * SetText fills all three: the raw text through UnquoteRuleText, the other two by splitting the
 * text as given. The tests on whole words read the raw text, while the name and existence tests
 * read the split parts, so SetText has to come first.
 */
#include "foundation/rules/rule_script_token.h"

#include <initializer_list>
#include <string_view>

#include "foundation/rules/rule_item_value.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace foundation {
namespace {

bool EqualsOneOf(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (n && platform::text::EqualsNoCase(text, n)) return true;
  }
  return false;
}

}  // namespace

std::string UnquoteRuleText(const char* text) {
  if (!text) return std::string();
  if (text[0] != '"') return std::string(text);
  std::string out;
  for (const char* p = text + 1; *p && *p != '"';) {
    // This test must precede those for the backslash and the quote: the second byte of a GBK
    // character can equal a backslash and would otherwise be taken for an escape.
    if (platform::text::CharBytes(p) == 2) {
      out.append(p, 2);
      p += 2;
      continue;
    }
    if (*p == '\\') {
      if (p[1] == '"' || p[1] == '\\') {
        out += p[1];
        p += 2;
      } else {
        ++p;  // dropped; what follows is taken as usual
      }
      continue;
    }
    out += *p++;
  }
  return out;
}

bool CRuleScriptToken::SetText(const char* text, int /*flag*/, RuleTokenSplit split) {
  m_RawText = UnquoteRuleText(text);
  std::string_view t(text ? text : "");
  if (split == RuleTokenSplit::kFirstEqual) {
    size_t eq = t.find('=');
    // A leading "=" leaves no name to cut off, so the whole text becomes the value: "=b" gives
    // "=b", while "a=b" gives "a" and "b".
    if (eq == std::string_view::npos || eq == 0) {
      m_Name.clear();
      m_Value = std::string(t);
    } else {
      m_Name = std::string(t.substr(0, eq));
      m_Value = std::string(t.substr(eq + 1));
    }
    return true;
  }
  CQbxMarkRuleItemValue item;
  item.SetItem(text);
  m_Name = item.GetNameString();
  m_Value = item.GetValueString();
  return true;
}

bool CRuleScriptToken::IsNumber(const char* text) const {
  std::string_view t = text ? std::string_view(text) : std::string_view(m_RawText);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  // Just one sign is removed and blanks behind it are not, so "- 5" fails on the blank in the loop
  // below.
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
  if (t.empty()) return false;
  int points = 0;
  for (char c : t) {
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

bool CRuleScriptToken::IsOneOf(const char* n1, const char* n2, const char* n3, const char* n4, const char* n5,
                               const char* n6, const char* n7, const char* n8) const {
  return EqualsOneOf(m_RawText, {n1, n2, n3, n4, n5, n6, n7, n8});
}

bool CRuleScriptToken::IsNameOneOf(const char* n1, const char* n2, const char* n3, const char* n4, const char* n5,
                                   const char* n6, const char* n7, const char* n8) const {
  return EqualsOneOf(m_Name, {n1, n2, n3, n4, n5, n6, n7, n8});
}

bool CRuleScriptToken::IsExistName() const { return EqualsOneOf(m_Name, {"Exist", "NotExist"}); }

bool CRuleScriptToken::WantsExistence() const {
  // Any value outside this list counts as false, an empty one included, so "NotExist" with no
  // value asks for presence.
  bool trueValue = EqualsOneOf(m_Value, {"T", "True", ".T."});
  return platform::text::EqualsNoCase(m_Name, "Exist") ? trueValue : !trueValue;
}

}  // namespace foundation
