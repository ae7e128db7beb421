// Check.dll: the review password that the hand-in leaves in the question
// folder. Plain form: 50 fixed digits, the password (0 to 6 digits, empty
// for the default password), 50 more fixed digits; no terminator. Every
// byte is then scrambled on its own: XOR 0xA7, then rotated left by 3 bits.
// Whatever reads the file uses ReadCheckPassword.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace client {

// The scrambled file contents for a password (cut to its first 6 bytes).
std::string BuildCheckFile(std::string_view password);
// The password in a file's contents; nullopt when the contents are not of
// this form (wrong length, fixed texts not found, a non-digit password).
std::optional<std::string> ReadCheckPassword(std::string_view contents);
// Writes folder + "Check.dll" (a "\" added when the folder lacks one),
// replacing an existing file whole; false when it cannot be written.
bool WriteCheckFile(std::string folder, std::string_view password);

}  // namespace client
