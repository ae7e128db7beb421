// Fuzz target: the server's version reply (database name and paper key).
#include <cstdint>
#include <string_view>

#include "client/app/server_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reply = client::ParseVersionReply(text);
  if (reply.has_value() != (text.find(",,") != std::string_view::npos)) __builtin_trap();
  // The database name is the text's own beginning, up to its first comma.
  if (reply && (!text.starts_with(reply->database) || reply->database.find(',') != std::string::npos))
    __builtin_trap();
  return 0;
}
