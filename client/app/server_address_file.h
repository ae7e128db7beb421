// The server address file HLVMConfig.ini of the program folder: dotted
// IPv4 text between "<IP>" and "</IP>", with any text around the pair that
// stays when the address changes. Also this computer's host name and
// address as the server registers them.
#pragma once

#include <string>
#include <string_view>

namespace client {

inline constexpr const char* kServerAddressFile = "HLVMConfig.ini";

// The address; false when the file is missing, holds a zero byte, lacks
// the pair, or the value is not four dotted parts the system accepts
// ("255.255.255.255" is refused). programFolder ends in "\".
bool ReadServerAddress(const std::string& programFolder, std::string* address);
// The same check on the file's whole text.
bool ParseServerAddressText(std::string_view text, std::string* address);
// An address as the client writes one: digits and dots only, and one that
// the read accepts.
bool IsServerAddress(std::string_view text);
// Replaces the value between the first pair, keeping the text around it
// (atomic rewrite); false and the file untouched when the address is not
// one (IsServerAddress), or the file is missing, holds a zero byte or lacks
// the pair.
bool SaveServerAddress(const std::string& programFolder, const std::string& address);
// The whole file becomes "<IP>0.0.0.0</IP>".
bool ResetServerAddressFile(const std::string& programFolder);

// gethostname and its first IPv4 address as dotted text; false (both
// empty) when either fails.
bool GetLocalHostAddress(std::string* address, std::string* hostName);

}  // namespace client
