// The SMTP protocol of the simulated mail server as a pure function: one
// received packet and the session state in, replies and log entries out
// (ServerOps, in order), as CSmtpServer describes.
#pragma once

#include <string>
#include <string_view>

#include "client/servers/server_ops.h"

namespace velmora::servers {

struct SmtpState {
  bool inData = false;
  std::string mail;  // mail text received since DATA
};

inline constexpr const char* kSmtpGreeting = "220 HALDEN ESMTP Postfix\r\n";

// maxMailBytes: a mail growing beyond it ends the session.
ServerOps SmtpStep(SmtpState& state, std::string_view packet, size_t maxMailBytes);

}  // namespace velmora::servers
