// The start modes of Velmora, read from its command line: exam (100),
// paper review (200, data between "[HLS]" and "[HLE]"), practice (300, data
// between "[HLX]" and "[HLY]" whose launch record passes its check) and a
// refused practice start (1000).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace client {

enum StartMode : int { kModeExam = 100, kModeReview = 200, kModePractice = 300, kModeRefusedPractice = 1000 };

// The named shared memory that may carry the practice launch record.
inline constexpr const char* kLaunchShareName = "AKFcijmUgh02309278";

// The marked data of a command line: from the first "[HL" (the whole line
// without one) up to and including the last "]" (nothing without one),
// blanks trimmed at both ends.
std::string MarkedData(std::string_view commandLine);

// readShare gives the text of the launch block ("" when there is none); it
// is asked only for the practice markers.
int StartModeOf(std::string_view commandLine, const std::function<std::string()>& readShare);

}  // namespace client
