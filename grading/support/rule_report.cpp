/*
 * Turns a rule's index, score and code into one line of text, and separately appends ready-made
 * text to a folder's pto.txt, retrying the open when it fails.
 */
#include "grading/support/rule_report.h"

#include "foundation/text/number_format.h"
#include "foundation/text/path_text.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"

namespace grading {

std::string FormatRuleReportLine(int index, double score, int code) {
  return std::to_string(index) + "\t" + foundation::FormatFixed(score, 0, 6) + "\t" + std::to_string(code) + "\n";
}

std::string RuleReportPath(std::string_view answerFolder) {
  std::string path(answerFolder);
  if (!foundation::EndsWithBackslash(path)) path += '\\';
  return path + "pto.txt";
}

bool AppendRuleReport(std::string_view answerFolder, std::string_view text) {
  namespace fs = platform::fs;
  std::string path = RuleReportPath(answerFolder);
  fs::File file;
  for (int attempt = 0; attempt < kRuleReportAttempts; ++attempt) {
    if (file.Open(path, fs::kAccessWrite, fs::kShareRead | fs::kShareWrite, fs::kOpenAlways)) break;
    platform::time::Sleep(kRuleReportPauseMs);
  }
  if (!file.IsOpen()) return false;
  // The seek to the end comes first because the open keeps existing contents; a short write
  // returns false but may leave part of the text in the file.
  bool written = file.Seek(0, 2) >= 0 && file.Write(text.data(), text.size()) == static_cast<int64_t>(text.size());
  file.Close();
  return written;
}

}  // namespace grading
