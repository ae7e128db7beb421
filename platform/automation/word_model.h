// The document model behind the simulated word processors
// ("Word.Application" and "Wps.Application", which read the same files).
//
// One running application per process and kind (RunningWordProcessor):
// Documents.Open finds a document a test put under that path in `files`,
// or reads the file (word_docx_loader.h; legacy .doc through
// office_convert.h).
//
// The text is kept as Word numbers it: one entry per character position,
// paragraphs ending in "\r", a table cell's and a row's end each one
// position shown as "\r\a", an inline picture one position ("\x01"). Every
// position carries its effective font (styles resolved) and belongs to a
// paragraph with its effective format. Sizes are in points, colours RGB
// numbers (red + green*256 + blue*65536) or wdColorAutomatic, flags as Word
// reports them (-1 true, 0 false). Texts are GBK.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::word {

enum : int32_t {
  wdColorAutomatic = -16777216,
  wdUndefined = 9999999,
  wdAlignParagraphLeft = 0, wdAlignParagraphCenter = 1, wdAlignParagraphRight = 2, wdAlignParagraphJustify = 3,
  wdAlignParagraphDistribute = 4,
  wdLineSpaceSingle = 0, wdLineSpace1pt5 = 1, wdLineSpaceDouble = 2, wdLineSpaceAtLeast = 3, wdLineSpaceExactly = 4,
  wdLineSpaceMultiple = 5,
  wdLineStyleNone = 0, wdLineStyleSingle = 1,
};

struct FontModel {
  std::string name = "宋体";     // the East Asian font when one is set, else the Latin one
  std::string nameAscii = "Times New Roman";
  double size = 10.5;
  bool bold = false, italic = false, strikeThrough = false, doubleStrikeThrough = false;
  bool superscript = false, subscript = false, allCaps = false, smallCaps = false;
  bool engrave = false, emboss = false, outline = false, shadow = false, hidden = false;
  int32_t underline = 0;  // wdUnderlineNone
  int32_t color = wdColorAutomatic, underlineColor = wdColorAutomatic;
  int32_t scaling = 100;
  double position = 0, spacing = 0, kerning = 0;
  int32_t animation = 0, emphasisMark = 0;
  bool operator==(const FontModel&) const = default;
};

struct ShadingModel {
  int32_t backgroundPatternColor = wdColorAutomatic, foregroundPatternColor = wdColorAutomatic;
  int32_t texture = 0;
  bool operator==(const ShadingModel&) const = default;
};

struct ParagraphFormatModel {
  int32_t alignment = wdAlignParagraphJustify;
  int32_t lineSpacingRule = wdLineSpaceSingle;
  double lineSpacing = 12;
  double firstLineIndent = 0, leftIndent = 0, rightIndent = 0, spaceBefore = 0, spaceAfter = 0;
  double characterUnitFirstLineIndent = 0, characterUnitLeftIndent = 0, characterUnitRightIndent = 0;
  double lineUnitBefore = 0, lineUnitAfter = 0;
  bool spaceBeforeAuto = false, spaceAfterAuto = false, autoAdjustRightIndent = true;
  ShadingModel shading;
  bool operator==(const ParagraphFormatModel&) const = default;
};

struct CharModel {
  std::string text;  // GBK: one character, "\r" or "\r\a"
  int32_t font = 0;  // index into DocumentModel::fonts
  int32_t paragraph = 0;
};

struct ParagraphModel {
  int32_t start = 0, end = 0;  // [start, end) positions, the "\r" included
  ParagraphFormatModel format;
};

struct BorderModel {
  int32_t lineStyle = wdLineStyleNone;
  int32_t lineWidth = 4;  // eighths of a point, as wdLineWidth050pt = 4
  int32_t color = wdColorAutomatic;
  bool operator==(const BorderModel&) const = default;
};

// Borders by Word's index: -1 top, -2 left, -3 bottom, -4 right,
// -5 horizontal (inside), -6 vertical (inside), -7 diagonal down, -8 up.
using BordersModel = std::map<int32_t, BorderModel>;

struct CellModel {
  int32_t start = 0, end = 0;  // the cell's positions, its end mark included
  double width = 0, height = 0;
  int32_t verticalAlignment = 0;  // wdCellAlignVerticalTop
  BordersModel borders;
};

struct TableModel {
  int32_t start = 0, end = 0;
  std::vector<std::vector<CellModel>> rows;
  BordersModel borders;
  int32_t Columns() const;
};

struct DocumentModel;

struct ShapeModel {
  int32_t type = 1;  // msoAutoShape 1, msoPicture 13, msoTextBox 17
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  bool lockAspectRatio = false, horizontalFlip = false, verticalFlip = false;
  int32_t relativeHorizontalPosition = 2, relativeVerticalPosition = 2;  // column, paragraph
  int32_t wrapType = 3;  // wdWrapFront
  std::string text;      // a text box's text (paragraphs end in "\r")
  // A text box's own content, its runs and paragraphs as written; null
  // when the shape has none.
  std::shared_ptr<DocumentModel> box;
  int32_t anchor = 0;    // the position it is anchored to
};

struct InlineShapeModel {
  int32_t type = 3;  // wdInlineShapePicture
  double width = 0, height = 0;
  bool lockAspectRatio = true;
  int32_t position = 0;
};

struct PageSetupModel {
  double topMargin = 72, bottomMargin = 72, leftMargin = 90, rightMargin = 90;
  double headerDistance = 42.55, footerDistance = 49.6, gutter = 0;
  double pageWidth = 595.3, pageHeight = 841.9;
  int32_t orientation = 0;  // wdOrientPortrait
  int32_t gutterPos = 0;    // wdGutterPosLeft
  int32_t layoutMode = 0;   // wdLayoutModeDefault
  int32_t verticalAlignment = 0;
  bool differentFirstPageHeaderFooter = false, oddAndEvenPagesHeaderFooter = false, mirrorMargins = false;
  double charsLine = 39, linesPage = 44;
  int32_t textColumns = 1;
  int32_t paperSize = 7;  // wdPaperA4
  int32_t firstPageNumber = 1;
  // Fields only the WPS processor has; Word files never set them.
  bool manuscriptMode = false;
  int32_t manuscriptColor = 0;
  double headerHeight = 0, footerHeight = 0;
  bool leftPageFirst = false;
};

struct SectionModel {
  int32_t start = 0, end = 0;
  PageSetupModel pageSetup;
  std::string header, footer, firstHeader, firstFooter;  // primary and first-page texts
};

struct DocumentModel {
  std::string name, path;
  std::vector<CharModel> chars;
  std::vector<FontModel> fonts{FontModel()};
  std::vector<ParagraphModel> paragraphs;
  std::vector<TableModel> tables;
  std::vector<ShapeModel> shapes;
  std::vector<InlineShapeModel> inlineShapes;
  std::vector<SectionModel> sections;

  // Appends text (GBK) in a font; a "\r" closes the paragraph with format.
  void Append(std::string_view gbk, const FontModel& font);
  void EndParagraph(const ParagraphFormatModel& format, const FontModel& markFont, std::string mark = "\r");
  int32_t AddFont(const FontModel& font);
  std::string Text(int32_t start, int32_t end) const;
  int32_t Length() const { return static_cast<int32_t>(chars.size()); }
};

struct WordProcessorModel {
  bool installed = true;
  std::string version = "11.0";
  bool visible = false;
  std::vector<std::shared_ptr<DocumentModel>> documents;
  std::vector<std::shared_ptr<DocumentModel>> files;
  std::set<std::string> failingMembers;
  std::vector<std::string> opened;
  int quitCount = 0;
};

enum class Processor { kWord, kWps };
WordProcessorModel& RunningWordProcessor(Processor kind = Processor::kWord);
void ResetRunningWordProcessors();

}  // namespace platform::automation::word
