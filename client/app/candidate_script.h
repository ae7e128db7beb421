// The script of the demo's scripted candidate (scripted_candidate.h runs
// it): UTF-8, one step a line; blank lines and lines starting with "#" are
// skipped.
//   choose <question tag> <letters>   e.g. "choose DX0001 B" (letters A-F)
//   copy <from> <to>                  files in the candidate folder
//   move <from> <to>
//   write <file> <text to end of line>
//   handin
// Paths are relative to the candidate (paper) folder, "\" or "/"
// separated; a drive, an absolute path, "." or ".." is refused. Texts come
// out GBK.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

struct CandidateStep {
  enum Kind { kChoose, kCopy, kMove, kWrite, kHandIn } kind = kHandIn;
  std::string first, second;  // GBK: tag and letters, from and to, file and text
  int line = 0;
};

// The steps of a script; nullopt with "line N: reason" in error.
std::optional<std::vector<CandidateStep>> ParseCandidateScript(std::string_view text, std::string* error);

}  // namespace client
