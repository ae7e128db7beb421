#include "client/servers/smtp_commands.h"

#include "client/servers/mail_records.h"

namespace velmora::servers {

ServerOps SmtpStep(SmtpState& state, std::string_view unit, size_t maxMailBytes) {
  ServerOps ops;
  auto send = [&](std::string text) { ops.push_back({ServerOp::kSend, std::move(text)}); };
  auto log = [&](std::string text) { ops.push_back({ServerOp::kLog, std::move(text)}); };
  std::string_view word = unit.substr(0, 4);
  if (!state.inData && (word == "EHLO" || word == "HELO")) {
    send(kSmtpGreeting);
    log(std::string(unit));
  } else if (!state.inData && word == "MAIL") {
    log("HALDEN_MAIL_BEGIN\r\n");
    send("250 OK\r\n");
    log(std::string(unit));
  } else if (!state.inData && word == "RCPT") {
    send("250 OK\r\n");
    log(std::string(unit));
  } else if (!state.inData && word == "DATA") {
    send("354 End data with <CR><LF>.<CR><LF>\r\n");
    state.inData = true;
  } else if (!state.inData && word == "QUIT") {
    send("221 2.0.0 Bye\r\n");
    log(std::string(unit));
    ops.push_back({ServerOp::kEnd, {}});
  } else {
    // Mail data. The end may arrive in a packet of its own, so it is looked
    // for across the packet boundary.
    std::string& mail = state.mail;
    size_t from = mail.size() >= 4 ? mail.size() - 4 : 0;
    mail.append(unit);
    if (mail.size() > maxMailBytes) {
      ops.push_back({ServerOp::kEnd, {}});
      return ops;
    }
    std::string_view searchFrom = std::string_view(mail).substr(from);
    bool ended = searchFrom.find("\r\n.\r\n") != std::string_view::npos || (mail.size() == 3 && mail == ".\r\n");
    if (ended) {
      for (std::string& record : MailRecordLines(mail)) log(std::move(record));
      send("250 OK\r\n");
      mail.clear();
      log("HALDEN_MAIL_END\r\n");
      state.inData = false;
    }
  }
  return ops;
}

}  // namespace velmora::servers
