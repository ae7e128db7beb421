/*
 * Searches the exported icon tree for the grader's scope words and checks, and reads single values
 * from its nodes. Each search walks a node's children in document order, and those that look
 * deeper call themselves on the container icons they find. A search that fails leaves the caller's
 * output node as it was, so the boolean answer decides whether that node means anything. Nothing
 * is kept between calls.
 */
#include "graders/media/nuvrek/authorware_piece.h"

#include <algorithm>

#include "foundation/text/number_format.h"
#include "platform/text/text.h"

namespace nuvrek {
namespace {

using platform::text::EqualsNoCase;

bool Same(const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }

std::vector<CXmlNode> Children(const CXmlNode& node) {
  std::vector<CXmlNode> out;
  for (media::XmlNodeRef c : node.GetChildren()) out.emplace_back(c);
  return out;
}

}  // namespace

std::string Without(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

// Only the upper bound is tested, so i must not be negative. A missing attribute reads as empty
// text, which lets the searches skip short nodes without a special case.
std::string PositionalAttribute(const CXmlNode& node, int i) {
  return i < node.GetAttributeCount() ? node.GetAttributeText(i) : std::string();
}

bool FindIconByTitle(const CXmlNode& list, const std::string& title, int kind, CXmlNode* icon) {
  for (const CXmlNode& c : Children(list)) {
    if (foundation::ParseLong(PositionalAttribute(c, 1)) == kind && Same(PositionalAttribute(c, 3), title)) {
      *icon = c;
      return true;
    }
  }
  return false;
}

bool FindInteractionIcon(const CXmlNode& list, const std::string& title, CXmlNode* icon) {
  for (const CXmlNode& c : Children(list)) {
    const std::string kind = PositionalAttribute(c, 1);
    if (kind == "4" && Same(PositionalAttribute(c, 3), title)) {
      *icon = c;
      return true;
    }
    // Only map icons (kind 6) are entered. A match inside an earlier map wins over a later
    // sibling, because the map is searched to its end first.
    if (kind == "6" && FindInteractionIcon(c, title, icon)) return true;
  }
  return false;
}

bool ReadResponseArgs(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* word,
                      std::string* kind, std::string* title) {
  kind->clear();
  title->clear();
  if (line.GetArgumentCount(word) != 2) return false;
  for (int i = 1; i <= 2; ++i) {
    const foundation::CRuleScriptToken* a = line.GetArgument(word, i);
    if (!a) continue;
    if (a->IsNameOneOf("icontype")) *kind = a->GetValue();
    if (a->IsNameOneOf("icontitle")) *title = a->GetValue();
  }
  // The two arguments may come in either order. If one name is given twice or is a different word,
  // one output stays empty and the answer is false.
  return !kind->empty() && !title->empty();
}

bool FindResponseIcon(const CXmlNode& interaction, const std::string& title, const std::string& kind,
                      const std::string& word, CXmlNode* response) {
  for (const CXmlNode& c : Children(interaction)) {
    if (!Same(PositionalAttribute(c, 1), kind) || !Same(PositionalAttribute(c, 3), title)) continue;
    const int n = c.GetAttributeCount();
    for (int i = 0; i < n; ++i) {
      // The type is found by attribute name, not position, and loses its "#" first, so "#button"
      // equals "button". A child with the right title but another type is passed over and the
      // search goes on.
      if (Same(c.GetAttributeName(i), "AWResponseType") && Same(Without(c.GetAttributeText(i), '#'), word)) {
        *response = c;
        return true;
      }
    }
  }
  return false;
}

bool FindIconById(const CXmlNode& list, const std::string& id, CXmlNode* icon) {
  for (const CXmlNode& c : Children(list)) {
    if (Same(PositionalAttribute(c, 0), id)) {
      *icon = c;
      return true;
    }
    const std::string kind = PositionalAttribute(c, 1);
    if ((kind == "4" || kind == "6") && FindIconById(c, id, icon)) return true;
  }
  return false;
}

bool CheckObjectTitle(const CXmlNode& list, const std::string& id, const std::string& title) {
  for (const CXmlNode& c : Children(list)) {
    if (c.GetName() != "icon") continue;
    const std::string kind = PositionalAttribute(c, 1);
    const bool idMatches = Same(PositionalAttribute(c, 0), id);
    const bool titleMatches = Same(PositionalAttribute(c, 3), title);
    if (kind == "4") {
      if (idMatches) {
        // When the id fits but the title does not, this icon's children are not searched; the loop
        // moves on to its next sibling.
        if (titleMatches) return true;
      } else if (CheckObjectTitle(c, id, title)) {
        return true;
      }
    } else if (kind == "6") {
      if (CheckObjectTitle(c, id, title)) return true;
    } else if (idMatches && titleMatches) {
      return true;
    }
  }
  return false;
}

std::string GetAttributeByName(const CXmlNode& node, const std::string& name) {
  std::string value;
  const int n = node.GetAttributeCount();
  for (int i = 0; i < n; ++i)
    if (Same(node.GetAttributeName(i), name)) value = node.GetAttributeText(i);
  return value;
}

std::string GetStyleValue(const CXmlNode& node, const std::string& key) {
  std::string s = GetAttributeByName(node, "attributes");
  // With key "size" and the list "color:255,size:12,mode:0", the key is found at 10, the text is
  // cut to "size:12" and then to "12". The key search is case-sensitive.
  const size_t at = s.find(key);
  if (s.empty() || key.empty() || at == std::string::npos) return "";
  s.erase(0, at);
  const size_t comma = s.find(',');
  // An entry counts only up to a following comma; without one the result is empty.
  s = comma == std::string::npos ? std::string() : s.substr(0, comma);
  const size_t colon = s.find(':');
  if (colon != std::string::npos) s.erase(0, colon + 1);
  return Without(s, '"');
}

}  // namespace nuvrek
