#include "graders/media/nuvrek/export_rewrite.h"

namespace nuvrek {
namespace {

// The byte at i, or 0 past the end (the text's terminator).
char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

// Closes the character data section at the first byte that is not a line
// break or zero.
void CloseCdata(std::string& tail) {
  size_t i = 0;
  while (i < tail.size() && (tail[i] == '\n' || tail[i] == '\r' || tail[i] == '\0')) ++i;
  if (i >= tail.size()) return;
  const char a = At(tail, i), b = At(tail, i + 1), c = At(tail, i + 2);
  if (a != ']') {
    tail.insert(i, "]]>");
  } else if (b == ']') {
    if (c != '>') tail.insert(i + 2, ">");
  } else if (c != '>') {
    tail.insert(i + 1, "]>");
  } else {
    tail.insert(i, "]]>");
  }
}

}  // namespace

void StripMarkerLead(std::string& tail, std::string_view marker) {
  for (;;) {
    const size_t at = tail.find(marker);
    if (at == 0 || at == 4) {
      tail.erase(0, at + marker.size());
      continue;
    }
    const size_t stop = tail.find_first_of("\n]><");
    tail.erase(0, stop == std::string::npos ? tail.size() : stop);
    return;
  }
}

void RewriteExportedXml(std::string_view text, std::string_view marker, std::string& output) {
  if (marker.empty()) {
    output.append(text);
    return;
  }
  std::string rest(text);
  for (;;) {
    const size_t p = rest.find(marker);
    if (p == std::string::npos) {
      output.append(rest);
      return;
    }
    if (p >= 4) output.append(rest, 0, p - 4);
    std::string tail = rest.substr(p + marker.size());
    StripMarkerLead(tail, marker);
    CloseCdata(tail);
    rest.swap(tail);
  }
}

}  // namespace nuvrek
