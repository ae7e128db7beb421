#include "client/servers/smtp_server.h"

#include <sys/socket.h>

#include <vector>

#include "client/servers/mail_records.h"
#include "client/servers/net_socket.h"
#include "client/servers/server_log.h"

namespace velmora::servers {
namespace {

constexpr const char* kGreeting = "220 HALDEN ESMTP Postfix\r\n";
constexpr size_t kReceiveSize = 10240;

std::mutex& PathLock() {
  static std::mutex lock;
  return lock;
}

std::string& LogPath() {
  static std::string path;
  return path;
}

}  // namespace

CSmtpServer::~CSmtpServer() {
  Stop();
  m_Listener.CloseSessions();
}

void CSmtpServer::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(PathLock());
  LogPath() = path;
}

bool CSmtpServer::SetServerName(const std::string& name) {
  if (name.size() >= 2048) return false;
  m_ServerName = name;
  return true;
}

int CSmtpServer::Start(const std::string& domain, int port, int listenPort) {
  if (m_Running.load()) return 1;
  if (listenPort <= 0 || listenPort > 65535) return 1;
  m_Domain = domain;
  m_FirstPort = port;
  m_Running = 1;
  if (!m_Listener.Start(static_cast<uint16_t>(listenPort), 10, [this](int s) { Session(s); })) {
    m_Running = 0;
    return 1;
  }
  m_Listening = 1;
  return 0;
}

int CSmtpServer::Stop() {
  if (!m_Running.load()) return 8;
  m_Running = 0;
  m_Listening = 0;
  m_Listener.Stop();
  return 0;
}

void CSmtpServer::Session(int socket) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(PathLock());
    path = LogPath();
  }
  CCodedLog log;
  if (!path.empty() && !log.Open(path)) {
    shutdown(socket, SHUT_RDWR);
    return;
  }
  std::vector<char> buffer(kReceiveSize);
  std::string mail;
  bool inData = false;
  net::SendAll(socket, kGreeting);
  for (;;) {
    ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view unit(buffer.data(), static_cast<size_t>(n));
    std::string_view word = unit.substr(0, 4);
    if (!inData && (word == "EHLO" || word == "HELO")) {
      net::SendAll(socket, kGreeting);
      log.Write(unit);
    } else if (!inData && word == "MAIL") {
      log.Write("HALDEN_MAIL_BEGIN\r\n");
      net::SendAll(socket, "250 OK\r\n");
      log.Write(unit);
    } else if (!inData && word == "RCPT") {
      net::SendAll(socket, "250 OK\r\n");
      log.Write(unit);
    } else if (!inData && word == "DATA") {
      net::SendAll(socket, "354 End data with <CR><LF>.<CR><LF>\r\n");
      inData = true;
    } else if (!inData && word == "QUIT") {
      net::SendAll(socket, "221 2.0.0 Bye\r\n");
      log.Write(unit);
      break;
    } else {
      // Mail data. The end may arrive in a packet of its own, so it is
      // looked for across the packet boundary.
      size_t from = mail.size() >= 4 ? mail.size() - 4 : 0;
      mail.append(unit);
      if (mail.size() > kMaxMailBytes) break;
      std::string_view searchFrom = std::string_view(mail).substr(from);
      bool ended = searchFrom.find("\r\n.\r\n") != std::string_view::npos ||
                   (mail.size() == 3 && mail == ".\r\n");
      if (ended) {
        WriteMailRecords(mail, log);
        net::SendAll(socket, "250 OK\r\n");
        mail.clear();
        log.Write("HALDEN_MAIL_END\r\n");
        inData = false;
      }
    }
  }
  shutdown(socket, SHUT_RDWR);
}

}  // namespace velmora::servers
