/*
 * Reads values and elements from the browser's objects for the named checks, and tests a
 * paragraph's indent in the page file's own text. That test strips blanks and line breaks from
 * both the paragraph's innerText and the file and lower-cases both, so that one can be found in
 * the other. A failed element lookup gives null and an unreadable page gives false.
 */
#include "graders/webpage/drassik/check_support.h"

#include "graders/office/base/variant_value.h"
#include "platform/text/text.h"

namespace drassik {

using platform::automation::ObjectPtr;
using platform::automation::Variant;

std::string VariantText(const Variant& v) {
  office::CVariantValue value(v);
  return value.GetText();
}

const char* ExpectedFlag(CQbxMarkRuleItemValue& item) {
  return NameIsOneOf(item.GetRealValueString(), "true;T;真;存在") ? "1" : "0";
}

ObjectPtr ItemAt(const ObjectPtr& collection, int i) {
  if (!collection) return nullptr;
  try {
    Variant v = collection->get("item", {Variant(int32_t{i})});
    return v.IsObject() ? v.ToObject() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::string SqueezePageText(const std::string& page) {
  // Blanks go first, so that "<br >" and a "<br>" cut by a line break go
  // with the rest.
  std::string blanksGone;
  blanksGone.reserve(page.size());
  for (char c : page)
    if (c != '\n' && c != '\r' && c != ' ' && c != '\t') blanksGone += c;
  std::string out;
  out.reserve(blanksGone.size());
  for (size_t i = 0; i < blanksGone.size(); ++i) {
    if (blanksGone.compare(i, 4, "<br>") == 0) {
      // The loop's own ++i steps over the fourth character of the tag.
      i += 3;
      continue;
    }
    out += blanksGone[i];
  }
  return platform::text::LowerAscii(out);
}

bool FirstLineIndentHolds(const CWebPageMarker& engine, const ObjectPtr& paragraph, const std::string& value) {
  if (!paragraph) return false;
  std::string text;
  for (char c : CWebPageMarker::ReadText(paragraph, "innerText"))
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') text += c;
  text = platform::text::LowerAscii(text);
  std::string raw;
  if (!engine.ReadPageFile(raw)) return false;
  std::string page = SqueezePageText(raw);
  size_t at = page.find(text);
  if (at == std::string::npos) return false;
  std::string before = page.substr(0, at);
  // Each pass cuts just past the next "<p", leaving what follows the last one:
  // "<pclass=x>ab<palign=left>" ends as "align=left>".
  for (size_t p = before.find("<p"); p != std::string::npos; p = before.find("<p")) before = before.substr(p + 2);
  size_t close = before.find('>');
  // A bare "<p>" carries no attributes, so no indent can hold.
  if (close == 0) return false;
  std::string tagText = close == std::string::npos ? std::string() : before.substr(0, close);
  return ContainsIgnoringQuotes(tagText, "style=text-indent: " + value);
}

}  // namespace drassik
