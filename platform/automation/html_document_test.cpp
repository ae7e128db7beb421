// The simulated browser's document model: reading pages in their
// character set, the tree the old browser builds, its text and markup,
// and bad input. Element order, attributes and text are checked against
// an independent reader (Python's html.parser) on editor-made pages.
#include "platform/automation/html_document.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/html_style.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::html {
namespace {

// A page that fails to load is recorded as a failure without stopping the test, since a function
// that returns a value cannot use ASSERT. The caller then gets an empty model whose root is
// kNoNode.
HtmlDocumentModel Load(std::string_view bytes) {
  std::optional<HtmlDocumentModel> doc = LoadHtml(bytes);
  EXPECT_TRUE(doc.has_value());
  return doc ? std::move(*doc) : HtmlDocumentModel();
}

// The upper-case tags in document order, joined by single blanks. The string shows which elements
// exist and their order but not their nesting, so tests that care about nesting also check a
// parent or the markup.
std::string Tags(const HtmlDocumentModel& doc) {
  std::string out;
  for (NodeId id : doc.AllElements()) out += (out.empty() ? "" : " ") + doc.node(id).tag;
  return out;
}

// The first match in document order, so of nested elements with the same tag it is the outermost.
// Check for kNoNode where the tag may be absent: node() indexes the array without a range check.
NodeId First(const HtmlDocumentModel& doc, const char* tag) {
  for (NodeId id : doc.AllElements())
    if (doc.node(id).tag == tag) return id;
  return kNoNode;
}

std::string Fixture(const std::string& name) {
  // Binary mode keeps the file's line ends and bytes as they are. A file that cannot be opened
  // gives an empty string, which the caller has to check for.
  std::ifstream in(velmora::test::SourceDir() / "tests/fixtures/html" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(HtmlDocument, TheTreeTheOldBrowserBuilds) {
  struct Case {
    const char* page;
    const char* tags;
  } cases[] = {
      {"", "HTML HEAD BODY"},
      {"just text", "HTML HEAD BODY"},
      {"<title>t</title><p>a", "HTML HEAD TITLE BODY P"},
      {"<TABLE><TR><TD>a<TD>b<TR><TD>c</TABLE>", "HTML HEAD BODY TABLE TBODY TR TD TD TR TD"},
      {"<table><thead><tr><th>h</thead><tr><td>a</table>", "HTML HEAD BODY TABLE THEAD TR TH TBODY TR TD"},
      {"<p>one<p>two<ul><li>a<li>b</ul>", "HTML HEAD BODY P P UL LI LI"},
      {"<b><i>x</b></i>y", "HTML HEAD BODY B I"},
      {"<frameset><frame src=a></frameset>", "HTML HEAD FRAMESET FRAME"},
      {"<font color=red><center>x</center></font>", "HTML HEAD BODY FONT CENTER"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tags(Load(c.page)), c.tags) << c.page;
}

// The trees of markup that editors of the time wrote, as browsers build
// them (the HTML5 tree construction in quirks mode, which the old browser's
// trees follow whatever the doctype).
struct TreeCase {
  const char* what;
  std::string page;
  // Null skips the comparison of the whole list, as for the page with 260 nested FONTs. The parent
  // and index are still checked.
  const char* tags;      // every element in document order
  const char* tag;       // an element of the tree ...
  const char* parent;    // ... its parent's tag
  // Counted from 0 over element siblings alone. After "<p>a</p><noscript>...</noscript>" the IMG
  // is 2: P is 0 and NOSCRIPT is 1.
  int index;             // ... and its place among the parent's elements
};

std::string Repeated(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Counts the element siblings before id and passes over texts and comments, so the O:P in
// "<p>a<o:p>" has index 0. The id must have a parent: for the root, node(kNoNode) would read
// outside the array. The result is -1 when the parent does not list id among its children.
int ElementIndex(const HtmlDocumentModel& doc, NodeId id) {
  int i = 0;
  for (NodeId c : doc.node(doc.node(id).parent).children) {
    if (c == id) return i;
    if (doc.IsElement(c)) ++i;
  }
  return -1;
}

TEST(HtmlDocument, TheTreesBrowsersBuild) {
  // The element checked is the first with its tag, so a tag that should have become text shows up
  // at once. If the IMG inside NOSCRIPT were parsed, First would find that one and both its parent
  // and its index would differ.
  const TreeCase cases[] = {
      {"a BGSOUND or unclosed EMBED holds nothing",
       "<p>a<bgsound src=a.mid loop=-1></p><hr><embed src=b.swf><p>b</p>",
       "HTML HEAD BODY P BGSOUND HR EMBED P", "HR", "BODY", 1},
      {"a cell written directly in a table gets its row",
       "<table border=1><td>a<td>b</table>", "HTML HEAD BODY TABLE TBODY TR TD TD", "TD", "TR", 0},
      {"Word's o:p is an element of its own inside the paragraph",
       "<p class=MsoNormal>a<o:p></o:p></p><p class=MsoNormal><o:p>&nbsp;</o:p></p>",
       "HTML HEAD BODY P O:P P O:P", "O:P", "P", 0},
      {"a table inside a paragraph stays there without a doctype",
       "<p align=center><table><tr><td>x</td></tr></table></p><p>y",
       "HTML HEAD BODY P TABLE TBODY TR TD P", "TABLE", "P", 0},
      {"an old doctype without its address is quirks mode too",
       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><p align=center><table><tr><td>x</table></p>",
       "HTML HEAD BODY P TABLE TBODY TR TD", "TABLE", "P", 0},
      {"a standards doctype changes nothing (the old browser's tree)",
       "<!-- saved by an editor -->\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
       "<html><body><p align=center><table><tr><td>x</table></p></body></html>",
       "HTML HEAD BODY P TABLE TBODY TR TD", "TABLE", "P", 0},
      {"nor does the short doctype", "<!doctype html><p><table><tr><td>x</table></p>",
       "HTML HEAD BODY P TABLE TBODY TR TD", "TABLE", "P", 0},
      {"nothing of a deep page is dropped",
       Repeated("<font size=2>", 260) + "<p>a</p><table><tr><td>b</table>",
       nullptr, "TD", "TR", 0},
      {"an XML declaration before the doctype is a comment: still quirks mode",
       "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
       "<html><body><p align=center><table><tr><td>x</table></p></body></html>",
       "HTML HEAD BODY P TABLE TBODY TR TD", "TABLE", "P", 0},
      {"NOSCRIPT content is text, as with scripting on",
       "<p>a</p><noscript><p>need script<img src=a.gif></noscript><img src=b.gif>",
       "HTML HEAD BODY P NOSCRIPT IMG", "IMG", "BODY", 2},
      {"a NOSCRIPT in the head stays there",
       "<head><noscript><link rel=stylesheet href=a.css></noscript><title>t</title></head><p>x",
       "HTML HEAD NOSCRIPT TITLE BODY P", "NOSCRIPT", "HEAD", 0},
      {"ISINDEX is one element of its own, no form built around it",
       "<p>a</p><isindex prompt=\"search\">b", "HTML HEAD BODY P ISINDEX", "ISINDEX", "BODY", 1},
      {"the content of NOFRAMES and IFRAME is text",
       "<p>a</p><noframes><body><p>no frames</p></body></noframes><iframe src=x.htm><p>old</p></iframe><p>b",
       "HTML HEAD BODY P NOFRAMES IFRAME P", "P", "BODY", 0},
  };
  for (const TreeCase& c : cases) {
    HtmlDocumentModel doc = Load(c.page);
    if (c.tags) {
      EXPECT_EQ(Tags(doc), c.tags) << c.what;
    }
    NodeId id = First(doc, c.tag);
    EXPECT_NE(id, kNoNode) << c.what;
    // EXPECT_NE does not stop the test, and the lines below would index the node array with -1.
    if (id == kNoNode) continue;
    EXPECT_EQ(doc.node(doc.ParentElement(id)).tag, c.parent) << c.what;
    EXPECT_EQ(ElementIndex(doc, id), c.index) << c.what;
  }
}

TEST(HtmlDocument, TheCasesWhereTheTreesDiffered) {
  // The rest of the page after a BGSOUND is the BODY's, not the sound's.
  HtmlDocumentModel sound = Load("<p>a</p><bgsound src=a.mid loop=-1><hr><p>b</p>");
  // The markup is compared because the list of tags would be the same if HR and P had ended up
  // inside BGSOUND.
  EXPECT_EQ(sound.InnerHtml(sound.Body()), "<P>a</P><BGSOUND src=a.mid loop=-1><HR><P>b</P>");
  // A table's cells written without TR make one row.
  HtmlDocumentModel cells = Load("<table><td>a</td><td>b</td></table>");
  NodeId table = First(cells, "TABLE");
  EXPECT_EQ(cells.TableRows(table).size(), 1u);
  // The size check above does not stop the test, so the guard keeps [0] off an empty vector.
  if (!cells.TableRows(table).empty()) {
    EXPECT_EQ(cells.RowCells(cells.TableRows(table)[0]).size(), 2u);
  }
  // Word's paragraphs: two P, each with its O:P.
  HtmlDocumentModel word = Load("<p class=MsoNormal>one<o:p></o:p></p><p class=MsoNormal>two<o:p></o:p></p>");
  // The bar closes each paragraph's text, so an empty or an extra P would still show in the
  // string.
  std::string ps;
  for (NodeId id : word.AllElements())
    if (word.node(id).tag == "P") ps += word.InnerText(id) + "|";
  EXPECT_EQ(ps, "one|two|");
  // O:P is empty but not void, so it is written with its end tag.
  EXPECT_EQ(word.OuterHtml(First(word, "P")), "<P class=MsoNormal>one<O:P></O:P></P>");
  // 260 unclosed FONT elements keep the paragraph and table after them.
  HtmlDocumentModel fonts = Load(Repeated("<font>", 260) + "<p>a</p><table><tr><td>b</td></tr></table>");
  int fontCount = 0;
  for (NodeId id : fonts.AllElements()) fontCount += fonts.node(id).tag == "FONT";
  // A lower bound, because the HTML5 tree construction may open copies of unclosed formatting
  // elements such as FONT.
  EXPECT_GE(fontCount, 260);
  EXPECT_NE(First(fonts, "P"), kNoNode);
  EXPECT_EQ(fonts.InnerText(First(fonts, "TD")), "b");
  // One BODY; the frames' alternative content is text of its own.
  HtmlDocumentModel frames = Load("<p>a</p><noframes><body><p>x</p></noframes><iframe><p>y</p></iframe>");
  EXPECT_EQ(Tags(frames), "HTML HEAD BODY P NOFRAMES IFRAME");
  // The content is one raw text, so its tags keep the lower case of the page instead of being
  // rewritten in upper case.
  EXPECT_EQ(frames.InnerHtml(First(frames, "NOFRAMES")), "<body><p>x</p>");
  EXPECT_EQ(frames.InnerText(frames.Body()), "a");
}

// Text right before </form> must stay inside the FORM, and text after it must stay outside. The
// cases vary what surrounds that text: an open or closed child, an entity, CR LF (which the parser
// turns into LF), a blank inside the end tag, a second </form> that is ignored, and a "</form>"
// within a script string, which ends nothing.
TEST(HtmlDocument, AFormKeepsItsLastText) {
  struct Case {
    const char* page;
    const char* markup;  // the BODY's
  } cases[] = {
      {"<form>a<input type=radio checked>b</form>c", "<FORM>a<INPUT type=radio checked>b</FORM>c"},
      {"<form>x</FORM>", "<FORM>x</FORM>"},
      {"<form><p>a<input>b</p>c</form>d", "<FORM><P>a<INPUT>b</P>c</FORM>d"},
      {"<div><form>a<br>b &amp;&#x41;\r\n</form >c</div>", "<DIV><FORM>a<BR>b &amp;A\n</FORM>c</DIV>"},
      {"<form><input name=x>\r\n  last\r\n</form>", "<FORM><INPUT name=x>\n  last\n</FORM>"},
      {"<form>price < 100</form>", "<FORM>price &lt; 100</FORM>"},
      {"<form><input></form>note</form>", "<FORM><INPUT></FORM>note"},
      {"<form>a<script>var s = '</form>';</script>b</form>c",
       "<FORM>a<SCRIPT>var s = '</form>';</SCRIPT>b</FORM>c"},
  };
  for (const Case& c : cases) {
    HtmlDocumentModel doc = Load(c.page);
    EXPECT_EQ(doc.InnerHtml(doc.Body()), c.markup) << c.page;
  }
}

// Ownership follows the page's tags more than the tree. With a form opened in one cell and closed
// in the next, b lies outside the FORM element but was written before </form>, so it belongs to
// the form. When </form> comes inside an open DIV, b is written after it but still lies under the
// FORM, so the ancestor rule gives it the same owner. A form attribute overrides both, even when
// it names no form.
TEST(HtmlDocument, AFormOwnsTheControlsWrittenWhileItWasOpen) {
  struct Case {
    const char* what;
    const char* page;
    const char* controls;  // the names of the first FORM's controls
  } cases[] = {
      {"a form written inside a table", "<table><form name=f><tr><td><input name=a></td><td><select name=b></select>"
       "</td></tr><tr><td><textarea name=c></textarea><button name=d>go</button></td></tr></form></table>", "a b c d"},
      {"a form opened in one cell and closed in the next",
       "<table><tr><td><form><input name=a></td><td><input name=b></form><input name=c></td></tr></table>", "a b"},
      {"controls after the form's end tag are not its own", "<form><input name=a></form><input name=b>", "a"},
      {"a control inside the form after its end tag is still its own",
       "<form><div><input name=a></form><input name=b></div><input name=c>", "a b"},
      {"the form attribute names the owner", "<form id=f><input name=a form=g></form><input name=b form=f>", "b"},
      {"a form attribute naming no form gives no owner", "<form><input name=a form=nothing><input name=b></form>", "b"},
      {"image buttons are not listed", "<form><input type=image name=a><input name=b></form>", "b"},
      {"a second form start tag inside an open form is ignored",
       "<form><input name=a><form><input name=b></form><input name=c>", "a b"},
  };
  for (const Case& c : cases) {
    HtmlDocumentModel doc = Load(c.page);
    std::string names;
    for (NodeId id : doc.FormElements(First(doc, "FORM"))) {
      const std::string* name = doc.Attribute(id, "name");
      // A control without a name is listed as "?", so it cannot drop out of the comparison unseen.
      names += (names.empty() ? "" : " ") + (name ? *name : std::string("?"));
    }
    EXPECT_EQ(names, c.controls) << c.what;
  }
}

TEST(HtmlDocument, HiddenContentIsNoText) {
  HtmlDocumentModel doc = Load("<font>music<noembed>no plug-in</noembed></font><p>a<noscript>b</noscript>c");
  EXPECT_EQ(doc.InnerText(First(doc, "FONT")), "music");
  // The P starts a new line after the FONT's text. The NOSCRIPT between a and c leaves neither
  // text nor a gap.
  EXPECT_EQ(doc.InnerText(doc.Body()), "music\r\nac");
  // Nested elements that hold one element share its text.
  doc = Load("<font face=a>\r\n<font face=b> <!-- x --> <b>bold</b> </font></font><font><p>x</p> </font>");
  std::vector<NodeId> fonts = doc.DescendantsByTag(doc.Body(), "FONT");
  // The lines below index the vector, so a wrong count has to stop the test here.
  ASSERT_EQ(fonts.size(), 3u);
  // The outer FONT holds blanks and one FONT; that one holds blanks, a comment and one B. Blanks
  // and comments do not count as content of their own, so both take the text of B without the
  // blanks around it.
  EXPECT_EQ(doc.InnerText(fonts[0]), "bold");
  EXPECT_EQ(doc.InnerText(fonts[1]), "bold");
  EXPECT_EQ(doc.InnerText(fonts[2]), "x");
}

TEST(HtmlDocument, CharacterSets) {
  struct Case {
    // A std::string because one page is built at run time: 5000 blanks push its META past the
    // first 4096 bytes, so the default GBK applies.
    std::string page;
    const char* charset;
  } cases[] = {
      {"<p>\xD6\xD0", "GBK"},
      {"<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\">", "GBK"},
      {"<META content='text/html; CHARSET=UTF-8' http-equiv=Content-Type>", "UTF-8"},
      {"<meta charset=\"utf-8\">", "UTF-8"},
      {"\xEF\xBB\xBF<p>x", "UTF-8"},
      {"<meta charset=big5>", "BIG5"},
      {"<meta charset=iso-8859-1>", "WINDOWS-1252"},
      {"<meta charset=x-unknown>", "GBK"},
      {std::string(5000, ' ') + "<meta charset=utf-8>", "GBK"},  // only the first 4 KiB count
  };
  // The result is the name of the set actually used for reading: gb2312 reads as its superset GBK,
  // iso-8859-1 as WINDOWS-1252, and an unknown name falls back to GBK.
  for (const Case& c : cases) EXPECT_EQ(DetectCharset(c.page), c.charset) << c.page;
  // The same text in three encodings gives the same GBK text.
  const std::string gbk = "<p>\xD6\xD0\xCE\xC4</p>";  // 中文
  const std::string utf8 = "<meta charset=utf-8><p>\xE4\xB8\xAD\xE6\x96\x87</p>";
  const std::string big5 = "<meta charset=big5><p>\xA4\xA4\xA4\xE5</p>";
  for (const std::string& page : {gbk, utf8, big5}) {
    HtmlDocumentModel doc = Load(page);
    EXPECT_EQ(doc.InnerText(doc.Body()), "\xD6\xD0\xCE\xC4") << page;
  }
}

TEST(HtmlDocument, BrokenBytesBecomeQuestionMarks) {
  // A lone lead byte, a lead byte before a blank and an invalid UTF-8 page.
  HtmlDocumentModel gbk = Load("<p>a\xD6</p><p>\x81 b</p>");
  // Neither "<" nor a blank can be the second byte of a GBK character. Only the lead byte is
  // replaced, so the </p> after the first one still works and the blank after the second one
  // stays.
  EXPECT_EQ(gbk.InnerText(gbk.Body()), "a?\r\n? b");
  HtmlDocumentModel utf8 = Load("<meta charset=utf-8><p>\xE4\xB8 \xFF\xC0\xAF</p>");
  // The cut sequence E4 B8 gives one question mark as a whole; FF, C0 and AF give one each.
  EXPECT_EQ(utf8.InnerText(utf8.Body()), "? ???");
  // The length is passed because a plain C string would end at the NUL: 3 bytes of <p>, then a,
  // NUL and b, then 4 bytes of </p>.
  HtmlDocumentModel nul = Load(std::string("<p>a\0b</p>", 10));
  EXPECT_EQ(nul.InnerText(nul.Body()), "a?b");
}

TEST(HtmlDocument, BadInputNeverBreaksTheReader) {
  // Deep enough that a recursive walk would risk running out of stack. The exact element count
  // below proves that no level was dropped, and OuterHtml and InnerText then each walk the whole
  // depth.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<div>";
  deep += "x";
  HtmlDocumentModel doc = Load(deep);
  EXPECT_EQ(doc.AllElements().size(), 20003u);  // HTML HEAD BODY and every DIV
  // Every walk over the tree copes with the depth.
  EXPECT_FALSE(doc.OuterHtml(doc.root).empty());
  EXPECT_EQ(doc.InnerText(doc.root), "x");
  // Unclosed and stray tags, attributes without end, binary bytes: each
  // keeps what a browser keeps of it (its elements, its text).
  struct Bad {
    // A std::string with an explicit length where needed, since the binary page contains NUL
    // bytes.
    std::string page;
    // A </p> with no open P creates an empty P once the body has content. That is why
    // "a</p></div>b" lists a P and has a line break between a and b, while its </div> adds
    // nothing. A tag still unfinished at the end of the page, such as "<a href='x", gives no
    // element.
    const char* tags;
    // Null marks the binary page, for which only two readable fragments are looked for.
    const char* text;  // the BODY's
  } bad[] = {
      {"<table><tr><td><table><tr><td>", "HTML HEAD BODY TABLE TBODY TR TD TABLE TBODY TR TD", ""},
      {"</p></div></td><x y=\"z", "HTML HEAD BODY", ""},  // end tags before any content are ignored
      {"a</p></div>b<x y=z>c", "HTML HEAD BODY P X", "a\r\nbc"},
      {"<a href='x", "HTML HEAD BODY", ""},
      {"<a href=x>link<b>bold", "HTML HEAD BODY A B", "linkbold"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "HTML HEAD BODY", nullptr},
      {"<!--", "HTML HEAD BODY", ""},
      {"x<!-- never closed <p>y", "HTML HEAD BODY", "x"},
      {"<![CDATA[ x", "HTML HEAD BODY", ""},
      {"<?xml version='1.0'?><a/>t", "HTML HEAD BODY A", "t"},
      {"<p>a<script>if (a < b) document.write('<p>')", "HTML HEAD BODY P SCRIPT", "a"},
      {"<p>a<noscript><p>b", "HTML HEAD BODY P NOSCRIPT", "a"},
      {"<p>a<textarea>b", "HTML HEAD BODY P TEXTAREA", "a"},
  };
  for (const Bad& b : bad) {
    HtmlDocumentModel d = Load(b.page);
    EXPECT_EQ(d.node(d.root).tag, "HTML");
    EXPECT_EQ(Tags(d), b.tags) << b.page;
    if (b.text) {
      EXPECT_EQ(d.InnerText(d.Body()), b.text) << b.page;
    } else {
      // "NG" and not "PNG": read as GBK, the byte 0x89 and the P after it form one two-byte
      // character.
      EXPECT_NE(d.InnerText(d.Body()).find("NG"), std::string::npos);
      EXPECT_NE(d.InnerText(d.Body()).find("IHDR"), std::string::npos);
    }
  }
  // What a page cut inside a raw text or comment wrote is kept as its text.
  HtmlDocumentModel cut = Load("<p>a<script>var x = 1;");
  EXPECT_EQ(cut.InnerHtml(First(cut, "SCRIPT")), "var x = 1;");
  cut = Load("<p>a<noscript><img src=x.gif>");
  // The IMG was never parsed, so it comes back exactly as written and not as "<IMG src=x.gif>".
  EXPECT_EQ(cut.InnerHtml(First(cut, "NOSCRIPT")), "<img src=x.gif>");
}

// The end of one P and the start of the next share a single line break, while each BR adds its
// own, so two in a row leave an empty line. Inside PRE the blanks stay and LF becomes CR LF.
// Non-breaking blanks are not collapsed.
TEST(HtmlDocument, TextAsTheOldBrowserRendersIt) {
  struct Case {
    const char* page;
    const char* text;
  } cases[] = {
      {"<p>  a \r\n b  </p>", "a b"},
      {"<p>a</p><p>b</p>", "a\r\nb"},
      {"a<br>b<br><br>c", "a\r\nb\r\n\r\nc"},
      {"<pre>  a\n  b</pre>", "  a\r\n  b"},
      {"a&nbsp;&nbsp;b", "a  b"},
      {"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>", "1\t2\r\n3"},
      {"x<script>var a;</script><style>p{}</style>y", "xy"},
      {"<div>a<span> b </span>c</div>", "a b c"},
      {"<select><option>a<option>b</select>z", "a\r\nb\r\nz"},
  };
  for (const Case& c : cases) {
    HtmlDocumentModel doc = Load(c.page);
    EXPECT_EQ(doc.InnerText(doc.Body()), c.text) << c.page;
  }
  EXPECT_EQ(Load("<title>  a   b </title>").Title(), "a b");
}

TEST(HtmlDocument, MarkupAsTheOldBrowserWritesIt) {
  // The page names no character set, so the face name's bytes are read as GBK. In a UTF-8 source
  // file its six bytes form three valid GBK pairs and come back unchanged in the expected markup.
  HtmlDocumentModel doc = Load(
      "<p align=\"center\" class='a b'><font color=\"#FF0000\" face=宋体>x &amp; y&nbsp;</font>"
      "<input type=checkbox checked><br><img src=\"a b.gif\"></p>"
      "<div style='color:red;FONT-SIZE : 12px'>s</div><script>if (a < b) x();</script>");
  NodeId p = First(doc, "P");
  // Quotes go by the value and not by what the page wrote: align loses its quotes, while class and
  // src keep theirs because of the blank. An attribute without a value is written as its bare
  // name, and the ampersand and the non-breaking blank become entities again.
  EXPECT_EQ(doc.OuterHtml(p),
            "<P align=center class=\"a b\"><FONT color=#FF0000 face=宋体>x &amp; y&nbsp;</FONT>"
            "<INPUT type=checkbox checked><BR><IMG src=\"a b.gif\"></P>");
  EXPECT_EQ(doc.InnerHtml(First(doc, "DIV")), "s");
  // Property names become upper case, each colon is followed by one blank, and no semicolon ends
  // the list. The values stay as written.
  EXPECT_EQ(doc.OuterHtml(First(doc, "DIV")), "<DIV style=\"COLOR: red; FONT-SIZE: 12px\">s</DIV>");
  // Script text is written without entities, unlike ordinary text, where "<" becomes "&lt;".
  EXPECT_EQ(doc.InnerHtml(First(doc, "SCRIPT")), "if (a < b) x();");
}

TEST(HtmlDocument, RowsCellsAndFormControls) {
  HtmlDocumentModel doc = Load(
      "<table><tfoot><tr><td>f</tfoot><tr><td>b1<td>b2</tr><thead><tr><th>h</thead>"
      "<tr><td><table><tr><td>n</table></table>"
      "<form><input name=a><p><select><option>o</select><textarea></textarea>"
      "<fieldset><button>b</button></fieldset><input name=z></form><form><input name=other></form>");
  NodeId table = First(doc, "TABLE");
  std::string rows;
  // The page writes its sections as foot, body, head, body. The expected order is the head, both
  // bodies as written, then the foot. The n is the text of an outer row whose one cell holds the
  // nested table.
  for (NodeId r : doc.TableRows(table)) rows += doc.InnerText(r) + "|";
  EXPECT_EQ(rows, "h|b1\tb2|n|f|");  // head first, foot last, the nested table's row not counted
  // Row 1 is the "b1, b2" row, because the head's row comes first.
  EXPECT_EQ(doc.RowCells(doc.TableRows(table)[1]).size(), 2u);
  std::string controls;
  for (NodeId c : doc.FormElements(First(doc, "FORM"))) controls += doc.node(c).tag + " ";
  // FIELDSET is listed itself, ahead of the BUTTON inside it. The SELECT counts although a P lies
  // between it and the form, and the second form's INPUT does not.
  EXPECT_EQ(controls, "INPUT SELECT TEXTAREA FIELDSET BUTTON INPUT ");
}

// Values that are no plain colour follow HTML's legacy rules: other characters become 0, zeros pad
// the length to a multiple of three, and each third is cut to its first two digits. "chucknorris"
// becomes c00c 0000 0000 and so #c00000; "#1234567890" becomes 1234 5678 9000 and so #125690; "12"
// becomes 1, 2, 0 and so #010200.
TEST(HtmlStyle, ColoursAndDeclarations) {
  struct Case {
    const char* value;
    const char* colour;
  } cases[] = {
      {"red", "#ff0000"},       {"Navy", "#000080"},      {"#FFCC00", "#ffcc00"}, {"ffcc00", "#ffcc00"},
      {"#fc0", "#ffcc00"},      {" #00FF00 ", "#00ff00"}, {"", ""},               {"transparent", ""},
      {"灰度", "#000000"},      {"chucknorris", "#c00000"}, {"#1234567890", "#125690"},
      {"zz", "#000000"},        {"12", "#010200"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseColour(c.value), c.colour) << c.value;
  // The empty declaration and the one without a colon are dropped, but a repeated property is
  // kept.
  StyleDeclarations d = ParseInlineStyle(" margin-left : 10px;COLOR:Red;;bad; color: blue ");
  // A name in script form, marginLeft, finds the property written as margin-left.
  EXPECT_EQ(StyleValue(d, "marginLeft"), "10px");
  // Both COLOR declarations are stored, and the last one wins, as in CSS.
  EXPECT_EQ(StyleValue(d, "color"), "blue");
  EXPECT_EQ(StyleValue(d, "fontSize"), std::nullopt);
  EXPECT_EQ(StyleCssText(d), "MARGIN-LEFT: 10px; COLOR: Red; COLOR: blue");
}

// --- The second reader ---------------------------------------------------------

// What the second reader prints, from our model: elements in document
// order without the ones a browser adds, attributes as written, and the
// body's text without ASCII white space.
std::string OurLines(const HtmlDocumentModel& doc) {
  std::string out;
  for (NodeId id : doc.AllElements()) {
    const HtmlNode& n = doc.node(id);
    // Skipped even where the page wrote them, because the tree does not record which elements were
    // implied.
    if (n.tag == "HTML" || n.tag == "HEAD" || n.tag == "BODY" || n.tag == "TBODY") continue;
    out += "EL\t" + n.tag;
    // An attribute without a value prints as "name=". The model's GBK is turned into UTF-8 for the
    // comparison.
    for (const auto& [name, value] : n.attributes) out += "\t" + test::Escaped(text::GbkToUtf8Lossy(name + "=" + value));
    out += "\n";
  }
  std::string body = text::GbkToUtf8Lossy(doc.InnerText(doc.Body()));
  // InnerText adds line breaks and tabs of its own and collapses blanks, so white space would
  // differ between the readers. Dropping single bytes is sound here because an ASCII byte is never
  // part of a longer UTF-8 character.
  std::string squeezed;
  for (char c : body)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') squeezed += c;
  return out + "TEXT\t" + test::Escaped(squeezed) + "\n";
}

TEST(HtmlDocument, AgreesWithPythonsReader) {
  velmora::test::TempRoot root;
  for (const char* name : {"forms.htm", "tables.htm", "fonts.htm", "gbk.htm"}) {
    const std::string utf8 = Fixture(name);
    ASSERT_FALSE(utf8.empty()) << name;
    // The fixtures are stored as UTF-8, and the GBK page is made from them. A character that GBK
    // lacks would stop the test at the check below.
    std::optional<std::string> gbk = text::Utf8ToGbk(utf8);
    ASSERT_TRUE(gbk) << name;
    // The page as the editor saved it (GBK, its META says so), and again as
    // UTF-8 with the META changed to say that.
    std::string asUtf8 = utf8;
    // The search is case-sensitive and replaces the first match of each spelling. A fixture that
    // declares its set in another way would keep that declaration in the UTF-8 copy and be read in
    // the wrong set.
    for (const char* cs : {"charset=gb2312", "charset=gbk"}) {
      size_t at = asUtf8.find(cs);
      if (at != std::string::npos) asUtf8.replace(at, std::strlen(cs), "charset=utf-8");
    }
    // Python is told the encoding, while LoadHtml has to find it from the bytes, so a wrong
    // detection also shows up as a difference.
    for (const auto& [bytes, encoding] : {std::pair{*gbk, "gbk"}, std::pair{asUtf8, "utf-8"}}) {
      std::filesystem::path file = root.root() / "page.htm";
      velmora::test::WriteFile(file, bytes);
      std::string python;
      // A script that fails stops the test here, before its partial output is compared.
      ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                    (velmora::test::SourceDir() / "tests/peers/html/html_reader.py").string(),
                                    file.string(), encoding},
                                   &python),
                0);
      std::optional<HtmlDocumentModel> doc = LoadHtml(bytes);
      ASSERT_TRUE(doc);
      EXPECT_EQ(OurLines(*doc), python) << name << " " << encoding;
    }
  }
}

}  // namespace
}  // namespace platform::automation::html
