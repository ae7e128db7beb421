// CSmtpServer: the simulated SMTP server of the mail questions. It accepts
// every command and every mail and delivers nothing; what matters is the
// operation log (smtp_oper.log), every entry coded with SwapNibbles and
// flushed: the received text of HELO, EHLO, RCPT and QUIT; for MAIL
// "HALDEN_MAIL_BEGIN\r\n" and the received text; after each mail's data its
// MailRecordLines and "HALDEN_MAIL_END\r\n".
//
// Each received packet is one unit; its first four bytes name the command
// (upper case only). After DATA everything up to the end of the data is
// mail text; the end (CR LF "." CR LF) is looked for in the accumulated
// text, so a terminator sent on its own is found. A mail larger than
// kMaxMailBytes ends the session.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/servers/session_listener.h"

namespace velmora::servers {

class CSmtpServer {
 public:
  static constexpr size_t kMaxMailBytes = 64u << 20;

  CSmtpServer() = default;
  ~CSmtpServer();

  static void SetLogFile(const std::string& path);
  // True when the text is shorter than 2048 characters and stored.
  bool SetServerName(const std::string& name);
  // 0 started; 1 already running, or the port could not be bound.
  int Start(const std::string& domain, int port, int listenPort);
  int IsRunning() const { return m_Running.load(); }
  // 8 when not running, else 0.
  int Stop();
  // Connections being served (tests wait for their logs to be complete).
  int SessionCount() const { return m_Listener.SessionCount(); }

 private:
  void Session(int socket);

  std::atomic<int> m_Running{0};
  std::atomic<int> m_Listening{0};
  std::string m_Domain;
  int m_FirstPort = 0;
  std::string m_ServerName;
  CSessionListener m_Listener;
};

}  // namespace velmora::servers
