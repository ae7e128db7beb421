/*
 * Puts the marker classes and the text score behind one object; MarkWin and MarkNetXiaFQ turn
 * exceptions into a score of 0. MarkWin replaces the log text and its length together, while the
 * other marking calls leave both alone.
 */
#include "graders/office/hestlor/mark_other.h"

#include <memory>

#include "graders/office/hestlor/han_zi_score.h"
#include "graders/office/hestlor/mark_windows.h"
#include "graders/office/hestlor/net_result_marker.h"

CQbxMarkOther::CQbxMarkOther() : m_LogLength(0), m_pLogText(new std::string), m_bVerbose(false) {}

CQbxMarkOther::~CQbxMarkOther() { delete m_pLogText; }

// Copies the text into this object's own string; sharing the pointer would make both destructors
// delete it.
CQbxMarkOther& CQbxMarkOther::operator=(const CQbxMarkOther& other) {
  if (this == &other) return *this;
  m_LogLength = other.m_LogLength;
  m_bVerbose = other.m_bVerbose;
  *m_pLogText = *other.m_pLogText;
  return *this;
}

double CQbxMarkOther::MarkWin(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  const bool saved = office::g_bShowMessages;
  office::g_bShowMessages = m_bVerbose;
  double result = 0.0;
  try {
    auto marker = std::make_unique<hestlor::CQbxMarkWindows>();
    result = marker->MarkRules(ruleText, answerFolder, progress);
    *m_pLogText = marker->m_Log;
    m_LogLength = static_cast<int>(m_pLogText->size());
  } catch (...) {
    // Also clears a result already set when copying the log throws.
    result = 0.0;
  }
  // Reached on both paths because the catch swallows everything; the flag is global and would
  // otherwise keep this object's setting.
  office::g_bShowMessages = saved;
  return result;
}

double CQbxMarkOther::MarkHanZi(const char* standard, const char* answer) {
  return hestlor::MarkHanZi(standard, answer);
}

double CQbxMarkOther::MarkNetXiaFQ(const char* ruleText, const char* answerFolder) {
  try {
    hestlor::CNetResultMarker marker;
    marker.Run(ruleText ? ruleText : "", answerFolder ? answerFolder : "");
    return marker.m_dScore * 0.1;
  } catch (...) {
    return 0.0;
  }
}

double CQbxMarkOther::MarkMyHanZi(const char* standard, const char* answer) {
  return hestlor::MarkMyHanZi(standard, answer);
}

int CQbxMarkOther::GetHanZiLen(const char* text) { return hestlor::GetHanZiLen(text); }
