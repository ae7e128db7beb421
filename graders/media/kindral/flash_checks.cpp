/*
 * Scores one rule check against a Flash description document or a frame script. Child texts and
 * attributes share one loop that reads an actual value for each argument, cleans it and compares
 * it under the argument's own operator. The file check joins a folder taken from the document with
 * a name taken from the rule. The script checks work by text search alone: they split code at each
 * occurrence of an object name, which ExtractObjectCode keeps in front of every piece it returns.
 */
#include "graders/media/kindral/flash_checks.h"

#include <cmath>

#include "foundation/text/number_format.h"
#include "grading/support/grader_rule_item.h"
#include "platform/fs/fs.h"

namespace kindral {
namespace {

constexpr size_t kMaxPath = 259;

// Looks at the characters only. A sign or a blank makes the text no number, so an expected "-5" is
// compared byte for byte.
bool IsNumberText(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
}

// Hundredths, truncated; kept in a double so that no value overflows.
double Hundredths(const std::string& text) { return std::trunc(foundation::ParseDouble(text) * 100.0); }

template <class T>
bool Relation(int code, const T& a, const T& e) {
  switch (code) {
    case foundation::kCompareEql: return a == e;
    case foundation::kCompareNotEql: return a != e;
    case foundation::kCompareGreateEql: return a >= e;
    case foundation::kCompareLessEql: return a <= e;
    case foundation::kCompareGreateThen: return a > e;
    case foundation::kCompareLessThen: return a < e;
    default: return true;  // the other operators are not tested here
  }
}

// satisfied / arguments, each argument's actual value read by read (false:
// unsatisfied).
template <class Reader>
double Fraction(const CRuleScriptLine& line, const CRuleScriptToken* check, Reader read) {
  const int n = line.GetArgumentCount(check);
  if (n < 1) return 1.0;
  int satisfied = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* arg = line.GetArgument(check, i);
    // A missing argument token voids the whole check, while a value that cannot be read costs only
    // its own share.
    if (!arg) return 0.0;
    std::string actual;
    if (!read(*arg, actual)) continue;
    if (CompareFlashValue(ArgumentCompareCode(*arg), arg->GetValue(), CleanFlashValue(actual))) ++satisfied;
  }
  return static_cast<double>(satisfied) / n;
}

}  // namespace

// Apostrophes go first, so blanks that stood before a closing one become trailing and are cut too:
// "'Arial '" becomes "Arial".
std::string CleanFlashValue(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '\'') out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool CompareFlashValue(int code, const std::string& expected, const std::string& actual) {
  // An expected "10.5" and an actual "10.509" both become 1050 and count as equal.
  if (IsNumberText(expected)) return Relation(code, Hundredths(actual), Hundredths(expected));
  // compare() returns a negative, zero or positive number, so relating it to 0 applies the
  // operator to byte order: "abc" against "abd" is negative and satisfies "<".
  return Relation(code, actual.compare(expected), 0);
}

// The operator comes from parsing the argument's raw text again as a rule item.
int ArgumentCompareCode(const CRuleScriptToken& argument) {
  grading::CQbxMarkRuleItemValue item;
  item.SetItem(argument.GetRawText().c_str());
  return item.GetCompareCode();
}

// The text must be taken before OutOfElem moves the cursor off the child. OutOfElem also runs when
// nothing was found, so the caller's position is restored either way, and text is then left
// unchanged.
bool ReadChildText(CMarkup& doc, const char* name, std::string& text) {
  if (!doc.IntoElem()) return false;
  const bool found = doc.FindChildElem(name);
  if (found) text = doc.GetChildData();
  doc.OutOfElem();
  return found;
}

double CheckChildProperties(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  return Fraction(line, check, [&](const CRuleScriptToken& arg, std::string& actual) {
    return ReadChildText(doc, arg.GetName().c_str(), actual);
  });
}

double CheckLayerAttributes(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  return Fraction(line, check, [&](const CRuleScriptToken& arg, std::string& actual) {
    actual = doc.GetChildAttrib(arg.GetName().c_str());
    return true;
  });
}

double CheckFileBesideDocument(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  if (line.GetArgumentCount(check) <= 0) return 1.0;
  const CRuleScriptToken* arg = line.GetArgument(check, 1);
  std::string documentPath;
  if (!arg || !ReadChildText(doc, arg->GetName().c_str(), documentPath)) return 0.0;
  const size_t cut = documentPath.rfind('\\');
  // Keeps the folder with its backslash: "D:\KS\a.fla" and the value "b.swf" give "D:\KS\b.swf".
  // Without a backslash the value alone is the path.
  std::string path = cut == std::string::npos ? std::string() : documentPath.substr(0, cut + 1);
  path += arg->GetValue();
  if (path.size() > kMaxPath) return 0.0;
  return platform::fs::Exists(path) ? 1.0 : 0.0;
}

std::string ExtractObjectCode(std::string_view script, std::string_view object) {
  std::string result;
  // An empty name would be found at position 0 each time and remove nothing, so the loop below
  // would never end.
  if (object.empty()) return result;
  for (size_t at = script.find(object); at != std::string_view::npos; at = script.find(object)) {
    script.remove_prefix(at + object.size());
    result.append(object);
    result.append(script.substr(0, script.find("/*")));
  }
  return result;
}

double CheckObjectCode(const CRuleScriptLine& line, const CRuleScriptToken* check, const std::string& code,
                       const std::string& object) {
  const int b = line.GetArgumentCount(check);
  if (b <= 0) return 1.0;
  if (code.empty() || object.empty()) return 0.0;
  const CRuleScriptToken* first = line.GetArgument(check, 1);
  if (!first) return 0.0;
  const std::string& handler = first->GetValue();

  std::string_view rest(code);
  // An owned copy, because the argument loop below cuts it down while code must stay as it is.
  std::string selected;
  bool handlerHit = false;
  for (size_t at = rest.find(object); at != std::string_view::npos; at = rest.find(object)) {
    rest.remove_prefix(at + object.size());
    // A segment runs to the next occurrence of the object. The last one ends with its first
    // closing brace, or with the text if it has none.
    const size_t next = rest.find(object);
    std::string_view segment;
    if (next != std::string_view::npos) {
      segment = rest.substr(0, next);
    } else {
      const size_t brace = rest.find('}');
      segment = brace == std::string_view::npos ? rest : rest.substr(0, brace + 1);
    }
    // A later match replaces an earlier one, so the arguments below see the last segment that
    // holds the handler.
    if (segment.find(handler) != std::string_view::npos) {
      handlerHit = true;
      selected.assign(segment);
    }
  }
  if (selected.empty()) return 0.0;

  bool codeHit = false, setHit = false;
  // Both kinds of argument shorten selected in place, so each works on what the ones before it
  // left.
  for (int i = 2; i <= b; ++i) {
    const CRuleScriptToken* arg = line.GetArgument(check, i);
    if (!arg) return 0.0;
    if (arg->IsNameOneOf("set")) {
      const size_t function = selected.find("function");
      if (function != std::string::npos) selected.resize(function);
      if (selected.find(arg->GetValue()) != std::string::npos) setHit = true;
    } else if (arg->IsNameOneOf("code")) {
      const size_t brace = selected.find('{');
      if (brace != std::string::npos) {
        selected.erase(0, brace + 1);
        if (selected.find(arg->GetValue()) != std::string::npos) codeHit = true;
      }
    }
  }
  // The hits are flags, so several "code" arguments add one hit at most. With three arguments,
  // handler and code found but set not, the result is 2 / 3.
  return ((handlerHit ? 1 : 0) + (codeHit ? 1 : 0) + (setHit ? 1 : 0)) / static_cast<double>(b);
}

}  // namespace kindral
