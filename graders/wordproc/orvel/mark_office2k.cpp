/*
 * Creates a fresh grader for each Word question, so no marking state passes from one call to the
 * next; this object keeps only the verbose flag and its log fields.
 */
#include "graders/wordproc/orvel/mark_office2k.h"

#include <new>

#include "graders/wordproc/grivel/mark_mso_word.h"

CQbxMarkOffice2K::CQbxMarkOffice2K()
    : m_pLogText(new (std::nothrow) std::string()), m_LogLength(0), m_bVerbose(false) {}

CQbxMarkOffice2K::~CQbxMarkOffice2K() { delete m_pLogText; }

double CQbxMarkOffice2K::MarkWord(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  CQbxMarkMsoWord grader;
  grader.m_bVerbose = m_bVerbose;
  double result = grader.Mark(ruleText, answerFolder, progress);
  m_LogLength = 0;  // Grivel keeps no log
  return result;
}
