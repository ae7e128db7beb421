#include "client/app/practice_start.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/app/server_requests.h"
#include "client/app/start_mode.h"
#include "client/db/sql_format.h"
#include "client/examscreen/screen/question_list.h"
#include "foundation/share/share_text.h"
#include "platform/shm/shm.h"

namespace client {

namespace {

using velmora::examscreen::SetField;

// The text from the first open marker through the first close marker after
// it, trimmed, without the markers and trimmed again; false without both.
bool Unwrap(std::string_view text, std::string_view open, std::string_view close, std::string* inner) {
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return false;
  const size_t end = text.find(close, start + open.size());
  if (end == std::string_view::npos) return false;
  *inner = db::TrimBlanks(text.substr(start + open.size(), end - start - open.size()));
  return true;
}

// commas fields each ended by a ","; the rest is the last field. When the
// commas run out, the remaining fields are empty and the rest stays whole.
std::vector<std::string> SplitFields(std::string_view text, int commas) {
  std::vector<std::string> fields;
  for (int i = 0; i < commas; ++i) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) {
      fields.emplace_back();
      continue;
    }
    fields.emplace_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  fields.emplace_back(text);
  return fields;
}

int Decimal(const std::string& field) { return static_cast<int>(std::strtol(db::TrimBlanks(field).c_str(), nullptr, 10)); }

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  SetField(field, N, db::TrimBlanks(text));
}

// The eleven texts both modes carry in the same order, from fields[at].
void StoreTexts(const std::vector<std::string>& f, size_t at, StartRecords* r) {
  Put(r->settings.PaperFolder, f[at]);
  Put(r->settings.ExamID, f[at + 1]);
  Put(r->settings.TestSets, f[at + 2]);
  Put(r->candidate.ExamineeID, f[at + 3]);
  Put(r->candidate.ExamineeName, f[at + 4]);
  Put(r->candidate.TestCCID, f[at + 5]);
  Put(r->candidate.StartTime, f[at + 6]);
  Put(r->candidate.EndTime, f[at + 7]);
  Put(r->settings.EnvText20, f[at + 8]);
  Put(r->candidate.IpAddr, f[at + 9]);
  Put(r->candidate.WSDirect, f[at + 10]);
}

}  // namespace

bool ParseReviewData(std::string_view commandLine, StartRecords* out) {
  std::string inner;
  if (!Unwrap(commandLine, "[HLS]", "[HLE]", &inner)) return false;
  *out = StartRecords{};
  const std::vector<std::string> f = SplitFields(inner, 12);
  StoreTexts(f, 0, out);
  out->paperKey = Decimal(f[11]) - kPaperKeyOffset;
  out->settings.EnvValue11 = std::max(0, Decimal(f[12]));
  return true;
}

bool ParseLaunchText(std::string_view plain, StartRecords* out) {
  std::string inner;
  if (!Unwrap(plain, "[HLX]", "[HLY]", &inner)) return false;
  *out = StartRecords{};
  const std::vector<std::string> f = SplitFields(inner, 14);  // f[0] is the check value
  StoreTexts(f, 1, out);
  out->settings.EnvValue11 = std::max(0, Decimal(f[12]));
  out->paperKey = Decimal(f[13]);
  out->settings.EnvValue24 = Decimal(f[14]);
  return true;
}

bool ParsePracticeData(StartRecords* out) {
  const std::string shared = platform::shm::ReadText(kLaunchShareName).value_or(std::string());
  if (shared.empty()) return false;
  return ParseLaunchText(foundation::DecodeShareText(shared), out);
}

}  // namespace client
