// CQbxMarkMsoXLS: the spreadsheet grader's exported class. The dispatcher
// builds one on its stack per question, sets m_bVerbose, calls Mark (rule
// text, answer folder, progress bar), copies the log text through
// m_pLogText / m_LogLength and destroys the object, which frees its log.
//
// Mark runs a fresh spreadsheet marker (CQbxMarkExcel) through the rule
// engine and returns the fraction of the question's marks (0.0 .. 1.0).
// Nothing thrown inside leaves Mark: the score then stays 0 and the log
// keeps its previous text. The member order and widths are the ones the
// dispatcher's stack object has.
#pragma once

#include <string>

#include "graders/office/tabrel/tabrel_export.h"

namespace platform::ui {
class ProgressBar;
}

class TABREL_API CQbxMarkMsoXLS {
 public:
  CQbxMarkMsoXLS();
  // Copies own their log text, so both copies can be destroyed.
  CQbxMarkMsoXLS(const CQbxMarkMsoXLS& other);
  ~CQbxMarkMsoXLS();
  CQbxMarkMsoXLS& operator=(const CQbxMarkMsoXLS& other);

  unsigned long GetVersion();
  // Self test of the spreadsheet named-constant tables (a box per mismatch).
  void Test();
  double Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);

  std::string* m_pLogText;
  int m_LogLength;
  bool m_bVerbose;
  double m_Score;

 protected:
  void TryMark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);
};
