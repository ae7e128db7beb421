/*
 * Reads, saves and resets the server address kept between <IP> and </IP> in a file of the program
 * folder, and looks up this machine's own IPv4 address. Reading demands a valid address between
 * the tags. Saving needs only the two tags, so a bad value can be replaced, but a file without
 * them has to be reset first.
 */
#include "client/app/server_address_file.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/fs/fs.h"

namespace client {

namespace {

// The whole text is kept so that saving can put back what surrounds the pair. The positions are
// usable only after ReadAddressText has returned true.
struct AddressText {
  std::string data;
  size_t open = 0, close = 0;  // positions of "<IP>" and "</IP>"
};

// The file's text with its pair; false when unusable.
bool ReadAddressText(const std::string& programFolder, AddressText* out) {
  if (!platform::fs::ReadWholeFile(programFolder + kServerAddressFile, out->data)) return false;
  if (out->data.find('\0') != std::string::npos) return false;
  out->open = out->data.find("<IP>");
  out->close = out->data.find("</IP>");
  return out->open != std::string::npos && out->close != std::string::npos;
}

bool IsDottedAddress(const std::string& value) {
  if (value.empty() || value.front() == '.' || value.back() == '.') return false;
  if (std::count(value.begin(), value.end(), '.') != 3) return false;
  return inet_addr(value.c_str()) != INADDR_NONE;
}

}  // namespace

bool IsServerAddress(std::string_view text) {
  // The character check comes first because inet_addr also accepts hexadecimal parts.
  return text.find_first_not_of("0123456789.") == std::string_view::npos && IsDottedAddress(std::string(text));
}

bool ParseServerAddressText(std::string_view data, std::string* address) {
  if (data.find('\0') != std::string_view::npos) return false;
  const size_t open = data.find("<IP>"), close = data.find("</IP>");
  if (open == std::string_view::npos || close == std::string_view::npos || close <= open + 3) return false;
  std::string value(data.substr(open + 4, close - open - 4));
  if (!IsDottedAddress(value)) return false;
  *address = value;
  return true;
}

bool ReadServerAddress(const std::string& programFolder, std::string* address) {
  std::string data;
  return platform::fs::ReadWholeFile(programFolder + kServerAddressFile, data) && ParseServerAddressText(data, address);
}

bool SaveServerAddress(const std::string& programFolder, const std::string& address) {
  // Only an address the next read accepts: anything else would break the
  // file (and end the client at its next connection).
  AddressText text;
  if (!IsServerAddress(address) || !ReadAddressText(programFolder, &text)) return false;
  const std::string before = text.data.substr(0, text.open);
  // The first "</IP>" may come before the first "<IP>"; the rest follows it.
  const std::string after = text.data.substr(text.close + 5);
  return platform::fs::WriteFileAtomic(programFolder + kServerAddressFile, before + "<IP>" + address + "</IP>" + after);
}

bool ResetServerAddressFile(const std::string& programFolder) {
  return platform::fs::WriteFileAtomic(programFolder + kServerAddressFile, "<IP>0.0.0.0</IP>");
}

bool GetLocalHostAddress(std::string* address, std::string* hostName) {
  // Both are filled only at the very end, so a failure leaves both empty.
  address->clear();
  hostName->clear();
  char name[256] = {};
  // The last byte is held back because a truncated name may come without its terminator.
  if (gethostname(name, sizeof name - 1) != 0) return false;
  addrinfo hints{};
  // Only IPv4 results are requested, which the cast to sockaddr_in below depends on. The first one
  // found is used.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return false;
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, dotted, sizeof dotted);
  freeaddrinfo(found);
  *address = dotted;
  *hostName = name;
  return true;
}

}  // namespace client
