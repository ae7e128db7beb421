/*
 * Runs one grading call through a marker that lives only for that call, and turns a failure into a
 * score.
 */
#include "graders/wordproc/grivel/mark_mso_word.h"

#include "graders/wordproc/grivel/word_marker.h"

CQbxMarkMsoWord::CQbxMarkMsoWord() : m_pProgress(nullptr), m_bVerbose(false), m_Score(0.0) {}

CQbxMarkMsoWord::~CQbxMarkMsoWord() = default;

void CQbxMarkMsoWord::Test() {}

unsigned long CQbxMarkMsoWord::GetVersion() { return 1; }

double CQbxMarkMsoWord::Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  // Cleared first, so a call that fails returns 0 and not the score of the preceding call.
  m_Score = 0.0;
  m_pProgress = progress;
  try {
    TryMark(ruleText, answerFolder);
  } catch (...) {
    // nothing may leave the library
  }
  return m_Score;
}

void CQbxMarkMsoWord::TryMark(const char* ruleText, const char* answerFolder) {
  wordproc::CQbxMarkWord marker;
  // The flag is global and has to be set before MarkRules, because the line marking reads it.
  office::g_bShowMessages = m_bVerbose;
  try {
    m_Score = marker.MarkRules(ruleText, answerFolder, m_pProgress);
  } catch (...) {
  }
}
