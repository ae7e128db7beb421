/*
 * Both directions use one order table: encoding reads plain[kOrder[i]], decoding writes to it.
 * "abcde" is padded to "abcde~~~" and becomes "cadb", "~e~~" and the count "3".
 */
#include "foundation/share/share_text.h"

namespace foundation {
namespace {

constexpr size_t kGroup = 4;
// Byte i of a scrambled group is byte kOrder[i] of the plain group.
constexpr size_t kOrder[kGroup] = {2, 0, 3, 1};
constexpr char kFiller = '~';

}  // namespace

std::string EncodeShareText(std::string_view text) {
  // The outer modulo turns 4 into 0 when the length is already a multiple of four.
  size_t filler = (kGroup - text.size() % kGroup) % kGroup;
  std::string plain(text);
  plain.append(filler, kFiller);
  std::string out(plain.size(), '\0');
  for (size_t g = 0; g < plain.size(); g += kGroup) {
    for (size_t i = 0; i < kGroup; ++i) out[g + i] = plain[g + kOrder[i]];
  }
  out += static_cast<char>('0' + filler);
  return out;
}

std::string DecodeShareText(std::string_view text) {
  if (text.empty() || (text.size() - 1) % kGroup != 0) return {};
  char count = text.back();
  if (count < '0' || count > '3') return {};
  size_t filler = static_cast<size_t>(count - '0');
  std::string_view body = text.substr(0, text.size() - 1);
  // Stops "3" with no body, where the resize below would wrap around.
  if (filler > body.size()) return {};
  std::string plain(body.size(), '\0');
  for (size_t g = 0; g < body.size(); g += kGroup) {
    for (size_t i = 0; i < kGroup; ++i) plain[g + kOrder[i]] = body[g + i];
  }
  // Filler goes by count alone, so text ending in "~" survives.
  plain.resize(plain.size() - filler);
  return plain;
}

}  // namespace foundation
