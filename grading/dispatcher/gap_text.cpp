// Gap texts that the client leaves in shared memory for the rule texts.
#include <string>

#include "foundation/share/share_text.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/shm/shm.h"

namespace quillon {
namespace {

constexpr const char* kGapBlockName = "RDFyeltQhs84621495";
// A token ("HLGAP" and four characters) and its separator.
constexpr size_t kTokenAndSeparator = 10;

}  // namespace

std::string CMarkDispatcher::ReadShareMemText(const char* name) {
  if (name == nullptr || *name == 0) return {};
  return platform::shm::ReadText(name).value_or(std::string());
}

std::string CMarkDispatcher::LookUpGapText(const std::string& token) {
  if (token.empty()) return {};
  const std::string text = foundation::DecodeShareText(ReadShareMemText(kGapBlockName));
  size_t at = text.find(token);
  if (at == std::string::npos || at + kTokenAndSeparator > text.size()) return {};
  size_t start = at + kTokenAndSeparator;
  size_t end = text.find(']', start);
  if (end == std::string::npos) return {};
  return text.substr(start, end - start);
}

}  // namespace quillon
