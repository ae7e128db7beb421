#include "graders/webpage/drassik/mark_main_fpx.h"

#include <cstring>
#include <string>

#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/text/text.h"

namespace {

constexpr size_t kLongLog = 1020;
constexpr size_t kKeptOfLongLog = 1000;

// The first n bytes of text, or fewer so that no double-byte character is
// cut in two.
size_t CharacterBoundary(const std::string& text, size_t n) {
  size_t i = 0;
  while (i < n) {
    size_t step = platform::text::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return i;
}

}  // namespace

CQbxMarkMainFPX::CQbxMarkMainFPX() : m_pProgressCtrl(nullptr), m_bSpareFlag(false), m_bShowMessage(false) {
  std::memset(m_LogBuffer, 0, sizeof m_LogBuffer);
}

CQbxMarkMainFPX::~CQbxMarkMainFPX() = default;

CQbxMarkMainFPX& CQbxMarkMainFPX::operator=(const CQbxMarkMainFPX& other) {
  m_pProgressCtrl = other.m_pProgressCtrl;
  m_bSpareFlag = other.m_bSpareFlag;
  m_bShowMessage = other.m_bShowMessage;
  std::memcpy(m_LogBuffer, other.m_LogBuffer, sizeof m_LogBuffer);
  return *this;
}

double CQbxMarkMainFPX::GetMark(const char* ruleText, const char* answerFolder, const char* extraText) {
  double result = 0.0;
  std::string log;
  {
    CWebPageMarker engine;
    engine.m_pProgress = m_pProgressCtrl;
    engine.m_bSpareFlag = m_bSpareFlag;
    engine.m_bShowMessage = m_bShowMessage;
    try {
      result = engine.MarkRules(ruleText, answerFolder, extraText);
    } catch (const std::exception&) {
      // Nothing may leave the library: a failure the engine did not expect
      // means the answer cannot be graded.
      result = 10000.0;
    }
    log = engine.GetLog();
  }
  std::memset(m_LogBuffer, 0, sizeof m_LogBuffer);
  size_t keep = log.size() >= kLongLog ? CharacterBoundary(log, kKeptOfLongLog) : log.size();
  // A log shorter than 1020 bytes and NUL-free fits whole.
  std::memcpy(m_LogBuffer, log.data(), std::min(keep, sizeof m_LogBuffer - 1));
  return result;
}

const char* CQbxMarkMainFPX::GetLog() const { return m_LogBuffer; }
