/*
 * Works out the start mode from the command line. StartModeOf cuts out the marked part with
 * MarkedData and compares its two ends; for the practice markers it also reads the launch block
 * and tests the record against its checksum.
 */
#include "client/app/start_mode.h"

#include <cstdio>

#include "foundation/share/launch_checksum.h"
#include "foundation/share/share_text.h"

namespace client {

namespace {
std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}
bool Marked(std::string_view t, std::string_view open, std::string_view close) {
  return t.size() >= open.size() && t.substr(0, open.size()) == open && t.size() >= close.size() &&
         t.substr(t.size() - close.size()) == close;
}
}  // namespace

std::string MarkedData(std::string_view commandLine) {
  size_t start = commandLine.find("[HL");
  std::string_view t = start == std::string_view::npos ? commandLine : commandLine.substr(start);
  size_t last = t.rfind(']');
  t = last == std::string_view::npos ? std::string_view() : t.substr(0, last + 1);
  return std::string(Trim(t));
}

int StartModeOf(std::string_view commandLine, const std::function<std::string()>& readShare) {
  std::string text = MarkedData(commandLine);
  if (Marked(text, "[HLX]", "[HLY]")) {
    std::string shared = readShare ? readShare() : std::string();
    // A block that has text replaces the command line's data completely, so a block that fails the
    // check refuses the start even if the line alone would pass.
    if (!shared.empty()) text = foundation::DecodeShareText(shared);
    // Both markers off (a decoded text too short for them leaves nothing).
    std::string_view inner = text.size() >= 10 ? std::string_view(text).substr(5, text.size() - 10) : "";
    inner = Trim(inner);
    // Only the first comma splits, since the record has commas of its own. Without a comma the
    // whole text is the check and the record is empty.
    size_t comma = inner.find(',');
    std::string_view check = Trim(inner.substr(0, comma));
    std::string_view record = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", foundation::LaunchChecksum(record));
    // Compared as text, so a check written with leading zeros does not match.
    return check == Trim(digits) ? kModePractice : kModeRefusedPractice;
  }
  if (Marked(text, "[HLS]", "[HLE]")) return kModeReview;
  return kModeExam;
}

}  // namespace client
