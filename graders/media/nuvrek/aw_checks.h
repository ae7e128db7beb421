// The checks of the Authorware grader's command words. Each answers the
// share of its arguments that hold (0.0 to 1.0); an argument whose work
// throws is passed over and stays in the denominator.
#pragma once

#include <string>

#include "foundation/rules/rule_script_line.h"
#include "graders/media/nuvrek/authorware_piece.h"

namespace nuvrek {

// What one command sees: its line and token, the piece and where the
// export put its media.
struct CheckContext {
  const foundation::CRuleScriptLine& line;
  const foundation::CRuleScriptToken* word;
  CXmlNode root;             // the document element of the exported piece
  std::string answerFolder;  // without a trailing "\"
  std::string exportFileName;  // the "OpenFile" name; its part before the first "." is the base name
};

// "MarkIcon": the icon's properties.
double MarkIconProperties(const CheckContext& c, const CXmlNode& icon);
// The direction a direct-to-line motion icon moves its object: one of
// 上 下 左 右 左上 左下 右上 右下, or "".
std::string ComputeMotionDirection(const CXmlNode& root, const CXmlNode& icon);
// Splits text at "," into four fields (see the check's rules).
void SplitFields(const std::string& text, std::string fields[4]);

// "MarkDocument": the piece's file properties.
double MarkDocumentProperties(const CheckContext& c);
// "MarkCDATA": the icon's text content.
double MarkCdataText(const CheckContext& c, const CXmlNode& icon);
// "MarkSubIcon" on a content object chosen by type: its shape.
double MarkSubIconShape(const CheckContext& c, const CXmlNode& subIcon);
// "MarkSubIcon" on a text object chosen by its text: its formatting.
double MarkSubIconText(const CheckContext& c, const std::string& rtf);
// "MarkImage": an inserted picture.
double MarkImageFile(const CheckContext& c, const CXmlNode& subIcon);

// The internal media folder of the export ("" when the name has no ".").
std::string InternalMediaFolder(const std::string& answerFolder, const std::string& exportFileName);
// Whether the text object's RTF file holds exactly the expected plain text;
// rtf receives the file's text.
bool MatchRtfText(const std::string& expected, const std::string& answerFolder, const std::string& exportFileName,
                  const std::string& rtfName, std::string* rtf);
// The plain text of a text object's RTF, as the match compares it.
std::string ExtractRtfPlainText(const std::string& rtf);

}  // namespace nuvrek
