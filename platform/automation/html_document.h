// The document model of the simulated browser: an HTML page parsed once
// into a tree of elements, texts and comments, and the views of it that the
// browser's object model gives (document order, descendants, text,
// serialisation, table rows and cells, form controls).
//
// LoadHtml reads the page bytes in their own character set (a byte-order
// mark, else a charset named by a META tag in the first 4 KiB, else GBK,
// the system's code page) and builds the tree with the HTML5 tree
// construction (Gumbo), which recovers from unclosed and misplaced tags as
// browsers do: implied HTML, HEAD, BODY, TBODY and TR, void BGSOUND and
// EMBED, the text content of NOFRAMES and IFRAME, and quirks mode (a TABLE
// stays inside an open P) for a page without a standards doctype. Bytes
// that do not belong to the character set become '?'. No script runs.
//
// Every text of the model is GBK. Element tag names are upper case
// ("TABLE"; an unknown element keeps the name the page wrote, "O:P");
// attribute names are lower case, values as written with entities
// resolved. Nodes live in one array and refer to each other by index, so
// that no walk over the tree recurses and a deep page costs no stack;
// nothing of a deep page is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::automation::html {

using NodeId = int32_t;
inline constexpr NodeId kNoNode = -1;

enum class NodeKind : uint8_t { kElement, kText, kComment };

struct HtmlNode {
  NodeKind kind = NodeKind::kElement;
  std::string tag;  // elements: upper case
  std::vector<std::pair<std::string, std::string>> attributes;  // elements: names lower case
  std::string text;  // texts and comments
  NodeId parent = kNoNode;
  std::vector<NodeId> children;
  // A form control: the FORM the parser gave it (kNoNode: its nearest
  // FORM ancestor, if any).
  NodeId form = kNoNode;
};

class HtmlDocumentModel {
 public:
  // The HTML element and every node below it.
  std::vector<HtmlNode> nodes;
  NodeId root = kNoNode;
  // The character set the page was read in ("GBK", "UTF-8", ...).
  std::string charset;

  const HtmlNode& node(NodeId id) const { return nodes[static_cast<size_t>(id)]; }
  bool IsElement(NodeId id) const;
  bool IsTag(NodeId id, std::string_view upperTag) const;

  // Every element in document order (the document's all collection).
  const std::vector<NodeId>& AllElements() const { return all_; }
  // The elements below id in document order (id itself excluded).
  std::vector<NodeId> Descendants(NodeId id) const;
  // The elements below id whose tag is upperTag ("*" for every element).
  std::vector<NodeId> DescendantsByTag(NodeId id, std::string_view upperTag) const;
  // The element's place in AllElements (-1 for none).
  int32_t DocumentIndex(NodeId id) const;

  // The attribute's value, or null when the element has none of that name
  // (any case).
  const std::string* Attribute(NodeId id, std::string_view name) const;
  NodeId ParentElement(NodeId id) const;

  NodeId Head() const;
  NodeId Body() const;
  // The first TITLE's text, blanks collapsed and trimmed.
  std::string Title() const;

  // The text as the old browser renders it: blanks collapsed (kept inside
  // PRE), a line break (CR LF) for BR and around block elements, cells
  // separated by a tab, a list's options on lines of their own, nothing of
  // SCRIPT, STYLE, HEAD, TEXTAREA or comments.
  std::string InnerText(NodeId id) const;
  // The markup inside (and including) the element, written as the old
  // browser writes it: upper-case tag names, attribute values without
  // quotes when they are one plain word, the style attribute in its
  // upper-case normal form, no end tag for void elements.
  std::string InnerHtml(NodeId id) const;
  std::string OuterHtml(NodeId id) const;

  // A table's rows: those of its THEAD, TBODY and TFOOT sections and those
  // written directly inside it, in document order, never a nested table's.
  std::vector<NodeId> TableRows(NodeId table) const;
  // A row's TD and TH cells.
  std::vector<NodeId> RowCells(NodeId row) const;
  // A form's controls in document order (INPUT, SELECT, TEXTAREA, BUTTON,
  // OBJECT, FIELDSET; no image button): those whose form owner it is: the
  // form named by their form attribute, else the form open where the page
  // wrote them (a form inside a TABLE owns the cells' controls), else their
  // nearest FORM ancestor.
  //
  // (The loader records the open form.)
  std::vector<NodeId> FormElements(NodeId form) const;
  // A SELECT's OPTION elements.
  std::vector<NodeId> SelectOptions(NodeId select) const;

  // Fills the document-order list; the loader calls it once the tree is
  // complete (tests that build a tree by hand call it too).
  void Index();

 private:
  void AppendMarkup(NodeId id, bool withSelf, std::string& out) const;
  NodeId FormOwner(NodeId control) const;
  std::string InnerTextOf(NodeId id) const;
  std::vector<NodeId> all_;
  std::vector<int32_t> order_;
  // The element whose text an element's text is (itself, or the one
  // element it holds when nothing else of it shows): nested FONTs share one.
  std::vector<NodeId> textSource_;  // node id -> place in all_, -1 for non-elements
};

// Reads the page. Fails (nullopt, *why set) only for a page too large to
// parse; any bytes give some document otherwise.
std::optional<HtmlDocumentModel> LoadHtml(std::string_view bytes, std::string* why = nullptr);

// The character set a page's bytes declare: "UTF-8" for a UTF-8 byte-order
// mark, else the charset of a META tag in the first 4 KiB (GB2312 and GBK
// read as GBK, an unknown name as GBK), else "GBK".
std::string DetectCharset(std::string_view bytes);

// Elements a form lists among its controls (INPUT, SELECT, ...).
bool IsFormControl(std::string_view upperTag);

// Elements that have no end tag (BR, IMG, INPUT, ...).
bool IsVoidElement(std::string_view upperTag);

}  // namespace platform::automation::html
