// The RTF engine against independent programs: RTF that LibreOffice wrote
// (testdata/lo_fixture.rtf, converted by LibreOffice 7.4 from
// testdata/lo_fixture.fodt with "soffice --headless --convert-to rtf") is
// read with its text, formats, table and picture; RTF that Feltran writes
// is read back by unrtf and by LibreOffice with the same text, fonts and
// table cells. Without those programs the peer cases are skipped.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "controls/feltran/rtf_testutil.h"
#include "controls/feltran/rtf_writer.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

// Checks the RTF reader and writer against other programs. A stored LibreOffice file goes through
// the reader; a small document written by the fixture goes to unrtf and LibreOffice, whose HTML
// and text output is compared; and a document rich in features makes the round trip through the
// own reader and through LibreOffice, with one shared set of expectations for both. Tests that
// start a program skip themselves when it is not at its path under /usr/bin. As in the window
// tests, the Qt application has to exist before the first test runs.
static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using namespace feltran::test;
namespace fs = std::filesystem;

// Reads in binary mode, so line ends and bytes arrive unchanged. A file that cannot be opened
// gives an empty string and no error, which is why the fixture's content is checked for being
// empty before use.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

QString Utf8File(const fs::path& path) { return QString::fromUtf8(ReadAll(path)); }

TEST(RtfPeers, ReadsWhatLibreOfficeWrote) {
  const std::string rtf = ReadAll(velmora::test::SourceDir() / "controls/feltran/testdata/lo_fixture.rtf");
  ASSERT_FALSE(rtf.empty());
  auto doc = Load(rtf);
  const QString text = doc->toPlainText();
  EXPECT_TRUE(text.startsWith(U(u"考试题目 加粗 倾斜 红色\n"))) << text.toStdString();
  // U+FFFC is the placeholder character that a QTextDocument holds where an inline picture stands.
  EXPECT_TRUE(text.contains(U(u"图片\uFFFC结束"))) << text.toStdString();
  EXPECT_FALSE(FormatAt(*doc, 0).font().bold());
  EXPECT_TRUE(FormatAt(*doc, Find(*doc, U(u"加粗"))).font().bold());
  EXPECT_TRUE(FormatAt(*doc, Find(*doc, U(u"倾斜"))).fontItalic());
  // The italic word follows the bold one, so this shows that bold ended with its own run.
  EXPECT_FALSE(FormatAt(*doc, Find(*doc, U(u"倾斜"))).font().bold());
  EXPECT_EQ(FormatAt(*doc, Find(*doc, U(u"红色"))).foreground().color(), QColor(255, 0, 0));
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 2);
  ASSERT_EQ(table->columns(), 3);
  const char16_t* cells[2][3] = {{u"甲1", u"乙1", u"丙1"}, {u"甲2", u"乙2", u"丙2"}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(CellText(table, r, c), U(cells[r][c]));
  const auto images = Images(*doc);
  ASSERT_EQ(images.size(), 1u);  // the metafile twin of the picture is not read
  const QImage image = ImageOf(*doc, images[0]);
  // This is the size of the stored pixels. The width in the image format, checked last, is the
  // size on the page, and scaling changes just that one.
  EXPECT_EQ(image.size(), QSize(8, 6));
  EXPECT_EQ(image.pixelColor(4, 3), QColor(0, 128, 255));
  // 120 twips are 8 pixels at 15 twips each, and 240 % of that is 19.2.
  EXPECT_NEAR(images[0].width(), 8 * 2.4, 0.01);  // 120 twips scaled 240 %
}

class FeltranRtfPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Within one process the tests use the same path in turn, and TearDown empties it between
    // them.
    folder_ = fs::temp_directory_path() / ("feltran_peers_" + std::to_string(getpid()));
    fs::create_directories(folder_);
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat song;
    song.setFontFamilies(QStringList{U(u"宋体")});
    song.setFontPointSize(12);
    QTextCharFormat arial;
    arial.setFontFamilies(QStringList{"Arial"});
    arial.setFontPointSize(14);
    arial.setFontWeight(QFont::Bold);
    c.insertText(U(u"答题卡 第一题"), song);
    c.insertText(U(u" Bold Arial"), arial);
    c.insertBlock();
    QTextTable* table = c.insertTable(2, 3);
    // Numbers the cells row by row from 0 to 5, the order in which both peer tests expect the
    // text. Each cell is filled through its own cursor.
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 3; ++col)
        table->cellAt(r, col).firstCursorPosition().insertText(U(u"格") + QString::number(r * 3 + col), song);
    // insertTable leaves the cursor in the first cell, so without this move the closing text would
    // land there instead of behind the table.
    c.movePosition(QTextCursor::End);
    c.insertText(U(u"结尾 end"), song);
    rtf_ = folder_ / "feltran.rtf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before another program opens it.
    std::ofstream(rtf_, std::ios::binary) << feltran::rtf::Write(*doc);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs LibreOffice on the written file; the converted file's text.
  bool Convert(const std::string& format, const std::string& extension, QString* out) {
    std::string output;
    const int rc = velmora::test::ConvertWithLibreOffice(rtf_, format, folder_, &output);
    // The result carries the name of the source file with the new extension.
    const fs::path converted = folder_ / ("feltran." + extension);
    if (rc != 0 || !fs::exists(converted)) {
      // The ASSERT macros need a function returning void, so the failure is recorded here together
      // with the program's output, and the false result lets the caller stop.
      ADD_FAILURE() << "soffice: " << rc << " " << output;
      return false;
    }
    *out = Utf8File(converted);
    return true;
  }

  fs::path folder_, rtf_;
};

// unrtf's text mode prints only 8-bit characters; its HTML mode writes the
// others as numeric references, which are decoded here.
QString DecodeReferences(const QString& html) {
  QString out;
  static const QRegularExpression reference("&#(\\d+);");
  // The end of the last match, from which unchanged text is copied. For "a&#26684;b" the loop
  // copies "a", appends U+683C and sets this to 9, and the return statement adds the "b". Named
  // references such as "&lt;" do not match and stay as they are.
  qsizetype last = 0;
  for (auto it = reference.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out += html.mid(last, m.capturedStart() - last);
    const char32_t code = m.captured(1).toUInt();
    out += QString::fromUcs4(&code, 1);
    last = m.capturedEnd();
  }
  return out + html.mid(last);
}

TEST_F(FeltranRtfPeers, UnrtfReadsTheTextFontsAndCells) {
  if (!fs::exists("/usr/bin/unrtf")) GTEST_SKIP() << "unrtf is not installed";
  std::string output;
  ASSERT_EQ(velmora::test::Run({"/usr/bin/unrtf", "--html", rtf_.string()}, &output), 0) << output;
  const QString html = DecodeReferences(QString::fromUtf8(output));
  // unrtf places the text of table cells loosely around its cell tags, so
  // the text is compared with tags and spaces removed.
  QString text = html;
  // Tags go first, replaced by nothing, so that text split over several tags closes up. The
  // expected strings are therefore written without any spaces.
  text.remove(QRegularExpression("<[^>]*>"));
  text.remove(QRegularExpression("\\s"));
  EXPECT_TRUE(text.contains(U(u"答题卡第一题BoldArial格0格1格2格3格4格5结尾end"))) << html.toStdString();
  EXPECT_TRUE(html.contains("face=\"Arial\"")) << html.toStdString();  // (unrtf leaves GBK font names empty)
  EXPECT_GE(html.count("<td"), 6) << html.toStdString();
}

TEST_F(FeltranRtfPeers, LibreOfficeReadsTextFontsAndTable) {
  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  QString text, html;
  ASSERT_TRUE(Convert("txt:Text (encoded):UTF8", "txt", &text));
  // A byte order mark would stay at the front of the first line, because trimmed() does not count
  // it as white space.
  text.remove(QChar(0xFEFF));
  const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
  // One paragraph, six cells on a line each and the closing text make eight lines. Fatal, because
  // the lines are indexed up to 7 below.
  ASSERT_GE(lines.size(), 8) << text.toStdString();
  EXPECT_EQ(lines[0].trimmed(), U(u"答题卡 第一题 Bold Arial"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lines[1 + i].trimmed(), U(u"格") + QString::number(i));
  EXPECT_EQ(lines[7].trimmed(), U(u"结尾 end"));
  ASSERT_TRUE(Convert("html", "html", &html));
  EXPECT_TRUE(html.contains(U(u"宋体"))) << html.toStdString();
  EXPECT_TRUE(html.contains("Arial"));
  // White space is matched loosely, as HTML may break a line where the text has a space.
  EXPECT_TRUE(html.contains(QRegularExpression("<b>\\s*Bold\\s+Arial\\s*</b>"))) << html.toStdString();
  // The Chinese run is in its own font, not in the reader's default.
  EXPECT_TRUE(html.contains(QRegularExpression(U(u"face=\"宋体[^>]*>(<[^>]*>)*答题卡")))) << html.toStdString();
  EXPECT_EQ(html.count("<td"), 6);
  EXPECT_EQ(html.count("<tr"), 2);
}

// A document with every feature of the writer: the toolbar's raised and
// lowered runs, colours, fonts, Chinese text at 20 points, and a table with
// text before and after it that holds a table in one of its cells.
std::unique_ptr<QTextDocument> FeatureDocument() {
  auto doc = std::make_unique<QTextDocument>();
  QTextCursor c(doc.get());
  QTextCharFormat plain;
  plain.setFontFamilies(QStringList{"Times New Roman"});
  plain.setFontPointSize(12);
  QTextCharFormat sup = plain;  // as the toolbar makes it at 12 points
  sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  sup.setFontPointSize(9);
  // The same proportions as in the window tests: 12 points are 240 twips, the size drops to three
  // quarters, 9 points, and the raise is two fifths, 96.
  sup.setProperty(feltran::rtf::kOffsetProperty, 96);
  QTextCharFormat sub = plain;
  sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  sub.setFontPointSize(9);
  // Lowered by a tenth of 240 twips.
  sub.setProperty(feltran::rtf::kOffsetProperty, -24);
  QTextCharFormat red = plain, blue = plain;
  red.setForeground(QColor(255, 0, 0));
  blue.setForeground(QColor(0, 0, 255));
  QTextCharFormat arial = plain;
  arial.setFontFamilies(QStringList{"Arial"});
  arial.setFontPointSize(14);
  arial.setFontWeight(QFont::Bold);
  QTextCharFormat song = plain;
  song.setFontFamilies(QStringList{U(u"宋体")});
  QTextCharFormat big = song;
  big.setFontPointSize(20);
  c.insertText("E=mc", plain);
  c.insertText("2", sup);
  c.insertText(" raised, H", plain);
  c.insertText("2", sub);
  c.insertText("O lowered", plain);
  c.insertBlock();
  c.insertText(U(u"红色"), red);
  c.insertText(" and ", plain);
  c.insertText("blue", blue);
  c.insertBlock();
  c.insertText("Arial bold", arial);
  c.insertText(U(u" 宋体文字"), song);
  c.insertBlock();
  c.insertText(U(u"二十磅的中文"), big);
  c.insertBlock();
  // No new block follows before the table is inserted, so the writer itself has to end this
  // paragraph in front of the first row. The checks for this text outside any cell depend on that.
  c.insertText("before the table", plain);
  QTextTable* table = c.insertTable(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 2; ++col)
      table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("cell%1%2").arg(r).arg(col), plain);
  // The last position in the cell puts the inner table behind the text "cell11", not in front of
  // it.
  QTextCursor inCell = table->cellAt(1, 1).lastCursorPosition();
  QTextTable* inner = inCell.insertTable(1, 2);
  inner->cellAt(0, 0).firstCursorPosition().insertText("inner one", plain);
  inner->cellAt(0, 1).firstCursorPosition().insertText(U(u"内层二"), song);
  // Leaves the first cell for the block that Qt keeps behind a table.
  c.movePosition(QTextCursor::End);
  c.insertText("after the table", plain);
  return doc;
}

// Whether the character at the position lies in a table cell.
bool InTable(const QTextDocument& doc, int position) {
  // QTextCursor takes a non-const document even for reading. Nothing is changed through it here.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(position);
  return c.currentTable() != nullptr;
}

// The features as a reader gave them back.
void ExpectFeatures(const QTextDocument& doc) {
  const QString text = doc.toPlainText();
  SCOPED_TRACE(text.toStdString());
  const char16_t* order[] = {u"E=mc2 raised, H2O lowered", u"红色 and blue", u"Arial bold 宋体文字", u"二十磅的中文",
                             u"before the table", u"cell00", u"cell01", u"cell10", u"inner one", u"内层二",
                             u"after the table"};
  // Starts below position 0, where the first piece may stand. Each piece has to be found behind
  // the furthest one so far, so text that is present but in the wrong order fails as well.
  int last = -1;
  for (const char16_t* piece : order) {
    const int at = Find(doc, U(piece));
    EXPECT_GT(at, last) << QString::fromUtf16(piece).toStdString();
    // Taking the maximum keeps a piece found too early from lowering the bar for the pieces after
    // it.
    last = std::max(last, at);
  }
  // Both point at the digit "2": four characters into "E=mc2" and one into "H2O". The character
  // after each must be back on the baseline, which shows that the shift ends with its run.
  const int raised = Find(doc, "E=mc2") + 4, lowered = Find(doc, "H2O") + 1;
  EXPECT_EQ(FormatAt(doc, raised).verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(FormatAt(doc, raised + 1).verticalAlignment(), QTextCharFormat::AlignNormal);
  EXPECT_EQ(FormatAt(doc, lowered).verticalAlignment(), QTextCharFormat::AlignSubScript);
  EXPECT_EQ(FormatAt(doc, lowered + 1).verticalAlignment(), QTextCharFormat::AlignNormal);
  EXPECT_EQ(FormatAt(doc, Find(doc, U(u"红色"))).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(doc, Find(doc, "blue")).foreground().color(), QColor(0, 0, 255));
  const QTextCharFormat arial = FormatAt(doc, Find(doc, "Arial"));
  EXPECT_EQ(arial.fontFamilies().toStringList().value(0), "Arial");
  EXPECT_EQ(arial.fontPointSize(), 14);
  EXPECT_TRUE(arial.font().bold());
  EXPECT_EQ(FormatAt(doc, Find(doc, U(u"宋体文字"))).fontFamilies().toStringList().value(0), U(u"宋体"));
  // The bold Arial run stands directly before this one, so bold must not carry over.
  EXPECT_FALSE(FormatAt(doc, Find(doc, U(u"宋体文字"))).font().bold());
  EXPECT_EQ(FormatAt(doc, Find(doc, U(u"二十磅"))).fontPointSize(), 20);
  EXPECT_EQ(FormatAt(doc, Find(doc, "E=mc")).fontPointSize(), 12);
  EXPECT_FALSE(InTable(doc, Find(doc, "before the table")));
  EXPECT_FALSE(InTable(doc, Find(doc, "after the table")));
  EXPECT_TRUE(InTable(doc, Find(doc, "cell00")));
  EXPECT_TRUE(InTable(doc, Find(doc, "inner one")));
}

// Needs no other program. If this fails as well, the cause of a failure in the LibreOffice round
// trip is to be sought first in the writer or the own reader.
TEST(FeltranFeatures, OwnReaderReadsWhatTheWriterWrote) {
  auto doc = FeatureDocument();
  auto copy = Load(feltran::rtf::Write(*doc));
  ExpectFeatures(*copy);
}

TEST(FeltranFeatures, LibreOfficeReadsAndWritesThemBack) {
  if (!fs::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  velmora::test::TempRoot root;
  // The output has the same file name as the source, so it goes to a folder of its own.
  const fs::path source = root.root() / "features.rtf", out = root.root() / "lo";
  std::ofstream(source, std::ios::binary) << feltran::rtf::Write(*FeatureDocument());
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(source, "rtf", out, &output), 0) << output;
  const std::string rtf = ReadAll(out / "features.rtf");
  // Makes sure that the text read back was written by LibreOffice. The source file by itself would
  // meet the same expectations and prove nothing about the other program.
  ASSERT_NE(rtf.find("LibreOffice"), std::string::npos) << "not LibreOffice's own RTF";
  ExpectFeatures(*Load(rtf));
}

TEST(FeltranFeatures, UnrtfShowsTheSameTextAndFormats) {
  if (!fs::exists("/usr/bin/unrtf")) GTEST_SKIP() << "unrtf is not installed";
  velmora::test::TempRoot root;
  const fs::path source = root.root() / "features.rtf";
  std::ofstream(source, std::ios::binary) << feltran::rtf::Write(*FeatureDocument());
  std::string output;
  ASSERT_EQ(velmora::test::Run({"/usr/bin/unrtf", "--html", source.string()}, &output), 0) << output;
  const QString html = DecodeReferences(QString::fromUtf8(output));
  SCOPED_TRACE(html.toStdString());
  QString text = html;
  text.remove(QRegularExpression("<[^>]*>"));
  text.remove(QRegularExpression("\\s"));
  EXPECT_TRUE(text.contains(U(u"E=mc2raised,H2Olowered红色andblueArialbold宋体文字二十磅的中文beforethetable")));
  EXPECT_TRUE(text.contains(U(u"cell00cell01cell10cell11innerone内层二")));
  // The closing text must also be the very last, with nothing left over behind the table.
  EXPECT_TRUE(text.endsWith(U(u"afterthetable")));
  // Searches the HTML with its tags still in place. In the patterns, the group (<[^>]*>)* allows
  // further tags but no text between a format and its characters, so the format has to belong to
  // exactly that run.
  const auto has = [&](const QString& pattern) { return html.contains(QRegularExpression(pattern)); };
  EXPECT_TRUE(has("<sup>(<[^>]*>)*2(<[^>]*>)*</sup>"));
  EXPECT_TRUE(has("<sub>(<[^>]*>)*2(<[^>]*>)*</sub>"));
  EXPECT_TRUE(has(U(u"color=\"#ff0000\"[^>]*>(<[^>]*>)*红色")));
  EXPECT_TRUE(has("color=\"#0000ff\"[^>]*>(<[^>]*>)*blue"));
  EXPECT_TRUE(has("face=\"Arial\"[^>]*>(<[^>]*>)*<b>(<[^>]*>)*Arial bold"));
  EXPECT_TRUE(has(U(u"font-size:20pt\">(<[^>]*>)*二十磅的中文")));
  EXPECT_TRUE(has("<table[^>]*>\\s*<tr><td>(<[^>]*>)*cell00"));
  // The counterpart of the check above: the paragraph before the table must not have been drawn
  // into a cell.
  EXPECT_FALSE(has("<td>(<[^>]*>)*before the table"));
}

}  // namespace
