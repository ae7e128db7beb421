#include "grading/support/caller_key.h"

#include <array>
#include <string>

#include "platform/text/text.h"

namespace grading {

namespace {

// Each stored byte is the key's byte XOR kMask, so that the key does not
// stand in the library as plain text.
constexpr unsigned char kMask = 0x5A;
constexpr std::array<unsigned char, kCallerKeyLength> kStored = {
    0x12, 0x0B, 0x6D, 0x0E, 0x0C, 0x69, 0x11, 0x00, 0x63, 0x17,
    0x08, 0x16, 0x0D, 0x68, 0x02, 0x0A, 0x18, 0x6C, 0x14, 0x1F,
};

}  // namespace

const char* CallerKey() {
  static const std::array<char, kCallerKeyLength + 1> key = [] {
    std::array<char, kCallerKeyLength + 1> plain{};
    for (size_t i = 0; i < kCallerKeyLength; ++i) plain[i] = static_cast<char>(kStored[i] ^ kMask);
    return plain;
  }();
  return key.data();
}

bool CheckCallerKey(const char* key) {
  if (!key) return false;
  try {
    std::string upper = platform::text::UpperAscii(key);
    if (upper.size() != kCallerKeyLength) return false;
    for (size_t i = 0; i < kCallerKeyLength; ++i) {
      if (static_cast<unsigned char>(upper[i]) != (kStored[i] ^ kMask)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace grading
