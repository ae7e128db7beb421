// Documents and look-ups shared by the editor's tests.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <memory>
#include <string_view>
#include <vector>

#include "controls/feltran/rtf_reader.h"

namespace feltran::test {

using feltran::rtf::Read;

// Narrow literals are GBK in this build: texts to compare are UTF-16.
inline QString U(const char16_t* utf16) { return QString::fromUtf16(utf16); }

// Reads into a new, empty document that the caller then owns. Pass result to see the warning or
// whether the text was RTF at all; without it both are dropped.
inline std::unique_ptr<QTextDocument> Load(std::string_view rtf, feltran::rtf::ReadResult* result = nullptr) {
  auto doc = std::make_unique<QTextDocument>();
  QTextCursor cursor(doc.get());
  const auto r = Read(rtf, cursor);
  if (result) *result = r;
  return doc;
}

// The character format at a character position of the document.
inline QTextCharFormat FormatAt(const QTextDocument& doc, int position) {
  // QTextCursor takes a non-const document; the cast is harmless here since the cursor just
  // selects and reads.
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(position);
  c.setPosition(position + 1, QTextCursor::KeepAnchor);
  // charFormat() reports the character before the cursor, so the cursor has to stand at position +
  // 1 to describe the one at position. That place must exist: the document's last character cannot
  // be asked for.
  return c.charFormat();
}

// Finds the first match from the start, ignoring case. Without a match the cursor is null and the
// result is -1, which is no valid position for FormatAt.
inline int Find(const QTextDocument& doc, const QString& text) { return doc.find(text).selectionStart(); }

// PNG is lossless, so tests can compare exact pixel colours after a round trip.
inline QByteArray Png(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Gives a null image when the document has no resource of that name or it does not convert.
inline QImage ImageOf(const QTextDocument& doc, const QTextImageFormat& f) {
  return doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
}

inline std::vector<QTextImageFormat> Images(const QTextDocument& doc) {
  std::vector<QTextImageFormat> images;
  // Goes through the blocks in document order, those in table cells included, so the indexes
  // follow the order of the pictures in the text.
  for (QTextBlock b = doc.begin(); b != doc.end(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat()) images.push_back(it.fragment().charFormat().toImageFormat());
  return images;
}

// A document made with the cursor, as the editor makes it.
inline std::unique_ptr<QTextDocument> RichDocument() {
  auto doc = std::make_unique<QTextDocument>();
  QTextCursor c(doc.get());
  QTextCharFormat plain;
  plain.setFontFamilies(QStringList{"Times New Roman"});
  plain.setFontPointSize(12);
  QTextCharFormat song = plain;
  song.setFontFamilies(QStringList{U(u"宋体")});
  song.setFontWeight(QFont::Bold);
  song.setForeground(QColor(0, 0, 255));
  QTextCharFormat sup = plain;
  sup.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  sup.setProperty(feltran::rtf::kOffsetProperty, 80);
  QTextCharFormat marked = plain;
  marked.setFontUnderline(true);
  marked.setForeground(QColor(255, 0, 0));
  marked.setFontItalic(true);
  marked.setFontStrikeOut(true);
  marked.setBackground(QColor(255, 255, 0));
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  // Lengths are whole twips turned into pixels, so writing gives back exactly 640 and -320 with no
  // rounding loss.
  centred.setLeftMargin(640 / 15.0);
  centred.setTextIndent(-320 / 15.0);
  QList<QTextOption::Tab> tabs;
  for (int i = 1; i <= 32; ++i) tabs.append(QTextOption::Tab(i * 640 / 15.0, QTextOption::LeftTab));
  centred.setTabPositions(tabs);
  c.setBlockFormat(centred);
  c.insertText(U(u"中文 {brace} back\\slash"), song);
  c.insertText(U(u" x"), plain);
  c.insertText(U(u"2"), sup);
  c.insertText(U(u"\t(A)\u20AC\u00E9\U0001F600"), marked);
  // A fresh block format keeps the centring, indents and tabs above out of the paragraphs that
  // follow.
  c.insertBlock(QTextBlockFormat(), plain);
  QTextTableFormat tf;
  // In twips these are 1500, 750 and 1050, so the written edges are 1500, 2250 and 3300.
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 50),
                                QTextLength(QTextLength::FixedLength, 70)});
  QTextTable* table = c.insertTable(2, 3, tf);
  for (int r = 0; r < 2; ++r)
    for (int col = 0; col < 3; ++col) {
      QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
      cell.insertText(QStringLiteral("r%1c%2").arg(r).arg(col), plain);
    }
  // insertTable leaves the cursor in the first cell; without this move the list would go into the
  // table.
  c.movePosition(QTextCursor::End);
  QTextListFormat lf;
  lf.setStyle(QTextListFormat::ListDisc);
  c.insertText(U(u"first bullet"), plain);
  c.createList(lf);
  // The new block inherits the list, which makes the second bullet an item without another
  // createList.
  c.insertBlock();
  c.insertText(U(u"second bullet"), plain);
  c.insertBlock();
  c.setBlockFormat(QTextBlockFormat());
  // The block after the bullets starts as an item too and must leave the list, or the picture
  // would be written with a bullet.
  if (c.currentList()) c.currentList()->remove(c.block());
  QImage image(5, 2, QImage::Format_RGB32);
  image.fill(QColor(1, 2, 3));
  doc->addResource(QTextDocument::ImageResource, QUrl("test:image"), image);
  QTextImageFormat img;
  // Gives the picture a font and size. The writer puts defaults where a format has none, so the
  // copy would otherwise differ from the original at this character.
  img.merge(plain);
  img.setName("test:image");
  // Twice the pixel size of 5×2, so that a mix-up of pixel and shown size is noticed: the goal is
  // 150 by 60 twips.
  img.setWidth(10);
  img.setHeight(4);
  c.insertImage(img);
  c.insertText(U(u"end"), plain);
  return doc;
}

// The first table of the document's top level, or null.
inline QTextTable* FirstTable(const QTextDocument& doc) {
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(f)) return table;
  return nullptr;
}

inline QString CellText(QTextTable* table, int r, int c) {
  QTextCursor a = table->cellAt(r, c).firstCursorPosition();
  // Ending at the cell's last position leaves its frame mark out of the selection. Paragraph
  // breaks inside the cell come back as U+2029.
  a.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return a.selectedText();
}

}  // namespace feltran::test
