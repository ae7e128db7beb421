/*
 * Turns a text into hexadecimal cipher text or back, one 8-byte block at a time. Both directions
 * share the key setup, then work on a zero-padded copy of the input, and out is filled from that
 * copy. No state is kept between calls.
 */
#include "helpers/kestrin/kestrin.h"

#include <cstring>
#include <vector>

#include "helpers/kestrin/des_cipher.h"

namespace {

constexpr size_t kKeyBytes = 16;
constexpr size_t kBlock = 8;

// The -1 lies outside 0 to 15, so a caller needs to test only the sign.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Rounds up to whole blocks: 0 stays 0, 5 gives 8, 8 stays 8 and 9 gives 16.
size_t Padded(size_t length) { return (length + kBlock - 1) / kBlock * kBlock; }

}  // namespace

extern "C" bool Kestrin(char* out, const char* in, const char* key, int32_t mode) {
  if (out == nullptr) return false;
  // Emptied first so that each later refusal leaves an empty text. For the same reason out must
  // not be the buffer of in or key.
  out[0] = '\0';
  if (in == nullptr) in = "";
  if (key == nullptr) key = "";

  uint8_t keyBytes[kKeyBytes] = {};
  for (size_t i = 0; i < kKeyBytes && key[i] != '\0'; ++i) keyBytes[i] = static_cast<uint8_t>(key[i]);
  const kestrin::CTripleDes cipher(keyBytes);

  if (mode == 1) {
    size_t length = std::strlen(in);
    std::vector<uint8_t> data(Padded(length), 0);
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes.
    if (length > 0) std::memcpy(data.data(), in, length);
    static const char kDigits[] = "0123456789ABCDEF";
    char* o = out;
    for (size_t b = 0; b < data.size(); b += kBlock) {
      cipher.Encipher(data.data() + b);
      for (size_t i = b; i < b + kBlock; ++i) {
        *o++ = kDigits[data[i] >> 4];
        *o++ = kDigits[data[i] & 0x0F];
      }
    }
    *o = '\0';
    return true;
  }

  size_t digits = std::strlen(in);
  if (digits % 2 != 0) return false;
  // Ten digits are 5 bytes and give one block, whose last 3 bytes stay zero.
  std::vector<uint8_t> data(Padded(digits / 2), 0);
  for (size_t i = 0; i < digits; i += 2) {
    int high = HexValue(in[i]), low = HexValue(in[i + 1]);
    // Nothing has been copied to out yet, so a bad digit late in the text still leaves it empty.
    if (high < 0 || low < 0) return false;
    data[i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
  for (size_t b = 0; b < data.size(); b += kBlock) cipher.Decipher(data.data() + b);
  if (!data.empty()) std::memcpy(out, data.data(), data.size());
  out[data.size()] = '\0';
  return true;
}
