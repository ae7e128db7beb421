/*
 * Wraps one grading run so that the caller gets a plain number even when marking throws. Mark
 * clears the score and stores the progress bar, then TryMark builds a marker on the stack,
 * publishes the verbose flag to the global that the marker reads, and copies score and log out
 * before the marker is destroyed.
 */
#include "graders/wordproc/kelvane/mark_kin_wps.h"

#include <new>

#include "graders/wordproc/kelvane/wps_marker.h"

// A failed allocation leaves m_pLogText null instead of throwing, so code that uses the text tests
// the pointer first.
CQbxMarkKinWps::CQbxMarkKinWps()
    : m_pLogText(new (std::nothrow) std::string()), m_LogLength(0), m_bVerbose(false), m_pProgress(nullptr), m_Score(0.0) {}

CQbxMarkKinWps::CQbxMarkKinWps(const CQbxMarkKinWps& other)
    : m_pLogText(new (std::nothrow) std::string(other.m_pLogText ? *other.m_pLogText : std::string())),
      m_LogLength(other.m_LogLength),
      m_bVerbose(other.m_bVerbose),
      m_pProgress(other.m_pProgress),
      m_Score(other.m_Score) {}

CQbxMarkKinWps& CQbxMarkKinWps::operator=(const CQbxMarkKinWps& other) {
  if (this == &other) return *this;
  if (m_pLogText && other.m_pLogText) *m_pLogText = *other.m_pLogText;
  m_LogLength = other.m_LogLength;
  m_bVerbose = other.m_bVerbose;
  m_pProgress = other.m_pProgress;
  m_Score = other.m_Score;
  return *this;
}

CQbxMarkKinWps::~CQbxMarkKinWps() { delete m_pLogText; }

unsigned long CQbxMarkKinWps::GetVersion() { return 0xFFFFFFFFul; }

void CQbxMarkKinWps::Test() {}

double CQbxMarkKinWps::Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  m_Score = 0.0;
  m_pProgress = progress;
  // This handler covers what the inner one in TryMark does not, such as a throw while the marker
  // is constructed.
  try {
    TryMark(ruleText, answerFolder);
  } catch (...) {
  }
  return m_Score;
}

void CQbxMarkKinWps::TryMark(const char* ruleText, const char* answerFolder) {
  kelvane::CQbxMarkWps marker;
  office::g_bShowMessages = m_bVerbose;
  try {
    m_Score = marker.MarkRules(ruleText, answerFolder, m_pProgress);
    if (m_pLogText) {
      *m_pLogText = marker.m_Log;
      m_LogLength = static_cast<int32_t>(m_pLogText->size());
    }
  } catch (...) {
  }
}
