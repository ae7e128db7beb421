// The DOM wrapper against Python's xml.etree and xml.dom.minidom on the same
// files (tags, child counts, attributes in order, texts), its empty-node
// answers and bad input.
#include "graders/media/xml/xml_document.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/xml/xml_testkit.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace media {
namespace {

std::string Peer() { return (velmora::test::SourceDir() / "tests/peers/premiere/premiere_peer.py").string(); }

// One line per element in document order, as the peer's dump writes it.
void Dump(const CXmlNode& node, std::string& out) {
  if (node.GetNodeTypeString() != "element") return;
  std::string attrs;
  for (int i = 0; i < node.GetAttributeCount(); ++i)
    attrs += (i ? "," : "") + node.GetAttributeName(i) + "=" + node.GetAttributeText(i);
  out += node.GetName() + "|" + std::to_string(node.GetChildCount()) + "|" + attrs + "|" + node.GetText() + "\n";
  for (XmlNodeRef c : node.GetChildren()) Dump(CXmlNode(c), out);
}

class XmlDocumentTest : public ::testing::Test {
 protected:
  static constexpr const char* kFolder = "D:\\XML";
  XmlDocumentTest() { platform::fs::CreateDirectories(kFolder); }
  static std::string Path(const std::string& name) { return std::string(kFolder) + "\\" + name; }
  static std::filesystem::path Native(const std::string& name) { return *platform::fs::ToNative(Path(name)); }

  // Our reading (in UTF-8) and the peer's of one file.
  void Compare(const std::string& name) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load(Path(name).c_str())) << name;
    std::string ours;
    Dump(CXmlNode(doc.GetRootElement()), ours);
    std::string theirs;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "dump", Native(name).string()}, &theirs), 0);
    EXPECT_EQ(platform::text::GbkToUtf8Lossy(ours), theirs) << name;
  }

  velmora::test::TempRoot root_;
};

TEST_F(XmlDocumentTest, ReadsLikePython) {
  // UTF-8 with comments, CDATA, a processing instruction, mixed content and
  // white space around texts.
  velmora::test::WriteFile(Native("mixed.xml"),
                           platform::text::GbkToUtf8Lossy(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root a=\"1\" b=\"二\">\n  <x>  text  </x>\n"
                               "  <!-- note -->\n  <y><z k=\"v &amp; w\"/>tail</y>\n  <w><![CDATA[a<b]]></w>\n"
                               "  <?pi data?>\n  <e/>\n  <n>5.00005</n>\n</root>\n"));
  // Declared GB2312, stored in GBK.
  velmora::test::WriteFile(Native("gbk.xml"),
                           "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<根 属性=\"值\" 二=\"2\">\r\n"
                           "  <子>中文 文本</子>\r\n  <子 序号=\"1\"/>\r\n</根>\r\n");
  Compare("mixed.xml");
  Compare("gbk.xml");
  // A project written by the peer: every object, reference and list entry.
  const std::string json = platform::text::GbkToUtf8Lossy(
      "{\"items\":[{\"name\":\"片段.avi\",\"path\":\"D:\\\\KS\\\\片段.avi\"}],\"transitions\":[{\"name\":\"交叉　叠化\","
      "\"start\":10,\"end\":20,\"props\":{\"Reverse\":\"false\",\"BorderColor\":\"0,0,255\"}}],\"clips\":[{\"name\":"
      "\"片段.avi\",\"item\":0,\"start\":0,\"end\":100,\"tail\":0,\"effects\":[{\"name\":\"浮雕\",\"params\":"
      "[{\"name\":\"Relief\",\"value\":\"5\"},{\"name\":\"Count\",\"value\":3,\"int\":true}]}]}]}");
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "project", Native("project.xml").string(), json}), 0);
  Compare("project.xml");
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "title", Native("title.xml").string(),
                                platform::text::GbkToUtf8Lossy("{\"text\":\"欢迎\",\"fill\":[255,0,0]}")}),
            0);
  Compare("title.xml");
}

// Files in other encodings, written by the peer (Python's codecs): UTF-16
// as Premiere saves titles (with its byte-order mark, or without one in
// either byte order), Latin-1 and cp1252; read as Python reads them.
TEST_F(XmlDocumentTest, ReadsOtherEncodings) {
  const struct {
    const char* encoding;
    const char* text;
  } cases[] = {{"utf-16", "欢迎 Café"}, {"utf-16-le", "欢迎"}, {"utf-16-be", "欢迎"},
               {"iso-8859-1", "Café"}, {"cp1252", "Café über"}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.encoding) + ".xml";
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer(), "title", Native(name).string(),
                                  platform::text::GbkToUtf8Lossy(std::string("{\"encoding\":\"") + c.encoding +
                                                                 "\",\"text\":\"" + c.text + "\"}")}),
              0);
    Compare(name);
    CXmlDocument doc;
    ASSERT_TRUE(doc.Load(Path(name).c_str())) << name;
    CXmlNode text(CXmlNode(doc.GetRootElement()).SelectSingleNode("InscriberLayouts"));
    for (const char* step : {"Layout", "Layers", "Layer", "TextPage", "TextChain", "TextLine", "TRString"})
      text.Attach(text.SelectSingleNode(step));
    EXPECT_EQ(text.GetText(), c.text) << name;
  }
  // Bytes that are not in the declared encoding are refused.
  velmora::test::WriteFile(Native("bad16.xml"), std::string("\xFF\xFE<\0r\0>\0\x00\xD8<\0/\0r\0>\0", 18));
  CXmlDocument doc;
  EXPECT_FALSE(doc.Load(Path("bad16.xml").c_str()));
}

// Graders take attributes by position, so namespace declarations keep their
// places among the other attributes (libxml2 holds them apart).
TEST_F(XmlDocumentTest, AttributesInDocumentOrder) {
  const auto attrs = [](const CXmlNode& node) {
    std::string text;
    for (int i = 0; i < node.GetAttributeCount(); ++i)
      text += (i ? "," : "") + node.GetAttributeName(i) + "=" + node.GetAttributeText(i);
    return text;
  };
  const struct {
    const char* xml;
    const char* attrs;
  } cases[] = {
      {"<a x=\"1\" xmlns:p=\"u\" y=\"2\"/>", "x=1,xmlns:p=u,y=2"},
      {"<a xmlns:p=\"u\" x=\"1\"/>", "xmlns:p=u,x=1"},
      {"<a x=\"1\" xmlns:p=\"u\"/>", "x=1,xmlns:p=u"},
      {"<p:a p:x=\"1\" xmlns=\"d\" y=\"2\" xmlns:p=\"u\" z=\"3\" xmlns:q=\"v\"></p:a>",
       "p:x=1,xmlns=d,y=2,xmlns:p=u,z=3,xmlns:q=v"},
      // Quoted '>' and '/', entities, line breaks and blanks around '='.
      {"<a q='>/' \n r = \"&lt;&#x3e;\" xmlns:p='u'\tz=\"1\"/>", "q=>/,r=<>,xmlns:p=u,z=1"},
      // The xml prefix is bound already: no declaration of its own.
      {"<a x=\"1\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:p=\"u\" y=\"2\"/>",
       "x=1,xmlns:p=u,y=2"},
      // GBK names and values.
      {"<a 名=\"值\" xmlns:p=\"u\" 二=\"2\"/>", "名=值,xmlns:p=u,二=2"},
  };
  for (const auto& c : cases) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.LoadText(c.xml)) << c.xml;
    EXPECT_EQ(attrs(CXmlNode(doc.GetRootElement())), c.attrs) << c.xml;
  }
  // A UTF-16 file, decoded by libxml2 piece by piece, with a start tag far
  // longer than its pieces; on a child too.
  std::string tag = "<r><e";
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    const std::string attr = i % 1000 == 500 ? "xmlns:n" + n : "a" + n;
    tag += " " + attr + "=\"" + n + "\"";
    expected += (i ? "," : "") + attr + "=" + n;
  }
  tag += "/></r>";
  std::string utf16 = "\xFF\xFE";
  for (char ch : tag) utf16 += std::string{ch, '\0'};
  velmora::test::WriteFile(Native("long16.xml"), utf16);
  CXmlDocument doc;
  ASSERT_TRUE(doc.Load(Path("long16.xml").c_str()));
  EXPECT_EQ(attrs(CXmlNode(CXmlNode(doc.GetRootElement()).GetChild(0))), expected);
}

TEST_F(XmlDocumentTest, EmptyAnswers) {
  CXmlDocument doc;
  EXPECT_EQ(doc.GetRootElement(), nullptr);
  ASSERT_TRUE(doc.LoadText("<r xmlns=\"urn:a\" xmlns:p=\"urn:p\" p:a=\"1\" b=\"2\">\n  <c/>\n  <d>x</d>\n</r>"));
  CXmlNode root(doc.GetRootElement());
  // White space between elements is no child.
  EXPECT_EQ(root.GetChildCount(), 2);
  EXPECT_EQ(root.GetChild(2), nullptr);
  EXPECT_EQ(root.GetChild(-1), nullptr);
  EXPECT_EQ(root.GetAttributeCount(), 4);
  EXPECT_EQ(root.GetAttributeName(0), "xmlns");
  EXPECT_EQ(root.GetAttributeText(0), "urn:a");
  EXPECT_EQ(root.GetAttributeName(1), "xmlns:p");
  EXPECT_EQ(root.GetAttributeName(2), "p:a");
  EXPECT_EQ(root.GetAttributeText(3), "2");
  EXPECT_EQ(root.GetAttributeText(4), "");
  CXmlNode c(root.GetChild(0));
  EXPECT_EQ(c.GetName(), "c");
  EXPECT_EQ(c.GetAttributeText(0), "");
  EXPECT_EQ(c.GetNodeTypeString(), "element");
  EXPECT_EQ(CXmlNode(CXmlNode(root.GetChild(1)).GetChild(0)).GetNodeTypeString(), "text");
  CXmlNode none(root.SelectSingleNode("missing"));
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.GetName(), "");
  EXPECT_EQ(none.GetText(), "");
  EXPECT_EQ(none.GetChildCount(), 0);
  EXPECT_EQ(none.GetChild(0), nullptr);
  EXPECT_EQ(none.GetAttributeText(0), "");
  EXPECT_EQ(none.GetNodeTypeString(), "");
  c.Attach(nullptr);
  EXPECT_EQ(c.GetName(), "");
  EXPECT_EQ(CXmlNode(root.SelectSingleNode("d")).GetText(), "x");
}

TEST_F(XmlDocumentTest, BadInput) {
  CXmlDocument doc;
  // Not well-formed, empty, missing: false, and nothing stays loaded.
  ASSERT_TRUE(doc.LoadText("<a/>"));
  velmora::test::WriteFile(Native("bad.xml"), "<a><b></a>");
  EXPECT_FALSE(doc.Load(Path("bad.xml").c_str()));
  EXPECT_EQ(doc.GetRootElement(), nullptr);
  EXPECT_FALSE(doc.LoadText(""));
  EXPECT_FALSE(doc.Load(Path("none.xml").c_str()));
  EXPECT_FALSE(doc.Load(nullptr));
  // An entity bomb is refused, so nothing is ever expanded (the parser
  // expands attribute values whatever it is told).
  const std::string bomb = foundation::test::EntityBomb("r", 15);
  velmora::test::WriteFile(Native("bomb.xml"), bomb);
  EXPECT_FALSE(doc.Load(Path("bomb.xml").c_str()));
  EXPECT_FALSE(doc.LoadText(bomb));
  // A reference to an undeclared entity (allowed where an external subset,
  // never loaded, might declare it) is not expanded either: it reads as "".
  ASSERT_TRUE(doc.LoadText("<!DOCTYPE r SYSTEM \"none.dtd\"><r>a&u;b</r>"));
  EXPECT_EQ(CXmlNode(doc.GetRootElement()).GetText(), "ab");
  // Without a DOCTYPE it is an error.
  EXPECT_FALSE(doc.LoadText("<r>a&u;b</r>"));
  // External entities are never fetched.
  velmora::test::WriteFile(Native("secret.txt"), "secret");
  velmora::test::WriteFile(Native("external.xml"),
                           "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY s SYSTEM \"" + Native("secret.txt").string() +
                               "\">]><r>&s;</r>");
  EXPECT_FALSE(doc.Load(Path("external.xml").c_str()));
  // A 1 GB file (sparse) is refused before it is read.
  velmora::test::WriteFile(Native("big.xml"), "<r>");
  std::filesystem::resize_file(Native("big.xml"), 1ull << 30);
  EXPECT_FALSE(doc.Load(Path("big.xml").c_str()));
  // Deep nesting (libxml2 takes any depth with XML_PARSE_HUGE): walked
  // without recursion.
  const auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<d>";
    text += "x";
    for (int i = 0; i < depth; ++i) text += "</d>";
    return text;
  };
  ASSERT_TRUE(doc.LoadText(nested(100000)));
  EXPECT_EQ(CXmlNode(doc.GetRootElement()).GetText(), "x");
}

}  // namespace
}  // namespace media
