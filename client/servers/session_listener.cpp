#include "client/servers/session_listener.h"

#include <cerrno>

#include "client/servers/net_socket.h"

namespace velmora::servers {

CSessionListener::~CSessionListener() {
  Stop();
  CloseSessions();
}

bool CSessionListener::Start(const char* name, uint16_t port, int backlog, Handler handler) {
  if (m_Listening.load()) return true;
  int fd = net::OpenListener(net::ServerAddress(), port, backlog);
  if (fd < 0) {
    net::ReportListenFailure(name, port, errno);
    return false;
  }
  m_Handler = std::move(handler);
  m_Socket = fd;
  m_Listening = true;
  try {
    m_Thread = std::thread(&CSessionListener::AcceptLoop, this);
  } catch (const std::system_error&) {
    m_Listening = false;
    net::CloseSocket(fd);
    m_Socket = -1;
    return false;
  }
  return true;
}

void CSessionListener::Stop() {
  m_Listening = false;
  if (m_Socket >= 0) net::ShutdownSocket(m_Socket);
  if (m_Thread.joinable()) m_Thread.join();
  if (m_Socket >= 0) net::CloseSocket(m_Socket);
  m_Socket = -1;
}

void CSessionListener::AcceptLoop() {
  for (;;) {
    int s = net::AcceptNext(m_Socket, m_Listening);
    if (s < 0) break;
    if (!m_Listening.load()) {
      net::CloseSocket(s);
      break;
    }
    {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Open.insert(s);
      ++m_Sessions;
    }
    try {
      std::thread(&CSessionListener::Serve, this, s).detach();
    } catch (const std::system_error&) {
      std::lock_guard<std::mutex> lock(m_Lock);
      m_Open.erase(s);
      --m_Sessions;
      net::CloseSocket(s);
    }
  }
}

void CSessionListener::Serve(int socket) {
  m_Handler(socket);
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Open.erase(socket);
  net::CloseSocket(socket);
  --m_Sessions;
  m_Cv.notify_all();
}

void CSessionListener::CloseSessions() {
  std::unique_lock<std::mutex> lock(m_Lock);
  for (int s : m_Open) net::ShutdownSocket(s);
  m_Cv.wait(lock, [this] { return m_Sessions.load() == 0; });
}

}  // namespace velmora::servers
