// CQbxMarkOffice2K: the front the dispatcher links for Word 2000 and
// later. MarkWord forwards one Word question to Grivel (CQbxMarkMsoWord)
// with this object's verbose byte and returns Grivel's fraction. The log
// text always exists and stays empty (m_LogLength 0): the dispatcher reads
// it after every call.
#pragma once

#include <cstdint>
#include <string>

#include "graders/wordproc/orvel/orvel_export.h"

namespace platform::ui {
class ProgressBar;
}

class ORVEL_API CQbxMarkOffice2K {
 public:
  CQbxMarkOffice2K();
  ~CQbxMarkOffice2K();
  CQbxMarkOffice2K(const CQbxMarkOffice2K&) = delete;
  CQbxMarkOffice2K& operator=(const CQbxMarkOffice2K&) = delete;

  double MarkWord(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress);

  std::string* m_pLogText;
  int32_t m_LogLength;
  bool m_bVerbose;
};
