// CQbxMarkMsoWord: the Word grader's exported class. Mark grades one
// question (rule text, answer folder, progress bar) with a fresh Word
// marker and returns the sum of the line marks times 0.1, without a cap;
// nothing escapes it and no log is kept. m_bVerbose decides whether rule
// errors and line results are shown and Word is made visible.
#pragma once

#include "graders/wordproc/grivel/grivel_export.h"

namespace platform::ui {
class ProgressBar;
}

class GRIVEL_API CQbxMarkMsoWord {
 public:
  CQbxMarkMsoWord();
  ~CQbxMarkMsoWord();

  void Test();
  unsigned long GetVersion();
  double Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);

  platform::ui::ProgressBar* m_pProgress;
  bool m_bVerbose;
  double m_Score;

 protected:
  void TryMark(const char* ruleText, const char* answerFolder);
};
