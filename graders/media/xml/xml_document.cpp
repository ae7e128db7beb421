/*
 * Wraps the libxml2 tree in read-only nodes that answer in GBK. CXmlDocument loads and checks the
 * markup and hands out the root only while a load has succeeded; CXmlNode then walks the borrowed
 * tree. IsChild decides what counts as a child for counting, listing and indexing alike, and
 * AttributeAt does the same for attribute positions, so the numbers agree between methods. The
 * tree itself is UTF-8, and text is converted on its way in or out.
 */
#include "graders/media/xml/xml_document.h"

#include <libxml/tree.h>

#include <optional>
#include <string_view>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace media {
namespace {

std::string Gbk(const xmlChar* utf8) {
  return utf8 ? platform::text::Utf8ToGbkLossy(reinterpret_cast<const char*>(utf8)) : std::string();
}

// A text node without content counts as blank. CDATA is never blank, even when it holds only
// spaces.
bool IsBlankText(const xmlNode* n) {
  if (n->type != XML_TEXT_NODE) return false;
  for (const xmlChar* c = n->content; c && *c; ++c)
    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
  return true;
}

// A node the DOM shows as a child.
bool IsChild(const xmlNode* n) {
  // Node types not named here, such as a DTD, are not shown as children.
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return true;
    case XML_TEXT_NODE:
      return !IsBlankText(n);
    default:
      return false;
  }
}

// Text and CDATA below n in document order, without recursion and without
// entering entity references (their content is never expanded).
std::string TextBelow(const xmlNode* top) {
  // Collected in UTF-8 and converted once at the end. White space around real text is kept.
  std::string utf8;
  const xmlNode* n = top->children;
  while (n) {
    if ((n->type == XML_TEXT_NODE && !IsBlankText(n)) || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content) utf8 += reinterpret_cast<const char*>(n->content);
    }
    // An element without children falls through to the step to its next sibling.
    if (n->type == XML_ELEMENT_NODE && n->children) {
      n = n->children;
      continue;
    }
    while (n && !n->next && n != top) n = n->parent;
    // Back at top the walk ends, so top's own siblings are never read. In <y><z/>tail</y> it
    // visits z, then the text, then climbs to y and stops.
    if (!n || n == top) break;
    n = n->next;
  }
  return platform::text::Utf8ToGbkLossy(utf8);
}

// The attribute at index in document order, namespace declarations in
// their places among the others. Exactly one of *ns and *attr is set on
// success.
bool AttributeAt(const xmlNode* n, int index, const xmlNs** ns, const xmlAttr** attr) {
  *ns = nullptr;
  *attr = nullptr;
  if (!n || n->type != XML_ELEMENT_NODE || index < 0) return false;
  const xmlNs* d = n->nsDef;
  size_t passed = 0;
  // libxml2 keeps declarations and attributes in two lists, and this loop merges them; passed
  // counts the attributes already gone by.
  for (const xmlAttr* a = n->properties;; a = a->next, ++passed) {
    // For x="1" xmlns:p="u" y="2" the declaration has one attribute before it, so x takes index 0,
    // p index 1 and y index 2. Once the attributes run out, the remaining declarations follow.
    for (; d && (!a || foundation::AttributesBeforeNamespace(d) <= passed); d = d->next)
      if (index-- == 0) return (*ns = d), true;
    if (!a) return false;
    if (index-- == 0) return (*attr = a), true;
  }
}

}  // namespace

// --- CXmlDocument ----------------------------------------------------------------

bool CXmlDocument::Load(const char* path) {
  // Reset first, so that every early return leaves the document without a root.
  m_Loaded = false;
  if (!path) return false;
  std::optional<uint64_t> size = platform::fs::FileSize(path);
  // The size is checked before parsing, so an oversized file is refused unread.
  if (!size || *size > kMaxFileSize) {
    m_Markup.SetDoc("");
    return false;
  }
  m_Loaded = m_Markup.Load(path) && m_Markup.IsWellFormed();
  // Drops what a failed parse may have left behind.
  if (!m_Loaded) m_Markup.SetDoc("");
  return m_Loaded;
}

// The size test comes first, and a text that is too long never reaches the parser.
bool CXmlDocument::LoadText(const std::string& text) {
  m_Loaded = text.size() <= kMaxFileSize && m_Markup.SetDoc(text) &&
             m_Markup.IsWellFormed();
  if (!m_Loaded) m_Markup.SetDoc("");
  return m_Loaded;
}

XmlNodeRef CXmlDocument::GetRootElement() const { return m_Loaded ? m_Markup.GetRootNode() : nullptr; }

// --- CXmlNode ----------------------------------------------------------------------

int CXmlNode::GetChildCount() const {
  if (!m_Node) return 0;
  int count = 0;
  for (const xmlNode* c = m_Node->children; c; c = c->next) count += IsChild(c);
  return count;
}

std::vector<XmlNodeRef> CXmlNode::GetChildren() const {
  std::vector<XmlNodeRef> children;
  if (m_Node)
    for (const xmlNode* c = m_Node->children; c; c = c->next)
      if (IsChild(c)) children.push_back(c);
  return children;
}

// Each call walks from the first child, so a loop over all children by index takes quadratic time;
// GetChildren does it in one walk.
XmlNodeRef CXmlNode::GetChild(int index) const {
  if (!m_Node || index < 0) return nullptr;
  for (const xmlNode* c = m_Node->children; c; c = c->next)
    if (IsChild(c) && index-- == 0) return c;
  return nullptr;
}

XmlNodeRef CXmlNode::SelectSingleNode(const char* name) const {
  if (!m_Node || !name) return nullptr;
  // The name arrives in GBK but the tree holds UTF-8. A name that cannot be converted matches
  // nothing.
  std::optional<std::string> want = platform::text::GbkToUtf8(name);
  if (!want) return nullptr;
  for (const xmlNode* c = m_Node->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && c->name && *want == reinterpret_cast<const char*>(c->name)) return c;
  return nullptr;
}

std::string CXmlNode::GetName() const {
  if (!m_Node) return {};
  switch (m_Node->type) {
    case XML_ELEMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return Gbk(m_Node->name);
    default:
      return {};
  }
}

// A comment or processing instruction gives its content when asked directly, but adds nothing to
// the text of the element around it.
std::string CXmlNode::GetText() const {
  if (!m_Node) return {};
  switch (m_Node->type) {
    case XML_ELEMENT_NODE:
      return TextBelow(m_Node);
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return Gbk(m_Node->content);
    default:
      return {};
  }
}

// Counts both lists, so the valid indexes for AttributeAt run from 0 to this count less one.
int CXmlNode::GetAttributeCount() const {
  if (!m_Node || m_Node->type != XML_ELEMENT_NODE) return 0;
  int count = 0;
  for (const xmlNs* d = m_Node->nsDef; d; d = d->next) ++count;
  for (const xmlAttr* a = m_Node->properties; a; a = a->next) ++count;
  return count;
}

std::string CXmlNode::GetAttributeText(int index) const {
  const xmlNs* ns;
  const xmlAttr* attr;
  if (!AttributeAt(m_Node, index, &ns, &attr)) return {};
  // The value of a namespace declaration is its URI.
  if (ns) return Gbk(ns->href);
  std::string utf8;
  // The value may be split over several nodes. Only its text nodes are joined, so an entity
  // reference adds nothing.
  for (const xmlNode* c = attr->children; c; c = c->next)
    if (c->type == XML_TEXT_NODE && c->content) utf8 += reinterpret_cast<const char*>(c->content);
  return platform::text::Utf8ToGbkLossy(utf8);
}

std::string CXmlNode::GetAttributeName(int index) const {
  const xmlNs* ns;
  const xmlAttr* attr;
  if (!AttributeAt(m_Node, index, &ns, &attr)) return {};
  // A default declaration has no prefix and is named plain "xmlns".
  if (ns) return ns->prefix ? "xmlns:" + Gbk(ns->prefix) : std::string("xmlns");
  std::string name = Gbk(attr->name);
  if (attr->ns && attr->ns->prefix) name = Gbk(attr->ns->prefix) + ":" + name;
  return name;
}

std::string CXmlNode::GetNodeTypeString() const {
  if (!m_Node) return {};
  switch (m_Node->type) {
    case XML_ELEMENT_NODE: return "element";
    case XML_TEXT_NODE: return "text";
    case XML_CDATA_SECTION_NODE: return "cdatasection";
    case XML_COMMENT_NODE: return "comment";
    case XML_PI_NODE: return "processinginstruction";
    case XML_ENTITY_REF_NODE: return "entityreference";
    default: return {};
  }
}

}  // namespace media
