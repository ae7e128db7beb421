// Parsing the XML parts of an OOXML package, safely, and walking them.
//
// ParseXml refuses a part with a document type declaration (OOXML has none;
// it is where entity bombs live), NUL bytes (UTF-16 text, which OOXML
// writers do not use), or nesting deeper than the parser's default limit;
// no network or file access happens. Elements and attributes are matched
// by local name whatever their namespace prefix ("w:val" is "val"), which
// the three formats allow because no element mixes two attributes of one
// local name that the readers ask for. Texts are UTF-8 as in the file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace platform::automation::ooxml {

using Node = _xmlNode;

class XmlDocument {
 public:
  explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  Node* Root() const;

 private:
  _xmlDoc* doc_;
};

// The parsed part; null with *error set when it is not safe, well-formed XML.
std::unique_ptr<XmlDocument> ParseXml(std::string_view bytes, std::string* error);

class Package;
// A part of the package read and parsed; null when it is missing or bad,
// with the reason in *error unless *error already holds the first one.
std::unique_ptr<XmlDocument> ParsePart(const Package& package, const std::string& part, std::string* error);

// The element's local name ("c" for "c:chart").
std::string_view Name(const Node* node);
// The first child element of that local name; null when there is none.
Node* Child(const Node* node, std::string_view name);
// The child elements of that local name ("" for all), in order.
std::vector<Node*> Children(const Node* node, std::string_view name = {});
// Follows a path of child names ("plotArea/barChart"); null when a step is missing.
Node* Path(const Node* node, std::string_view path);
// The element the element sits in; null for the root and for null.
Node* Parent(const Node* node);
// Every descendant element of that local name, in document order.
std::vector<Node*> Descendants(const Node* node, std::string_view name);
// An attribute by local name; nullopt when absent.
std::optional<std::string> Attr(const Node* node, std::string_view name);
std::string AttrOr(const Node* node, std::string_view name, std::string_view fallback);
// The relationship id of an element ("r:id"), which some elements carry
// beside an unprefixed "id" of their own; "" when absent.
std::string RelId(const Node* node);
// Numeric and boolean attributes ("1", "true", "on" are true, white space
// around them aside); the fallback when absent or not a number.
double AttrNumber(const Node* node, std::string_view name, double fallback);
bool AttrBool(const Node* node, std::string_view name, bool fallback);
// The "val" attribute of the child of that name (w:b w:val="0", c:barDir val="col").
std::optional<std::string> ChildVal(const Node* node, std::string_view child);
// The element's whole text content.
std::string Text(const Node* node);
// Text converted to GBK for the models (characters GBK lacks become "?").
std::string Gbk(std::string_view utf8);

}  // namespace platform::automation::ooxml
