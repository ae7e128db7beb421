// CQbxMarkMsoPPT: the presentation grader's exported class. The dispatcher
// builds one on its stack per question, sets m_bVerbose, calls Mark (rule
// text, answer folder, progress bar), copies the log through m_pLogText and
// m_LogLength and destroys the object.
//
// Mark returns the engine's fraction of the question's marks, 10000.0 when
// the answer exists but cannot be opened or an unexpected failure stopped
// the marking; such failures also append a dated line to
// RunTimeLogPPT.log in the answer folder.
#pragma once

#include <string>

#include "graders/office/pravell/pravell_export.h"

namespace platform::ui {
class ProgressBar;
}

class PRAVELL_API CQbxMarkMsoPPT {
 public:
  CQbxMarkMsoPPT();
  ~CQbxMarkMsoPPT();
  CQbxMarkMsoPPT(const CQbxMarkMsoPPT&) = delete;
  CQbxMarkMsoPPT& operator=(const CQbxMarkMsoPPT& other);

  double Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);
  // The library's version number (1), after a box naming it.
  int GetVersion();

  std::string* m_pLogText;
  int m_LogLength;
  unsigned char m_bVerbose;
  double m_Score;

 private:
  void TryMark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);
};

// Appends "<date> <tag>  <text>" and a line break to RunTimeLogPPT.log in
// folder (the root folder without one); failures are swallowed.
PRAVELL_API void AppendPptRunTimeLog(const char* folder, const char* tag, const std::string& text);
