// CQbxMarkMainFPX: the web-page grader's exported class. The dispatcher
// builds one on its stack per question, calls GetMark (rule text, answer
// folder, "") and GetLog, copies the log and destroys the object.
//
// GetMark runs a fresh engine (CWebPageMarker) and returns its result
// unchanged: the gained share of the marks, 1.0 without marks, 0.0 for
// broken keywords, 10000.0 when the page cannot be opened. It keeps the
// engine's knowledge-point report in the 1024-byte log: whole when shorter
// than 1020 bytes, else its first 1000 bytes, never cutting a double-byte
// character in two. The layout (progress pointer, two flag bytes, the log)
// is the one the dispatcher's stack object has.
#pragma once

#include "graders/webpage/drassik/drassik_export.h"

namespace platform::ui {
class ProgressBar;
}

class DRASSIK_API CQbxMarkMainFPX {
 public:
  CQbxMarkMainFPX();
  ~CQbxMarkMainFPX();
  CQbxMarkMainFPX& operator=(const CQbxMarkMainFPX& other);

  double GetMark(const char* ruleText, const char* answerFolder, const char* extraText);
  const char* GetLog() const;

  platform::ui::ProgressBar* m_pProgressCtrl;
  bool m_bSpareFlag;
  bool m_bShowMessage;
  char m_LogBuffer[1024];
};
