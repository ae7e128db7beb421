/*
 * Runs the marking of one question and turns its outcome, failures included, into a score and a
 * log text. Mark calls TryMark, where a local marker runs the rules and its log is copied to
 * m_pLogText and m_LogLength. A failure in the rules is caught in TryMark; one outside that block,
 * such as in building the marker, is caught in Mark. Both handlers replace the log with a fixed
 * message and append it to the log file.
 */
#include "graders/office/pravell/mark_mso_ppt.h"

#include <cstdio>

#include "graders/office/pravell/powerpoint_marker.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace {

constexpr char kTryMarkFailed[] = "TRYMARK异常。请求返回特殊值。";
constexpr char kMarkFailed[] = "::MARK异常。请求返回特殊值。";

}  // namespace

// The handlers of Mark and TryMark call this, so no exception may leave it. A line break is added
// when the text does not already end in one.
void AppendPptRunTimeLog(const char* folder, const char* tag, const std::string& text) {
  try {
    const platform::time::LocalTime t = platform::time::Now();
    char head[96];
    std::snprintf(head, sizeof head, "%04d.%02d.%02d %02d:%02d %s  ", t.year, t.month, t.day, t.hour, t.minute, tag);
    std::string line = head + text;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
    std::string path = folder ? folder : "\\";
    if (path.empty() || path.back() != '\\') path += '\\';
    path += "RunTimeLogPPT.log";
    platform::fs::File file;
    if (!file.Open(path, platform::fs::kAccessRead | platform::fs::kAccessWrite, platform::fs::kShareRead,
                   platform::fs::kOpenAlways))
      return;
    // kOpenAlways keeps an existing file, so without this move the new line would overwrite the
    // oldest ones.
    file.Seek(0, SEEK_END);
    file.Write(line.data(), line.size());
  } catch (...) {
  }
}

CQbxMarkMsoPPT::CQbxMarkMsoPPT() : m_pLogText(new std::string), m_bVerbose(0), m_Score(0.0) {}

CQbxMarkMsoPPT::~CQbxMarkMsoPPT() { delete m_pLogText; }

// Copies the text and not the pointer: each object deletes its own string, and a shared one would
// be deleted twice.
CQbxMarkMsoPPT& CQbxMarkMsoPPT::operator=(const CQbxMarkMsoPPT& other) {
  if (this != &other) {
    *m_pLogText = *other.m_pLogText;
    m_LogLength = other.m_LogLength;
    m_bVerbose = other.m_bVerbose;
    m_Score = other.m_Score;
  }
  return *this;
}

int CQbxMarkMsoPPT::GetVersion() {
  char text[64];
  std::snprintf(text, sizeof text, "Pravell %p", static_cast<void*>(text));
  platform::ui::MessageBox(text);
  return 1;
}

double CQbxMarkMsoPPT::Mark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  m_Score = 0.0;
  try {
    TryMark(ruleText, answerFolder, progress);
  } catch (...) {
    *m_pLogText = kMarkFailed;
    m_LogLength = static_cast<int>(m_pLogText->size());
    AppendPptRunTimeLog(answerFolder, "QuillonLog", *m_pLogText);
  }
  return m_Score;
}

void CQbxMarkMsoPPT::TryMark(const char* ruleText, const char* answerFolder, platform::ui::ProgressBar* progress) {
  office::g_bShowMessages = m_bVerbose != 0;
  // Its destructor closes the presentation and quits PowerPoint, after success and failure alike,
  // so the log has to be copied before this function ends.
  office::CQbxMarkPowerPoint marker;
  try {
    m_Score = marker.MarkRules(ruleText, answerFolder, progress);
    *m_pLogText = marker.m_Log;
    m_LogLength = static_cast<int>(m_pLogText->size());
  } catch (...) {
    m_Score = office::CQbxMarkBase::kCannotGrade;
    *m_pLogText = kTryMarkFailed;
    m_LogLength = static_cast<int>(m_pLogText->size());
    AppendPptRunTimeLog(answerFolder, "MarkPPT", *m_pLogText);
  }
}
