// Fuzz target: the server address file's text (HLVMConfig.ini) and an
// announced address.
#include <cstdint>
#include <string>
#include <string_view>

#include <arpa/inet.h>

#include "client/app/server_address_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string address;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (client::ParseServerAddressText(text, &address)) {
    // An accepted value lies inside the input and parses as an address.
    if (address.size() > size || text.find(address) == std::string_view::npos) __builtin_trap();
    if (inet_addr(address.c_str()) == INADDR_NONE) __builtin_trap();
  }
  // An address the client would save is one the next read gives back.
  if (client::IsServerAddress(text)) {
    std::string back;
    if (!client::ParseServerAddressText("<IP>" + std::string(text) + "</IP>", &back) || back != text) __builtin_trap();
  }
  return 0;
}
