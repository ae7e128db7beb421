// The launch record that the practice shell hands Velmora for a practice.
//
// Fourteen fields joined by "," in this order: exam folder, candidate
// number, test settings, candidate number, candidate name, exam slot,
// start time, end time, environment text, IP address, computer name,
// environment number, paper key, environment number. Nothing is quoted, so
// a field that holds a comma would shift every field after it: such a
// record is refused. The wrapped text "[HLX]<check>,<record>[HLY]" carries
// LaunchChecksum of the record; the block holds it after EncodeShareText.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helpers/miradel/env_rule_records.h"

namespace corvane {

// The shared memory that carries the scrambled record to Velmora.
inline constexpr const char kLaunchShareName[] = "AKFcijmUgh02309278";
// The key with which the practice papers' texts are scrambled.
inline constexpr int kPracticePaperKey = 90;
inline constexpr const char kDefaultTestSets[] = "00122101111000000000000";
inline constexpr const char kPracticeCandidate[] = "2010010001";
inline constexpr const char kPracticeCandidateName[] = "考生";
inline constexpr const char kPracticeAddress[] = "127.0.0.1";
inline constexpr const char kPracticeComputer[] = "MyPC";
// What Velmora's command line carries: the practice markers around ten
// groups of digits (203 characters in all). Taken as the record only when
// the block holds nothing, and then its check fails.
extern const char kLaunchToken[];

struct LaunchRecord {
  std::string examFolder;  // as filled, not trimmed
  std::string testSets = kDefaultTestSets;
  std::string slot;
  std::string startTime, endTime;  // "%02d:%02d"
  std::string envText;             // field 9
  int32_t envNumber12 = 0;
  int32_t paperKey = kPracticePaperKey;
  int32_t envNumber14 = 0;
};

// The record's fields from the environment rule file's selected record.
LaunchRecord LaunchRecordFrom(const EnvRuleInfo& info, const EnvRuleEntry& entry, std::string testSets);

// The test settings of control.dat's text (nullopt: no readable file): the
// text between the first "<TESTSETS>" and the first "</TESTSETS>" of the
// trimmed, upper-cased file, trimmed; the default without both tags.
std::string TestSetsOf(const std::optional<std::string>& controlDat);

// The fourteen fields joined; nullopt when a field holds a comma.
std::optional<std::string> JoinLaunchRecord(const LaunchRecord& record);
// "[HLX]<LaunchChecksum(record)>,<record>[HLY]".
std::string WrapLaunchText(std::string_view record);

}  // namespace corvane
