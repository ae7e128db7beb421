/*
 * Turns a rule text into parsed lines: Load takes it from the caller or from a file the user
 * picks, and LoadBuffer cleans it, cuts it and hands the pieces to CRuleScriptLine::Parse. A load
 * starts by clearing the former one, so a failed load leaves the script empty and earlier pointers
 * from GetLine are no longer valid.
 */
#include "foundation/rules/rule_script.h"

#include <cstring>
#include <optional>

#include "platform/fs/fs.h"
#include "platform/ui/ui.h"

namespace foundation {

void CRuleScript::Clear() {
  m_Lines.clear();
  m_Rejected.clear();
  m_LineCount = 0;
}

CRuleScriptLine* CRuleScript::GetLine(int i) const {
  return (i >= 0 && i < m_LineCount) ? m_Lines[static_cast<size_t>(i)].get() : nullptr;
}

bool CRuleScript::Load(const char* text, int mode, RuleTokenSplit split) {
  Clear();
  if (text) return LoadBuffer(text, strnlen(text, kMaxBytes), mode, split);

  std::optional<std::string> path = platform::ui::CurrentQuestions().PickFile("*.TXT");
  if (!path) return false;
  std::optional<uint64_t> size = platform::fs::FileSize(*path);
  if (!size || *size > kMaxBytes) return false;
  std::string data;
  // The size is tested again on the bytes read, as the file may have changed since FileSize.
  if (!platform::fs::ReadWholeFile(*path, data) || data.size() > kMaxBytes) return false;
  if (data.find('\0') != std::string::npos) return false;
  return LoadBuffer(data.data(), data.size(), mode, split);
}

bool CRuleScript::LoadBuffer(const char* buffer, size_t size, int mode, RuleTokenSplit split) {
  // The working copy holds no NUL but its terminator, so each line is a C
  // text for the parser.
  std::string work(buffer, size);
  size_t nul = work.find('\0');
  if (nul != std::string::npos) work.resize(nul);
  for (char& c : work) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 1 && b <= 31 && b != '\r' && b != '\n') c = ' ';
  }

  size_t start = 0;
  while (start <= work.size() && m_LineCount < kMaxLines) {
    // CR LF gives an empty piece between the two bytes, which is passed over without counting as
    // rejected.
    size_t end = work.find_first_of("\r\n", start);
    if (end == std::string::npos) end = work.size();
    std::string line = work.substr(start, end - start);
    size_t comment = line.find("//");
    if (comment != 0 && !line.empty()) {
      // A rejected line leaves its object in this slot for the next line. With good, bad, good,
      // the third line is parsed into the object the second one used.
      if (m_Lines.size() <= static_cast<size_t>(m_LineCount)) m_Lines.push_back(std::make_unique<CRuleScriptLine>());
      if (m_Lines[static_cast<size_t>(m_LineCount)]->Parse(line.c_str(), mode, split)) {
        ++m_LineCount;
      } else {
        m_Rejected.push_back(std::move(line));
      }
    }
    start = end + 1;
  }
  // A line object left over from a rejected last parse is not a line.
  m_Lines.resize(static_cast<size_t>(m_LineCount));
  return m_LineCount > 0;
}

}  // namespace foundation
