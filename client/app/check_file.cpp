/*
 * Builds, reads back and writes the check file. BuildCheckFile wraps the password in two fixed
 * digit texts and scrambles each byte; ReadCheckPassword undoes the bytes first and then accepts
 * the result only if length, both fixed texts and the digits fit.
 */
#include "client/app/check_file.h"

#include <cstdint>

#include "platform/fs/fs.h"

namespace client {
namespace {

constexpr std::string_view kHead = "73920518466130257894016283575019384627305918427360";
constexpr std::string_view kTail = "28194057362819405736201948375620193847562019384756";
constexpr uint8_t kMask = 0xA7;

// '0' (0x30) XOR 0xA7 is 0x97, which rotated left by 3 gives 0xBC.
char Scramble(char c) {
  const uint8_t b = static_cast<uint8_t>(c) ^ kMask;
  return static_cast<char>(static_cast<uint8_t>((b << 3) | (b >> 5)));
}

// Reverses the steps in opposite order: 0xBC rotated right by 3 is 0x97, and the XOR then gives
// 0x30.
char Unscramble(char c) {
  const uint8_t b = static_cast<uint8_t>(c);
  return static_cast<char>(static_cast<uint8_t>((b >> 3) | (b << 5)) ^ kMask);
}

}  // namespace

std::string BuildCheckFile(std::string_view password) {
  std::string plain;
  plain.append(kHead).append(password.substr(0, 6)).append(kTail);
  for (char& c : plain) c = Scramble(c);
  return plain;
}

std::optional<std::string> ReadCheckPassword(std::string_view contents) {
  // Accepts 100 to 106 bytes; the lower bound also keeps the two fixed texts from overlapping.
  if (contents.size() < kHead.size() + kTail.size() || contents.size() > kHead.size() + kTail.size() + 6)
    return std::nullopt;
  std::string plain(contents);
  for (char& c : plain) c = Unscramble(c);
  if (plain.compare(0, kHead.size(), kHead) != 0 || plain.compare(plain.size() - kTail.size(), kTail.size(), kTail) != 0)
    return std::nullopt;
  std::string password = plain.substr(kHead.size(), plain.size() - kHead.size() - kTail.size());
  for (char c : password)
    if (c < '0' || c > '9') return std::nullopt;
  return password;
}

bool WriteCheckFile(std::string folder, std::string_view password) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return platform::fs::WriteFileAtomic(folder + "Check.dll", BuildCheckFile(password));
}

}  // namespace client
