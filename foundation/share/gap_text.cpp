#include "foundation/share/gap_text.h"

#include "foundation/share/share_text.h"
#include "platform/shm/shm.h"

namespace foundation {

std::string GapValue(std::string_view entries, std::string_view token) {
  // The text of the first "[...]" holding the token (up to the end when the
  // "]" is missing); when none holds it, that of the last "[" looked at.
  std::string_view inside;
  for (size_t open = entries.find('['); open != std::string_view::npos;) {
    const size_t close = entries.find(']', open + 1);
    const size_t end = close == std::string_view::npos ? entries.size() : close;
    inside = entries.substr(open + 1, end - open - 1);
    if (inside.find(token) != std::string_view::npos) break;
    // A later "[" before the same end opens a tail of this text, which
    // cannot hold the token either: go straight to the last of them.
    const size_t last = entries.rfind('[', end - 1);
    inside = entries.substr(last + 1, end - last - 1);
    open = entries.find('[', last + 1);
  }
  std::string value(inside);
  const std::string key = std::string(token) + "|";
  if (const size_t at = value.find(key); at != std::string::npos) value.erase(at, key.size());
  return value;
}

std::optional<std::string> ReadGapText() {
  std::optional<std::string> block = platform::shm::ReadText("RDFyeltQhs84621495");
  if (!block) return std::nullopt;
  std::string text = DecodeShareText(*block);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

}  // namespace foundation
