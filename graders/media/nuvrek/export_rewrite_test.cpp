// The export rewrite: the cases of the format one by one, and whole files
// against an independent rewrite written in Python (tests/peers/authorware),
// which must agree byte for byte.
#include "graders/media/nuvrek/export_rewrite.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graders/media/nuvrek/aw_testkit.h"
#include "tests/testkit/temp_root.h"

namespace nuvrek {
namespace {

std::string Rewrite(std::string_view text) {
  std::string out;
  RewriteExportedXml(text, kExportMarker, out);
  return out;
}

TEST(ExportRewrite, Cases) {
  struct Case {
    std::string in, out;
  };
  const std::string m(kExportMarker);
  const Case cases[] = {
      {"<a><![CDATA[x]]></a>", "<a><![CDATA[x]]></a>"},           // no marker: unchanged
      {"ab" + m + "<x/>", "]]><x/>"},                             // marker at 2: nothing before it
      {"<a>1234" + m + " junk\r\n]]></a>", "<a>\n]]></a>"},       // a line break, then "]]>" kept once
      {"<a>1234" + m + "]]b</a>", "<a>]]>b</a>"},                 // "]]" and a letter
      {"<a>1234" + m + "]b</a>", "<a>]]>b</a>"},                  // "]" and a letter
      {"<a>1234" + m + "]>b</a>", "<a>]]>>b</a>"},                // "]", ">" and a letter
      {"<a>1234" + m + "tail<b/>", "<a>]]><b/>"},                 // "<" gets "]]>" in front
      {"<a>1234" + m + m + "x<b/>", "<a>]]><b/>"},                // two markers in a row
      {"<a>1234" + m + "wxyz" + m + "x<b/>", "<a>]]><b/>"},       // four characters between them
      {"<a>1234" + m, "<a>"},                                     // marker at the very end
      {"<a>1234" + m + "x<b/>5678" + m + "y<c/>", "<a>]]><b/>]]><c/>"},  // every occurrence
      {"<a>1234" + m + "\xb5]\xb5<b/>", "<a>]]>\xb5<b/>"},       // byte-wise: a trail byte "]" counts
  };
  for (const Case& c : cases) EXPECT_EQ(Rewrite(c.in), c.out) << c.in;
}

TEST(ExportRewrite, StripMarkerLead) {
  const std::string m(kExportMarker);
  std::string tail = "abcd" + m + " rest\nmore";
  StripMarkerLead(tail, m);
  EXPECT_EQ(tail, "\nmore");
  tail = "no stop at all";
  StripMarkerLead(tail, m);
  EXPECT_EQ(tail, "");
}

// Files with markers, GBK text and every closing case, rewritten by both.
TEST(ExportRewrite, AgreesWithAnIndependentRewrite) {
  velmora::test::TempRoot root;
  std::mt19937 random(38);
  const std::string m(kExportMarker);
  const std::string pieces[] = {m, "1234", "]]>", "]]", "]", ">", "<", "\r\n", "\n", "text ", "\xc4\xe3\xba\xc3",
                                "\xb5]", "<![CDATA[", "</icon>\n", " "};
  std::vector<std::string> texts;
  std::vector<std::string> argv = {velmora::test::Python(), test::PeerScript(), "rewrite"};
  for (int file = 0; file < 40; ++file) {
    std::string text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<piece>";
    const int n = 20 + static_cast<int>(random() % 200);
    for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
    const std::filesystem::path in = root.root() / ("in" + std::to_string(file));
    velmora::test::WriteFile(in, text);
    argv.push_back(in.string());
    argv.push_back(in.string() + ".out");
    texts.push_back(text);
  }
  ASSERT_EQ(velmora::test::Run(argv), 0);
  for (size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(Rewrite(texts[i]), velmora::test::ReadFile(argv[4 + 2 * i])) << i;
}

// The grader's rewrite of the peer's export on disk: replaced atomically,
// every byte outside the cut kept (against the independent rewrite).
TEST(ExportRewrite, GraderRewritesTheFileInPlace) {
  test::AuthwareExam exam;
  exam.WritePiece(true);
  const std::filesystem::path xml = test::AuthwareExam::Native(test::AuthwareExam::InAnswer("aw.xml"));
  const std::filesystem::path expected = xml.parent_path() / "expected.xml";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), test::PeerScript(), "rewrite", xml.string(),
                                expected.string()}),
            0);
  EXPECT_DOUBLE_EQ(exam.Grade("&10 RANGE::DOCUMENT MarkDocument(显示标题栏=是)\r\n"), 1.0);
  EXPECT_EQ(velmora::test::ReadFile(xml), velmora::test::ReadFile(expected));
  // A file already rewritten is left as it is.
  EXPECT_DOUBLE_EQ(exam.Grade("&10 RANGE::DOCUMENT MarkDocument(显示标题栏=是)\r\n"), 1.0);
  EXPECT_EQ(velmora::test::ReadFile(xml), velmora::test::ReadFile(expected));
}

}  // namespace
}  // namespace nuvrek
