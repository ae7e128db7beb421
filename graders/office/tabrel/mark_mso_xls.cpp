// The spreadsheet grader's exported class (see mark_mso_xls.h).
#include "graders/office/tabrel/mark_mso_xls.h"

#include "graders/office/base/named_const_table.h"
#include "graders/office/tabrel/mark_excel.h"

// Wraps one run of CQbxMarkExcel per Mark call and keeps score and log in public members for the
// caller. Each object owns the string behind m_pLogText, so copying duplicates the text and never
// the pointer.
CQbxMarkMsoXLS::CQbxMarkMsoXLS() : m_pLogText(new std::string), m_LogLength(0), m_bVerbose(false), m_Score(0.0) {}

CQbxMarkMsoXLS::CQbxMarkMsoXLS(const CQbxMarkMsoXLS& other)
    : m_pLogText(new std::string(*other.m_pLogText)),
      m_LogLength(other.m_LogLength),
      m_bVerbose(other.m_bVerbose),
      m_Score(other.m_Score) {}

CQbxMarkMsoXLS::~CQbxMarkMsoXLS() { delete m_pLogText; }

CQbxMarkMsoXLS& CQbxMarkMsoXLS::operator=(const CQbxMarkMsoXLS& other) {
  if (this != &other) {
    *m_pLogText = *other.m_pLogText;
    m_LogLength = other.m_LogLength;
    m_bVerbose = other.m_bVerbose;
    m_Score = other.m_Score;
  }
  return *this;
}

unsigned long CQbxMarkMsoXLS::GetVersion() { return 1; }

void CQbxMarkMsoXLS::Test() { office::TestExcelConstTables(); }

double CQbxMarkMsoXLS::Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  m_Score = 0.0;
  // Catches what the inner try in TryMark does not cover, such as a throw while the marker is
  // being built.
  try {
    TryMark(ruleText, answerFolder, progress);
  } catch (...) {
  }
  return m_Score;
}

void CQbxMarkMsoXLS::TryMark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  tabrel::CQbxMarkExcel marker;
  office::g_bShowMessages = m_bVerbose;
  try {
    const double score = marker.MarkRules(ruleText, answerFolder, progress);
    // Stored before the log is copied: if that copy throws, the score still counts.
    m_Score = score;
    *m_pLogText = marker.m_Log;
    m_LogLength = static_cast<int>(m_pLogText->size());
  } catch (...) {
  }
}
