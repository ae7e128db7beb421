// CQbxMarkKinWps: the WPS grader's exported class. Mark grades one question
// with a fresh WPS marker: the sum of the line marks times 0.1 (And groups
// only, no cap); nothing escapes it. The marker's log (a header line and
// one completion line per marked line) is kept in the object's own text.
#pragma once

#include <cstdint>
#include <string>

#include "graders/wordproc/kelvane/kelvane_export.h"

namespace platform::ui {
class ProgressBar;
}

class KELVANE_API CQbxMarkKinWps {
 public:
  CQbxMarkKinWps();
  CQbxMarkKinWps(const CQbxMarkKinWps& other);
  CQbxMarkKinWps& operator=(const CQbxMarkKinWps& other);
  virtual ~CQbxMarkKinWps();

  unsigned long GetVersion();
  void Test();
  double Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);

  std::string* m_pLogText;
  int32_t m_LogLength;
  bool m_bVerbose;
  platform::ui::ProgressBar* m_pProgress;
  double m_Score;

 protected:
  void TryMark(const char* ruleText, const char* answerFolder);
};
