// CXmlDocument and CXmlNode: the media graders' small DOM over the XML kit
// (CMarkup, libxml2), read-only.
//
// A document loads one file (UTF-8, or GBK as declared; no DTD, no entity
// expansion, no network; files over kMaxFileSize and documents that declare
// entities are refused). Nodes borrow
// from the document that made them: they stay valid until that document
// loads again or is destroyed, so an owner clears its nodes before that.
// Texts come back in GBK. An empty node answers 0, null or "" and does
// nothing else. Children are the DOM's child nodes without the text nodes
// that hold only white space; attributes, namespace declarations among
// them, come in document order; a reference to an entity that is not expanded reads as "".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/xml/markup.h"

struct _xmlNode;

namespace media {

using XmlNodeRef = const _xmlNode*;

class CXmlDocument {
 public:
  static constexpr uint64_t kMaxFileSize = 64ull << 20;

  CXmlDocument() = default;
  virtual ~CXmlDocument() = default;
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;

  bool IsValid() const { return true; }
  // False when the file is missing, larger than kMaxFileSize or not
  // well-formed; the document is then empty.
  bool Load(const char* path);
  // The same for a document text (UTF-8, or GBK as declared).
  bool LoadText(const std::string& text);
  // The document element; null when nothing is loaded.
  XmlNodeRef GetRootElement() const;

 private:
  foundation::CMarkup m_Markup{0};
  bool m_Loaded = false;
};

class CXmlNode {
 public:
  CXmlNode() = default;
  explicit CXmlNode(XmlNodeRef node) : m_Node(node) {}
  virtual ~CXmlNode() = default;
  CXmlNode(const CXmlNode&) = default;
  CXmlNode& operator=(const CXmlNode&) = default;

  bool IsValid() const { return m_Node != nullptr; }
  void Attach(XmlNodeRef node) { m_Node = node; }
  XmlNodeRef Get() const { return m_Node; }

  int GetChildCount() const;
  // Every child in document order (one walk, for tables of children).
  std::vector<XmlNodeRef> GetChildren() const;
  // 0-based, document order; null out of range.
  XmlNodeRef GetChild(int index) const;
  // The first child element with that name (without prefix); null when none.
  XmlNodeRef SelectSingleNode(const char* name) const;
  // The name without its namespace prefix.
  std::string GetName() const;
  // The text of the node and its descendants, concatenated.
  std::string GetText() const;
  int GetAttributeCount() const;
  std::string GetAttributeText(int index) const;
  std::string GetAttributeName(int index) const;
  // "element", "text", "cdatasection", "comment", "processinginstruction",
  // "entityreference"; "" for an empty node.
  std::string GetNodeTypeString() const;

 private:
  XmlNodeRef m_Node = nullptr;
};

}  // namespace media
