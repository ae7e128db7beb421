// CMarkup: the system's XML kit, a one-class reader and writer with a
// cursor, on libxml2.
//
// Texts given and returned are GBK. The cursor keeps three positions: the
// parent (null at the document level), the current ("main") element and a
// child of it. Finds search forward among the siblings after the current
// position (or from the first one when there is none) and leave the
// position unchanged when nothing matches.
//
// Files are stored masked: on reading, every byte is XORed with the mask
// and the text is then taken as UTF-8 when its declaration names UTF-8 or
// no encoding (or it starts with the UTF-8 mark), as GBK when it names GBK
// or GB2312, and otherwise in the encoding its byte-order mark or
// declaration gives (UTF-16, Latin-1, cp1252...; such a document is written
// back as UTF-8); writing replaces the file atomically (temporary file +
// rename). A mask of 0 reads and writes
// plain files. Documents whose DOCTYPE declares entities are refused (GetError
// says so); no external DTD is loaded and no network access happens.
// Line breaks written literally inside a document read as LF (as XML
// wants); texts written through the kit keep their CRs (stored as "&#13;").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xml/xml_mask.h"

struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;

namespace foundation {

class CMarkup {
 public:
  explicit CMarkup(uint8_t fileMask = kXmlFileMask);
  ~CMarkup();
  CMarkup(const CMarkup&) = delete;
  CMarkup& operator=(const CMarkup&) = delete;

  // --- Whole documents -----------------------------------------------------
  // Parses a GBK document text; false (and an empty document) when it is
  // not well-formed. A text of only an XML declaration keeps the
  // declaration and gives false.
  bool SetDoc(std::string_view text);
  // The document text (GBK), declaration first.
  std::string GetDoc() const;
  // True when the document has a root element.
  bool IsWellFormed() const;
  // Reads and parses a file; when it cannot be read the document stays as
  // it was, when it cannot be parsed the document is empty. False in both.
  bool Load(std::string_view path);
  // Writes the document; an empty document writes an empty file.
  bool Save(std::string_view path) const;
  // Why the last Load, Save or SetDoc failed.
  const std::string& GetError() const { return m_Error; }
  // The document element for read-only walkers of the whole tree (texts in
  // it are UTF-8); null without one. Valid until the next change or parse.
  const _xmlNode* GetRootNode() const;

  // --- Cursor --------------------------------------------------------------
  void ResetPos();       // all three positions cleared (document level)
  void ResetMainPos();   // current and child cleared, the parent kept
  void ResetChildPos();  // child cleared
  // The next element (named, or any when name is null or empty) after the
  // current one at the parent's level; it becomes current, no child.
  bool FindElem(const char* name = nullptr);
  // Without a current element first takes the first one of the level; then
  // the next child of the current element after the child position.
  bool FindChildElem(const char* name = nullptr);
  // The current element becomes the parent, the child the current element.
  bool IntoElem();
  // One level up: the parent becomes current, the current the child.
  bool OutOfElem();

  std::string GetTagName() const;
  std::string GetChildTagName() const;
  // Character data directly inside the element ("" when none).
  std::string GetData() const;
  std::string GetChildData() const;
  // An attribute's value, "" when absent.
  std::string GetAttrib(const char* name) const;
  std::string GetChildAttrib(const char* name) const;
  bool HasAttrib(const char* name) const;

  // --- Changes -------------------------------------------------------------
  bool SetAttrib(const char* name, std::string_view value);
  bool SetAttrib(const char* name, int value);
  bool SetChildAttrib(const char* name, std::string_view value);
  bool SetChildAttrib(const char* name, int value);
  // Replaces the character data of an element without child elements.
  // With MNF_WITHCDATA the text goes in as CDATA sections: a "]]>" inside
  // it is split across two sections, and a CR stands between sections as
  // a character reference (a CR inside CDATA would read back as LF).
  enum MarkupNodeFlags { MNF_WITHCDATA = 0x01 };
  bool SetData(std::string_view text, int flags = 0);
  bool SetChildData(std::string_view text, int flags = 0);
  // A new element after (Add) or before (Insert) the current one, at the
  // end or the start of the level when there is none; it becomes current.
  // At the document level only one root element may exist.
  bool AddElem(const char* name, std::string_view data = {});
  bool InsertElem(const char* name, std::string_view data = {});
  // The same for children of the current element; the new one becomes the
  // child position.
  bool AddChildElem(const char* name, std::string_view data = {});
  bool InsertChildElem(const char* name, std::string_view data = {});
  // Removes the current (child) element; the element before it becomes
  // the position (none when it was the first).
  bool RemoveElem();
  bool RemoveChildElem();

 private:
  // bytes: a document text; fileForm: as stored (UTF-8 when so declared or
  // marked, GBK when declared GBK or GB2312, UTF-16 and other declared
  // encodings decoded by libxml2), otherwise GBK whatever the declaration
  // says.
  bool Parse(std::string_view bytes, bool fileForm);
  bool ParseWhole(std::string_view bytes, bool utf8);
  bool ParseBody(std::string_view bytes, bool utf8File);
  // Reads data (in encoding; null: as its mark or declaration says) and, when
  // it is well-formed, makes it the document with that declaration.
  bool Adopt(std::string_view data, const char* encoding, const std::string& declaration, const std::string& tail,
             bool utf8File);
  std::string Serialise(bool asGbk) const;
  void Reset();
  _xmlNode* FirstChildOf(_xmlNode* parent) const;
  _xmlNode* NewElement(const char* name, std::string_view data);
  bool PlaceElement(_xmlNode* parent, _xmlNode* at, _xmlNode* node, bool after);

  uint8_t m_Mask;
  _xmlDoc* m_Doc = nullptr;
  std::string m_Declaration;      // "<?xml ...?>" as written, or empty
  std::string m_DeclarationTail;  // white space that followed it
  bool m_Utf8 = true;             // the file form is UTF-8 (declared so or not at all)
  _xmlNode* m_Parent = nullptr;
  _xmlNode* m_Main = nullptr;
  _xmlNode* m_Child = nullptr;
  mutable std::string m_Error;
};

// For walkers of a parsed tree: how many of the element's attributes
// (properties) stood before this namespace declaration (nsDef) in its start
// tag. 0 for declarations not read from a document.
size_t AttributesBeforeNamespace(const _xmlNs* declaration);

}  // namespace foundation
