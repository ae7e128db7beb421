#include "client/servers/smtp_server.h"

#include <sys/socket.h>

#include <vector>

#include "client/servers/smtp_commands.h"
#include "client/servers/net_socket.h"
#include "client/servers/server_log.h"

namespace velmora::servers {
namespace {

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
  if (!m_Listener.Start("SMTP", static_cast<uint16_t>(listenPort), 10, [this](int s) { Session(s); })) {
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
  SmtpState state;
  net::SendAll(socket, kSmtpGreeting);
  for (bool end = false; !end;) {
    ssize_t n = recv(socket, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (const ServerOp& op : SmtpStep(state, std::string_view(buffer.data(), static_cast<size_t>(n)), kMaxMailBytes)) {
      if (op.kind == ServerOp::kSend) net::SendAll(socket, op.text);
      else if (op.kind == ServerOp::kLog) log.Write(op.text);
      else if (op.kind == ServerOp::kEnd) end = true;
    }
  }
  shutdown(socket, SHUT_RDWR);
}

}  // namespace velmora::servers
