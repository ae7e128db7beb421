#include "foundation/xml/markup.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace foundation {
namespace {

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Declaration {
  std::string text;  // "<?xml ...?>" or empty
  std::string tail;  // the white space after it
  std::string encoding;
  size_t bodyStart = 0;
};

std::string EncodingOf(std::string_view decl) {
  size_t p = decl.find("encoding");
  if (p == std::string_view::npos) return {};
  p += 8;
  while (p < decl.size() && IsSpace(decl[p])) ++p;
  if (p >= decl.size() || decl[p] != '=') return {};
  ++p;
  while (p < decl.size() && IsSpace(decl[p])) ++p;
  if (p >= decl.size() || (decl[p] != '"' && decl[p] != '\'')) return {};
  char quote = decl[p++];
  size_t end = decl.find(quote, p);
  if (end == std::string_view::npos) return {};
  return std::string(decl.substr(p, end - p));
}

Declaration SplitDeclaration(std::string_view text) {
  Declaration d;
  if (text.size() > 5 && text.substr(0, 5) == "<?xml" && (IsSpace(text[5]) || text[5] == '?')) {
    size_t end = text.find("?>");
    if (end != std::string_view::npos) {
      d.text = std::string(text.substr(0, end + 2));
      size_t p = end + 2;
      while (p < text.size() && IsSpace(text[p])) ++p;
      d.tail = std::string(text.substr(end + 2, p - end - 2));
      d.bodyStart = p;
      d.encoding = EncodingOf(d.text);
    }
  }
  return d;
}

bool NamesUtf8(const std::string& encoding) {
  return encoding.empty() || (encoding.size() >= 5 && platform::text::EqualsNoCase(encoding.substr(0, 5), "UTF-8"));
}

// The names this system's own files declare for GBK text (GB2312 is read
// as its superset GBK, as the answer sheets and mailboxes always were).
bool NamesGbk(const std::string& encoding) {
  for (const char* name : {"GB2312", "GBK", "CP936", "x-gbk"})
    if (platform::text::EqualsNoCase(encoding, name)) return true;
  return false;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A file libxml2 decodes itself: UTF-16 (with or without its byte-order
// mark; the declaration then starts "<\0?\0" or "\0<\0?") and any declared
// encoding other than UTF-8 and GBK.
bool DecodedByLibxml(std::string_view bytes, const Declaration& decl) {
  const auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) return true;
  if (starts(std::string_view("<\0?\0", 4)) || starts(std::string_view("\0<\0?", 4))) return true;
  return !NamesUtf8(decl.encoding) && !NamesGbk(decl.encoding);
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::optional<std::string> NameUtf8(const char* name) {
  if (!name || !*name) return std::string();
  return platform::text::GbkToUtf8(name);
}

// What a read learnt besides its document.
struct ReadState {
  bool declaresEntities = false;
  std::optional<std::string> firstError;  // the first fatal error's message
};

// None of our formats declares entities, and a DOCTYPE that does can make
// the parser expand nested references without bound (in attribute values
// always; XML_PARSE_HUGE, needed for big text nodes, also lifts libxml2's
// own amplification guard). The first declaration stops the parse, before
// any reference to it can be expanded. External subsets are never loaded.
void RefuseEntityDecl(void* userData, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  static_cast<ReadState*>(ctxt->_private)->declaresEntities = true;
  xmlStopParser(ctxt);
}

// libxml2 keeps an element's namespace declarations (nsDef) apart from its
// other attributes, losing their places among them, which readers that take
// attributes by position need. When the element is made, its start tag still
// stands in the parser's buffer from its '<' (no raw '<' can stand inside a
// tag) to the current position, so each declaration's place is read from
// there and noted in its _private. A tag that does not read as libxml2 saw
// it leaves every declaration first.
void NoteNamespacePlaces(xmlParserCtxtPtr ctxt, xmlNodePtr element, int attributes) {
  const xmlParserInputPtr in = ctxt->input;
  if (!in || !in->base || !in->cur || in->cur <= in->base) return;
  const xmlChar* start = in->cur - 1;
  while (start > in->base && *start != '<') --start;
  if (*start != '<') return;
  std::string_view tag(reinterpret_cast<const char*>(start + 1), static_cast<size_t>(in->cur - start - 1));
  size_t p = 0;
  const auto skipBlanks = [&] {
    while (p < tag.size() && IsSpace(tag[p])) ++p;
  };
  const auto name = [&] {
    const size_t from = p;
    while (p < tag.size() && !IsSpace(tag[p]) && tag[p] != '=') ++p;
    return tag.substr(from, p - from);
  };
  const auto is = [](std::string_view text, const xmlChar* utf8) {
    return utf8 && text == reinterpret_cast<const char*>(utf8);
  };
  std::string qname = reinterpret_cast<const char*>(element->name);
  if (element->ns && element->ns->prefix) qname = reinterpret_cast<const char*>(element->ns->prefix) + (":" + qname);
  if (name() != qname) return;
  std::vector<uintptr_t> places;  // per declaration, the attributes before it
  const xmlNs* next = element->nsDef;
  uintptr_t before = 0;
  for (skipBlanks(); p < tag.size(); skipBlanks()) {
    const std::string_view attr = name();
    skipBlanks();
    if (p >= tag.size() || tag[p++] != '=') return;
    skipBlanks();
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) return;
    const size_t close = tag.find(tag[p], p + 1);
    if (close == std::string_view::npos) return;
    p = close + 1;
    if (attr == "xmlns" || attr.starts_with("xmlns:")) {
      // xmlns:xml binds what is bound already and gets no declaration.
      const bool declared = next && (attr == "xmlns" ? next->prefix == nullptr : is(attr.substr(6), next->prefix));
      if (declared) {
        places.push_back(before);
        next = next->next;
      }
    } else {
      ++before;
    }
  }
  if (next || before != static_cast<uintptr_t>(attributes)) return;
  size_t i = 0;
  for (xmlNs* d = element->nsDef; d; d = d->next) d->_private = reinterpret_cast<void*>(places[i++]);
}

void StartElementNoting(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int namespaces, const xmlChar** declarations, int attributes, int defaulted,
                        const xmlChar** values) {
  xmlSAX2StartElementNs(ctx, localname, prefix, uri, namespaces, declarations, attributes, defaulted, values);
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  xmlNodePtr element = ctxt->node;
  // Only a declaration after an attribute the tag gave needs a place.
  if (namespaces > 0 && attributes > defaulted && element && element->name == localname && element->nsDef)
    NoteNamespacePlaces(ctxt, element, attributes - defaulted);
}

// data: UTF-8 text, or with encoding null the file's own bytes, whose
// encoding libxml2 finds from the byte-order mark and the declaration.
xmlDocPtr ReadRefusingEntities(std::string_view data, const char* encoding, ReadState* state) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) return nullptr;
  ctxt->_private = state;
  ctxt->sax->entityDecl = RefuseEntityDecl;
  ctxt->sax->startElementNs = StartElementNoting;
  // After its first fatal error the document is thrown away, yet libxml2
  // reads on to the end and raises (formats and copies) a new error at
  // nearly every byte: a broken 30 KB file cost 55,000 of them. The parse is
  // marked finished at the first one instead; the input stays in place, as
  // code further up the stack may still point into it. (The parameter's
  // type is const from libxml2 2.12 on.) Its message is kept: the parse's
  // end may add one more error.
  ctxt->sax->serror = [](void* userData, auto* error) {
    if (error == nullptr || error->level != XML_ERR_FATAL) return;
    auto* stopped = static_cast<xmlParserCtxtPtr>(userData);
    auto* read = static_cast<ReadState*>(stopped->_private);
    if (!read->firstError) read->firstError = error->message ? error->message : "";
    stopped->instate = XML_PARSER_EOF;
    stopped->disableSAX = 1;
  };
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  if (encoding) options |= XML_PARSE_IGNORE_ENC;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.data(), static_cast<int>(data.size()), nullptr, encoding, options);
  if (doc && state->declaresEntities) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  xmlFreeParserCtxt(ctxt);
  return doc;
}

bool IsElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

xmlNodePtr PreviousElement(xmlNodePtr n) {
  for (xmlNodePtr p = n->prev; p; p = p->prev)
    if (IsElement(p)) return p;
  return nullptr;
}

std::string TextOf(const xmlNode* node) {
  if (!node) return {};
  std::string utf8;
  for (const xmlNode* c = node->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      utf8 += reinterpret_cast<const char*>(c->content);
  }
  return platform::text::Utf8ToGbkLossy(utf8);
}

std::string AttribOf(const xmlNode* node, const char* name) {
  if (!node) return {};
  std::optional<std::string> n = NameUtf8(name);
  if (!n || n->empty()) return {};
  xmlChar* value = xmlGetProp(node, X(*n));
  if (!value) return {};
  std::string text = platform::text::Utf8ToGbkLossy(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool SetAttribOf(xmlNode* node, const char* name, std::string_view value) {
  if (!node) return false;
  std::optional<std::string> n = NameUtf8(name);
  std::optional<std::string> v = platform::text::GbkToUtf8(value);
  if (!n || n->empty() || !v) return false;
  return xmlSetProp(node, X(*n), X(*v)) != nullptr;
}

// The text as CDATA sections: cut after "]]" wherever "]]>" stands, and
// around every CR, which goes in as a text node of its own.
void AddCDataSections(xmlDoc* doc, xmlNode* node, const std::string& utf8) {
  size_t start = 0;
  auto section = [&](size_t end) {
    if (end > start) xmlAddChild(node, xmlNewCDataBlock(doc, X(utf8) + start, static_cast<int>(end - start)));
    start = end;
  };
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      section(i);
      xmlAddChild(node, xmlNewDocTextLen(doc, X(utf8) + i, 1));
      start = i + 1;
    } else if (utf8.compare(i, 3, "]]>") == 0) {
      section(i + 2);
    }
  }
  section(utf8.size());
}

bool SetTextOf(xmlDoc* doc, xmlNode* node, std::string_view text, bool cdata) {
  if (!node) return false;
  for (xmlNodePtr c = node->children; c; c = c->next)
    if (IsElement(c)) return false;
  std::optional<std::string> utf8 = platform::text::GbkToUtf8(text);
  if (!utf8) return false;
  while (xmlNodePtr c = node->children) {
    xmlUnlinkNode(c);
    xmlFreeNode(c);
  }
  if (cdata)
    AddCDataSections(doc, node, *utf8);
  else if (!utf8->empty())
    xmlAddChild(node, xmlNewDocTextLen(doc, X(*utf8), static_cast<int>(utf8->size())));
  return true;
}

// A libxml2 message without its line end.
std::string ErrorText(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && IsSpace(text.back())) text.pop_back();
  return text.empty() ? "not well-formed" : text;
}

std::string LastLibxmlError() {
  const xmlError* e = xmlGetLastError();
  return ErrorText(e ? e->message : nullptr);
}

}  // namespace

CMarkup::CMarkup(uint8_t fileMask) : m_Mask(fileMask) {
  InitLibxml();
  Reset();
}

CMarkup::~CMarkup() {
  if (m_Doc) xmlFreeDoc(m_Doc);
}

void CMarkup::Reset() {
  if (m_Doc) xmlFreeDoc(m_Doc);
  m_Doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  m_Declaration.clear();
  m_DeclarationTail.clear();
  m_Utf8 = true;
  m_Parent = m_Main = m_Child = nullptr;
}

// --- Whole documents ----------------------------------------------------------

bool CMarkup::Parse(std::string_view bytes, bool fileForm) {
  if (fileForm && bytes.starts_with(kUtf8Bom)) {
    // The mark decides: UTF-8, whatever the declaration names.
    bytes.remove_prefix(kUtf8Bom.size());
    if (!NamesUtf8(SplitDeclaration(bytes).encoding)) return ParseWhole(bytes, true);
    return ParseBody(bytes, true);
  }
  if (fileForm && DecodedByLibxml(bytes, SplitDeclaration(bytes))) return ParseWhole(bytes, false);
  return ParseBody(bytes, fileForm && NamesUtf8(SplitDeclaration(bytes).encoding));
}

// Files in another encoding are read whole by libxml2 (utf8: UTF-8 bytes
// whose declaration names something else) and, as they are kept in UTF-8
// from then on, are written back as UTF-8 with a declaration saying so.
bool CMarkup::ParseWhole(std::string_view bytes, bool utf8) {
  Reset();
  return Adopt(bytes, utf8 ? "UTF-8" : nullptr, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\r\n", true);
}

bool CMarkup::ParseBody(std::string_view bytes, bool utf8File) {
  Declaration decl = SplitDeclaration(bytes);
  std::string_view body = bytes.substr(decl.bodyStart);
  std::optional<std::string> utf8Body;
  if (utf8File) {
    utf8Body = std::string(body);
  } else {
    utf8Body = platform::text::GbkToUtf8(body);
  }
  Reset();
  if (!utf8Body) {
    m_Error = "the text is not in its declared encoding";
    return false;
  }
  bool blank = true;
  for (char c : *utf8Body) blank = blank && IsSpace(c);
  if (blank) {
    m_Declaration = decl.text;
    m_DeclarationTail = decl.tail;
    m_Utf8 = utf8File;
    m_Error = "the document has no root element";
    return false;
  }
  return Adopt(*utf8Body, "UTF-8", decl.text, decl.tail, utf8File);
}

bool CMarkup::Adopt(std::string_view data, const char* encoding, const std::string& declaration,
                    const std::string& tail, bool utf8File) {
  if (data.size() > static_cast<size_t>(INT32_MAX)) {
    m_Error = "the document is too large";
    return false;
  }
  xmlResetLastError();
  ReadState read;
  xmlDocPtr doc = ReadRefusingEntities(data, encoding, &read);
  if (!doc || !xmlDocGetRootElement(doc)) {
    if (doc) xmlFreeDoc(doc);
    m_Error = read.declaresEntities    ? "the document declares entities"
              : read.firstError       ? ErrorText(read.firstError->c_str())
                                        : LastLibxmlError();
    return false;
  }
  xmlFreeDoc(m_Doc);
  m_Doc = doc;
  m_Declaration = declaration;
  m_DeclarationTail = tail;
  m_Utf8 = utf8File;
  m_Error.clear();
  return true;
}

bool CMarkup::SetDoc(std::string_view text) { return Parse(text, false); }

bool CMarkup::IsWellFormed() const { return m_Doc && xmlDocGetRootElement(m_Doc); }

size_t AttributesBeforeNamespace(const _xmlNs* declaration) {
  return declaration ? reinterpret_cast<uintptr_t>(declaration->_private) : 0;
}

const _xmlNode* CMarkup::GetRootNode() const { return m_Doc ? xmlDocGetRootElement(m_Doc) : nullptr; }

std::string CMarkup::Serialise(bool asGbk) const {
  std::string body;
  if (!m_Doc) return body;
  for (xmlNodePtr n = m_Doc->children; n; n = n->next) {
    xmlBufferPtr buffer = xmlBufferCreate();
    // Grown by doubling: the default exact growth is quadratic on large texts.
    xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buffer, asGbk ? "GBK" : "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (ctx) {
      xmlSaveTree(ctx, n);
      xmlSaveClose(ctx);
      if (!body.empty()) body += "\r\n";
      body += reinterpret_cast<const char*>(xmlBufferContent(buffer));
    }
    xmlBufferFree(buffer);
  }
  std::string text = m_Declaration + m_DeclarationTail;
  return text + body;
}

std::string CMarkup::GetDoc() const { return Serialise(true); }

bool CMarkup::Load(std::string_view path) {
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) {
    m_Error = "the file cannot be read";
    return false;
  }
  for (char& c : data) c = static_cast<char>(static_cast<uint8_t>(c) ^ m_Mask);
  return Parse(data, true);
}

bool CMarkup::Save(std::string_view path) const {
  std::string data = Serialise(!m_Utf8);
  for (char& c : data) c = static_cast<char>(static_cast<uint8_t>(c) ^ m_Mask);
  if (!platform::fs::WriteFileAtomic(path, data)) {
    m_Error = "the file cannot be written";
    return false;
  }
  m_Error.clear();
  return true;
}

// --- Cursor ---------------------------------------------------------------------

void CMarkup::ResetPos() { m_Parent = m_Main = m_Child = nullptr; }
void CMarkup::ResetMainPos() { m_Main = m_Child = nullptr; }
void CMarkup::ResetChildPos() { m_Child = nullptr; }

xmlNodePtr CMarkup::FirstChildOf(xmlNodePtr parent) const {
  if (parent) return parent->children;
  return m_Doc ? m_Doc->children : nullptr;
}

bool CMarkup::FindElem(const char* name) {
  std::optional<std::string> want = NameUtf8(name);
  if (!want) return false;
  for (xmlNodePtr n = m_Main ? m_Main->next : FirstChildOf(m_Parent); n; n = n->next) {
    if (IsElement(n) && (want->empty() || xmlStrEqual(n->name, X(*want)))) {
      m_Main = n;
      m_Child = nullptr;
      return true;
    }
  }
  return false;
}

bool CMarkup::FindChildElem(const char* name) {
  if (!m_Main && !FindElem()) return false;
  std::optional<std::string> want = NameUtf8(name);
  if (!want) return false;
  for (xmlNodePtr n = m_Child ? m_Child->next : m_Main->children; n; n = n->next) {
    if (IsElement(n) && (want->empty() || xmlStrEqual(n->name, X(*want)))) {
      m_Child = n;
      return true;
    }
  }
  return false;
}

bool CMarkup::IntoElem() {
  if (!m_Main) return false;
  m_Parent = m_Main;
  m_Main = m_Child;
  m_Child = nullptr;
  return true;
}

bool CMarkup::OutOfElem() {
  if (!m_Parent) return false;
  m_Child = m_Main;
  m_Main = m_Parent;
  m_Parent = IsElement(m_Parent->parent) ? m_Parent->parent : nullptr;
  return true;
}

std::string CMarkup::GetTagName() const {
  return m_Main ? platform::text::Utf8ToGbkLossy(reinterpret_cast<const char*>(m_Main->name)) : std::string();
}

std::string CMarkup::GetChildTagName() const {
  return m_Child ? platform::text::Utf8ToGbkLossy(reinterpret_cast<const char*>(m_Child->name)) : std::string();
}

std::string CMarkup::GetData() const { return TextOf(m_Main); }
std::string CMarkup::GetChildData() const { return TextOf(m_Child); }
std::string CMarkup::GetAttrib(const char* name) const { return AttribOf(m_Main, name); }
std::string CMarkup::GetChildAttrib(const char* name) const { return AttribOf(m_Child, name); }

bool CMarkup::HasAttrib(const char* name) const {
  std::optional<std::string> n = NameUtf8(name);
  return m_Main && n && !n->empty() && xmlHasProp(m_Main, X(*n)) != nullptr;
}

// --- Changes ----------------------------------------------------------------------

bool CMarkup::SetAttrib(const char* name, std::string_view value) { return SetAttribOf(m_Main, name, value); }
bool CMarkup::SetAttrib(const char* name, int value) { return SetAttrib(name, std::to_string(value)); }
bool CMarkup::SetChildAttrib(const char* name, std::string_view value) { return SetAttribOf(m_Child, name, value); }
bool CMarkup::SetChildAttrib(const char* name, int value) { return SetChildAttrib(name, std::to_string(value)); }
bool CMarkup::SetData(std::string_view text, int flags) {
  return SetTextOf(m_Doc, m_Main, text, (flags & MNF_WITHCDATA) != 0);
}
bool CMarkup::SetChildData(std::string_view text, int flags) {
  return SetTextOf(m_Doc, m_Child, text, (flags & MNF_WITHCDATA) != 0);
}

xmlNodePtr CMarkup::NewElement(const char* name, std::string_view data) {
  std::optional<std::string> n = NameUtf8(name);
  std::optional<std::string> d = platform::text::GbkToUtf8(data);
  if (!n || n->empty() || !d) return nullptr;
  xmlNodePtr node = xmlNewDocNode(m_Doc, nullptr, X(*n), nullptr);
  if (node && !d->empty()) xmlAddChild(node, xmlNewDocTextLen(m_Doc, X(*d), static_cast<int>(d->size())));
  return node;
}

bool CMarkup::PlaceElement(xmlNodePtr parent, xmlNodePtr at, xmlNodePtr node, bool after) {
  xmlNodePtr container = parent ? parent : reinterpret_cast<xmlNodePtr>(m_Doc);
  if (!parent && xmlDocGetRootElement(m_Doc)) {
    xmlFreeNode(node);
    return false;
  }
  if (at) {
    after ? xmlAddNextSibling(at, node) : xmlAddPrevSibling(at, node);
  } else if (!after && container->children) {
    xmlAddPrevSibling(container->children, node);
  } else {
    xmlAddChild(container, node);
  }
  return true;
}

bool CMarkup::AddElem(const char* name, std::string_view data) {
  xmlNodePtr node = NewElement(name, data);
  if (!node || !PlaceElement(m_Parent, m_Main, node, true)) return false;
  m_Main = node;
  m_Child = nullptr;
  return true;
}

bool CMarkup::InsertElem(const char* name, std::string_view data) {
  xmlNodePtr node = NewElement(name, data);
  if (!node || !PlaceElement(m_Parent, m_Main, node, false)) return false;
  m_Main = node;
  m_Child = nullptr;
  return true;
}

bool CMarkup::AddChildElem(const char* name, std::string_view data) {
  if (!m_Main) return false;
  xmlNodePtr node = NewElement(name, data);
  if (!node || !PlaceElement(m_Main, m_Child, node, true)) return false;
  m_Child = node;
  return true;
}

bool CMarkup::InsertChildElem(const char* name, std::string_view data) {
  if (!m_Main) return false;
  xmlNodePtr node = NewElement(name, data);
  if (!node || !PlaceElement(m_Main, m_Child, node, false)) return false;
  m_Child = node;
  return true;
}

bool CMarkup::RemoveElem() {
  if (!m_Main) return false;
  xmlNodePtr previous = PreviousElement(m_Main);
  xmlUnlinkNode(m_Main);
  xmlFreeNode(m_Main);
  m_Main = previous;
  m_Child = nullptr;
  return true;
}

bool CMarkup::RemoveChildElem() {
  if (!m_Child) return false;
  xmlNodePtr previous = PreviousElement(m_Child);
  xmlUnlinkNode(m_Child);
  xmlFreeNode(m_Child);
  m_Child = previous;
  return true;
}

}  // namespace foundation
