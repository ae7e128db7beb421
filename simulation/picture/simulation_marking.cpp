#include "simulation/picture/simulation_marking.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_text.h"
#include "simulation/picture/simul_description.h"

namespace pontrax {

namespace {

// The C library's reading of a leading decimal number (blanks, sign,
// digits, fraction, exponent), without the process locale; 0 for none.
double LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double v = 0.0;
  const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return negative ? -v : v;
}

}  // namespace

bool RuleTextOf(const char* rule, std::string* text) {
  if (rule) {
    *text = rule;
    return true;
  }
  std::string data;
  if (!platform::fs::ReadWholeFile("rule.TXT", data)) {
    platform::ui::MessageBox("Open <Rule.TXT> Error !");
    return false;
  }
  *text = std::string(data.c_str());
  return true;
}

double MarkSimulationLog(const char* rule, const char* logPath) {
  CSimulDescription description;
  description.logPath = logPath ? logPath : "";
  // A text that is no description is never worth full marks.
  if (!description.Parse(rule)) return 0.0;
  CSimulNode* root = description.GetRoot();
  CSimulNode* grading = description.FindNode("试题描述.阅卷描述");
  CSimulNode* lines = description.FindNode("试题描述.阅卷描述.文本");
  if (!root || !grading || !lines) return 1.0;

  CQbLogFile log;
  if (!log.Open(description.logPath.c_str(), true)) return 0.0;
  if (!log.ReadHeader()) {
    log.Close();
    return 0.0;
  }
  const int count = log.GetCount();
  const std::string* tagValue = root->GetAttribute("试题标记");
  const std::string tag = tagValue ? *tagValue : std::string();
  if (lines->GetTextLineCount() == 0) {
    log.Close();
    return 0.0;
  }
  // The records of this question, read once.
  std::vector<std::string> actions;
  std::vector<uint8_t> record;
  for (int i = 0; i < count; ++i) {
    if (!log.ReadRecord(i, record)) continue;
    if (!platform::text::EqualsNoCase(CQbLogFile::RecordId(record), tag)) continue;
    const std::string data = CQbLogFile::RecordData(record);
    actions.emplace_back(TrimSpaceTab(std::string_view(data.c_str())));
  }
  log.Close();

  // Summed wider than the weights, so that large weights do not overflow.
  long double total = 0.0L, score = 0.0L;
  for (const std::string& line : lines->textLines) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos || eq >= 100) continue;
    // A weight that is no finite, non-negative number counts 0, so that
    // the result stays a share between 0 and 1.
    double weight = LeadingNumber(std::string_view(line).substr(0, eq));
    if (!std::isfinite(weight) || weight < 0.0) weight = 0.0;
    const std::string_view expected = TrimSpaceTab(std::string_view(line).substr(eq + 1));
    total += weight;
    for (const std::string& action : actions) {
      if (platform::text::EqualsNoCase(action, expected)) {
        score += weight;
        break;
      }
    }
  }
  if (!(total > 0.0L)) return 0.0;
  return std::clamp(static_cast<double>(score / total), 0.0, 1.0);
}

}  // namespace pontrax
