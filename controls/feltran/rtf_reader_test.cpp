// The RTF reader on hand-written RTF as RichEdit, Word and LibreOffice
// write it (expectations from the format, not from our writer), the
// writer's round trip through the reader, and bad input.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "controls/feltran/rtf_reader.h"
#include "controls/feltran/rtf_writer.h"
#include "controls/feltran/rtf_testutil.h"
#include "tests/testkit/qt_app.h"

namespace {

// Initialised before main runs, so the Qt application is requested ahead of the test bodies, which
// build documents with fonts and images.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using feltran::rtf::Write;
using namespace feltran::test;

// RichEdit on a Chinese system: GBK bytes in a charset-134 font.
TEST(RtfReader, ReadsRichEditTextFontsAndFormats) {
  // A space straight after a control word ends that word and is no text; a second one is text. So
  // \b0 with two spaces behind it yields one space, while the single space after \'c3 is kept,
  // because a hex escape takes no delimiter. The raw line ends add nothing.
  const char* rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fprq2\\fcharset134 "
      "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "{\\*\\generator Msftedit 5.41.15.1503;}\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs24\\'c4\\'e3\\'ba\\'c3 "
      "\\b bold\\b0  \\cf1\\ul red\\cf0\\ulnone  \\f1\\fs32 big\\par\r\n\\pard\\qc\\i centre\\i0\\par\r\n}\r\n";
  feltran::rtf::ReadResult result;
  auto doc = Load(rtf, &result);
  EXPECT_TRUE(result.wasRtf);
  EXPECT_EQ(result.warning, "");
  // The last \par opens one more, empty paragraph, hence the line break at the end.
  EXPECT_EQ(doc->toPlainText(), U(u"你好 bold red big\ncentre\n"));
  EXPECT_EQ(FormatAt(*doc, 0).fontFamilies().toStringList(), QStringList{U(u"宋体")});
  // \fs counts half points: 24 gives 12 points here, and 32 gives the 16 of "big".
  EXPECT_EQ(FormatAt(*doc, 0).fontPointSize(), 12);
  EXPECT_FALSE(FormatAt(*doc, 0).font().bold());
  EXPECT_TRUE(FormatAt(*doc, Find(*doc, "bold")).font().bold());
  const QTextCharFormat red = FormatAt(*doc, Find(*doc, "red"));
  // The colour table starts with an empty entry, colour 0, so \cf1 is the first colour spelled
  // out, and \cf0 goes back to the default.
  EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(red.fontUnderline());
  const QTextCharFormat big = FormatAt(*doc, Find(*doc, "big"));
  EXPECT_EQ(big.fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(big.fontPointSize(), 16);
  // After \cf0 the foreground may be unset or hold some other colour; just a leftover red fails.
  EXPECT_FALSE(big.foreground().style() != Qt::NoBrush && big.foreground().color() == QColor(255, 0, 0));
  const QTextBlock second = doc->findBlockByNumber(1);
  EXPECT_TRUE(second.blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(FormatAt(*doc, second.position()).fontItalic());
}

TEST(RtfReader, UnicodeEscapesAndTheirFallbacks) {
  struct Case {
    const char* rtf;
    const char16_t* text;  // the raw text: U+2029 between paragraphs
  } cases[] = {
      {"{\\rtf1 \\u20320?\\u22909?}", u"你好"},
      {"{\\rtf1 \\uc2\\u20320\\'c4\\'e3\\u22909\\'ba\\'c3!}", u"你好!"},
      {"{\\rtf1 \\uc0\\u20320\\u22909 x}", u"你好x"},
      {"{\\rtf1 \\u-10179?\\u-8694?}", u"\U0001F60A"},  // a surrogate pair
      {"{\\rtf1 {\\uc3 \\u65ABC}D}", u"AD"},             // \\uc is group state
      {"{\\rtf1 a\\tab b\\line c\\~d\\emdash\\ldblquote}", u"a\tb\u2028c\u00A0d\u2014\u201C"},
      {"{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", u"caf\u00E9 \u20AC"},
      {"{\\rtf1\\ansi\\ansicpg936 \\'d6\\'d0}", u"中"},
      {"{\\rtf1 a{\\*\\unknown hidden {nested}}b{\\info{\\title T}}c}", u"abc"},
      {"{\\rtf1 \\fancyword12 x\\'4a}", u"xJ"},
      {"{\\rtf1 one\\par two}", u"one\u2029two"},
  };
  for (const Case& c : cases) {
    auto doc = Load(c.rtf);
    // The raw text is compared because toPlainText() would turn U+2028 and U+2029 into line feeds
    // and U+00A0 into a space, hiding the differences tested here.
    EXPECT_EQ(doc->toRawText(), U(c.text)) << c.rtf;
  }
}

// Both rows must join one table although each brings its own \trowd. The \par inside b2 has to
// stay within its cell, and the \pard without \intbl puts the text after the last row back in the
// body.
TEST(RtfReader, TablesOfRichEditAndWordShape) {
  // Word puts a row's definition before its cells; the cells' own
  // paragraphs carry \intbl.
  const char* rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}before\\par"
      "\\trowd\\trgaph108\\cellx1000\\cellx3000\\cellx6000\\pard\\intbl a1\\cell b1\\cell c1\\cell\\row"
      "\\trowd\\trgaph108\\cellx1000\\cellx3000\\cellx6000\\pard\\intbl a2\\cell b2\\par more\\cell c2\\cell\\row"
      "\\pard after\\par}";
  auto doc = Load(rtf);
  QTextTable* table = nullptr;
  // The assignment in the condition leaves table null when no child frame is a table; the
  // assertion below relies on that.
  for (QTextFrame* f : doc->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rows(), 2);
  EXPECT_EQ(table->columns(), 3);
  const auto cellText = [&](int r, int c) {
    QTextCursor a = table->cellAt(r, c).firstCursorPosition();
    a.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return a.selectedText();
  };
  EXPECT_EQ(cellText(0, 0), "a1");
  EXPECT_EQ(cellText(0, 2), "c1");
  EXPECT_EQ(cellText(1, 1), U(u"b2\u2029more"));
  EXPECT_EQ(cellText(1, 2), "c2");
  const auto widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 3);
  // \cellx gives right edges, so the middle column is 3000 - 1000 = 2000 twips wide, about 133.3
  // pixels at 15 twips to the pixel.
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 2000 / 15.0);
  EXPECT_TRUE(doc->toPlainText().startsWith("before\n"));
  EXPECT_TRUE(doc->toPlainText().contains("after"));
}

// Looks at the row count, the last row and the text behind the table at several sizes, so that a
// lost row or text swallowed by the table shows at each of them. With 3 rows the last cell reads
// r2b.
TEST(RtfReader, LongTablesKeepTheirRowsAndTheTextAfter) {
  for (int rows : {3, 37, 600}) {
    std::string rtf = "{\\rtf1\\ansi before\\par";
    for (int r = 0; r < rows; ++r)
      rtf += "\\trowd\\cellx1000\\cellx2000\\pard\\intbl r" + std::to_string(r) + "a\\cell r" + std::to_string(r) +
             "b\\cell\\row";
    rtf += "\\pard after}";
    auto doc = Load(rtf);
    QTextTable* table = FirstTable(*doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), rows);
    EXPECT_EQ(CellText(table, rows - 1, 1), QStringLiteral("r%1b").arg(rows - 1));
    EXPECT_TRUE(doc->toPlainText().endsWith("\nafter")) << rows;
  }
}

TEST(RtfReader, PicturesPngDibAndPlaceholders) {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  image.setPixelColor(0, 0, QColor(255, 0, 0));
  const std::string hex = Png(image).toHex().toStdString();
  // A 2×1 24-bit DIB: header, then one row of 2 BGR pixels padded to 8.
  const std::string dib =
      "28000000" "02000000" "01000000" "0100" "1800" "00000000" "08000000" "00000000" "00000000" "00000000"
      "00000000" "0000ff" "ff0000" "0000";
  // Four \pict groups must give three pictures: the metafile in \nonshppict is the fallback for
  // the PNG before it and is dropped, while the metafile standing alone becomes a placeholder. The
  // letters a to d around them show whether picture data leaks into the text.
  const std::string rtf = "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw4\\pich3\\picwgoal120\\pichgoal90\r\n" + hex +
                          "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b{\\pict\\dibitmap0\\picw2\\pich1 " + dib +
                          "}c{\\pict\\wmetafile8\\picwgoal300\\pichgoal150 0102}d}";
  feltran::rtf::ReadResult result;
  auto doc = Load(rtf, &result);
  EXPECT_EQ(result.warning, "");
  const auto images = Images(*doc);
  ASSERT_EQ(images.size(), 3u);
  const QImage png = ImageOf(*doc, images[0]);
  EXPECT_EQ(png.size(), QSize(4, 3));
  EXPECT_EQ(png.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(png.pixelColor(3, 2), QColor(10, 200, 30));
  // The shown size comes from the goal in twips and not from the pixels: 120 / 15 = 8 by 90 / 15 =
  // 6 for an image of 4×3.
  EXPECT_DOUBLE_EQ(images[0].width(), 8);
  EXPECT_DOUBLE_EQ(images[0].height(), 6);
  const QImage bmp = ImageOf(*doc, images[1]);
  ASSERT_EQ(bmp.size(), QSize(2, 1));
  // Blue comes first in each pixel, so 0000ff is red and ff0000 is blue.
  EXPECT_EQ(bmp.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(bmp.pixelColor(1, 0), QColor(0, 0, 255));
  EXPECT_DOUBLE_EQ(images[2].width(), 20);  // the placeholder takes the goal size
  EXPECT_EQ(doc->toPlainText().remove(QChar::ObjectReplacementCharacter), "abcd");
}

// Every character with its format, images as their pixels' first colour.
void ExpectSameContent(const QTextDocument& a, const QTextDocument& b) {
  // A failed ASSERT leaves this helper alone; the calling test goes on. Text and length must agree
  // first, since the loop below uses one position for both documents.
  ASSERT_EQ(a.toPlainText(), b.toPlainText());
  ASSERT_EQ(a.characterCount(), b.characterCount());
  // Stops before the document's closing paragraph mark: FormatAt selects up to the position after
  // the character, and the last one has none.
  for (int i = 0; i + 1 < a.characterCount(); ++i) {
    // Paragraph marks carry whatever format the cursor had; no one sees it.
    if (a.characterAt(i) == QChar::ParagraphSeparator || a.characterAt(i) == QChar(0xFDD0) ||
        a.characterAt(i) == QChar(0xFDD1))
      continue;
    const QTextCharFormat fa = FormatAt(a, i), fb = FormatAt(b, i);
    SCOPED_TRACE(i);
    EXPECT_EQ(fa.fontFamilies(), fb.fontFamilies());
    EXPECT_EQ(fa.fontPointSize(), fb.fontPointSize());
    EXPECT_EQ(fa.font().bold(), fb.font().bold());
    EXPECT_EQ(fa.fontItalic(), fb.fontItalic());
    EXPECT_EQ(fa.fontUnderline(), fb.fontUnderline());
    EXPECT_EQ(fa.fontStrikeOut(), fb.fontStrikeOut());
    // An unset brush reports black as its colour, so the style is compared too; otherwise unset
    // text and text set to black would pass as equal.
    EXPECT_EQ(fa.foreground().style() != Qt::NoBrush, fb.foreground().style() != Qt::NoBrush);
    EXPECT_EQ(fa.foreground().color(), fb.foreground().color());
    EXPECT_EQ(fa.background().color(), fb.background().color());
    EXPECT_EQ(fa.verticalAlignment(), fb.verticalAlignment());
    EXPECT_EQ(fa.intProperty(feltran::rtf::kOffsetProperty), fb.intProperty(feltran::rtf::kOffsetProperty));
    if (fa.isImageFormat()) {
      ASSERT_TRUE(fb.isImageFormat());
      EXPECT_EQ(fa.toImageFormat().width(), fb.toImageFormat().width());
      // Each picture is looked up in its own document, because the two may name the same image
      // differently.
      EXPECT_EQ(ImageOf(a, fa.toImageFormat()).pixelColor(0, 0), ImageOf(b, fb.toImageFormat()).pixelColor(0, 0));
    }
  }
  for (QTextBlock x = a.begin(), y = b.begin(); x.isValid() && y.isValid(); x = x.next(), y = y.next()) {
    SCOPED_TRACE(x.text().toStdString());
    const QTextBlockFormat fx = x.blockFormat(), fy = y.blockFormat();
    // With AlignAbsolute masked out, a left-aligned paragraph matches whether or not that flag is
    // set.
    EXPECT_EQ(fx.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute,
              fy.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute);
    // The writer rounds to whole twips, which moves a margin by up to half a twip, 1/30 or about
    // 0.033 of a pixel. The tolerance of 0.05 covers that but not a whole twip, about 0.067.
    EXPECT_NEAR(fx.leftMargin(), fy.leftMargin(), 0.05);
    EXPECT_NEAR(fx.textIndent(), fy.textIndent(), 0.05);
    EXPECT_EQ(fx.tabPositions().size(), fy.tabPositions().size());
    EXPECT_EQ(x.textList() != nullptr, y.textList() != nullptr);
  }
}

TEST(RtfWriter, RoundTripKeepsTextFormatsTablesListsAndPictures) {
  auto original = RichDocument();
  const std::string rtf = Write(*original);
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg936\\deff0"));
  // The font table is the first group inside the document.
  EXPECT_EQ(rtf.substr(rtf.find('{', 1), 9), "{\\fonttbl");
  EXPECT_NE(rtf.find("\\u20013\\'3f\\u25991\\'3f"), std::string::npos);  // 中文
  // The second half of U+1F600 is 0xDE00 = 56832, which is written signed as 56832 - 65536 =
  // -8704.
  EXPECT_NE(rtf.find("\\u-10179\\'3f\\u-8704\\'3f"), std::string::npos);  // a surrogate pair
  feltran::rtf::ReadResult result;
  auto copy = Load(rtf, &result);
  EXPECT_EQ(result.warning, "");
  ExpectSameContent(*original, *copy);
  // Once read, the text writes as before.
  EXPECT_EQ(Write(*copy), rtf);
}

TEST(RtfReader, FontTablesInsideTheBodyAreNoText) {
  // Two documents joined as the exam screen joins them.
  const std::string a = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                        "\\pard\\f0 one\\par}";
  const std::string b = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                        "{\\colortbl ;\\red0\\green128\\blue0;}\\pard\\f0\\cf1 two\\par}";
  // Cuts the first text at its last brace and the second at its first inner one, as AppendRtf
  // does. A second font table thus arrives in mid-body and gives \f0 a new meaning.
  const std::string joined = a.substr(0, a.rfind('}')) + b.substr(b.find('{', 1));
  auto doc = Load(joined);
  EXPECT_EQ(doc->toPlainText(), "one\ntwo\n");
  // Position 4 is the "t" of "two": three letters and a paragraph mark come before it.
  EXPECT_EQ(FormatAt(*doc, 4).fontFamilies().toStringList(), QStringList{"Arial"});
  EXPECT_EQ(FormatAt(*doc, 4).foreground().color(), QColor(0, 128, 0));
}

TEST(RtfReader, TextThatIsNoRtfIsInsertedAsPlainText) {
  feltran::rtf::ReadResult result;
  // Without {\rtf at the start, braces and control words stay as typed. CR LF counts as one line
  // break, and the bytes D6 D0 are read as GBK.
  auto doc = Load("{plain \\b text}\r\nline \xd6\xd0", &result);
  EXPECT_FALSE(result.wasRtf);
  EXPECT_EQ(doc->toPlainText(), U(u"{plain \\b text}\nline 中"));
}

// Cell edges far past any page are taken as the widest page Word lays out
// (22 inches): the table keeps its cells and is written with edges a
// reader takes, whatever the file said.
TEST(RtfReader, HugeCellEdgesAreBounded) {
  // The first text has two equal edges beyond 32 bits; the second goes from far below zero to the
  // largest 32-bit value. Both cells must survive either way.
  for (const char* rtf : {"{\\rtf1\\trowd\\cellx99999999999\\cellx99999999999\\intbl a\\cell b\\cell\\row}",
                          "{\\rtf1\\trowd\\cellx-99999999999\\cellx2147483647\\intbl a\\cell b\\cell\\row}"}) {
    auto doc = Load(rtf);
    QTextTable* table = FirstTable(*doc);
    ASSERT_NE(table, nullptr) << rtf;
    EXPECT_EQ(CellText(table, 0, 0), "a") << rtf;
    EXPECT_EQ(CellText(table, 0, 1), "b") << rtf;
    for (const QTextLength& w : table->format().columnWidthConstraints())
      EXPECT_LE(w.rawValue() * 15, feltran::rtf::kMaxTableTwips) << rtf;
    const std::string written = Write(*doc);
    // Edges are running sums of column widths that the writer holds between 1 and kMaxTableTwips.
    // They therefore rise strictly, and two columns reach at most twice that limit.
    long long last = 0;
    for (size_t at = written.find("\\cellx"); at != std::string::npos; at = written.find("\\cellx", at + 1)) {
      // Skips the six characters of \cellx; stoll then stops at the first character that is no
      // digit.
      const long long edge = std::stoll(written.substr(at + 6));
      EXPECT_GT(edge, last) << written;
      EXPECT_LE(edge, 2LL * feltran::rtf::kMaxTableTwips) << written;
      last = edge;
    }
    auto again = Load(written);
    ASSERT_NE(FirstTable(*again), nullptr);
    EXPECT_EQ(CellText(FirstTable(*again), 0, 1), "b");
  }
}

TEST(RtfReader, BadInputGivesBestEffortAndAWarning) {
  // Here each brace is closed and a warning is still expected, so the depth alone must raise it,
  // and the innermost text must come through.
  const std::string deep = "{\\rtf1 " + std::string(10000, '{') + "deep" + std::string(10000, '}') + "}";
  const std::string unclosed = "{\\rtf1 " + std::string(10000, '{') + "open";
  // The texts are std::string since two of them are built at run time. The flag records that
  // unknown words and out-of-range numbers pass silently, while broken structure, broken escapes
  // and broken pictures warn.
  struct Case {
    std::string rtf;
    const char16_t* text;
    bool warned;
  } cases[] = {
      {"{\\rtf1 abc", u"abc", true},
      {"{\\rtf1 abc}}}def", u"abc", true},
      {"{\\rtf1 a\\bin999999 xyz}", u"a", true},
      {"{\\rtf1 a\\'c", u"a", true},
      {"{\\rtf1 a\\'zzb}", u"ab", true},
      {"{\\rtf1 a\\unknownword123456789012345 b}", u"ab", false},
      {"{\\rtf1 a\\u99999999999999999999 b}", u"a", false},
      {deep, u"deep", true},
      {unclosed, u"open", true},
      {"{\\rtf1 {\\pict\\pngblip 89504e47}x}", u"x", true},
      {"{\\rtf1 \\cell\\row\\intbl\\cell\\row\\cellx-5\\trowd\\cellx99999999}", u"", false},
      {"{\\rtf1 \\fs0\\fs-4\\li-99999999 x}", u"x", false},
      {"{\\rtf1\\", u"", true},
  };
  for (const Case& c : cases) {
    feltran::rtf::ReadResult result;
    auto doc = Load(c.rtf, &result);
    // Keeps thousands of braces out of a failure message.
    const std::string shown = c.rtf.size() > 60 ? c.rtf.substr(0, 60) : c.rtf;
    // Looks for the text instead of comparing the whole, so whatever else the reader salvages does
    // not fail the case.
    EXPECT_TRUE(doc->toPlainText().contains(U(c.text))) << shown << " gave " << doc->toPlainText().toStdString();
    // Checked both ways: a missing warning fails, and so does a needless one.
    EXPECT_EQ(!result.warning.empty(), c.warned) << shown << ": " << result.warning;
  }
}

}  // namespace
