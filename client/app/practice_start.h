// The start data of the two modes that run without the exam server: the
// paper review (thirteen fields between "[HLS]" and "[HLE]" on the command
// line) and the practice (the launch record that the practice shell leaves
// scrambled in the shared block "AKFcijmUgh02309278": fifteen fields
// between "[HLX]" and "[HLY]", the first its check value).
//
// Both fill the same three records and the paper key; every text field is
// trimmed and cut to its record field at a character boundary. The check
// value is not tested here (the start mode did that); these readers only
// refuse a text without its markers.
#pragma once

#include <string>
#include <string_view>

#include "client/db/exam_site_records.h"

namespace client {

struct StartRecords {
  EnvRuleInfo settings{};
  StudentInfoRecord candidate{};
  EnvRuleEntry entry{};  // stays zero in both modes
  int paperKey = 0;
};

// The review data of a command line; false without "[HLS]" … "[HLE]".
bool ParseReviewData(std::string_view commandLine, StartRecords* out);

// A plain launch text (already decoded); false without "[HLX]" … "[HLY]".
bool ParseLaunchText(std::string_view plain, StartRecords* out);

// The practice data: the launch block's text, decoded and parsed. False
// when the block is missing or empty, or its text has no markers.
bool ParsePracticeData(StartRecords* out);

}  // namespace client
