// Fuzz target: the scripted candidate's script. Every accepted step has a
// known verb, a choose step letters A to F only, and a path step no drive,
// no empty part and no "." or "..".
#include <cstdint>
#include <string>
#include <string_view>

#include "client/app/candidate_script.h"

namespace {
bool InsideFolder(const std::string& path) {
  if (path.empty() || path.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto steps = client::ParseCandidateScript(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!steps) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  for (const client::CandidateStep& s : *steps) {
    switch (s.kind) {
      case client::CandidateStep::kChoose:
        if (s.first.empty() || s.second.empty() || s.second.find_first_not_of("ABCDEF") != std::string::npos)
          __builtin_trap();
        break;
      case client::CandidateStep::kCopy:
      case client::CandidateStep::kMove:
        if (!InsideFolder(s.second)) __builtin_trap();
        [[fallthrough]];
      case client::CandidateStep::kWrite:
        if (!InsideFolder(s.first)) __builtin_trap();
        break;
      case client::CandidateStep::kHandIn: break;
    }
  }
  return 0;
}
