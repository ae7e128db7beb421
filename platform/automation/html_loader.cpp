// LoadHtml: page bytes -> the browser's document model, through libxml2's
// HTML parser (see html_document.h).
#include <iconv.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/automation/html_document.h"
#include "platform/text/text.h"

namespace platform::automation::html {

namespace {

constexpr char kNoBreakSpace = '\x01';  // see html_document.cpp
constexpr size_t kCharsetWindow = 4096;

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

std::string CharsetOfName(std::string name) {
  name = text::UpperAscii(name);
  if (name == "UTF-8" || name == "UTF8") return "UTF-8";
  if (name == "ISO-8859-1" || name == "LATIN1" || name == "WINDOWS-1252" || name == "US-ASCII" ||
      name == "ASCII" || name == "ISO8859-1")
    return "WINDOWS-1252";
  if (name == "BIG5" || name == "BIG-5") return "BIG5";
  if (name == "GB18030") return "GB18030";
  return "GBK";  // GB2312, GBK, the system code page for anything unknown
}

// The value after "charset=" inside the first META tag that has one.
std::optional<std::string> MetaCharset(std::string_view head) {
  std::string lower = text::LowerAscii(head);
  size_t at = 0;
  while ((at = lower.find("<meta", at)) != std::string::npos) {
    size_t end = lower.find('>', at);
    if (end == std::string::npos) end = lower.size();
    std::string_view tag(lower.data() + at, end - at);
    size_t c = tag.find("charset");
    if (c != std::string_view::npos) {
      size_t p = c + 7;
      while (p < tag.size() && (tag[p] == ' ' || tag[p] == '\t' || tag[p] == '\r' || tag[p] == '\n')) ++p;
      if (p < tag.size() && tag[p] == '=') {
        ++p;
        while (p < tag.size() && (tag[p] == ' ' || tag[p] == '"' || tag[p] == '\'')) ++p;
        size_t q = p;
        while (q < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[q])) || tag[q] == '-' ||
                                  tag[q] == '_' || tag[q] == ':' || tag[q] == '.'))
          ++q;
        if (q > p) return std::string(tag.substr(p, q - p));
      }
    }
    at = end;
  }
  return std::nullopt;
}

// Any bytes as UTF-8: an invalid sequence becomes '?'.
std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok && n == 2 && c < 0xC2) ok = false;  // over-long
    if (ok && n == 3) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) ok = false;  // over-long, surrogate
    }
    if (ok && n == 4) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xF0 && d < 0x90) || c > 0xF4 || (c == 0xF4 && d >= 0x90)) ok = false;
    }
    if (!ok) {
      // One '?' for a lead byte and the continuation bytes that followed it.
      out += '?';
      size_t k = 1;
      while (n > 1 && k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
      i += c >= 0xC2 && c <= 0xF4 ? k : 1;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string IconvToUtf8(std::string_view bytes, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return CleanUtf8(bytes);
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    char* o = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &in, &left, &o, &room);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += '?';  // a byte that does not belong to the character set
      ++in;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

std::string ToUtf8(std::string_view bytes, const std::string& charset) {
  if (charset == "UTF-8") return CleanUtf8(StartsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
  if (charset == "UTF-16LE" || charset == "UTF-16BE") return IconvToUtf8(bytes.substr(2), charset.c_str());
  if (charset == "GBK") return text::GbkToUtf8Lossy(bytes);
  return IconvToUtf8(bytes, charset.c_str());
}

// A libxml2 text as model text (GBK). In texts a no-break space keeps its
// own mark; in attributes it is a blank.
std::string ModelText(const xmlChar* utf8, bool textNode) {
  if (!utf8) return {};
  std::string s(reinterpret_cast<const char*>(utf8));
  std::string cleaned;
  cleaned.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {
      cleaned += textNode ? kNoBreakSpace : ' ';
      ++i;
    } else if (s[i] == kNoBreakSpace || s[i] == '\0') {
      cleaned += '?';
    } else {
      cleaned += s[i];
    }
  }
  return text::Utf8ToGbkLossy(cleaned);
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

class TreeBuilder {
 public:
  explicit TreeBuilder(HtmlDocumentModel& doc) : doc_(doc) {}

  NodeId Add(HtmlNode n, NodeId parent) {
    NodeId id = static_cast<NodeId>(doc_.nodes.size());
    n.parent = parent;
    doc_.nodes.push_back(std::move(n));
    implied_.push_back(false);
    if (parent != kNoNode) doc_.nodes[static_cast<size_t>(parent)].children.push_back(id);
    return id;
  }

  // The parent a new child really goes under: a row written directly in a
  // table goes into the table's implied TBODY.
  NodeId ParentFor(NodeId parent, const std::string& tag) {
    if (parent == kNoNode || tag != "TR" || doc_.node(parent).tag != "TABLE") return parent;
    // The table's last element (texts between rows do not count).
    const auto& kids = doc_.node(parent).children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (doc_.node(*it).kind != NodeKind::kElement) continue;
      if (implied_[static_cast<size_t>(*it)]) return *it;
      break;
    }
    HtmlNode body;
    body.tag = "TBODY";
    NodeId id = Add(std::move(body), parent);
    implied_[static_cast<size_t>(id)] = true;
    return id;
  }

  void Copy(xmlNode* rootElement) {
    HtmlNode html;
    html.tag = "HTML";
    NodeId root = Add(std::move(html), kNoNode);
    doc_.root = root;
    struct Item {
      xmlNode* node;
      NodeId parent;
    };
    std::vector<Item> stack;
    auto pushChildren = [&](xmlNode* first, NodeId parent) {
      std::vector<xmlNode*> kids;
      for (xmlNode* c = first; c; c = c->next) kids.push_back(c);
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, parent});
    };
    if (rootElement && rootElement->name && text::EqualsNoCase(reinterpret_cast<const char*>(rootElement->name), "html")) {
      for (xmlAttr* a = rootElement->properties; a; a = a->next) AddAttribute(root, a);
      pushChildren(rootElement->children, root);
    } else if (rootElement) {
      pushChildren(rootElement, root);
    }
    while (!stack.empty()) {
      Item item = stack.back();
      stack.pop_back();
      xmlNode* src = item.node;
      switch (src->type) {
        case XML_ELEMENT_NODE: {
          HtmlNode n;
          n.tag = text::UpperAscii(reinterpret_cast<const char*>(src->name));
          NodeId parent = ParentFor(item.parent, n.tag);
          NodeId id = Add(std::move(n), parent);
          for (xmlAttr* a = src->properties; a; a = a->next) AddAttribute(id, a);
          pushChildren(src->children, id);
          break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE: {
          HtmlNode n;
          n.kind = NodeKind::kText;
          n.text = ModelText(src->content, true);
          // Adjacent texts (the parser may cut one text) read as one.
          auto& siblings = doc_.nodes[static_cast<size_t>(item.parent)].children;
          if (!siblings.empty() && doc_.node(siblings.back()).kind == NodeKind::kText) {
            doc_.nodes[static_cast<size_t>(siblings.back())].text += n.text;
          } else {
            Add(std::move(n), item.parent);
          }
          break;
        }
        case XML_COMMENT_NODE: {
          HtmlNode n;
          n.kind = NodeKind::kComment;
          n.text = ModelText(src->content, false);
          Add(std::move(n), item.parent);
          break;
        }
        default:
          break;  // processing instructions, entity references, DTDs
      }
    }
    EnsureHeadAndBody(root);
  }

 private:
  void AddAttribute(NodeId id, xmlAttr* a) {
    xmlChar* value = a->children ? xmlNodeListGetString(a->doc, a->children, 1) : nullptr;
    std::string v = ModelText(value, false);
    if (value) xmlFree(value);
    // The parser gives an attribute written without a value, such as
    // CHECKED, its own name as value; the browser keeps it empty.
    if (htmlIsBooleanAttr(a->name) && text::EqualsNoCase(v, reinterpret_cast<const char*>(a->name))) v.clear();
    doc_.nodes[static_cast<size_t>(id)].attributes.emplace_back(text::LowerAscii(reinterpret_cast<const char*>(a->name)),
                                                                std::move(v));
  }

  // The browser's document always has a HEAD and a BODY.
  void EnsureHeadAndBody(NodeId root) {
    bool head = false, body = false;
    for (NodeId c : doc_.node(root).children) {
      head = head || doc_.IsTag(c, "HEAD");
      body = body || doc_.IsTag(c, "BODY") || doc_.IsTag(c, "FRAMESET");
    }
    if (!head) {
      HtmlNode n;
      n.tag = "HEAD";
      NodeId id = Add(std::move(n), kNoNode);
      doc_.nodes[static_cast<size_t>(id)].parent = root;
      auto& kids = doc_.nodes[static_cast<size_t>(root)].children;
      kids.insert(kids.begin(), id);
    }
    if (!body) {
      HtmlNode n;
      n.tag = "BODY";
      Add(std::move(n), root);
    }
  }

  HtmlDocumentModel& doc_;
  std::vector<bool> implied_;
};

}  // namespace

std::string DetectCharset(std::string_view bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return "UTF-8";
  if (StartsWith(bytes, "\xFF\xFE")) return "UTF-16LE";
  if (StartsWith(bytes, "\xFE\xFF")) return "UTF-16BE";
  if (std::optional<std::string> meta = MetaCharset(bytes.substr(0, kCharsetWindow))) return CharsetOfName(*meta);
  return "GBK";
}

std::optional<HtmlDocumentModel> LoadHtml(std::string_view bytes, std::string* why) {
  HtmlDocumentModel doc;
  doc.charset = DetectCharset(bytes);
  std::string utf8 = ToUtf8(bytes, doc.charset);
  // The parser reads a NUL as the end of the text.
  for (char& c : utf8)
    if (c == '\0') c = '?';
  if (utf8.size() > static_cast<size_t>(INT32_MAX)) {
    if (why) *why = "the page is too large";
    return std::nullopt;
  }
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                      HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD;
  std::unique_ptr<xmlDoc, DocFree> parsed(
      htmlReadMemory(utf8.empty() ? " " : utf8.data(), utf8.empty() ? 1 : static_cast<int>(utf8.size()), nullptr,
                     "UTF-8", options));
  if (!parsed) {
    // Nothing the parser could make a document of (an empty file, say):
    // the browser shows an empty page.
    TreeBuilder(doc).Copy(nullptr);
    doc.Index();
    return doc;
  }
  TreeBuilder(doc).Copy(xmlDocGetRootElement(parsed.get()));
  doc.Index();
  return doc;
}

}  // namespace platform::automation::html
