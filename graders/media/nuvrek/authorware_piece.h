// The exported Authorware piece as the grader reads it, and the lookups of
// its scope words and checks. Icons are "icon" elements addressed by
// attribute position: 0 the id, 1 the kind (1 display, 2 motion,
// 4 interaction, 6 map, 7 wait, 8 calculation), 3 the title; responses are
// the children of an interaction icon, content objects the children of a
// display icon. Texts compare ignoring ASCII case unless noted.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/media/xml/xml_document.h"

namespace nuvrek {

using media::CXmlNode;

// The positional attribute i of a node ("" when it has fewer).
std::string PositionalAttribute(const CXmlNode& node, int i);

// The first icon among the list's own children of that kind and title.
bool FindIconByTitle(const CXmlNode& list, const std::string& title, int kind, CXmlNode* icon);
// An interaction icon by title, searched into map icons depth first.
bool FindInteractionIcon(const CXmlNode& list, const std::string& title, CXmlNode* icon);
// The "icontype" and "icontitle" arguments of a response scope word (exactly
// two arguments, both non-empty).
bool ReadResponseArgs(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* word,
                      std::string* kind, std::string* title);
// A response of the interaction icon by title, kind text and response type word.
bool FindResponseIcon(const CXmlNode& interaction, const std::string& title, const std::string& kind,
                      const std::string& word, CXmlNode* response);
// An icon by id, searched into interaction and map icons depth first.
bool FindIconById(const CXmlNode& list, const std::string& id, CXmlNode* icon);
// Whether the icon with that id has that title.
bool CheckObjectTitle(const CXmlNode& list, const std::string& id, const std::string& title);
// The value of the (last) attribute of that name (exact); "" when none.
std::string GetAttributeByName(const CXmlNode& node, const std::string& name);
// The value of key in the node's "attributes" style list ("" when absent):
// the key is found as plain text, so a prefix of another key finds
// whichever comes first.
std::string GetStyleValue(const CXmlNode& node, const std::string& key);

// Text without every occurrence of c.
std::string Without(std::string text, char c);

}  // namespace nuvrek
