// LoadHtml: page bytes -> the browser's document model, through Gumbo's
// HTML5 tree construction (see html_document.h).
#include <iconv.h>
#include <gumbo.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <algorithm>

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

// A parser's text (UTF-8) as model text (GBK). In texts a no-break space
// keeps its own mark; in attributes it is a blank.
std::string ModelText(std::string_view s, bool textNode) {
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

// Gumbo's memory, taken from blocks that are all released together when
// the page is read: a parse makes many small allocations, and freeing the
// tree node by node would recurse once per level of a deep page.
class Arena {
 public:
  static void* Allocate(void* self, size_t size) { return static_cast<Arena*>(self)->Take(size); }
  static void Release(void*, void*) {}

 private:
  void* Take(size_t size) {
    size = (size + 15) & ~size_t{15};
    if (size > kBlock / 4) {
      blocks_.push_back(std::make_unique<std::byte[]>(size));
      return blocks_.back().get();
    }
    if (blocks_.empty() || used_ + size > kBlock || current_ == nullptr) {
      blocks_.push_back(std::make_unique<std::byte[]>(kBlock));
      current_ = blocks_.back().get();
      used_ = 0;
    }
    void* out = current_ + used_;
    used_ += size;
    return out;
  }

  static constexpr size_t kBlock = 1 << 20;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* current_ = nullptr;
  size_t used_ = 0;
};


// What the page's own markup says that Gumbo does not keep: the places of
// the "</form>" end tags (the parser's form pointer is cleared there), and
// the rewrites that make Gumbo build what a browser with scripting builds.
struct SourceMarks {
  std::vector<size_t> formEnds;          // offsets of "</form" end tags
  std::unordered_set<size_t> noscripts;  // NOSCRIPT start tags read as NOFRAMES
  std::unordered_set<size_t> markers;    // comments the loader added
};

constexpr std::string_view kFlushMarker = "<!---->";
constexpr char kIsindexName[] = "isinde\0";  // no page writes a NUL here

bool IsTagNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '/' || c == '>'; }

bool NameIs(std::string_view s, size_t at, std::string_view lowerName) {
  return s.size() - at >= lowerName.size() && text::EqualsNoCase(s.substr(at, lowerName.size()), lowerName) &&
         (at + lowerName.size() == s.size() || IsTagNameEnd(s[at + lowerName.size()]));
}

// The end of the tag whose name ends at i: past its '>', attribute values
// in quotes skipped as the tokenizer skips them.
size_t TagEnd(std::string_view s, size_t i) {
  while (i < s.size()) {
    char c = s[i];
    if (c == '>') return i + 1;
    if (c == '=') {
      ++i;
      while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\f')) ++i;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        size_t close = s.find(s[i], i + 1);
        if (close == std::string_view::npos) return s.size();
        i = close + 1;
      }
      continue;
    }
    ++i;
  }
  return s.size();
}

// Reads the page's markup as the tokenizer does in its data state (tags,
// comments, raw text of SCRIPT, STYLE, ...) and writes it out with:
// NOSCRIPT as NOFRAMES (both are raw text in head and body, as NOSCRIPT is
// with scripting on), ISINDEX under a name Gumbo does not know (it keeps it
// one element instead of building a form), and an empty comment before
// every "</form>" (Gumbo places a form's last text after it is closed,
// unless another token comes first).
std::string MarkSource(std::string_view in, SourceMarks& marks) {
  static constexpr std::string_view kRawText[] = {"script", "style", "xmp", "iframe", "noembed",
                                                  "noframes", "noscript", "textarea", "title"};
  std::string out;
  out.reserve(in.size() + in.size() / 64);
  size_t i = 0;
  auto copyTo = [&](size_t end) {
    out.append(in.substr(i, end - i));
    i = end;
  };
  while (i < in.size()) {
    size_t lt = in.find('<', i);
    if (lt == std::string_view::npos || lt + 1 >= in.size()) break;
    copyTo(lt);
    char c = in[lt + 1];
    if (in.compare(lt, 4, "<!--") == 0) {
      size_t end = in.find("-->", lt + 4);
      if (in.compare(lt + 4, 1, ">") == 0) end = lt + 2;
      else if (in.compare(lt + 4, 2, "->") == 0) end = lt + 3;
      copyTo(end == std::string_view::npos ? in.size() : end + 3);
      continue;
    }
    bool endTag = c == '/';
    size_t name = lt + (endTag ? 2 : 1);
    if (name >= in.size() || !std::isalpha(static_cast<unsigned char>(in[name]))) {
      if (c == '!' || c == '?' || (endTag && name < in.size() && in[name] != '>')) {
        size_t end = in.find('>', lt);  // a bogus comment
        copyTo(end == std::string_view::npos ? in.size() : end + 1);
      } else {
        copyTo(lt + 1);
      }
      continue;
    }
    size_t nameEnd = name;
    while (nameEnd < in.size() && !IsTagNameEnd(in[nameEnd])) ++nameEnd;
    std::string tag = text::LowerAscii(in.substr(name, nameEnd - name));
    if (endTag && tag == "form") {
      marks.markers.insert(out.size());
      out += kFlushMarker;
      marks.formEnds.push_back(out.size());
    }
    if (tag == "noscript") {
      if (!endTag) marks.noscripts.insert(out.size());
      out.append(in.substr(lt, name - lt));
      out += "noframes";
      i = nameEnd;
    } else if (tag == "isindex") {
      out.append(in.substr(lt, name - lt));
      out.append(kIsindexName, sizeof kIsindexName - 1);
      i = nameEnd;
    }
    copyTo(TagEnd(in, nameEnd));
    if (endTag) continue;
    if (tag == "plaintext") break;
    for (std::string_view raw : kRawText) {
      if (tag != raw) continue;
      // The content runs to the first end tag of the same name.
      size_t at = i;
      while ((at = in.find("</", at)) != std::string_view::npos && !NameIs(in, at + 2, raw)) at += 2;
      copyTo(at == std::string_view::npos ? in.size() : at);
      break;
    }
  }
  copyTo(in.size());
  return out;
}

// The element's tag name in upper case: the standard name of a known
// element, else the name as the page wrote it ("O:P" for Word's o:p).
std::string TagName(const GumboElement& e) {
  if (e.tag != GUMBO_TAG_UNKNOWN) return text::UpperAscii(gumbo_normalized_tagname(e.tag));
  GumboStringPiece name = e.original_tag;
  gumbo_tag_from_original_text(&name);
  if (!name.data || name.length == 0) return "UNKNOWN";
  if (std::string_view(name.data, name.length) == std::string_view(kIsindexName, sizeof kIsindexName - 1))
    return "ISINDEX";
  return text::UpperAscii(ModelText(std::string_view(name.data, name.length), false));
}

class TreeBuilder {
 public:
  TreeBuilder(HtmlDocumentModel& doc, const SourceMarks& marks) : doc_(doc), marks_(marks) {}

  NodeId Add(HtmlNode n, NodeId parent) {
    NodeId id = static_cast<NodeId>(doc_.nodes.size());
    n.parent = parent;
    doc_.nodes.push_back(std::move(n));
    if (parent != kNoNode) doc_.nodes[static_cast<size_t>(parent)].children.push_back(id);
    return id;
  }

  // Copies the HTML element and everything below it; comments outside it
  // are no part of the document's elements.
  void Copy(const GumboNode* document) {
    HtmlNode html;
    html.tag = "HTML";
    NodeId root = Add(std::move(html), kNoNode);
    doc_.root = root;
    struct Item {
      const GumboNode* node;
      NodeId parent;
    };
    std::vector<Item> stack;
    std::vector<std::pair<size_t, NodeId>> forms, controls;  // source offset, node
    auto pushChildren = [&](const GumboVector& kids, NodeId parent) {
      for (unsigned i = kids.length; i-- > 0;) stack.push_back({static_cast<const GumboNode*>(kids.data[i]), parent});
    };
    const GumboNode* htmlElement = nullptr;
    if (document) {
      const GumboVector& top = document->v.document.children;
      for (unsigned i = 0; i < top.length && !htmlElement; ++i) {
        const GumboNode* n = static_cast<const GumboNode*>(top.data[i]);
        if (n->type == GUMBO_NODE_ELEMENT) htmlElement = n;
      }
    }
    if (htmlElement) {
      AddAttributes(root, htmlElement->v.element.attributes);
      pushChildren(htmlElement->v.element.children, root);
    }
    while (!stack.empty()) {
      Item item = stack.back();
      stack.pop_back();
      const GumboNode* src = item.node;
      switch (src->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
          const GumboElement& e = src->v.element;
          const bool written = e.original_tag.length > 0;  // not implied by the parser
          HtmlNode n;
          n.tag = TagName(e);
          if (written && n.tag == "NOFRAMES" && marks_.noscripts.count(e.start_pos.offset)) n.tag = "NOSCRIPT";
          NodeId id = Add(std::move(n), item.parent);
          AddAttributes(id, e.attributes);
          if (written && e.tag == GUMBO_TAG_FORM) forms.push_back({e.start_pos.offset, id});
          if (written && IsFormControl(doc_.node(id).tag)) controls.push_back({e.start_pos.offset, id});
          pushChildren(e.children, id);
          break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: {
          std::string_view t = src->v.text.text;
          if (!t.empty()) AddText(t, item.parent);
          break;
        }
        case GUMBO_NODE_COMMENT: {
          if (marks_.markers.count(src->v.text.start_pos.offset)) break;
          HtmlNode n;
          n.kind = NodeKind::kComment;
          n.text = ModelText(src->v.text.text, false);
          Add(std::move(n), item.parent);
          break;
        }
        default:
          break;
      }
    }
    EnsureHeadAndBody(root);
    AssociateForms(forms, controls);
  }

 private:
  void AddText(std::string_view utf8, NodeId parent) {
    std::string t = ModelText(utf8, true);
    // Adjacent texts (the parser may cut one text) read as one.
    auto& siblings = doc_.nodes[static_cast<size_t>(parent)].children;
    if (!siblings.empty() && doc_.node(siblings.back()).kind == NodeKind::kText) {
      doc_.nodes[static_cast<size_t>(siblings.back())].text += t;
    } else {
      HtmlNode n;
      n.kind = NodeKind::kText;
      n.text = std::move(t);
      Add(std::move(n), parent);
    }
  }

  // The parser's form element pointer: set at a FORM start tag, cleared at
  // the next "</form>" end tag; a control written while it is set belongs
  // to that form wherever the tree put it (a FORM inside a TABLE is empty).
  void AssociateForms(std::vector<std::pair<size_t, NodeId>>& forms,
                      const std::vector<std::pair<size_t, NodeId>>& controls) {
    std::sort(forms.begin(), forms.end());
    for (const auto& [at, control] : controls) {
      auto form = std::upper_bound(forms.begin(), forms.end(), std::make_pair(at, kNoNode));
      if (form == forms.begin()) continue;
      --form;
      auto cleared = std::upper_bound(marks_.formEnds.begin(), marks_.formEnds.end(), form->first);
      if (cleared != marks_.formEnds.end() && *cleared <= at) continue;
      doc_.nodes[static_cast<size_t>(control)].form = form->second;
    }
  }

  void AddAttributes(NodeId id, const GumboVector& attributes) {
    for (unsigned i = 0; i < attributes.length; ++i) {
      const GumboAttribute* a = static_cast<const GumboAttribute*>(attributes.data[i]);
      doc_.nodes[static_cast<size_t>(id)].attributes.emplace_back(text::LowerAscii(ModelText(a->name, false)),
                                                                  ModelText(a->value, false));
    }
  }

  // The browser's document always has a HEAD and a BODY (the parser adds
  // both; an empty input gives no HTML element at all).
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
  const SourceMarks& marks_;
};

// The old browser built every page's tree as quirks mode does (a TABLE
// stays inside an open P), whatever doctype the page names: a leading
// doctype becomes one that puts the parser in quirks mode. (It is no part of
// the model.)
void ForceQuirksMode(std::string& utf8) {
  size_t i = 0;
  while (true) {
    while (i < utf8.size() && (utf8[i] == ' ' || utf8[i] == '\t' || utf8[i] == '\r' || utf8[i] == '\n' || utf8[i] == '\f'))
      ++i;
    // Comments, and an XML declaration (a bogus comment to the browser).
    size_t end;
    if (utf8.compare(i, 4, "<!--") == 0) {
      end = utf8.find("-->", i + 4);
      if (end != std::string::npos) end += 3;
    } else if (utf8.compare(i, 2, "<?") == 0) {
      end = utf8.find('>', i + 2);
      if (end != std::string::npos) end += 1;
    } else {
      break;
    }
    if (end == std::string::npos) return;
    i = end;
  }
  if (utf8.size() - i < 9 || !text::EqualsNoCase(std::string_view(utf8).substr(i, 9), "<!doctype")) return;
  size_t end = utf8.find('>', i);
  if (end == std::string::npos) return;  // a doctype cut by the end of the page is quirks mode already
  utf8.replace(i, end + 1 - i, "<!DOCTYPE quirks>");
}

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
  // The old browser read a NUL as an unknown character, not as nothing.
  for (char& c : utf8)
    if (c == '\0') c = '?';
  if (utf8.size() > static_cast<size_t>(UINT32_MAX) / 2) {
    if (why) *why = "the page is too large";
    return std::nullopt;
  }
  ForceQuirksMode(utf8);
  SourceMarks marks;
  utf8 = MarkSource(utf8, marks);
  Arena arena;
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = &Arena::Allocate;
  options.deallocator = &Arena::Release;
  options.userdata = &arena;
  options.max_errors = 0;  // the page's syntax errors are nobody's business
  // The whole tree lives in the arena: no gumbo_destroy_output.
  GumboOutput* parsed = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
  TreeBuilder(doc, marks).Copy(parsed ? parsed->document : nullptr);
  doc.Index();
  return doc;
}

}  // namespace platform::automation::html
