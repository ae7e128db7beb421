/*
 * Builds the text that carries a practice's settings. LaunchRecordFrom takes values from the rule
 * file's structures, with a settings text such as TestSetsOf yields; JoinLaunchRecord puts them in
 * their fixed order among the practice constants, and WrapLaunchText adds the check and the
 * markers. The functions share no state, and a record that could not be joined has no text to
 * wrap.
 */
#include "shell/corvane/launch_record.h"

#include <cstdio>
#include <cstring>

#include "foundation/share/launch_checksum.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace corvane {

const char kLaunchToken[] =
    "[HLX]374435315100326915-8050656675245407965-271871524954335662-3120357860302788968-057247181432460437-"
    "1884144634413912813-989379026995708907-4756122007618856581-263986746938200338-721103985971354421[HLY]";
// sizeof counts the closing zero, hence the - 1; a token of another length stops the build.
static_assert(sizeof kLaunchToken - 1 == 203);

namespace {

// A fixed-width text field up to its zero (or its width).
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::string Trim(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

std::string Clock(int32_t hour, int32_t minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

}  // namespace

// The paper key keeps its default here. The numbers in the names differ between the two sides:
// EnvValue11 fills envNumber12 and EnvValue24 fills envNumber14.
LaunchRecord LaunchRecordFrom(const EnvRuleInfo& info, const EnvRuleEntry& entry, std::string testSets) {
  LaunchRecord r;
  r.examFolder = FieldText(info.PaperFolder, 128);
  r.testSets = std::move(testSets);
  r.slot = FieldText(entry.TestCCID, 10);
  r.startTime = Clock(entry.SceneValue5, entry.SceneValue6);
  r.endTime = Clock(entry.SceneValue7, entry.SceneValue8);
  r.envText = FieldText(info.EnvText20, 48);
  r.envNumber12 = info.EnvValue11;
  r.envNumber14 = info.EnvValue24;
  return r;
}

std::string TestSetsOf(const std::optional<std::string>& controlDat) {
  if (!controlDat) return kDefaultTestSets;
  // Upper-casing lets the tags match in any case, but it also changes the value returned: 01a
  // between the tags comes back as 01A.
  const std::string text = platform::text::UpperAscii(Trim(*controlDat));
  static constexpr std::string_view kOpen = "<TESTSETS>", kClose = "</TESTSETS>";
  const size_t open = text.find(kOpen), close = text.find(kClose);
  if (open == std::string::npos || close == std::string::npos) return kDefaultTestSets;
  // From here on the default no longer applies: two tags with only blanks between them give an
  // empty text.
  const size_t from = open + kOpen.size();
  // A closing tag before the opening one leaves nothing between them.
  return close > from ? Trim(std::string_view(text).substr(from, close - from)) : std::string();
}

std::optional<std::string> JoinLaunchRecord(const LaunchRecord& r) {
  const std::string fields[] = {r.examFolder,
                                kPracticeCandidate,
                                r.testSets,
                                kPracticeCandidate,
                                kPracticeCandidateName,
                                r.slot,
                                r.startTime,
                                r.endTime,
                                r.envText,
                                kPracticeAddress,
                                kPracticeComputer,
                                std::to_string(r.envNumber12),
                                std::to_string(r.paperKey),
                                std::to_string(r.envNumber14)};
  std::string record;
  for (const std::string& field : fields) {
    if (field.find(',') != std::string::npos) return std::nullopt;
    // Comparing addresses finds the first field whatever its text. Testing the record for
    // emptiness instead would lose the comma after an empty exam folder and shift the later
    // fields.
    if (&field != &fields[0]) record += ',';
    record += field;
  }
  return record;
}

// The check is taken over the bare record, without the markers or the comma added here. If the
// record a,b had the check 7, the result would be [HLX]7,a,b[HLY].
std::string WrapLaunchText(std::string_view record) {
  return "[HLX]" + std::to_string(foundation::LaunchChecksum(record)) + "," + std::string(record) + "[HLY]";
}

}  // namespace corvane
