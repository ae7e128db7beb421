// CQbxMarkOther: Hestlor's exported class. The dispatcher builds one on
// its stack per Windows-operation question, sets m_bVerbose, calls MarkWin
// (rule text, answer folder, progress bar), copies the log text behind
// m_pLogText (m_LogLength bytes) and destroys the object.
//
// MarkWin runs a fresh CQbxMarkWindows under the rule-marker base with the
// message flag set to m_bVerbose (restored afterwards) and returns the
// fraction of the marks; an exception gives 0 and keeps the previous log.
// MarkHanZi is the character-overlap score of two texts; MarkNetXiaFQ
// grades browser and mail-client settings (a tenth of the weights earned).
#pragma once

#include <string>

#include "graders/office/hestlor/hestlor_export.h"

namespace platform::ui {
class ProgressBar;
}

class HESTLOR_API CQbxMarkOther {
 public:
  CQbxMarkOther();
  ~CQbxMarkOther();
  CQbxMarkOther(const CQbxMarkOther&) = delete;
  CQbxMarkOther& operator=(const CQbxMarkOther& other);

  unsigned long GetVersion() { return 1; }
  double MarkWin(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);
  double MarkHanZi(const char* standard, const char* answer);
  double MarkNetXiaFQ(const char* ruleText, const char* answerFolder);

  int m_LogLength;
  std::string* m_pLogText;
  bool m_bVerbose;

 protected:
  double MarkMyHanZi(const char* standard, const char* answer);
  int GetHanZiLen(const char* text);
};
