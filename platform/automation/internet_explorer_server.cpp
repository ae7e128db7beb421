/*
 * Serves web pages stored as files through the object model that scripts know from Internet
 * Explorer, with pages read-only and no layout made. Navigate turns an address into a path, reads
 * the file and builds one Page, and DocumentFromBytes does the same from bytes in hand. The
 * document, collection, element and style objects are thin views made on request: each holds a
 * shared pointer to that Page and, where it needs one, a node id or a list of ids. A script call
 * arrives as a name, IdOfName turns it into a number, and Invoke or a registered handler reads the
 * model for it.
 */
#include "platform/automation/internet_explorer_server.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/automation/html_document.h"
#include "platform/automation/html_style.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::internet_explorer {

namespace {

using html::HtmlDocumentModel;
using html::NodeId;

// 32u << 20 is 33554432 bytes. Navigate compares the file's size with it before reading, so a
// larger file is not loaded and leaves the browser without a document.
constexpr uint64_t kMaxPageBytes = 32u << 20;

// A page the browser holds: the model and where it came from.
using NodeList = std::shared_ptr<const std::vector<NodeId>>;

// MakePage fills a Page in place and hands it out as a pointer to const. From then on only the
// cache in tagged changes, which is why it and its mutex are mutable. Views keep the page alive
// through their own PagePtr, so node ids and attribute positions stay valid even after the browser
// has moved to another page.
struct Page {
  HtmlDocumentModel model;
  std::string path;  // Windows path of the file
  std::string url;
  std::string base;  // the first BASE element's address, resolved ("" for none)
  std::string mimeType;
  // The document's all collection and its tags lists, made once: a check
  // asks for them again for every element it tests.
  NodeList all;
  mutable std::mutex mutex;
  // Keyed by the tag in upper case, so "img" and "IMG" share an entry. A null list means the tag
  // has not been asked for yet; touch the map only with mutex held.
  mutable std::map<std::string, NodeList> tagged;
};
using PagePtr = std::shared_ptr<const Page>;

// Gives the extension without its dot, "" when there is none. The dot must come after the last
// slash: "C:\a.b\page" has no extension, while "C:\a\X.HTM" gives "htm".
std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return text::LowerAscii(path.substr(dot + 1));
}

std::string FileUrl(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return "file:///" + p;
}

// The address of ref as the page at pagePath refers to it.
std::string ResolveAddress(const std::string& pagePath, const std::string& ref) {
  std::string r = ref;
  size_t a = 0;
  while (a < r.size() && static_cast<unsigned char>(r[a]) <= ' ') ++a;
  r.erase(0, a);
  while (!r.empty() && static_cast<unsigned char>(r.back()) <= ' ') r.pop_back();
  if (r.empty()) return FileUrl(pagePath);  // the page itself
  // A scheme of two letters or more (a single letter is a drive).
  size_t colon = r.find(':');
  size_t firstSlash = r.find_first_of("/\\");
  if (colon != std::string::npos && colon > 1 && (firstSlash == std::string::npos || colon < firstSlash)) return r;
  if (colon == 1) return FileUrl(r);
  std::string base = pagePath;
  for (char& c : base)
    if (c == '\\') c = '/';
  if (r[0] == '#') return FileUrl(pagePath) + r;
  std::vector<std::string> parts;
  size_t slash = base.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : base.substr(0, slash);
  std::string drive = folder.size() >= 2 && folder[1] == ':' ? folder.substr(0, 2) : std::string();
  std::string rel = r;
  for (char& c : rel)
    if (c == '\\') c = '/';
  // A rooted reference replaces the whole folder but stays on the page's drive: from
  // C:\pages\index.htm, "/x.gif" becomes "C:" + "/" + "/x.gif", and the loop below drops the empty
  // part between the two slashes.
  if (rel[0] == '/') folder = drive;
  size_t start = 0;
  std::string joined = folder + "/" + rel;
  std::vector<std::string> out;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(start, end - start);
    if (part == "..") {
      // The first part, normally the drive, is never removed, so surplus ".." steps stop at the
      // root of the drive.
      if (out.size() > 1) out.pop_back();
    } else if (part != "." && !(part.empty() && !out.empty() && end != joined.size())) {
      out.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (size_t i = 0; i < out.size(); ++i) result += (i ? "/" : "") + out[i];
  return "file:///" + result;
}

// Removes "." and ".." segments from a path that starts with '/'.
std::string WithoutDotSegments(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 1;
  // Starts after the leading slash and runs while start <= size, so that a final slash yields an
  // empty last part and is written again: "/a/" stays "/a/". For the same reason a closing "." or
  // ".." adds an empty part, making "/a/b/.." into "/a/" and not "/a". A ".." with nothing left to
  // remove is ignored.
  while (start <= path.size()) {
    size_t end = std::min(path.find('/', start), path.size());
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!out.empty()) out.pop_back();
      if (end == path.size()) out.emplace_back();
    } else if (part == ".") {
      if (end == path.size()) out.emplace_back();
    } else {
      out.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : out) result += "/" + part;
  return result.empty() ? "/" : result;
}

// The address of ref on the page: against the page's BASE when it names
// one, else against the page's own file.
std::string ResolveOnPage(const Page& page, const std::string& ref) {
  // A file base is turned back into a Windows path and takes the place of the page's own path, so
  // both cases share ResolveAddress. Any other base goes through the web address rules below.
  if (page.base.empty() || text::EqualsNoCase(page.base.substr(0, 5), "file:"))
    return ResolveAddress(page.base.empty() ? page.path : PathOfAddress(page.base), ref);
  std::string r = ref;
  while (!r.empty() && static_cast<unsigned char>(r.front()) <= ' ') r.erase(0, 1);
  while (!r.empty() && static_cast<unsigned char>(r.back()) <= ' ') r.pop_back();
  for (char& c : r)
    if (c == '\\') c = '/';
  size_t colon = r.find(':');
  // The colon counts as the end of a scheme only before the first "/", "?" or "#": "mailto:x" is
  // returned unchanged, but "p.htm?t=a:b" is still relative.
  if (colon != std::string::npos && colon > 1 && r.find_first_of("/?#") > colon) return r;
  // A web address: scheme://host/path?query#fragment.
  const std::string& b = page.base;
  size_t hostAt = b.find("://");
  hostAt = hostAt == std::string::npos ? 0 : hostAt + 3;
  size_t pathAt = std::min(b.find_first_of("/?#", hostAt), b.size());
  std::string origin = b.substr(0, pathAt);
  std::string withoutFragment = b.substr(0, b.find('#'));
  if (r.empty()) return withoutFragment;
  if (r[0] == '#') return withoutFragment + r;
  if (r[0] == '?') return withoutFragment.substr(0, withoutFragment.find('?')) + r;
  if (r.compare(0, 2, "//") == 0) return b.substr(0, b.find(':') + 1) + r;
  size_t tailAt = std::min(r.find_first_of("?#"), r.size());
  std::string path = r.substr(0, tailAt);
  if (path.empty() || path[0] != '/') {
    std::string basePath = withoutFragment.substr(pathAt);
    basePath = basePath.substr(0, basePath.find('?'));
    size_t slash = basePath.rfind('/');
    path = (slash == std::string::npos ? "/" : basePath.substr(0, slash + 1)) + path;
  }
  return origin + WithoutDotSegments(path) + r.substr(tailAt);
}

// Guards the one reader shared by the whole process. It is a function-local static, so it is
// constructed on first use whatever the order in which other globals start.
std::mutex& PictureReaderMutex() {
  static std::mutex mutex;
  return mutex;
}
// Returns a reference to the shared reader, which is empty until SetPictureSizeReader is called.
// Hold PictureReaderMutex for as long as the reference is used, for reading as well as for
// replacing.
PictureSizeReader& PictureReader() {
  static PictureSizeReader reader;
  return reader;
}

// Accepts an optional sign and then digits only, at most ten characters in all. "", "-", "50%" and
// "12px" are refused, and Reflect then hands such values out as text.
bool IsPlainInteger(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return s.size() < 11;
}

// How an attribute reads as a property.
enum class Kind { kText, kNumber, kInt, kBool, kColour, kAddress };

// One row says how a property name reads an attribute on certain tags. defaultInt is used only by
// kInt rows and defaultText only by kText rows; the other kinds have their own answer for an
// attribute that is not written.
struct Reflected {
  const char* property;  // the property's name
  const char* attribute;
  Kind kind;
  const char* tags;  // "" for every element, else " TAG TAG "
  int32_t defaultInt;
  const char* defaultText;
};

// A row's position is its dispatch id, counted from kReflectedBase, and the first row matching
// both name and tag wins. A name may therefore appear twice as long as the tag lists differ:
// "loop" defaults to -1 on MARQUEE and to 1 on BGSOUND and IMG. A tag in no list, such as FONT for
// "size", falls through to the attribute as written.
constexpr Reflected kReflected[] = {
    {"colSpan", "colspan", Kind::kInt, " TD TH ", 1, ""},
    {"rowSpan", "rowspan", Kind::kInt, " TD TH ", 1, ""},
    {"hspace", "hspace", Kind::kInt, "", 0, ""},
    {"vspace", "vspace", Kind::kInt, "", 0, ""},
    {"scrollAmount", "scrollamount", Kind::kInt, " MARQUEE ", 6, ""},
    {"scrollDelay", "scrolldelay", Kind::kInt, " MARQUEE ", 85, ""},
    {"loop", "loop", Kind::kInt, " MARQUEE ", -1, ""},
    {"loop", "loop", Kind::kInt, " BGSOUND IMG ", 1, ""},
    {"maxLength", "maxlength", Kind::kInt, " INPUT ", 2147483647, ""},
    {"leftMargin", "leftmargin", Kind::kNumber, " BODY ", 0, ""},
    {"topMargin", "topmargin", Kind::kNumber, " BODY ", 0, ""},
    {"rightMargin", "rightmargin", Kind::kNumber, " BODY ", 0, ""},
    {"bottomMargin", "bottommargin", Kind::kNumber, " BODY ", 0, ""},
    {"noShade", "noshade", Kind::kBool, "", 0, ""},
    {"noWrap", "nowrap", Kind::kBool, "", 0, ""},
    {"checked", "checked", Kind::kBool, "", 0, ""},
    {"defaultChecked", "checked", Kind::kBool, "", 0, ""},
    {"multiple", "multiple", Kind::kBool, "", 0, ""},
    {"selected", "selected", Kind::kBool, "", 0, ""},
    {"disabled", "disabled", Kind::kBool, "", 0, ""},
    {"readOnly", "readonly", Kind::kBool, "", 0, ""},
    {"compact", "compact", Kind::kBool, "", 0, ""},
    {"bgColor", "bgcolor", Kind::kColour, "", 0, ""},
    {"color", "color", Kind::kColour, "", 0, ""},
    {"borderColor", "bordercolor", Kind::kColour, "", 0, ""},
    {"borderColorLight", "bordercolorlight", Kind::kColour, "", 0, ""},
    {"borderColorDark", "bordercolordark", Kind::kColour, "", 0, ""},
    {"text", "text", Kind::kColour, " BODY ", 0, ""},
    {"link", "link", Kind::kColour, " BODY ", 0, ""},
    {"vLink", "vlink", Kind::kColour, " BODY ", 0, ""},
    {"aLink", "alink", Kind::kColour, " BODY ", 0, ""},
    {"src", "src", Kind::kAddress, "", 0, ""},
    {"href", "href", Kind::kAddress, "", 0, ""},
    {"dynsrc", "dynsrc", Kind::kAddress, "", 0, ""},
    {"lowsrc", "lowsrc", Kind::kAddress, "", 0, ""},
    {"background", "background", Kind::kAddress, "", 0, ""},
    {"width", "width", Kind::kNumber, "", 0, ""},
    {"height", "height", Kind::kNumber, "", 0, ""},
    {"border", "border", Kind::kNumber, "", 0, ""},
    {"cellSpacing", "cellspacing", Kind::kNumber, "", 0, ""},
    {"cellPadding", "cellpadding", Kind::kNumber, "", 0, ""},
    {"size", "size", Kind::kNumber, " HR ", 0, ""},
    {"size", "size", Kind::kInt, " INPUT SELECT ", 0, ""},
    {"direction", "direction", Kind::kText, " MARQUEE ", 0, "left"},
    {"behavior", "behavior", Kind::kText, " MARQUEE ", 0, "scroll"},
    {"type", "type", Kind::kText, " INPUT ", 0, "text"},
    {"type", "type", Kind::kText, " BUTTON ", 0, "submit"},
    {"className", "class", Kind::kText, "", 0, ""},
    {"htmlFor", "for", Kind::kText, "", 0, ""},
    {"httpEquiv", "http-equiv", Kind::kText, "", 0, ""},
    {"vAlign", "valign", Kind::kText, "", 0, ""},
    {"accessKey", "accesskey", Kind::kText, "", 0, ""},
};

// Properties of every element (ids below the reflected ones).
enum ElementMember : DispId {
  kTagName = 1, kInnerText, kInnerHtml, kOuterHtml, kOuterText, kParentElement, kAll, kChildren, kStyle,
  kGetAttribute, kSourceIndex, kId, kRows, kCells, kLength, kElements, kItem, kOptions, kTags, kSelectedIndex,
  kOffsetLeft, kOffsetTop, kClientWidth, kClientHeight,
  // The ranges must not overlap, since Invoke tells the source of a member from its id alone.
  // kReflected has room for 8900 rows before it would reach kTextBase, and kTextProperties for
  // 1000 before kAttributeBase.
  kReflectedBase = 100, kTextBase = 9000, kAttributeBase = 10000,
};

// Text properties every element of the old browser has, written or not.
constexpr const char* kTextProperties[] = {"title", "lang", "dir", "align", "name", "value", "alt",
                                           "face", "frame", "rules", "target", "language", "event"};

struct FixedMember {
  DispId id;
  const char* name;
};
constexpr FixedMember kFixed[] = {
    {kTagName, "tagName"}, {kInnerText, "innerText"}, {kInnerHtml, "innerHTML"}, {kOuterHtml, "outerHTML"},
    {kOuterText, "outerText"}, {kParentElement, "parentElement"}, {kAll, "all"}, {kChildren, "children"},
    {kStyle, "style"}, {kGetAttribute, "getAttribute"}, {kSourceIndex, "sourceIndex"}, {kId, "id"},
    {kRows, "rows"}, {kCells, "cells"}, {kLength, "length"}, {kElements, "elements"}, {kItem, "item"},
    {kOptions, "options"}, {kTags, "tags"}, {kSelectedIndex, "selectedIndex"},
    {kOffsetLeft, "offsetLeft"}, {kOffsetTop, "offsetTop"}, {kClientWidth, "clientWidth"},
    {kClientHeight, "clientHeight"},
};

// Both the list and the tag are matched with blanks around them. Without the blanks the tag "I"
// would be found inside " BGSOUND IMG ".
bool TagIn(const char* tags, const std::string& tag) {
  if (!*tags) return true;
  return std::string(tags).find(" " + tag + " ") != std::string::npos;
}

// Declared ahead because items and collections produce each other: PickItem is used inside the
// collection class, yet may itself return a new collection.
ObjectPtr MakeCollection(PagePtr page, std::vector<NodeId> items);
ObjectPtr MakeCollection(PagePtr page, NodeList items);
ObjectPtr MakeElement(PagePtr page, NodeId id);

// A node that does not exist reads as Null and not as an error, so a script can climb
// parentElement and test for the end.
Variant ElementOrNothing(const PagePtr& page, NodeId id) {
  if (id == html::kNoNode) return Variant::Null();
  return MakeElement(page, id);
}

// One item of a list of elements, as item(name or index [, index]) picks
// it.
Variant PickItem(const PagePtr& page, const std::vector<NodeId>& items, const std::vector<Variant>& args) {
  RequireArgumentCount(args, 0, 2);
  const Variant& first = Argument(args, 0);
  // The type of the argument decides its meaning: the number 0 is a position, but the text "0" is
  // looked up as an id or name. Fractions are cut off, so 1.9 picks index 1, and a position
  // outside the list gives Null.
  VariantType t = first.type();
  bool numeric = t == VariantType::kInt32 || t == VariantType::kInt16 || t == VariantType::kByte ||
                 t == VariantType::kDouble || t == VariantType::kFloat || t == VariantType::kBool;
  if (first.IsEmpty()) return MakeCollection(page, items);
  if (numeric) {
    double d = first.ToDouble();
    if (d < 0 || d >= static_cast<double>(items.size())) return Variant::Null();
    return MakeElement(page, items[static_cast<size_t>(d)]);
  }
  std::string name = first.ToText();
  // A name is compared with both id and name, without regard to case, and an element that matches
  // on both is still listed once. The matches keep the order of the list.
  std::vector<NodeId> matches;
  for (NodeId id : items) {
    const std::string* i = page->model.Attribute(id, "id");
    const std::string* n = page->model.Attribute(id, "name");
    if ((i && text::EqualsNoCase(*i, name)) || (n && text::EqualsNoCase(*n, name))) matches.push_back(id);
  }
  const Variant& second = Argument(args, 1);
  // A second argument counts among the matches from 0: item("x", 1) is the second element called
  // x. Without it the result depends on the number of matches: Null for none, the element itself
  // for one, a collection for more.
  if (!second.IsEmpty()) {
    int32_t k = second.ToInt32();
    if (k < 0 || static_cast<size_t>(k) >= matches.size()) return Variant::Null();
    return MakeElement(page, matches[static_cast<size_t>(k)]);
  }
  if (matches.empty()) return Variant::Null();
  if (matches.size() == 1) return MakeElement(page, matches[0]);
  return MakeCollection(page, matches);
}

std::vector<NodeId> ByTag(const PagePtr& page, const std::vector<NodeId>& items, const std::string& tag) {
  std::string upper = text::UpperAscii(tag);
  std::vector<NodeId> out;
  for (NodeId id : items)
    if (upper == "*" || page->model.node(id).tag == upper) out.push_back(id);
  return out;
}

// The elements of the page with one tag, from the page's list.
NodeList TaggedElements(const PagePtr& page, const std::string& tag) {
  std::string upper = text::UpperAscii(tag);
  std::lock_guard<std::mutex> lock(page->mutex);
  NodeList& list = page->tagged[upper];
  if (!list) list = std::make_shared<const std::vector<NodeId>>(ByTag(page, *page->all, upper));
  return list;
}

// The handlers capture this, so the object must stay where it was created; MakeCollection builds
// it straight into a shared pointer. The item list is const and may be shared with the page's
// cache, so it must not be edited through a collection.
class CollectionObject : public DispatchObject {
 public:
  CollectionObject(PagePtr page, NodeList items)
      : DispatchObject("IHTMLElementCollection"), page_(std::move(page)), items_(std::move(items)) {
    AddProperty(kDispIdValue, "item", [this](const std::vector<Variant>& args) { return PickItem(page_, *items_, args); });
    AddProperty(1, "length", [this](const auto&) -> Variant { return static_cast<int32_t>(items_->size()); });
    AddMethod(2, "tags", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // Compares pointers and not contents: only a collection holding the page's own all list may
      // use the cache, which covers the whole page. Any other list, such as the descendants of one
      // element, is filtered afresh.
      if (items_ == page_->all) return MakeCollection(page_, TaggedElements(page_, args[0].ToText()));
      return MakeCollection(page_, ByTag(page_, *items_, args[0].ToText()));
    });
  }

 private:
  PagePtr page_;
  NodeList items_;
};

class StyleObject : public Object {
 public:
  // Reads through page_ because the parameter has already been moved from. The style text is
  // parsed once here; an element without a style attribute has an empty list, and its properties
  // read as "".
  StyleObject(PagePtr page, NodeId id) : page_(std::move(page)) {
    const std::string* s = page_->model.Attribute(id, "style");
    if (s) declarations_ = html::ParseInlineStyle(*s);
  }
  std::string ClassName() const override { return "IHTMLStyle"; }
  std::optional<DispId> IdOfName(std::string_view name) const override {
    if (text::EqualsNoCase(name, "cssText")) return 0;
    // Ids are handed out as names are first asked for: "marginLeft" may get 1 and "color" 2, and a
    // repeated request finds the same number. 0 is kept for cssText. Since Invoke goes back from
    // id to name by position, names_ may only grow at its end; removing or sorting entries would
    // redirect ids a caller already holds.
    for (size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return static_cast<DispId>(i + 1);
    // Any property name: the style object has every CSS property.
    for (char c : name)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return std::nullopt;
    names_.emplace_back(name);
    return static_cast<DispId>(names_.size());
  }
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    (void)args;
    if (kind == InvokeKind::kPropertyPut) throw Error(kErrorMemberNotFound, "the page is read-only");
    if (id == 0) return html::StyleCssText(declarations_);
    if (id < 1 || static_cast<size_t>(id) > names_.size()) throw Error(kErrorMemberNotFound, "no such style");
    return html::StyleValue(declarations_, names_[static_cast<size_t>(id - 1)]).value_or(std::string());
  }

 private:
  PagePtr page_;
  html::StyleDeclarations declarations_;
  mutable std::vector<std::string> names_;
};

// Holds nothing but the page and a node id, and reads the model anew on each call. Two requests
// for the same node give two separate objects that report the same values.
class ElementObject : public Object {
 public:
  ElementObject(PagePtr page, NodeId id) : page_(std::move(page)), id_(id) {}
  std::string ClassName() const override { return "IHTMLElement"; }

  std::optional<DispId> IdOfName(std::string_view name) const override {
    // The order of these searches decides what a name means. Fixed members come first, then
    // converted properties, so "checked" reads as a boolean and not as the written text. Next come
    // the element's own attributes under any name, and last the text properties, which let "title"
    // read as "" where the page wrote none.
    for (const FixedMember& m : kFixed)
      if (text::EqualsNoCase(m.name, name)) return m.id;
    const std::string& tag = Node().tag;
    for (size_t i = 0; i < std::size(kReflected); ++i)
      if (text::EqualsNoCase(kReflected[i].property, name) && TagIn(kReflected[i].tags, tag))
        return static_cast<DispId>(kReflectedBase + i);
    const auto& attributes = Node().attributes;
    for (size_t i = 0; i < attributes.size(); ++i)
      if (text::EqualsNoCase(attributes[i].first, name)) return static_cast<DispId>(kAttributeBase + i);
    for (size_t i = 0; i < std::size(kTextProperties); ++i)
      if (text::EqualsNoCase(kTextProperties[i], name)) return static_cast<DispId>(kTextBase + i);
    return std::nullopt;
  }

  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override {
    if (kind == InvokeKind::kPropertyPut) throw Error(kErrorMemberNotFound, "the page is read-only");
    const HtmlDocumentModel& m = page_->model;
    const std::string& tag = Node().tag;
    // Getting an id does not promise a value: IdOfName knows "rows" or "cells" on any element,
    // while the cases here check the tag. A tag that does not fit breaks out of the switch to the
    // error at the end.
    switch (id) {
      case kTagName: return tag;
      case kInnerText:
      case kOuterText: return m.InnerText(id_);
      case kInnerHtml: return m.InnerHtml(id_);
      case kOuterHtml: return m.OuterHtml(id_);
      case kParentElement: return ElementOrNothing(page_, m.ParentElement(id_));
      case kAll: return MakeCollection(page_, m.Descendants(id_));
      case kChildren: {
        std::vector<NodeId> kids;
        for (NodeId c : Node().children)
          if (m.IsElement(c)) kids.push_back(c);
        return MakeCollection(page_, kids);
      }
      case kStyle: return ObjectPtr(std::make_shared<StyleObject>(page_, id_));
      case kGetAttribute: {
        RequireArgumentCount(args, 1, 2);
        std::optional<DispId> member = IdOfName(args[0].ToText());
        // Goes through the same lookup as a property, so getAttribute("bgcolor") gives the
        // normalised colour and an unknown name gives Null. Its own name is excluded because the
        // call below passes no arguments, while this case needs at least one.
        if (!member || *member == kGetAttribute) return Variant::Null();
        return Invoke(*member, InvokeKind::kPropertyGet, {});
      }
      case kSourceIndex: return m.DocumentIndex(id_);
      case kId: return Text("id");
      case kRows:
        if (tag == "TABLE" || tag == "TBODY" || tag == "THEAD" || tag == "TFOOT")
          return MakeCollection(page_, tag == "TABLE" ? m.TableRows(id_) : Rows());
        break;
      case kCells:
        if (tag == "TR") return MakeCollection(page_, m.RowCells(id_));
        break;
      case kLength:
        if (tag == "FORM") return static_cast<int32_t>(m.FormElements(id_).size());
        if (tag == "SELECT") return static_cast<int32_t>(m.SelectOptions(id_).size());
        break;
      case kElements:
        if (tag == "FORM") return MakeCollection(page_, m.FormElements(id_));
        break;
      case kItem:
        if (tag == "FORM") return PickItem(page_, m.FormElements(id_), args);
        if (tag == "SELECT") return PickItem(page_, m.SelectOptions(id_), args);
        break;
      case kOptions:
        if (tag == "SELECT") return MakeCollection(page_, m.SelectOptions(id_));
        break;
      case kTags:
        break;
      case kOffsetLeft:
        return Box().offsetLeft;
      case kOffsetTop:
        return Box().offsetTop;
      case kClientWidth:
        return Box().clientWidth;
      case kClientHeight:
        return Box().clientHeight;
      case kSelectedIndex:
        if (tag == "SELECT") {
          std::vector<NodeId> options = m.SelectOptions(id_);
          for (size_t i = 0; i < options.size(); ++i)
            if (m.Attribute(options[i], "selected")) return static_cast<int32_t>(i);
          // Reached when no option is marked selected. A plain list then shows its first option,
          // hence 0; an empty list or one with the multiple attribute has no selection, hence -1.
          return options.empty() || m.Attribute(id_, "multiple") ? -1 : 0;
        }
        break;
      default:
        // Undoes the offsets added in IdOfName. The highest range is tested first, and each
        // position is checked against its table, so an id that was never handed out ends in the
        // error below and does not read past the end.
        if (id >= kAttributeBase) {
          size_t i = static_cast<size_t>(id - kAttributeBase);
          if (i < Node().attributes.size()) return Node().attributes[i].second;
        } else if (id >= kReflectedBase && static_cast<size_t>(id - kReflectedBase) < std::size(kReflected)) {
          return Reflect(kReflected[id - kReflectedBase]);
        } else if (id >= kTextBase && static_cast<size_t>(id - kTextBase) < std::size(kTextProperties)) {
          return Text(kTextProperties[id - kTextBase]);
        }
    }
    throw Error(kErrorMemberNotFound, tag + " has no member " + DispIdText(id));
  }

 private:
  const html::HtmlNode& Node() const { return page_->model.node(id_); }
  html::InlineBox Box() const {
    const std::string* style = page_->model.Attribute(id_, "style");
    return style ? html::InlineStyleBox(html::ParseInlineStyle(*style)) : html::InlineBox();
  }
  std::vector<NodeId> Rows() const {
    std::vector<NodeId> rows;
    for (NodeId c : Node().children)
      if (page_->model.IsTag(c, "TR")) rows.push_back(c);
    return rows;
  }
  std::string Text(const char* attribute) const {
    const std::string* v = page_->model.Attribute(id_, attribute);
    return v ? *v : std::string();
  }
  Variant Reflect(const Reflected& r) const {
    const std::string* v = page_->model.Attribute(id_, r.attribute);
    switch (r.kind) {
      case Kind::kInt: {
        // strtol reads the leading digits, so colspan="3px" gives 3. An attribute that is missing,
        // empty or without leading digits takes the row's default, for example 1 for colSpan.
        if (!v || v->empty()) return r.defaultInt;
        char* end = nullptr;
        long n = std::strtol(v->c_str(), &end, 10);
        // A sound's or a clip's endless loop stays the word the page wrote.
        if (end == v->c_str() && text::EqualsNoCase(*v, "infinite") &&
            (page_->model.IsTag(id_, "BGSOUND") || page_->model.IsTag(id_, "IMG")))
          return *v;
        if (end == v->c_str()) return r.defaultInt;
        return static_cast<int32_t>(n);
      }
      case Kind::kBool: return v != nullptr;
      case Kind::kColour: return v ? html::NormaliseColour(*v) : std::string();
      case Kind::kAddress: return v ? ResolveOnPage(*page_, *v) : std::string();
      case Kind::kNumber:
        // Only a missing attribute sends an IMG to its natural size; width="" is written and reads
        // as "". For other values a plain integer becomes a number, so "100" is 100, while "50%"
        // stays text.
        if (!v && page_->model.IsTag(id_, "IMG") && (std::string_view(r.property) == "width" ||
                                                     std::string_view(r.property) == "height"))
          return NaturalSide(std::string_view(r.property) == "width");
        if (v && IsPlainInteger(*v)) return static_cast<int32_t>(std::atoi(v->c_str()));
        return v ? *v : std::string();
      case Kind::kText: return v ? *v : std::string(r.defaultText);
    }
    return {};
  }

  // A picture without that size attribute: its natural side, scaled by the
  // other side when that one is written in pixels; 0 when the picture file
  // cannot be read.
  int32_t NaturalSide(bool width) const {
    const std::string* src = page_->model.Attribute(id_, "src");
    std::optional<std::pair<int32_t, int32_t>> natural;
    {
      // The lock is held while the reader runs, so calls to it never overlap and it cannot be
      // replaced halfway. The mutex is not recursive: a reader that calls SetPictureSizeReader or
      // asks for another natural size would lock up.
      std::lock_guard<std::mutex> lock(PictureReaderMutex());
      if (src && PictureReader()) natural = PictureReader()(PathOfAddress(ResolveOnPage(*page_, *src)));
    }
    // Refusing sides of 0 or less also keeps the division below from dividing by zero.
    if (!natural || natural->first <= 0 || natural->second <= 0) return 0;
    const std::string* other = page_->model.Attribute(id_, width ? "height" : "width");
    double own = width ? natural->first : natural->second;
    double across = width ? natural->second : natural->first;
    // Keeps the picture's proportions. For a picture of 200 by 100 with height="50", the width is
    // 200 * 50 / 100 = 100. A percentage is no plain integer, so it leaves the natural side
    // unscaled.
    if (other && IsPlainInteger(*other)) return static_cast<int32_t>(std::lround(own * std::atof(other->c_str()) / across));
    return static_cast<int32_t>(own);
  }

  PagePtr page_;
  NodeId id_;
};

ObjectPtr MakeCollection(PagePtr page, NodeList items) {
  return std::make_shared<CollectionObject>(std::move(page), std::move(items));
}
// Wraps a freshly built list in a shared const one. It has its own pointer, so tags on the
// resulting collection filters this list and leaves the page's cache alone.
ObjectPtr MakeCollection(PagePtr page, std::vector<NodeId> items) {
  return MakeCollection(std::move(page), std::make_shared<const std::vector<NodeId>>(std::move(items)));
}
ObjectPtr MakeElement(PagePtr page, NodeId id) { return std::make_shared<ElementObject>(std::move(page), id); }

// NormaliseColour gives "" for an empty or transparent value, so the fallback covers those as well
// as a missing attribute.
std::string BodyColour(const PagePtr& page, const char* attribute, const char* fallback) {
  const std::string* v = page->model.Attribute(page->model.Body(), attribute);
  std::string c = v ? html::NormaliseColour(*v) : std::string();
  return c.empty() ? fallback : c;
}

class DocumentObject : public DispatchObject {
 public:
  explicit DocumentObject(PagePtr page) : DispatchObject("IHTMLDocument2"), page_(std::move(page)) {
    // Passes the page's own pointer and not a copy of the list; CollectionObject recognises it and
    // answers tags from the cache.
    AddProperty(1, "all", [this](const auto&) -> Variant { return MakeCollection(page_, page_->all); });
    AddProperty(2, "body", [this](const auto&) { return ElementOrNothing(page_, page_->model.Body()); });
    AddProperty(3, "documentElement", [this](const auto&) { return ElementOrNothing(page_, page_->model.root); });
    AddProperty(4, "title", [this](const auto&) -> Variant { return page_->model.Title(); });
    AddProperty(5, "bgColor", [this](const auto&) -> Variant { return BodyColour(page_, "bgcolor", "#ffffff"); });
    AddProperty(6, "fgColor", [this](const auto&) -> Variant { return BodyColour(page_, "text", "#000000"); });
    AddProperty(7, "linkColor", [this](const auto&) -> Variant { return BodyColour(page_, "link", "#0000ff"); });
    AddProperty(8, "vlinkColor", [this](const auto&) -> Variant { return BodyColour(page_, "vlink", "#800080"); });
    AddProperty(9, "alinkColor", [this](const auto&) -> Variant { return BodyColour(page_, "alink", "#0000ff"); });
    AddProperty(10, "mimeType", [this](const auto&) -> Variant { return page_->mimeType; });
    AddProperty(11, "URL", [this](const auto&) -> Variant { return page_->url; });
    AddProperty(12, "readyState", [](const auto&) -> Variant { return "complete"; });
    AddProperty(13, "forms", [this](const auto&) -> Variant { return Tagged("FORM"); });
    AddProperty(14, "images", [this](const auto&) -> Variant { return Tagged("IMG"); });
    AddProperty(15, "links", [this](const auto&) -> Variant {
      // Collected again on each request, in the order of the page. An A without href is only an
      // anchor target and is left out.
      std::vector<NodeId> links;
      for (NodeId id : page_->model.AllElements())
        if ((page_->model.IsTag(id, "A") || page_->model.IsTag(id, "AREA")) && page_->model.Attribute(id, "href"))
          links.push_back(id);
      return MakeCollection(page_, links);
    });
    AddMethod(16, "getElementsByTagName", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return MakeCollection(page_, TaggedElements(page_, args[0].ToText()));
    });
  }

 private:
  Variant Tagged(const char* tag) { return MakeCollection(page_, TaggedElements(page_, tag)); }
  PagePtr page_;
};


// Returns null when the bytes cannot be loaded as a document, and both callers pass that on as
// having no document. The page is built behind a shared pointer from the start because its mutex
// makes it impossible to copy or move.
PagePtr MakePage(std::string_view bytes, const std::string& path) {
  auto page = std::make_shared<Page>();
  std::optional<HtmlDocumentModel> model = html::LoadHtml(bytes);
  if (!model) return nullptr;
  page->model = std::move(*model);
  page->path = path;
  page->url = FileUrl(path);
  // Stops at the first BASE that has an href; one without it is passed over. A relative href is
  // resolved against the page's own file, since base is still empty here.
  for (NodeId id : page->model.AllElements())
    if (const std::string* href = page->model.IsTag(id, "BASE") ? page->model.Attribute(id, "href") : nullptr) {
      page->base = ResolveAddress(path, *href);
      break;
    }
  page->mimeType = MimeTypeOf(path, bytes);
  // Must be set before the page is handed out: TaggedElements and the document's all collection
  // use the list without checking for null.
  page->all = std::make_shared<const std::vector<NodeId>>(page->model.AllElements());
  return page;
}

// Loading happens entirely inside Navigate, so Busy is always false and ReadyState always 4, and a
// script's waiting loop ends at once. Each instance has its own page, address and visible flag.
class ApplicationObject : public DispatchObject {
 public:
  ApplicationObject() : DispatchObject("IWebBrowser2") {
    AddMethod(1, "Navigate", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 5);
      location_ = args[0].ToText();
      // The old page is dropped before the new one is tried, so after a failed load Document is an
      // empty object and not the previous page. LocationURL still shows the address asked for.
      // Documents a script already holds keep the old page alive.
      page_.reset();
      std::string path = PathOfAddress(location_);
      std::optional<uint64_t> size = fs::FileSize(path);
      std::string bytes;
      if (size && *size <= kMaxPageBytes && fs::ReadWholeFile(path, bytes)) page_ = MakePage(bytes, path);
      return {};
    });
    AddProperty(2, "Busy", [](const auto&) -> Variant { return false; });
    AddProperty(3, "ReadyState", [](const auto&) -> Variant { return 4; });
    AddProperty(4, "Document", [this](const auto&) -> Variant {
      if (!page_) return Variant(ObjectPtr());
      return ObjectPtr(std::make_shared<DocumentObject>(page_));
    });
    AddProperty(
        5, "Visible", [this](const auto&) -> Variant { return visible_; },
        [this](const Variant& v) { visible_ = v.ToBool(); });
    AddProperty(6, "LocationURL", [this](const auto&) -> Variant { return location_; });
    AddMethod(7, "Quit", [this](const std::vector<Variant>&) -> Variant {
      page_.reset();
      return {};
    });
  }

 private:
  PagePtr page_;
  std::string location_;
  bool visible_ = false;
};

}  // namespace

// Content goes before the name: a GIF saved as page.htm is still "GIF Image". The extension
// decides only when no signature matches and the content does not look binary, and a search for
// markup comes last, so "report.dat" that begins with "<HTML>" is an "HTML Document".
std::string MimeTypeOf(const std::string& path, std::string_view bytes) {
  auto starts = [&](std::string_view p) { return bytes.substr(0, p.size()) == p; };
  if (starts("GIF87a") || starts("GIF89a")) return "GIF Image";
  if (starts("\x89PNG\r\n\x1a\n")) return "PNG Image";
  if (starts("\xFF\xD8\xFF")) return "JPEG Image";
  // Two letters can also begin ordinary text, so a file named htm or html is not taken for a
  // bitmap on their strength.
  if (starts("BM") && LowerExtension(path) != "htm" && LowerExtension(path) != "html") return "Bitmap Image";
  if (starts("%PDF") || starts("PK\x03\x04") || starts("\xD0\xCF\x11\xE0") || starts("MZ") || starts("FWS") ||
      starts("CWS"))
    return "File";
  // Binary content is no page, whatever the name says.
  std::string_view head = bytes.substr(0, 512);
  // UTF-16 stores plain Latin letters with a zero byte each, so a byte order mark at the start
  // exempts the text from the zero byte test below.
  bool utf16 = starts("\xFF\xFE") || starts("\xFE\xFF");
  if (!utf16 && head.find('\0') != std::string_view::npos) return "File";
  std::string ext = LowerExtension(path);
  if (ext == "htm" || ext == "html" || ext == "shtml" || ext == "hta" || ext == "asp" || ext == "php" ||
      ext == "jsp")
    return "HTML Document";
  if (ext == "txt" || ext == "log" || ext == "ini") return "Text Document";
  if (ext == "xml") return "XML Document";
  std::string lower = text::LowerAscii(head);
  if (lower.find("<html") != std::string::npos || lower.find("<body") != std::string::npos ||
      lower.find("<!doctype html") != std::string::npos)
    return "HTML Document";
  return "File";
}

ObjectPtr DocumentFromBytes(std::string_view bytes, const std::string& path) {
  PagePtr page = MakePage(bytes, path);
  if (!page) return nullptr;
  return std::make_shared<DocumentObject>(page);
}

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  // The function runs for each object requested, so every caller gets a browser of its own with no
  // page loaded.
  return {{kApplicationProgId, [] { return ObjectPtr(std::make_shared<ApplicationObject>()); }}};
}

std::string PathOfAddress(std::string url) {
  if (text::EqualsNoCase(url.substr(0, 8), "file:///")) {
    url.erase(0, 8);
  } else if (text::EqualsNoCase(url.substr(0, 7), "file://")) {
    url.erase(0, 7);
  }
  // %20 and the like in an address.
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    // A "%" counts as an escape only with two hexadecimal digits after it, so "100%.htm" is kept
    // as it is. A decoded character is added as it stands: "%2F" gives "/", not a backslash.
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      path += static_cast<char>(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      path += url[i] == '/' ? '\\' : url[i];
    }
  }
  return path;
}

// Waits for a size read in progress to finish before replacing the reader. With an empty reader,
// pictures without written sizes report 0.
void SetPictureSizeReader(PictureSizeReader reader) {
  std::lock_guard<std::mutex> lock(PictureReaderMutex());
  PictureReader() = std::move(reader);
}

}  // namespace platform::automation::internet_explorer
