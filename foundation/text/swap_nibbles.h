// The byte coding of the simulated servers' logs: every byte has its two
// 4-bit halves exchanged ((b << 4 | b >> 4) & 0xFF). Applying it twice gives
// the text back. The graders undo it with the same routine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// In place, up to the terminating zero (a zero byte stays zero).
inline void SwapNibbles(char* text) {
  if (!text) return;
  for (; *text; ++text) {
    auto b = static_cast<unsigned char>(*text);
    *text = static_cast<char>(static_cast<unsigned char>((b << 4) | (b >> 4)));
  }
}

// Every byte of a binary-safe text, returned as a new text.
inline std::string SwapNibbles(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    c = static_cast<char>(static_cast<unsigned char>((b << 4) | (b >> 4)));
  }
  return out;
}

}  // namespace foundation
