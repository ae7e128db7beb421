#include "foundation/share/gap_text.h"

#include "foundation/share/share_text.h"
#include "platform/shm/shm.h"

namespace foundation {

std::string GapValue(std::string_view entries, std::string_view token) {
  std::string inside;
  for (size_t open = entries.find('['); open != std::string_view::npos; open = entries.find('[', open + 1)) {
    const size_t close = entries.find(']', open + 1);
    inside = std::string(entries.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                                 : close - open - 1));
    if (inside.find(token) != std::string::npos) break;
  }
  const std::string key = std::string(token) + "|";
  if (const size_t at = inside.find(key); at != std::string::npos) inside.erase(at, key.size());
  return inside;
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
