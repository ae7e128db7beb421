/*
 * Answers questions about a page held as a tree of nodes that refer to each other by index:
 * document order, attributes, rendered text, markup, table rows and form controls. Index() must
 * run once the tree is built and again after it changes, because title, document positions and
 * form lookups read the element list it makes, and InnerText uses its shortcuts. Rendered text
 * goes through TextBuilder, which delays breaks and blanks, while AppendMarkup writes the tree
 * back as HTML. The tree walks keep their own stacks, so deep nesting does not use up the call
 * stack.
 */
#include "platform/automation/html_document.h"

#include <cctype>
#include <cstring>

#include "platform/automation/html_style.h"
#include "platform/text/text.h"

namespace platform::automation::html {

namespace {

// A text node holds this byte where the page wrote a no-break space: it is
// no blank that collapses, and it serialises as "&nbsp;".
constexpr char kNoBreakSpace = '\x01';

constexpr const char* kVoidElements[] = {"AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "FRAME",
                                         "HR", "IMG", "INPUT", "KEYGEN", "LINK", "META", "PARAM",
                                         "SOURCE", "TRACK", "WBR"};

// In rendered text these start and end on a line of their own. TD and TH are absent because cells
// of a row are separated by tabs instead.
constexpr const char* kBlockElements[] = {
    "ADDRESS", "BLOCKQUOTE", "BODY", "CAPTION", "CENTER", "DD", "DIR", "DIV", "DL", "DT", "FIELDSET",
    "FORM", "H1", "H2", "H3", "H4", "H5", "H6", "HR", "HTML", "LI", "MARQUEE", "MENU", "OL", "OPTION", "P",
    "PRE", "TABLE", "TBODY", "TFOOT", "THEAD", "TR", "UL", "XMP", "LISTING", "PLAINTEXT"};

// Elements whose content is no rendered text.
constexpr const char* kHiddenElements[] = {"HEAD", "SCRIPT", "STYLE", "TITLE", "NOSCRIPT", "NOFRAMES",
                                           "NOEMBED", "TEXTAREA", "OBJECT", "IFRAME"};

// Elements whose content is read as text and written as it is (no entity
// escapes).
constexpr const char* kRawTextElements[] = {"SCRIPT", "STYLE", "XMP", "PLAINTEXT", "NOSCRIPT",
                                            "NOFRAMES", "IFRAME", "NOEMBED"};

// The comparison is exact, so tags must already be in upper case, as the lists are.
template <size_t N>
bool IsOneOf(std::string_view tag, const char* const (&list)[N]) {
  for (const char* t : list)
    if (tag == t) return true;
  return false;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// An attribute value that the old browser writes without quotes.
bool IsPlainWord(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v) {
    // isalnum is undefined for negative values, which a plain char above 0x7F can be.
    unsigned char u = static_cast<unsigned char>(c);
    // "#ff0000" passes and is written bare, while "50%" or "a b" fails and gets quotes.
    if (!(std::isalnum(u) || u >= 0x80 || c == '#' || c == '.' || c == '_' || c == '-')) return false;
  }
  return true;
}

void AppendEscapedText(std::string_view s, bool inAttribute, std::string& out) {
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // A two-byte character is copied as a pair, so its second byte is never examined as a
    // character of its own.
    if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
      out += c;
      out += s[++i];
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      // Inside quotes only the ampersand, the quote and the no-break space need escaping; in text
      // the angle brackets do and the quote does not.
      case '<': out += inAttribute ? "<" : "&lt;"; break;
      case '>': out += inAttribute ? ">" : "&gt;"; break;
      case '"': out += inAttribute ? "&quot;" : "\""; break;
      case kNoBreakSpace: out += "&nbsp;"; break;
      default: out += c;
    }
  }
}

// Builds the rendered text: pending breaks and blanks are written only
// when text follows, so that the result has no blank or break at either end
// and never two breaks in a row.
class TextBuilder {
 public:
  // Only notes the break, so closing and opening several blocks in a row gives a single line end.
  // A blank still pending is dropped, since it would stand at the end of the line.
  void Break() {
    if (!out_.empty()) pendingBreak_ = true;
    pendingBlank_ = false;
  }
  // Written at once, unlike Break, so two of them in succession give two line ends.
  void HardBreak() {
    Flush();
    out_ += "\r\n";
    pendingBreak_ = pendingBlank_ = false;
    atLineStart_ = true;
  }
  void Tab() {
    // Nothing is written yet, so a tab here would only indent the start of the text.
    if (out_.empty() && !pendingBreak_) return;
    Flush();
    out_ += '\t';
    pendingBlank_ = false;
    // Counts as a line start so that blanks opening the next cell are dropped.
    atLineStart_ = true;
  }
  void Text(std::string_view s, bool preformatted) {
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (preformatted) {
        // Dropping the carriage return and turning the line feed into a full line end makes both
        // line-end styles read alike.
        if (c == '\r') continue;
        if (c == '\n') {
          HardBreak();
          continue;
        }
        Flush();
        out_ += c == kNoBreakSpace ? ' ' : c;
        continue;
      }
      if (IsBlankByte(c)) {
        // A run of blanks sets the flag once, so "a", three blanks and "b" give "a b"; at a line
        // start nothing is noted.
        if (!atLineStart_) pendingBlank_ = true;
        continue;
      }
      Flush();
      if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < s.size()) {
        out_ += c;
        out_ += s[++i];
      } else {
        out_ += c == kNoBreakSpace ? ' ' : c;
      }
    }
  }
  // Breaks and blanks still pending are simply never written; line ends already written are
  // trimmed. The buffer is moved out, so the builder is finished after this call.
  std::string Take() {
    while (!out_.empty() && (out_.back() == '\r' || out_.back() == '\n')) out_.pop_back();
    return std::move(out_);
  }

 private:
  // Called before anything is written. A pending break wins over a pending blank, and atLineStart_
  // ends false because the caller writes next; HardBreak and Tab set it again afterwards.
  void Flush() {
    if (pendingBreak_) {
      out_ += "\r\n";
      atLineStart_ = true;
    } else if (pendingBlank_ && !atLineStart_) {
      out_ += ' ';
    }
    pendingBreak_ = pendingBlank_ = false;
    atLineStart_ = false;
  }

  std::string out_;
  bool pendingBreak_ = false;
  bool pendingBlank_ = false;
  // True at the start, so blanks before the first text vanish.
  bool atLineStart_ = true;
};

}  // namespace

bool IsVoidElement(std::string_view upperTag) { return IsOneOf(upperTag, kVoidElements); }

bool IsFormControl(std::string_view upperTag) {
  static constexpr const char* kControls[] = {"INPUT", "SELECT", "TEXTAREA", "BUTTON", "OBJECT", "FIELDSET"};
  return IsOneOf(upperTag, kControls);
}

// Also false for a negative id or one past the end, which lets callers use it as the guard before
// node().
bool HtmlDocumentModel::IsElement(NodeId id) const {
  return id >= 0 && static_cast<size_t>(id) < nodes.size() && node(id).kind == NodeKind::kElement;
}

bool HtmlDocumentModel::IsTag(NodeId id, std::string_view upperTag) const {
  return IsElement(id) && node(id).tag == upperTag;
}

// Rebuilds the caches in two passes: first the elements in document order, then, for each one, the
// element whose rendered text can stand for its own.
void HtmlDocumentModel::Index() {
  all_.clear();
  // -1 remains for text, comments and nodes not reachable from the root.
  order_.assign(nodes.size(), -1);
  if (root == kNoNode) return;
  std::vector<NodeId> stack{root};
  while (!stack.empty()) {
    NodeId id = stack.back();
    stack.pop_back();
    const HtmlNode& n = node(id);
    if (n.kind != NodeKind::kElement) continue;
    order_[static_cast<size_t>(id)] = static_cast<int32_t>(all_.size());
    all_.push_back(id);
    // Pushed in reverse so that the first child is popped first, which gives document order.
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  }
  // Children come after their parent in document order: resolve from the
  // end, so that a chain of nested elements costs one step each.
  textSource_.assign(nodes.size(), kNoNode);
  for (auto it = all_.rbegin(); it != all_.rend(); ++it) {
    NodeId id = *it;
    // Each element starts as its own source. For a SPAN holding only a B that holds only text, B
    // is handled first and keeps itself, then SPAN takes over B's source.
    textSource_[static_cast<size_t>(id)] = id;
    const HtmlNode& n = node(id);
    // These have rendering rules of their own, such as breaks, kept blanks or hidden content, so
    // no child may answer for them.
    if (IsOneOf(n.tag, kBlockElements) || IsOneOf(n.tag, kHiddenElements) || n.tag == "PRE" || n.tag == "XMP" ||
        n.tag == "LISTING" || n.tag == "PLAINTEXT" || n.tag == "TD" || n.tag == "TH")
      continue;
    NodeId only = kNoNode;
    bool alone = true;
    // Looks for exactly one element child with nothing beside it but comments and blank text. A
    // no-break space is not blank and ends the search.
    for (NodeId c : n.children) {
      const HtmlNode& k = node(c);
      if (k.kind == NodeKind::kComment) continue;
      if (k.kind == NodeKind::kText) {
        for (char b : k.text) alone = alone && IsBlankByte(b);
      } else {
        alone = alone && only == kNoNode;
        only = c;
      }
      if (!alone) break;
    }
    // Blanks at either end of a text are no text; a block child's breaks
    // at its ends are trimmed as well.
    if (!alone || only == kNoNode) continue;
    const HtmlNode& o = node(only);
    // A hidden child adds no text to its parent but gives its own when asked directly, so the two
    // may differ.
    if (IsOneOf(o.tag, kHiddenElements) || o.tag == "BR" || o.tag == "TD" || o.tag == "TH" || o.tag == "PLAINTEXT")
      continue;
    textSource_[static_cast<size_t>(id)] = textSource_[static_cast<size_t>(only)];
  }
}

int32_t HtmlDocumentModel::DocumentIndex(NodeId id) const {
  // Measured against order_, so a node added since the last Index() gives -1 instead of reading
  // past the end.
  if (id < 0 || static_cast<size_t>(id) >= order_.size()) return -1;
  return order_[static_cast<size_t>(id)];
}

std::vector<NodeId> HtmlDocumentModel::Descendants(NodeId id) const { return DescendantsByTag(id, "*"); }

// Gives matches in document order without the starting element itself; "*" takes every tag. The
// tree is walked directly, so this does not depend on Index().
std::vector<NodeId> HtmlDocumentModel::DescendantsByTag(NodeId id, std::string_view upperTag) const {
  std::vector<NodeId> out;
  if (!IsElement(id)) return out;
  std::vector<NodeId> stack(node(id).children.rbegin(), node(id).children.rend());
  while (!stack.empty()) {
    NodeId c = stack.back();
    stack.pop_back();
    const HtmlNode& n = node(c);
    if (n.kind != NodeKind::kElement) continue;
    if (upperTag == "*" || n.tag == upperTag) out.push_back(c);
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// nullptr means that the attribute is absent, which differs from an empty value. The pointer leads
// into the node and holds only until its attributes change.
const std::string* HtmlDocumentModel::Attribute(NodeId id, std::string_view name) const {
  if (!IsElement(id)) return nullptr;
  for (const auto& [n, v] : node(id).attributes)
    if (text::EqualsNoCase(n, name)) return &v;
  return nullptr;
}

NodeId HtmlDocumentModel::ParentElement(NodeId id) const {
  if (id < 0 || static_cast<size_t>(id) >= nodes.size()) return kNoNode;
  return node(id).parent;
}

NodeId HtmlDocumentModel::Head() const {
  if (!IsElement(root)) return kNoNode;
  for (NodeId c : node(root).children)
    if (IsTag(c, "HEAD")) return c;
  return kNoNode;
}

NodeId HtmlDocumentModel::Body() const {
  if (!IsElement(root)) return kNoNode;
  // A frame page has a FRAMESET in the place of the body, so either is accepted.
  for (NodeId c : node(root).children)
    if (IsTag(c, "BODY") || IsTag(c, "FRAMESET")) return c;
  return kNoNode;
}

std::string HtmlDocumentModel::Title() const {
  for (NodeId id : all_) {
    // The first TITLE in document order decides, even if it is empty. Its blanks collapse as in
    // rendered text.
    if (node(id).tag != "TITLE") continue;
    TextBuilder b;
    for (NodeId c : node(id).children)
      if (node(c).kind == NodeKind::kText) b.Text(node(c).text, false);
    return b.Take();
  }
  return {};
}

std::string HtmlDocumentModel::InnerText(NodeId id) const {
  if (!IsElement(id)) return {};
  // Nodes added since the last Index(), and those it did not reach, have no shortcut and are
  // rendered directly.
  if (static_cast<size_t>(id) < textSource_.size() && textSource_[static_cast<size_t>(id)] != kNoNode)
    id = textSource_[static_cast<size_t>(id)];
  return InnerTextOf(id);
}

std::string HtmlDocumentModel::InnerTextOf(NodeId id) const {
  // A frame shows another page: what the page writes inside it is no text.
  if (node(id).tag == "IFRAME") return {};
  TextBuilder b;
  // Walk with an explicit stack: a node is visited on entry, and again
  // (negated id - 1) on leaving an element.
  struct Step {
    NodeId id;
    bool leaving;
    int preDepth;
  };
  std::vector<Step> stack;
  const HtmlNode& self = node(id);
  // Matters when the element asked about is itself preformatted, since the walk starts with its
  // children. The flag becomes a starting depth of 0 or 1.
  bool selfPre = self.tag == "PRE" || self.tag == "XMP" || self.tag == "LISTING" || self.tag == "PLAINTEXT" ||
                 self.tag == "TEXTAREA";
  for (auto it = self.children.rbegin(); it != self.children.rend(); ++it) stack.push_back({*it, false, selfPre});
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    const HtmlNode& n = node(s.id);
    if (n.kind == NodeKind::kText) {
      b.Text(n.text, s.preDepth > 0);
      continue;
    }
    if (n.kind != NodeKind::kElement) continue;
    bool block = IsOneOf(n.tag, kBlockElements);
    if (s.leaving) {
      if (block) b.Break();
      continue;
    }
    // Only descendants are skipped here: asking for the text of a SCRIPT itself still gives its
    // content.
    if (IsOneOf(n.tag, kHiddenElements)) continue;
    if (n.tag == "BR") {
      b.HardBreak();
      continue;
    }
    if (n.tag == "TD" || n.tag == "TH") {
      const HtmlNode& row = node(n.parent);
      // A quick way out for a cell that is the very first child. Otherwise blank text or a comment
      // may come before the first cell, so the loop looks for an earlier cell: three cells a, b
      // and c give a tab before b and before c.
      if (!row.children.empty() && row.children.front() != s.id) {
        // Not the row's first cell.
        bool first = true;
        for (NodeId c : row.children) {
          if (c == s.id) break;
          if (IsTag(c, "TD") || IsTag(c, "TH")) first = false;
        }
        if (!first) b.Tab();
      }
    }
    if (block) b.Break();
    int pre = s.preDepth + ((n.tag == "PRE" || n.tag == "XMP" || n.tag == "LISTING") ? 1 : 0);
    // Pushed before the children, so it is popped after all of them and closes the block with its
    // second break.
    stack.push_back({s.id, true, s.preDepth});
    for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) stack.push_back({*it, false, pre});
  }
  return b.Take();
}

void HtmlDocumentModel::AppendMarkup(NodeId id, bool withSelf, std::string& out) const {
  struct Step {
    NodeId id;
    bool leaving;
    bool raw;
  };
  std::vector<Step> stack;
  auto pushChildren = [&](NodeId parent, bool raw) {
    const HtmlNode& p = node(parent);
    for (auto it = p.children.rbegin(); it != p.children.rend(); ++it) stack.push_back({*it, false, raw});
  };
  if (withSelf) {
    stack.push_back({id, false, false});
  } else {
    // Without the element itself, its tag must still decide whether the text directly inside is
    // written raw or escaped.
    pushChildren(id, IsOneOf(node(id).tag, kRawTextElements));
  }
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    const HtmlNode& n = node(s.id);
    switch (n.kind) {
      case NodeKind::kText:
        if (s.raw) {
          out += n.text;
        } else {
          AppendEscapedText(n.text, false, out);
        }
        break;
      case NodeKind::kComment:
        out += "<!--" + n.text + "-->";
        break;
      case NodeKind::kElement:
        if (s.leaving) {
          out += "</" + n.tag + ">";
          break;
        }
        out += "<" + n.tag;
        for (const auto& [name, value] : n.attributes) {
          // Inline styles are parsed and written out again, so the markup shows the normalised
          // declarations and not the text of the page.
          std::string v = name == "style" ? StyleCssText(ParseInlineStyle(value)) : value;
          out += " " + name;
          // An empty value leaves the bare name, as in "checked"; a style that parses to nothing
          // ends the same way.
          if (v.empty()) continue;
          out += "=";
          if (IsPlainWord(v)) {
            out += v;
          } else {
            out += '"';
            AppendEscapedText(v, true, out);
            out += '"';
          }
        }
        out += ">";
        // Void elements get no end tag, and any children they have are not written.
        if (IsVoidElement(n.tag)) break;
        stack.push_back({s.id, true, false});
        pushChildren(s.id, IsOneOf(n.tag, kRawTextElements));
        break;
    }
  }
}

std::string HtmlDocumentModel::InnerHtml(NodeId id) const {
  std::string out;
  if (IsElement(id)) AppendMarkup(id, false, out);
  return out;
}

std::string HtmlDocumentModel::OuterHtml(NodeId id) const {
  std::string out;
  if (IsElement(id)) AppendMarkup(id, true, out);
  return out;
}

// Looks only at direct children and at the direct children of sections, so rows of a nested table
// are not included.
std::vector<NodeId> HtmlDocumentModel::TableRows(NodeId table) const {
  std::vector<NodeId> rows;
  if (!IsElement(table)) return rows;
  std::vector<NodeId> head, body, foot;
  for (NodeId c : node(table).children) {
    // A row outside any section joins the body rows, in its place among them.
    if (IsTag(c, "TR")) body.push_back(c);
    std::vector<NodeId>* target =
        IsTag(c, "THEAD") ? &head : IsTag(c, "TFOOT") ? &foot : IsTag(c, "TBODY") ? &body : nullptr;
    if (!target) continue;
    for (NodeId r : node(c).children)
      if (IsTag(r, "TR")) target->push_back(r);
  }
  // Head rows first and foot rows last, as the browser's rows collection
  // gives them.
  rows.insert(rows.end(), head.begin(), head.end());
  rows.insert(rows.end(), body.begin(), body.end());
  rows.insert(rows.end(), foot.begin(), foot.end());
  return rows;
}

std::vector<NodeId> HtmlDocumentModel::RowCells(NodeId row) const {
  std::vector<NodeId> cells;
  if (!IsElement(row)) return cells;
  for (NodeId c : node(row).children)
    if (IsTag(c, "TD") || IsTag(c, "TH")) cells.push_back(c);
  return cells;
}

// An explicit form attribute comes first, then the form recorded on the node, then the nearest
// enclosing FORM. The id must be valid, since node(control) is read without a check.
NodeId HtmlDocumentModel::FormOwner(NodeId control) const {
  if (const std::string* named = Attribute(control, "form")) {
    // The first element with that id settles it: if it is no FORM, or none has the id, the control
    // has no owner, and its ancestors are not consulted.
    for (NodeId id : all_)
      if (const std::string* v = Attribute(id, "id"); v && *v == *named) return IsTag(id, "FORM") ? id : kNoNode;
    return kNoNode;
  }
  if (node(control).form != kNoNode) return node(control).form;
  for (NodeId p = node(control).parent; p != kNoNode; p = node(p).parent)
    if (IsTag(p, "FORM")) return p;
  return kNoNode;
}

std::vector<NodeId> HtmlDocumentModel::FormElements(NodeId form) const {
  std::vector<NodeId> out;
  if (!IsTag(form, "FORM")) return out;
  // Goes through the whole page, not just the form's descendants, because a control may belong to
  // a form that does not enclose it.
  for (NodeId id : all_) {
    const HtmlNode& n = node(id);
    if (!IsFormControl(n.tag)) continue;
    // Image inputs are left out of the list; the type is compared without regard to case.
    if (const std::string* type = Attribute(id, "type"); n.tag == "INPUT" && type && text::EqualsNoCase(*type, "image"))
      continue;
    if (FormOwner(id) == form) out.push_back(id);
  }
  return out;
}

// All descendants are searched, so options inside an OPTGROUP count too.
std::vector<NodeId> HtmlDocumentModel::SelectOptions(NodeId select) const { return DescendantsByTag(select, "OPTION"); }

}  // namespace platform::automation::html
