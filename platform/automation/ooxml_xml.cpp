/*
 * Wraps libxml2 for reading parts: ParseXml turns bytes into an owned document, and the free
 * functions walk its nodes and copy out names' values as strings. The walkers accept a null node
 * and answer with null, an empty result or the fallback, so lookups can be chained without checks
 * between them. Elements and attributes are matched by local name, whatever their prefix.
 * ParsePart joins this to Package by reading a part and parsing it in one step.
 */
#include "platform/automation/ooxml_xml.h"

#include "platform/automation/ooxml_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>

#include "platform/text/text.h"

namespace platform::automation::ooxml {

// Frees the whole tree, so Node pointers taken from this document must not be used after it is
// gone.
XmlDocument::~XmlDocument() {
  if (doc_) xmlFreeDoc(doc_);
}

Node* XmlDocument::Root() const { return xmlDocGetRootElement(doc_); }

std::unique_ptr<XmlDocument> ParseXml(std::string_view bytes, std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<XmlDocument> {
    if (error) *error = why;
    return nullptr;
  };
  // xmlReadMemory takes its length as an int.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("XML part too large");
  // Must come before the next test: UTF-16 text has zero bytes between its ASCII characters, and
  // the byte searches below would not match in it.
  if (bytes.find('\0') != std::string_view::npos) return fail("XML part is not UTF-8");
  if (bytes.find("<!DOCTYPE") != std::string_view::npos || bytes.find("<!ENTITY") != std::string_view::npos)
    return fail("XML part declares a document type");
  xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return fail("XML part is not well-formed");
  // Owned at once, so the failing returns below free the tree.
  auto result = std::make_unique<XmlDocument>(doc);
  if (doc->intSubset || doc->extSubset) return fail("XML part declares a document type");
  if (!result->Root()) return fail("XML part has no root element");
  return result;
}

std::string_view Name(const Node* node) {
  // The view points into the tree and lasts no longer than the node's document.
  return node && node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

Node* Child(const Node* node, std::string_view name) {
  if (!node) return nullptr;
  for (Node* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && Name(c) == name) return c;
  return nullptr;
}

std::vector<Node*> Children(const Node* node, std::string_view name) {
  std::vector<Node*> out;
  if (!node) return out;
  for (Node* c = node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && (name.empty() || Name(c) == name)) out.push_back(c);
  return out;
}

// The root's parent is the document node and not an element, so the root gives null.
Node* Parent(const Node* node) {
  return node && node->parent && node->parent->type == XML_ELEMENT_NODE ? node->parent : nullptr;
}

// Takes the first matching child at each step and does not go back to try a later sibling. An
// empty path gives the node itself.
Node* Path(const Node* node, std::string_view path) {
  Node* at = const_cast<Node*>(node);
  while (at && !path.empty()) {
    size_t s = path.find('/');
    at = Child(at, path.substr(0, s));
    path = s == std::string_view::npos ? std::string_view() : path.substr(s + 1);
  }
  return at;
}

namespace {
// Adds a match before descending into it, so results come in document order and matches nested
// inside a match are found too. The node must not be null.
void Collect(const Node* node, std::string_view name, std::vector<Node*>& out) {
  for (Node* c = node->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (Name(c) == name) out.push_back(c);
    Collect(c, name, out);
  }
}
}  // namespace

std::vector<Node*> Descendants(const Node* node, std::string_view name) {
  std::vector<Node*> out;
  if (node) Collect(node, name, out);
  return out;
}

std::optional<std::string> Attr(const Node* node, std::string_view name) {
  if (!node) return std::nullopt;
  for (xmlAttr* a = node->properties; a; a = a->next) {
    if (!a->name || std::string_view(reinterpret_cast<const char*>(a->name)) != name) continue;
    // Returns an allocated string that must go back through xmlFree. An empty attribute may yield
    // null, which becomes "" and so stays distinct from a missing attribute.
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
  }
  return std::nullopt;
}

std::string AttrOr(const Node* node, std::string_view name, std::string_view fallback) {
  std::optional<std::string> v = Attr(node, name);
  return v ? *v : std::string(fallback);
}

std::string RelId(const Node* node) {
  if (!node) return {};
  for (xmlAttr* a = node->properties; a; a = a->next) {
    // The namespace test tells r:id from a plain id on the same element: with id="256" r:id="rId2"
    // the result is "rId2".
    if (!a->ns || !a->name || std::string_view(reinterpret_cast<const char*>(a->name)) != "id") continue;
    xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
  }
  return {};
}

double AttrNumber(const Node* node, std::string_view name, double fallback) {
  std::optional<std::string> v = Attr(node, name);
  // Empty text is caught here because strtod would stop at its end straight away and pass the test
  // below as 0.
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  // The whole text must be a number: "12pt" stops at the p and gives the fallback.
  return end && *end == '\0' ? d : fallback;
}

bool AttrBool(const Node* node, std::string_view name, bool fallback) {
  std::optional<std::string> v = Attr(node, name);
  if (!v) return fallback;
  // xs:boolean collapses white space around the value (" 1" is true).
  constexpr std::string_view kXmlSpace = " \t\n\r";
  const size_t first = v->find_first_not_of(kXmlSpace);
  // An attribute that is present but blank is false; the fallback serves a missing attribute
  // alone.
  if (first == std::string::npos) return false;
  const std::string_view t = std::string_view(*v).substr(first, v->find_last_not_of(kXmlSpace) + 1 - first);
  return t == "1" || t == "true" || t == "on";
}

// A missing child and a child without val both give nullopt; callers for whom the bare element has
// a meaning must look for it with Child.
std::optional<std::string> ChildVal(const Node* node, std::string_view child) {
  Node* c = Child(node, child);
  if (!c) return std::nullopt;
  return Attr(c, "val");
}

std::string Text(const Node* node) {
  if (!node) return {};
  // Joins the text of all nested elements, not just the node's own.
  xmlChar* content = xmlNodeGetContent(node);
  std::string out = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return out;
}

std::string Gbk(std::string_view utf8) { return text::Utf8ToGbkLossy(utf8); }

std::unique_ptr<XmlDocument> ParsePart(const Package& package, const std::string& part, std::string* error) {
  std::string why;
  std::optional<std::string> bytes = package.Read(part, &why);
  std::unique_ptr<XmlDocument> doc;
  if (bytes) {
    doc = ParseXml(*bytes, &why);
    // Read already puts the part name in its reason, so it is added for parse failures alone.
    if (!doc) why = part + ": " + why;
  }
  // An error already held is kept, so the first failure survives when several parts are read with
  // the same string. It must start empty to receive a reason.
  if (!doc && error && error->empty()) *error = why;
  return doc;
}

}  // namespace platform::automation::ooxml
