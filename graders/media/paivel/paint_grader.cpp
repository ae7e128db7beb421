/*
 * Brings the rule text and the answer file into two lists of the same record type, which the
 * scorer then compares.
 */
#include "graders/media/paivel/paint_grader.h"

#include <string>

#include "graders/media/paivel/paint_matching.h"
#include "graders/media/paivel/paint_rule_text.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace paivel {

double GradePaint(const char* ruleText, const char* answerFolder) {
  PaintRecordList expected, candidate;
  // A null rule text is parsed as an empty one.
  ParsePaintRuleText(platform::text::LowerAscii(ruleText ? ruleText : ""), expected);

  std::string path = answerFolder ? answerFolder : "";
  // "D:\KS" and "D:\KS\" lead to the same file.
  if (!grading::EndsWithNoCase(path, "\\")) path += '\\';
  path += kPaintAnswerFile;
  // Tested before reading, so that the message is kept for a file that exists but cannot be read.
  if (!platform::fs::Exists(path)) return 0.0;
  std::string bytes;
  if (!platform::fs::ReadWholeFile(path, bytes)) {
    platform::ui::MessageBox(kCannotOpenAnswer);
    return 0.0;
  }
  ReadPaintAnswerFile(bytes, candidate);
  return ScorePaintOperations(expected, candidate);
}

}  // namespace paivel
