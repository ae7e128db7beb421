// The simulated browser through its automation members, as the web-page
// grader reads it; and the same pages in a real browser engine (Debian's
// chromium, when the set-up script installed it) as the reference for the
// document object model's standard values.
#include "platform/automation/internet_explorer_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/html_document.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::internet_explorer {
namespace {

using test::ErrorOf;

ObjectPtr Doc(std::string_view page, const std::string& path = "C:\\KS\\0001\\WEB\\index.htm") {
  ObjectPtr doc = DocumentFromBytes(page, path);
  EXPECT_NE(doc, nullptr);
  return doc;
}

ObjectPtr Item(const ObjectPtr& collection, int32_t i) { return collection->get("item", {Variant(i), Variant(i)}).ToObject(); }

ObjectPtr Tag(const ObjectPtr& doc, const char* tag, int32_t i = 0) {
  return Item(doc->get("all").ToObject()->call("tags", {Variant(tag)}).ToObject(), i);
}

TEST(InternetExplorer, NavigateReadsThePageAtOnce) {
  velmora::test::TempRoot root;
  ASSERT_TRUE(fs::CreateDirectories("C:\\KS\\WEB"));
  ASSERT_TRUE(fs::WriteFileAtomic("C:\\KS\\WEB\\a b.htm", "<title>T</title><p>x"));
  ObjectPtr browser = createObject("InternetExplorer.Application");
  EXPECT_FALSE(browser->get("Visible").ToBool());
  EXPECT_TRUE(browser->get("Document").ToObject() == nullptr);
  for (const char* url : {"file://C:\\KS\\WEB\\a b.htm", "file:///C:/KS/WEB/a%20b.htm", "C:\\ks\\web\\A B.HTM"}) {
    browser->call("Navigate", {Variant(url), Variant(int32_t{0}), Variant(""), Variant(""), Variant("")});
    EXPECT_FALSE(browser->get("Busy").ToBool());
    EXPECT_EQ(browser->get("ReadyState").ToInt32(), 4);
    ObjectPtr doc = browser->get("Document").ToObject();
    ASSERT_NE(doc, nullptr) << url;
    EXPECT_EQ(doc->get("title").ToText(), "T");
    EXPECT_EQ(doc->get("mimeType").ToText(), "HTML Document");
  }
  browser->call("Navigate", {Variant("file://C:\\KS\\WEB\\missing.htm")});
  EXPECT_TRUE(browser->get("Document").ToObject() == nullptr);
}

TEST(InternetExplorer, MimeTypes) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* mime;
  } cases[] = {
      {"a.htm", "<p>x", "HTML Document"},
      {"a.HTML", "", "HTML Document"},
      {"a.txt", "<html><body>x", "Text Document"},
      {"a.htm", "GIF89a....", "GIF Image"},
      {"a.htm", "\xFF\xD8\xFF\xE0", "JPEG Image"},
      {"a.htm", std::string("x\0y", 3), "File"},
      {"a.dat", "<HTML><BODY>x", "HTML Document"},
      {"a.dat", "plain", "File"},
  };
  for (const Case& c : cases) EXPECT_EQ(MimeTypeOf(c.path, c.bytes), c.mime) << c.path << " " << c.bytes;
}

TEST(InternetExplorer, CollectionsAndItems) {
  ObjectPtr doc = Doc("<p id=a>1</p><p name=b>2</p><p id=b>3</p><div>4</div>");
  ObjectPtr all = doc->get("all").ToObject();
  EXPECT_EQ(all->get("length").ToInt32(), 7);  // HTML HEAD BODY P P P DIV
  ObjectPtr ps = all->call("tags", {Variant("p")}).ToObject();
  EXPECT_EQ(ps->get("length").ToInt32(), 3);
  EXPECT_EQ(ps->get("item", {Variant::Int16(1), Variant::Int16(1)}).ToObject()->get("innerText").ToText(), "2");
  EXPECT_TRUE(ps->get("item", {Variant(int32_t{3})}).IsNull());
  EXPECT_TRUE(ps->get("item", {Variant(int32_t{-1})}).IsNull());
  EXPECT_EQ(all->get("item", {Variant("a")}).ToObject()->get("innerText").ToText(), "1");
  EXPECT_EQ(all->get("item", {Variant("b")}).ToObject()->get("length").ToInt32(), 2);  // two share the name
  EXPECT_EQ(all->get("item", {Variant("b"), Variant(int32_t{1})}).ToObject()->get("innerText").ToText(), "3");
  EXPECT_TRUE(all->get("item", {Variant("none")}).IsNull());
  ObjectPtr p = Item(ps, 0);
  EXPECT_EQ(p->get("parentElement").ToObject()->get("tagName").ToText(), "BODY");
  EXPECT_EQ(ErrorOf([&] { p->get("noSuchMember"); }), kErrorUnknownName);
  EXPECT_EQ(ErrorOf([&] { p->get("rows"); }), kErrorMemberNotFound);
  EXPECT_EQ(ErrorOf([&] { p->put("id", Variant("x")); }), kErrorMemberNotFound);
}

TEST(InternetExplorer, AddressesStartFromThePagesBase) {
  struct Case {
    const char* base;  // the BASE element's href, or null
    const char* ref;
    const char* address;  // as a browser resolves it (URL standard)
  } cases[] = {
      {nullptr, "", "file:///C:/KS/0001/WEB/index.htm"},
      {nullptr, " ", "file:///C:/KS/0001/WEB/index.htm"},
      {"../img/", "a.gif", "file:///C:/KS/0001/img/a.gif"},
      {"file:///D:/site/sub/page.htm", "../b.htm#top", "file:///D:/site/b.htm#top"},
      {"file:///D:/site/sub/page.htm", "", "file:///D:/site/sub/page.htm"},
      {"http://www.example.com/a/b/c.htm?q=1", "d.htm", "http://www.example.com/a/b/d.htm"},
      {"http://www.example.com/a/b/c.htm?q=1", "../../../x/./y.htm?z#f", "http://www.example.com/x/y.htm?z#f"},
      {"http://www.example.com/a/b/c.htm?q=1", "/top.htm", "http://www.example.com/top.htm"},
      {"http://www.example.com/a/b/c.htm?q=1#s", "#f", "http://www.example.com/a/b/c.htm?q=1#f"},
      {"http://www.example.com/a/b/c.htm?q=1", "?r=2", "http://www.example.com/a/b/c.htm?r=2"},
      {"http://www.example.com/a/", "", "http://www.example.com/a/"},
      {"http://www.example.com/a/", "mailto:x@example.com", "mailto:x@example.com"},
      {"http://www.example.com", "b.htm", "http://www.example.com/b.htm"},
  };
  for (const Case& c : cases) {
    std::string page = c.base ? std::string("<head><base href=\"") + c.base + "\"></head>" : std::string();
    page += std::string("<a href=\"") + c.ref + "\">l</a><img src=\"" + c.ref + "\">";
    ObjectPtr doc = Doc(page, "C:\\KS\\0001\\WEB\\index.htm");
    EXPECT_EQ(Tag(doc, "A")->get("href").ToText(), c.address) << (c.base ? c.base : "") << " " << c.ref;
    EXPECT_EQ(Tag(doc, "IMG")->get("src").ToText(), c.address) << (c.base ? c.base : "") << " " << c.ref;
  }
}

TEST(InternetExplorer, PropertiesWithTheBrowsersTypesAndDefaults) {
  ObjectPtr doc = Doc(
      "<body text=red link=lime><table border=1 width=80% cellspacing=0 bgcolor=Blue><tr><td colspan=2 nowrap>x"
      "</table><hr noshade size=3 width=300><marquee>m</marquee><marquee direction=up loop=2 scrollamount=1>n"
      "</marquee><img src=\"../img/a.gif\" width=20><a href=\"b.htm#top\">l</a><input name=q>"
      "<p style=\"margin-left: 10px; COLOR:red\" onclick=\"go()\" data-x=7>s</p>",
      "C:\\KS\\0001\\WEB\\index.htm");
  ObjectPtr table = Tag(doc, "TABLE");
  Variant border = table->get("border");
  EXPECT_EQ(border.type(), VariantType::kInt32);
  EXPECT_EQ(border.ToInt32(), 1);
  EXPECT_EQ(table->get("width").ToText(), "80%");
  EXPECT_EQ(table->get("cellSpacing").type(), VariantType::kInt32);
  EXPECT_EQ(table->get("cellPadding").ToText(), "");
  EXPECT_EQ(table->get("bgColor").ToText(), "#0000ff");
  EXPECT_EQ(table->get("align").ToText(), "");
  ObjectPtr td = Tag(doc, "TD");
  EXPECT_EQ(td->get("colSpan").ToInt32(), 2);
  EXPECT_EQ(td->get("rowSpan").ToInt32(), 1);
  EXPECT_TRUE(td->get("noWrap").ToBool());
  ObjectPtr hr = Tag(doc, "HR");
  EXPECT_TRUE(hr->get("noShade").ToBool());
  EXPECT_EQ(hr->get("size").ToInt32(), 3);
  ObjectPtr m0 = Tag(doc, "MARQUEE"), m1 = Tag(doc, "MARQUEE", 1);
  EXPECT_EQ(m0->get("direction").ToText(), "left");
  EXPECT_EQ(m0->get("behavior").ToText(), "scroll");
  EXPECT_EQ(m0->get("scrollAmount").ToInt32(), 6);
  EXPECT_EQ(m0->get("scrollDelay").ToInt32(), 85);
  EXPECT_EQ(m0->get("loop").ToInt32(), -1);
  EXPECT_EQ(m1->get("direction").ToText(), "up");
  EXPECT_EQ(m1->get("loop").ToInt32(), 2);
  EXPECT_EQ(m1->get("scrollAmount").ToInt32(), 1);
  // An endless sound or clip keeps its word; a marquee's reads as -1.
  ObjectPtr sounds = Doc("<bgsound src=a.mid loop=INFINITE><img dynsrc=c.avi loop=infinite>"
                         "<img dynsrc=d.avi loop=x><marquee loop=infinite>m</marquee>",
                         "C:\\KS\\a.htm");
  EXPECT_EQ(Tag(sounds, "BGSOUND")->get("loop").ToText(), "INFINITE");
  EXPECT_EQ(Tag(sounds, "IMG")->get("loop").ToText(), "infinite");
  EXPECT_EQ(Tag(sounds, "IMG", 1)->get("loop").ToInt32(), 1);
  EXPECT_EQ(Tag(sounds, "MARQUEE")->get("loop").ToInt32(), -1);
  EXPECT_EQ(Tag(doc, "IMG")->get("src").ToText(), "file:///C:/KS/0001/img/a.gif");
  EXPECT_EQ(Tag(doc, "A")->get("href").ToText(), "file:///C:/KS/0001/WEB/b.htm#top");
  EXPECT_EQ(Tag(doc, "INPUT")->get("type").ToText(), "text");
  ObjectPtr p = Tag(doc, "P");
  ObjectPtr style = p->get("style").ToObject();
  EXPECT_EQ(style->get("marginLeft").ToText(), "10px");
  EXPECT_EQ(style->get("color").ToText(), "red");
  EXPECT_EQ(style->get("fontSize").ToText(), "");
  EXPECT_EQ(style->get("cssText").ToText(), "MARGIN-LEFT: 10px; COLOR: red");
  EXPECT_EQ(p->get("onclick").ToText(), "go()");
  EXPECT_EQ(p->get("data-x").ToText(), "7");
  EXPECT_EQ(p->call("getAttribute", {Variant("onclick")}).ToText(), "go()");
  EXPECT_EQ(doc->get("bgColor").ToText(), "#ffffff");
  EXPECT_EQ(doc->get("fgColor").ToText(), "#ff0000");
  EXPECT_EQ(doc->get("linkColor").ToText(), "#00ff00");
  EXPECT_EQ(doc->get("vlinkColor").ToText(), "#800080");
  EXPECT_EQ(doc->get("alinkColor").ToText(), "#0000ff");
  EXPECT_EQ(doc->get("URL").ToText(), "file:///C:/KS/0001/WEB/index.htm");
}

TEST(InternetExplorer, TablesAndForms) {
  ObjectPtr doc = Doc(
      "<table><tr><td rowspan=2>a<td>b<tr><td>c</table>"
      "<form><input><select size=2><option>x<option selected>y</select><textarea></textarea></form>");
  ObjectPtr table = Tag(doc, "TABLE");
  ObjectPtr rows = table->get("rows").ToObject();
  ASSERT_EQ(rows->get("length").ToInt32(), 2);
  ObjectPtr cells = Item(rows, 0)->get("cells").ToObject();
  EXPECT_EQ(cells->get("length").ToInt32(), 2);
  EXPECT_EQ(Item(cells, 0)->get("rowSpan").ToInt32(), 2);
  ObjectPtr form = Tag(doc, "FORM");
  EXPECT_EQ(form->get("length").ToInt32(), 3);
  EXPECT_EQ(form->get("item", {Variant(int32_t{1})}).ToObject()->get("tagName").ToText(), "SELECT");
  ObjectPtr select = Tag(doc, "SELECT");
  EXPECT_EQ(select->get("options").ToObject()->get("length").ToInt32(), 2);
  EXPECT_EQ(select->get("selectedIndex").ToInt32(), 1);
  EXPECT_EQ(Item(select->get("options").ToObject(), 1)->get("innerText").ToText(), "y");
  EXPECT_EQ(doc->get("forms").ToObject()->get("length").ToInt32(), 1);
}

// --- The real browser as the reference -------------------------------------------

std::string Squeezed(const std::string& gbk) {
  std::string out;
  for (char c : text::GbkToUtf8Lossy(gbk))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') out += c;
  return out;
}

// The facts the Chromium probe prints, read from our document through its
// automation members (the element list's attributes from the model, which
// the automation members reflect).
std::string OurFacts(std::string_view bytes, const std::string& name) {
  std::optional<html::HtmlDocumentModel> model = html::LoadHtml(bytes);
  ObjectPtr doc = DocumentFromBytes(bytes, "C:\\KS\\" + name);
  ObjectPtr all = doc->get("all").ToObject();
  const int32_t n = all->get("length").ToInt32();
  std::vector<ObjectPtr> els;
  std::string out;
  for (int32_t i = 0; i < n; ++i) {
    els.push_back(Item(all, i));
    out += "EL\t" + std::to_string(i) + "\t" + els.back()->get("tagName").ToText();
    for (const auto& [name, value] : model->node(model->AllElements()[static_cast<size_t>(i)]).attributes)
      out += "\t" + test::Escaped(text::GbkToUtf8Lossy(name + "=" + value));
    out += "\n";
  }
  for (int32_t i = 0; i < n; ++i) {
    const ObjectPtr& e = els[static_cast<size_t>(i)];
    Variant up = e->get("parentElement");
    ObjectPtr parent = up.IsObject() ? up.ToObject() : nullptr;
    if (parent)
      out += "PARENT\t" + std::to_string(i) + "\t" + e->get("tagName").ToText() + "\t" +
             std::to_string(parent->get("sourceIndex").ToInt32()) + "\t" + parent->get("tagName").ToText() + "\n";
    out += "HTML\t" + std::to_string(i) + "\t" + test::Escaped(text::GbkToUtf8Lossy(e->get("innerHTML").ToText())) + "\n";
  }
  for (const char* t : {"TABLE", "TBODY", "TR", "TD", "TH", "FORM", "INPUT", "SELECT", "OPTION", "FONT", "MARQUEE",
                        "IMG", "A", "P", "DIV", "SPAN", "HR", "EMBED", "LI", "BGSOUND", "TEXTAREA"})
    out += std::string("COUNT\t") + t + "\t" +
           std::to_string(all->call("tags", {Variant(t)}).ToObject()->get("length").ToInt32()) + "\n";
  // The text of what the page shows: BODY and the elements inside it.
  const int32_t body = model->DocumentIndex(model->Body());
  for (int32_t i = 0; i < n; ++i) {
    html::NodeId id = model->AllElements()[static_cast<size_t>(i)];
    bool inBody = false;
    for (html::NodeId a = id; a != html::kNoNode && !inBody; a = model->ParentElement(a))
      inBody = model->DocumentIndex(a) == body;
    if (inBody)
      out += "TEXT\t" + std::to_string(i) + "\t" + test::Escaped(Squeezed(els[static_cast<size_t>(i)]->get("innerText").ToText())) + "\n";
  }
  // Addresses as absolute URLs, the page's folder written BASE.
  const std::pair<const char*, const char*> urls[] = {{"A", "href"}, {"AREA", "href"}, {"LINK", "href"},
                                                      {"IMG", "src"}, {"EMBED", "src"}, {"IFRAME", "src"},
                                                      {"FRAME", "src"}, {"SCRIPT", "src"}, {"INPUT", "src"}};
  for (int32_t i = 0; i < n; ++i) {
    html::NodeId id = model->AllElements()[static_cast<size_t>(i)];
    for (const auto& [tag, name] : urls) {
      if (model->node(id).tag != tag || !model->Attribute(id, name)) continue;
      std::string url = text::GbkToUtf8Lossy(els[static_cast<size_t>(i)]->get(name).ToText());
      const std::string base = "file:///C:/KS/";
      if (url.compare(0, base.size(), base) == 0) url = "BASE/" + url.substr(base.size());
      out += "URL\t" + std::to_string(i) + "\t" + name + "\t" + test::Escaped(url) + "\n";
    }
  }
  ObjectPtr tables = all->call("tags", {Variant("TABLE")}).ToObject();
  for (int32_t t = 0; t < tables->get("length").ToInt32(); ++t) {
    ObjectPtr rows = Item(tables, t)->get("rows").ToObject();
    int32_t count = rows->get("length").ToInt32();
    out += "ROWS\t" + std::to_string(t) + "\t" + std::to_string(count);
    for (int32_t r = 0; r < count; ++r) {
      ObjectPtr cells = Item(rows, r)->get("cells").ToObject();
      std::string c;
      for (int32_t j = 0; j < cells->get("length").ToInt32(); ++j) {
        ObjectPtr cell = Item(cells, j);
        c += (j ? "," : "") + std::to_string(cell->get("colSpan").ToInt32()) + "x" +
             std::to_string(cell->get("rowSpan").ToInt32());
      }
      out += "\t" + c;
    }
    out += "\n";
  }
  ObjectPtr forms = doc->get("forms").ToObject();
  for (int32_t f = 0; f < forms->get("length").ToInt32(); ++f) {
    ObjectPtr form = Item(forms, f);
    int32_t count = form->get("length").ToInt32();
    out += "FORM\t" + std::to_string(f) + "\t" + std::to_string(count);
    for (int32_t j = 0; j < count; ++j)
      out += "\t" + form->get("item", {Variant(j)}).ToObject()->get("tagName").ToText();
    out += "\n";
  }
  for (int32_t i = 0; i < n; ++i) {
    const html::NodeId id = model->AllElements()[static_cast<size_t>(i)];
    const ObjectPtr& e = els[static_cast<size_t>(i)];
    std::string tag = e->get("tagName").ToText();
    if (model->Attribute(id, "bgcolor")) {
      // The BODY's colour is the document's, the default white when the
      // attribute names none.
      out += "BGCOLOR\t" + std::to_string(i) + "\t" +
             (tag == "BODY" ? doc->get("bgColor").ToText() : e->get("bgColor").ToText()) + "\n";
    }
    if (tag == "FONT" && model->Attribute(id, "color"))
      out += "COLOR\t" + std::to_string(i) + "\t" + e->get("color").ToText() + "\n";
    if (model->Attribute(id, "style")) {
      ObjectPtr style = e->get("style").ToObject();
      for (const char* p : {"marginLeft", "left", "top", "width", "height", "letterSpacing", "position", "visibility",
                            "zIndex"}) {
        std::string v = style->get(p).ToText();
        if (!v.empty()) out += "STYLE\t" + std::to_string(i) + "\t" + p + "\t" + test::Escaped(v) + "\n";
      }
      std::string position = text::LowerAscii(style->get("position").ToText());
      if (position == "absolute" || position == "fixed") {
        out += "BOX\t" + std::to_string(i);
        for (const char* m : {"offsetLeft", "offsetTop", "clientWidth", "clientHeight"})
          out += "\t" + std::to_string(e->get(m).ToInt32());
        out += "\n";
      }
    }
  }
  return out;
}

// An HTML fact's markup reduced to what both browsers must agree on: the
// tags (lower case, without attributes, which the EL lines compare), the
// texts and comments without white space.
std::string NormalisedFact(const std::string& line) {
  if (line.compare(0, 6, "STYLE\t") == 0) {
    // "18.0pt" and "18.50pt" read as "18pt" and "18.5pt".
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      out += line[i];
      if (line[i] != '.' || i == 0 || !std::isdigit(static_cast<unsigned char>(line[i - 1]))) continue;
      size_t end = i + 1;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      std::string digits = line.substr(i + 1, end - i - 1);
      while (!digits.empty() && digits.back() == '0') digits.pop_back();
      if (digits.empty()) out.pop_back();
      out += digits;
      i = end - 1;
    }
    return out;
  }
  if (line.compare(0, 5, "HTML\t") != 0) return line;
  size_t field = line.find('\t', 5);
  if (field == std::string::npos) return line;
  std::string m;
  for (size_t i = field + 1; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      char c = line[++i];
      m += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      m += line[i];
    }
  }
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  std::string out = line.substr(0, field + 1);
  size_t i = 0;
  while (i < m.size()) {
    if (m.compare(i, 4, "<!--") == 0) {
      size_t e = m.find("-->", i + 4);
      e = e == std::string::npos ? m.size() : e + 3;
      for (size_t k = i; k < e; ++k)
        if (!blank(m[k])) out += m[k];
      i = e;
      continue;
    }
    if (m[i] == '<' && i + 1 < m.size() && (std::isalpha(static_cast<unsigned char>(m[i + 1])) || m[i + 1] == '/')) {
      size_t k = i + 1;
      bool end = m[k] == '/';
      if (end) ++k;
      size_t nameStart = k;
      while (k < m.size() && !blank(m[k]) && m[k] != '>' && m[k] != '/') ++k;
      std::string name = text::LowerAscii(m.substr(nameStart, k - nameStart));
      char quote = 0;
      for (; k < m.size(); ++k) {
        char c = m[k];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      out += (end ? "</" : "<") + name + ">";
      i = k + 1;
      continue;
    }
    if (!blank(m[i])) out += m[i];
    ++i;
  }
  return out;
}

// Where our document deliberately differs from the real browser's, and how
// the comparison reads both:
//
// | value                 | ours (the old browser's form)    | Chromium               | compared as              |
// |-----------------------|----------------------------------|------------------------|--------------------------|
// | tagName               | upper case, also "O:P" and such  | upper case             | as given                 |
// | innerText             | CR LF between blocks, tab        | LF, tab                | all white space removed  |
// |                       | between cells                    |                        |                          |
// | bgColor, color        | "#rrggbb" read from the          | the attribute's text;  | the computed colour in   |
// |                       | attribute, "" for none           | the colour is computed | "#rrggbb"                |
// | document.bgColor      | "#ffffff" without a BODY colour  | ""                     | only with an attribute   |
// | src, href             | "file:///C:/..." from the page's | file URL of the copy   | relative to the page's   |
// |                       | Windows path                     |                        | folder ("BASE/...")      |
// | colours in style      | as written                       | "rgb(r, g, b)"         | not compared             |
// | lengths in style      | as written ("18.0pt")            | shortest number        | without trailing zeros   |
// |                       |                                  | ("18pt")               | after a decimal point    |
// | innerHTML             | upper-case tags, plain values    | lower-case tags, all   | tags and texts without   |
// |                       | unquoted, style in normal form,  | values quoted          | attributes (the EL lines |
// |                       | LF line breaks                   |                        | compare those), white    |
// |                       |                                  |                        | space removed            |
// | attribute names       | lower case                       | lower case             | as given                 |
// | attribute order       | as written                       | as written             | as given                 |
// | offsetLeft/Top,       | from the inline style of a layer | laid out               | absolutely placed        |
// | clientWidth/Height    | (position absolute or fixed)     |                        | elements only            |
// | characters not in GBK | "?"                              | the character          | fixtures use GBK ones    |
// | document.all          | elements only                    | elements only          | as given (the probe      |
// |                       |                                  |                        | script left out)         |
// | doctype               | quirks mode whatever the doctype | quirks mode only       | fixtures name no         |
// |                       | (the old browser's tree: a TABLE | without a standards    | standards doctype (the   |
// |                       | stays in an open P)              | doctype                | model's test covers it)  |
//
// And the facts the old browser gives differently, passed over by kind and
// tag (below).
struct Difference {
  const char* fact;
  const char* tag;
  const char* reason;
};
constexpr Difference kDifferences[] = {
    {"TEXT", "TEXTAREA", "the old browser's innerText of a TEXTAREA is its text; Chromium's is empty"},
};

// The tag of each element number, read from the EL lines.
std::vector<std::string> ElementTags(const std::string& facts) {
  std::vector<std::string> tags;
  std::istringstream in(facts);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 3, "EL\t") != 0) continue;
    size_t a = line.find('\t', 3), b = line.find('\t', a + 1);
    tags.push_back(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
  }
  return tags;
}

// The documented difference that covers a fact line, or null.
const Difference* DocumentedDifference(const std::string& line, const std::vector<std::string>& tags) {
  size_t a = line.find('\t');
  if (a == std::string::npos) return nullptr;
  size_t b = line.find('\t', a + 1);
  std::string fact = line.substr(0, a);
  int i = std::atoi(line.substr(a + 1, b - a - 1).c_str());
  if (i < 0 || static_cast<size_t>(i) >= tags.size()) return nullptr;
  for (const Difference& d : kDifferences)
    if (fact == d.fact && tags[static_cast<size_t>(i)] == d.tag) return &d;
  return nullptr;
}

TEST(InternetExplorerAgainstChromium, EditorMadePages) {
  velmora::test::TempRoot root;
  int checked = 0;
  const char* const pages[] = {"forms.htm",        "tables.htm",      "fonts.htm",         "gbk.htm",
                               "layers.htm",       "tree-bgsound.htm", "tree-cells.htm",    "word.htm",
                               "tree-ptable.htm",  "tree-deep.htm",    "tree-noframes.htm", "frameset.htm",
                               "iframes.htm",      "stray-p.htm",      "form-table.htm",    "hidden.htm",
                               "open-script.htm",  "open-comment.htm"};
  // The pages in the GBK bytes the editors saved, all read by one run of
  // the peer.
  std::vector<std::string> command = {velmora::test::Python(),
                                      (velmora::test::SourceDir() / "tests/peers/html/chromium_dom.py").string()};
  std::vector<std::string> bytes;
  for (const char* name : pages) {
    std::ifstream in(velmora::test::SourceDir() / "tests/fixtures/html" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::optional<std::string> gbk = text::Utf8ToGbk(s.str());
    ASSERT_TRUE(gbk) << name;
    std::filesystem::path file = root.root() / name;
    velmora::test::WriteFile(file, *gbk);
    command.push_back(file.string());
    bytes.push_back(*gbk);
  }
  std::string all;
  int rc = velmora::test::Run(command, &all);
  if (rc == 77) GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  ASSERT_EQ(rc, 0);
  std::vector<std::string> chromiumFacts;
  {
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line)) {
      if (line.compare(0, 5, "PAGE\t") == 0) {
        chromiumFacts.emplace_back();
      } else if (!chromiumFacts.empty()) {
        chromiumFacts.back() += line + "\n";
      }
    }
  }
  ASSERT_EQ(chromiumFacts.size(), std::size(pages));
  for (size_t p = 0; p < std::size(pages); ++p) {
    const char* name = pages[p];
    std::string ours = OurFacts(bytes[p], name);
    // Line by line, so that a difference names its fact.
    const std::vector<std::string> tags = ElementTags(ours);
    std::istringstream a(ours), b(chromiumFacts[p]);
    std::string la, lb;
    int line = 0;
    while (true) {
      bool ga = static_cast<bool>(std::getline(a, la)), gb = static_cast<bool>(std::getline(b, lb));
      if (!ga && !gb) break;
      ++line;
      if (DocumentedDifference(la, tags) && DocumentedDifference(lb, tags)) continue;
      EXPECT_EQ(NormalisedFact(la), NormalisedFact(lb)) << name << " line " << line;
    }
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(std::size(pages)));
}

}  // namespace
}  // namespace platform::automation::internet_explorer
