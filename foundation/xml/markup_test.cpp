#include "foundation/xml/markup.h"

#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/xml/xml_testkit.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

namespace fsys = std::filesystem;

std::string Masked(std::string text, uint8_t mask = kXmlFileMask) {
  for (char& c : text) c = static_cast<char>(static_cast<uint8_t>(c) ^ mask);
  return text;
}

const char kSheet[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<ALLXML><控件驱动 TopicIndex=\"0\" 类型=\"HLFill\"><控件行驱动 分数=\"2\" 标准答案=\"甲$HL$乙\"/>"
    "<控件行驱动 分数=\"3\">文本&amp;数据</控件行驱动></控件驱动><播放控制/></ALLXML>";

TEST(Markup, NavigatesWithThreePositions) {
  CMarkup doc;
  ASSERT_TRUE(doc.SetDoc(kSheet));
  EXPECT_FALSE(doc.IntoElem());                // nothing current yet
  EXPECT_TRUE(doc.FindChildElem("控件驱动"));  // takes the root first
  EXPECT_EQ(doc.GetTagName(), "ALLXML");
  EXPECT_EQ(doc.GetChildTagName(), "控件驱动");
  EXPECT_EQ(doc.GetChildAttrib("类型"), "HLFill");
  ASSERT_TRUE(doc.IntoElem());
  EXPECT_EQ(doc.GetTagName(), "控件驱动");
  ASSERT_TRUE(doc.FindChildElem());
  EXPECT_EQ(doc.GetChildAttrib("标准答案"), "甲$HL$乙");
  ASSERT_TRUE(doc.FindChildElem("控件行驱动"));
  EXPECT_EQ(doc.GetChildData(), "文本&数据");
  EXPECT_FALSE(doc.FindChildElem("控件行驱动"));  // forward only; the child stays
  EXPECT_EQ(doc.GetChildAttrib("分数"), "3");
  EXPECT_FALSE(doc.FindElem("missing"));
  EXPECT_EQ(doc.GetTagName(), "控件驱动");
  ASSERT_TRUE(doc.FindElem("播放控制"));
  EXPECT_TRUE(doc.OutOfElem());
  EXPECT_EQ(doc.GetTagName(), "ALLXML");
  EXPECT_EQ(doc.GetChildTagName(), "播放控制");
  EXPECT_FALSE(doc.OutOfElem());  // already at the top
  doc.ResetPos();
  EXPECT_EQ(doc.GetTagName(), "");
  EXPECT_TRUE(doc.FindElem("ALLXML"));
  EXPECT_EQ(doc.GetAttrib("none"), "");
  EXPECT_FALSE(doc.HasAttrib("none"));
}

TEST(Markup, BuildsAndEditsDocuments) {
  CMarkup doc;
  ASSERT_TRUE(doc.AddElem("ALLXML"));
  EXPECT_FALSE(doc.AddElem("SECOND"));  // one root only
  ASSERT_TRUE(doc.AddChildElem("b", "2"));
  ASSERT_TRUE(doc.InsertChildElem("a", "1"));
  ASSERT_TRUE(doc.AddChildElem("c"));
  ASSERT_TRUE(doc.SetChildAttrib("k", "x<&\"y'"));
  ASSERT_TRUE(doc.SetAttrib("n", 5));
  EXPECT_EQ(doc.GetDoc(), "<ALLXML n=\"5\"><a>1</a><c k=\"x&lt;&amp;&quot;y'\"/><b>2</b></ALLXML>");
  ASSERT_TRUE(doc.IntoElem());
  ASSERT_TRUE(doc.FindElem("b"));
  ASSERT_TRUE(doc.SetData("两"));
  ASSERT_TRUE(doc.RemoveElem());
  EXPECT_EQ(doc.GetTagName(), "c");  // the element before it
  ASSERT_TRUE(doc.InsertElem("first"));
  EXPECT_TRUE(doc.OutOfElem());
  EXPECT_FALSE(doc.SetData("x"));  // holds elements
  EXPECT_EQ(doc.GetDoc(), "<ALLXML n=\"5\"><a>1</a><first/><c k=\"x&lt;&amp;&quot;y'\"/></ALLXML>");
}

TEST(Markup, FilesAreMaskedAndKeepTheirEncoding) {
  velmora::test::TempRoot root;
  const fsys::path native = root.drive('D') / "a.HLA";
  velmora::test::WriteFile(native, Masked(kSheet));
  CMarkup doc;
  ASSERT_TRUE(doc.Load("D:\\a.HLA"));
  ASSERT_TRUE(doc.FindElem("ALLXML"));
  ASSERT_TRUE(doc.Save("D:\\b.HLA"));
  const std::string saved = Masked(velmora::test::ReadFile(root.drive('D') / "b.HLA"));
  EXPECT_EQ(saved, kSheet);  // GB2312 declared: GBK bytes, unchanged

  // No declaration: the file holds UTF-8; in memory the text is GBK.
  const std::string utf8 = *platform::text::GbkToUtf8("<r a=\"中文\">数据</r>");
  velmora::test::WriteFile(native, Masked(utf8));
  ASSERT_TRUE(doc.Load("D:\\a.HLA"));
  ASSERT_TRUE(doc.FindElem("r"));
  EXPECT_EQ(doc.GetAttrib("a"), "中文");
  EXPECT_EQ(doc.GetData(), "数据");
  ASSERT_TRUE(doc.SetAttrib("a", "改"));
  ASSERT_TRUE(doc.Save("D:\\a.HLA"));
  EXPECT_EQ(Masked(velmora::test::ReadFile(native)), *platform::text::GbkToUtf8("<r a=\"改\">数据</r>"));

  // A plain-file kit (mask 0) reads what is written unmasked.
  CMarkup plain(0);
  velmora::test::WriteFile(native, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x/>");
  ASSERT_TRUE(plain.Load("D:\\a.HLA"));
  EXPECT_EQ(plain.GetDoc(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<x/>");
}

// A broken document is refused at its first fatal error, which is the one
// reported: libxml2 would read on and raise one error after another to the
// end (tens of thousands for a broken mailbox). Errors that leave the
// document well-formed do not stop it.
TEST(Markup, ParsingStopsAtTheFirstFatalError) {
  std::string broken = "<r><a></b>";
  for (int i = 0; i < 2000; ++i) broken += "<\x01 &; </>";
  CMarkup doc;
  EXPECT_FALSE(doc.SetDoc(broken));
  EXPECT_NE(doc.GetError().find("Opening and ending tag mismatch: a"), std::string::npos) << doc.GetError();
  EXPECT_FALSE(doc.IsWellFormed());

  // An undeclared prefix is a namespace error, not a fatal one.
  ASSERT_TRUE(doc.SetDoc("<r><p:a>x</p:a><b/></r>")) << doc.GetError();
  EXPECT_TRUE(doc.FindElem("r"));
  EXPECT_TRUE(doc.IntoElem());
  EXPECT_TRUE(doc.FindElem("b"));
}

TEST(Markup, BrokenFilesAreRefusedAndNothingIsWritten) {
  velmora::test::TempRoot root;
  const fsys::path native = root.drive('D') / "a.HLA";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unmasked", kSheet},
      {"truncated", Masked(std::string(kSheet).substr(0, 80))},
      {"garbage", Masked("\x01\x02\x03 not xml")},
      {"bad GBK under a GB2312 declaration", Masked("<?xml version=\"1.0\" encoding=\"GB2312\"?><r>\xFF\xFF</r>")},
      {"bad UTF-8", Masked("<r>\xC3</r>")},
      {"empty", ""},
      {"external entity",
       Masked("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>")},
  };
  for (const auto& c : cases) {
    velmora::test::WriteFile(native, c.bytes);
    CMarkup doc;
    bool loaded = doc.Load("D:\\a.HLA");
    // A declared entity refuses the document, so an external one is never fetched.
    EXPECT_FALSE(loaded) << c.name;
    EXPECT_FALSE(doc.IsWellFormed()) << c.name;
    EXPECT_FALSE(doc.GetError().empty()) << c.name;
    if (std::string(c.name) == "external entity") {
      EXPECT_EQ(doc.GetError(), "the document declares entities");
    }
    EXPECT_EQ(velmora::test::ReadFile(native), c.bytes) << c.name;
  }
  CMarkup doc;
  ASSERT_TRUE(doc.SetDoc("<kept/>"));
  EXPECT_FALSE(doc.Load("D:\\missing.HLA"));
  EXPECT_TRUE(doc.FindElem("kept"));  // a file that cannot be read changes nothing
}

TEST(Markup, EmptyDocuments) {
  velmora::test::TempRoot root;
  CMarkup doc;
  EXPECT_FALSE(doc.SetDoc("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"));
  EXPECT_EQ(doc.GetDoc(), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n");
  ASSERT_TRUE(doc.AddElem("ALLXML"));
  EXPECT_EQ(doc.GetDoc(), "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ALLXML/>");
  CMarkup empty;
  ASSERT_TRUE(empty.Save("D:\\e.xml"));
  EXPECT_EQ(velmora::test::ReadFile(root.drive('D') / "e.xml"), "");
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

TEST(Markup, TextsWithLineBreaksSurviveAFile) {
  velmora::test::TempRoot root;
  CMarkup doc;
  ASSERT_TRUE(doc.SetDoc("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ALLXML><行/></ALLXML>"));
  ASSERT_TRUE(doc.FindChildElem("行"));
  ASSERT_TRUE(doc.SetChildAttrib("内容", "第一行\r\n第二行\t\"引号\""));
  ASSERT_TRUE(doc.SetChildData("a\r\nb & c"));
  ASSERT_TRUE(doc.Save("D:\\t.HLA"));
  CMarkup back;
  ASSERT_TRUE(back.Load("D:\\t.HLA"));
  ASSERT_TRUE(back.FindChildElem("行"));
  EXPECT_EQ(back.GetChildAttrib("内容"), "第一行\r\n第二行\t\"引号\"");
  EXPECT_EQ(back.GetChildData(), "a\r\nb & c");
}

}  // namespace
}  // namespace foundation

namespace foundation {
namespace {

TEST(Markup, CDataSectionsKeepEveryCharacter) {
  velmora::test::TempRoot root;
  struct Case {
    const char* text;
    const char* stored;  // the element as written
  } cases[] = {
      {"{\\rtf1 a}", "<q><![CDATA[{\\rtf1 a}]]></q>"},
      {"x]]>y", "<q><![CDATA[x]]]]><![CDATA[>y]]></q>"},
      {"]]>]]>", "<q><![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]></q>"},
      {"a\r\nb<&", "<q><![CDATA[a]]>&#13;<![CDATA[\nb<&]]></q>"},
      {"中文]]", "<q><![CDATA[中文]]]]></q>"},
      {"", "<q/>"},
  };
  for (const Case& c : cases) {
    CMarkup doc;
    ASSERT_TRUE(doc.SetDoc("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<q>old</q>"));
    ASSERT_TRUE(doc.FindElem("q"));
    ASSERT_TRUE(doc.SetData(c.text, CMarkup::MNF_WITHCDATA));
    EXPECT_EQ(doc.GetDoc(), std::string("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n") + c.stored) << c.text;
    ASSERT_TRUE(doc.Save("D:\\c.HLA"));
    CMarkup back;
    ASSERT_TRUE(back.Load("D:\\c.HLA"));
    ASSERT_TRUE(back.FindElem("q"));
    EXPECT_EQ(back.GetData(), c.text);
  }
}

// libxml2's allocations while a parse runs: the peak above the level at the
// start, and a ceiling that makes an unbounded expansion fail (instead of
// exhausting the machine) should the refusal ever be lost.
class CountedXmlMemory {
 public:
  static constexpr int64_t kCeiling = 512ll << 20;

  CountedXmlMemory() {
    xmlMemGet(&m_Free, &m_Malloc, &m_Realloc, &m_Strdup);
    s_Live = s_Peak = 0;
    xmlMemSetup(Free, Malloc, Realloc, Strdup);
  }
  ~CountedXmlMemory() { xmlMemSetup(m_Free, m_Malloc, m_Realloc, m_Strdup); }
  int64_t Peak() const { return s_Peak; }

 private:
  static void Count(void* p, int64_t sign) {
    if (!p) return;
    s_Live += sign * static_cast<int64_t>(malloc_usable_size(p));
    s_Peak = std::max(s_Peak, s_Live);
  }
  static void Free(void* p) {
    Count(p, -1);
    std::free(p);
  }
  static void* Malloc(size_t n) {
    if (s_Live + static_cast<int64_t>(n) > kCeiling) return nullptr;
    void* p = std::malloc(n);
    Count(p, 1);
    return p;
  }
  static void* Realloc(void* old, size_t n) {
    if (s_Live + static_cast<int64_t>(n) > kCeiling) return nullptr;
    int64_t before = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    void* p = std::realloc(old, n);
    if (p) {
      s_Live -= before;
      Count(p, 1);
    }
    return p;
  }
  static char* Strdup(const char* text) {
    size_t n = std::strlen(text) + 1;
    auto* p = static_cast<char*>(Malloc(n));
    if (p) std::memcpy(p, text, n);
    return p;
  }

  static inline int64_t s_Live = 0;
  static inline int64_t s_Peak = 0;
  xmlFreeFunc m_Free = nullptr;
  xmlMallocFunc m_Malloc = nullptr;
  xmlReallocFunc m_Realloc = nullptr;
  xmlStrdupFunc m_Strdup = nullptr;
};

TEST(Markup, EntityBombsAreRefusedUnexpanded) {
  // 10^9 characters if expanded; refused at the first declaration, so the
  // parse needs no more than the document itself.
  struct Case {
    const char* name;
    test::BombIn in;
  } cases[] = {{"attribute", test::BombIn::kAttribute}, {"text", test::BombIn::kText}, {"both", test::BombIn::kBoth}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bomb = test::EntityBomb("ALLXML", 8, c.in);
    CMarkup doc;
    {
      CountedXmlMemory memory;
      EXPECT_FALSE(doc.SetDoc(bomb));
      EXPECT_LT(memory.Peak(), 1 << 20);
    }
    EXPECT_EQ(doc.GetError(), "the document declares entities");
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_FALSE(doc.FindElem());
    // The same through a masked file.
    velmora::test::TempRoot root;
    velmora::test::WriteFile(root.drive('D') / "bomb.HLA", Masked(bomb));
    EXPECT_FALSE(doc.Load("D:\\bomb.HLA"));
    EXPECT_EQ(doc.GetError(), "the document declares entities");
  }
  // A single harmless declaration is refused as well; parameter entities too.
  CMarkup doc;
  EXPECT_FALSE(doc.SetDoc("<!DOCTYPE r [<!ENTITY a \"x\">]><r>&a;</r>"));
  EXPECT_FALSE(doc.SetDoc("<!DOCTYPE r [<!ENTITY % p \"\">]><r/>"));
  EXPECT_EQ(doc.GetError(), "the document declares entities");
  // A DOCTYPE without entities, the predefined entities and character
  // references still read.
  ASSERT_TRUE(doc.SetDoc("<!DOCTYPE r [<!ELEMENT r ANY>]><r a=\"&lt;&#65;\">&amp;&#x42;</r>"));
  ASSERT_TRUE(doc.FindElem("r"));
  EXPECT_EQ(doc.GetAttrib("a"), "<A");
  EXPECT_EQ(doc.GetData(), "&B");
}

TEST(Markup, BigTextNodesRead) {
  // Beyond libxml2's default limit for one text node (10 MB).
  const std::string letter((10u << 20) + 1, 'x');
  CMarkup doc;
  ASSERT_TRUE(doc.SetDoc("<r><t>" + letter + "</t></r>")) << doc.GetError();
  ASSERT_TRUE(doc.FindElem("r"));
  ASSERT_TRUE(doc.FindChildElem("t"));
  EXPECT_EQ(doc.GetChildData().size(), letter.size());
}

}  // namespace
}  // namespace foundation
