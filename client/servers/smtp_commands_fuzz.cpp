// Fuzz target: the SMTP session. The input is what a client sends, cut
// after every LF into the packets the server takes as units; mails are
// limited to 64 KiB so the limit is reached too.
#include <cstdint>
#include <string>

#include "client/servers/smtp_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::servers;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  SmtpState state;
  size_t at = 0;
  while (at < input.size()) {
    size_t lf = input.find('\n', at);
    size_t end = lf == std::string_view::npos ? input.size() : lf + 1;
    bool ended = false;
    for (const ServerOp& op : SmtpStep(state, input.substr(at, end - at), 64 * 1024)) {
      if (ended) __builtin_trap();
      if (op.kind == ServerOp::kEnd) ended = true;
    }
    // A mail beyond the limit ends the session.
    if (!ended && state.mail.size() > 64 * 1024) __builtin_trap();
    if (ended) break;
    at = end;
  }
  return 0;
}
