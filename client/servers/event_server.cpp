#include "client/servers/event_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <system_error>
#include <vector>

namespace velmora::servers {

int CServerDiagnostics::LogEvent(const char*, const char*, const char*, int) { return 1; }

CEventServer::~CEventServer() {
  // The owner calls Shutdown first; a thread object still joinable here
  // would end the process, so a forgotten Shutdown is made up for.
  if (m_Running.load() || m_AcceptThread.joinable() || m_HelperThread.joinable()) Shutdown();
}

void CEventServer::SignalReady(int state) {
  std::lock_guard<std::mutex> lock(m_ReadyLock);
  m_ReadyState = state;
  m_ReadyCv.notify_all();
}

bool CEventServer::WaitReady() {
  std::unique_lock<std::mutex> lock(m_ReadyLock);
  m_ReadyCv.wait_for(lock, std::chrono::milliseconds(m_StartTimeout), [this] { return m_ReadyState != 0; });
  return m_ReadyState == 1;
}

int CEventServer::Run(int port, int clientWaitMs) {
  if (m_Running.load()) {
    LogEvent(kLogFile, "_beginthreadex(...) failure, for Launch Thread", "Run", EBUSY);
    return 0;
  }
  if (!m_StopEvent.valid() || port <= 0 || port > 65535) return 0;
  m_Port = port;
  m_ClientWait = clientWaitMs < 0 ? 0 : clientWaitMs;
  m_StopEvent.Reset();
  m_AcceptEnded = false;
  m_HelperEnded = false;
  m_ReadyState = 0;

  try {
    m_AcceptThread = std::thread(&CEventServer::AcceptThread, this);
  } catch (const std::system_error& e) {
    LogEvent(kLogFile, "_beginthreadex(...) failure, for Launch Thread", "Run", e.code().value());
    return 0;
  }
  if (!WaitReady()) {
    if (m_ReadyState == 0)
      LogEvent(kLogFile, "Unable to get response from Accept Thread withing specified Timeout ->", "Run", 30000);
    m_StopEvent.Set();
    m_AcceptThread.join();
    m_StopEvent.Reset();
    return 0;
  }

  m_ReadyState = 0;
  try {
    m_HelperThread = std::thread(&CEventServer::HelperThread, this);
  } catch (const std::system_error& e) {
    LogEvent(kLogFile, "_beginthreadex(...) failure, for Helper Thread", "Run", e.code().value());
    m_StopEvent.Set();
    m_AcceptThread.join();
    m_StopEvent.Reset();
    return 0;
  }
  if (!WaitReady()) {
    LogEvent(kLogFile, "Unable to get response from Helper Thread within specified Timeout ->", "Run", 30000);
    m_StopEvent.Set();
    m_AcceptThread.join();
    m_HelperThread.join();
    m_StopEvent.Reset();
    return 0;
  }
  m_Running = 1;
  return 1;
}

void CEventServer::AcceptThread() {
  int listener = net::OpenListener(net::ServerAddress(), static_cast<uint16_t>(m_Port), SOMAXCONN, true);
  if (listener < 0) {
    int error = errno;
    net::ReportListenFailure(ServerName(), static_cast<uint16_t>(m_Port), error);
    LogEvent(kLogFile, "bind(...) failure", "AcceptThread", error);
    m_AcceptEnded = true;
    SignalReady(-1);
    return;
  }
  m_ListenSocket = listener;
  SignalReady(1);

  for (;;) {
    net::Wait w = net::WaitFor(listener, false, m_StopEvent.fd(), -1);
    if (w == net::Wait::kStop) break;
    if (w == net::Wait::kError) {
      LogEvent(kLogFile, "WaitForMultipleObjects(...) failure", "AcceptThread", errno);
      break;
    }
    if (w != net::Wait::kReady) continue;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    int s = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        LogEvent(kLogFile, "WSAAccept(...) failure", "AcceptThread", errno);
      continue;
    }
    net::SetNoDelay(s);
    std::string address = net::FormatAddress(sa.sin_addr.s_addr);
    if (AddClient(s, address.c_str(), sa.sin_port) == 0)
      LogEvent(kLogFile, "AddClient(...) failure", "AcceptThread", 0);
  }
  m_ListenSocket = -1;
  net::CloseSocket(listener);
  m_AcceptEnded = true;
}

int CEventServer::AddClient(int socket, const char* address, int port) {
  OnClientConnected(address, port);
  std::lock_guard<std::mutex> lock(m_ClientLock);
  auto* record = new ClientRecord{this, socket};
  try {
    ClientEntry entry;
    entry.thread = std::thread(&CEventServer::ClientThread, this, record);
    entry.id = entry.thread.get_id();
    m_Clients.push_back(std::move(entry));
    ++m_ClientCount;
  } catch (const std::system_error& e) {
    LogEvent(kLogFile, "_beginthreadex(...) failure", "AddClient", e.code().value());
    net::CloseSocket(socket);
    delete record;
  }
  return 1;
}

void CEventServer::ClientThread(ClientRecord* record) {
  const int sock = record->socket;
  std::string request, response;
  int keepAlive = 0;
  size_t offset = 0;
  bool pendingSend = false;
  std::vector<char> buffer(kReceiveChunk);

  // Sends from the current offset; false ends the connection, pendingSend
  // tells that the rest waits for the socket to become writable.
  auto sendRest = [&]() -> bool {
    while (offset < response.size()) {
      size_t n = std::min(kSendChunk, response.size() - offset);
      ssize_t sent = send(sock, response.data() + offset, n, MSG_NOSIGNAL);
      if (sent < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          pendingSend = true;
          return true;
        }
        LogEvent(kLogFile, "WSASend(...) failure", "ClientThread, Primary Send", errno);
        return false;
      }
      offset += static_cast<size_t>(sent);
    }
    pendingSend = false;
    return true;
  };
  // After a whole response: false ends the connection.
  auto finishResponse = [&]() -> bool {
    OnDataSent(static_cast<int>(offset));
    if (keepAlive == 0) return false;
    request.clear();
    response.clear();
    offset = 0;
    return true;
  };

  for (;;) {
    pollfd fds[2];
    fds[0] = {sock, static_cast<short>(pendingSend ? POLLOUT : POLLIN), 0};
    fds[1] = {m_StopEvent.fd(), POLLIN, 0};
    int r = poll(fds, 2, m_ClientWait > 0 ? m_ClientWait : -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      LogEvent(kLogFile, "WSAWaitForMultipleEvents(...) failure", "ClientThread", errno);
      break;
    }
    if (r == 0 || (fds[1].revents & POLLIN)) break;  // idle time-out or stop

    if (pendingSend) {
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
      if (!(fds[0].revents & POLLOUT)) continue;
      if (!sendRest()) break;
      if (pendingSend) continue;
      if (!finishResponse()) break;
      continue;
    }
    if (!(fds[0].revents & (POLLIN | POLLERR | POLLHUP))) continue;
    ssize_t n = recv(sock, buffer.data(), buffer.size(), 0);
    if (n == 0) break;  // closed by the peer
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      LogEvent(kLogFile, "WSARecv(...) failure", "ClientThread", errno);
      break;
    }
    request.append(buffer.data(), static_cast<size_t>(n));
    if (!IsRequestComplete(std::string(request))) {
      if (request.size() > m_MaxRequest) break;
      continue;
    }
    response.clear();
    offset = 0;
    if (ParseRequest(std::string(request), response, keepAlive) == 0) break;
    if (!sendRest()) break;
    if (pendingSend) continue;
    if (!finishResponse()) break;
  }
  RemoveClient(record);
}

void CEventServer::RemoveClient(ClientRecord* record) {
  net::CloseSocket(record->socket);
  std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> clientLock(m_ClientLock);
  delete record;
  for (auto it = m_Clients.begin(); it != m_Clients.end(); ++it) {
    if (it->id != self) continue;
    std::lock_guard<std::mutex> reaperLock(m_ReaperLock);
    m_Ended.push_back(std::move(it->thread));
    ++m_EndedCount;
    m_Clients.erase(it);
    --m_ClientCount;
    return;
  }
  LogEvent(kLogFile, "Thread not found in the list", "ClientThread", 0);
}

void CEventServer::ReapEnded() {
  std::list<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(m_ReaperLock);
    ended.swap(m_Ended);
    m_EndedCount = 0;
  }
  // Each thread has nothing left to do but return.
  for (auto& t : ended)
    if (t.joinable()) t.join();
}

void CEventServer::HelperThread() {
  SignalReady(1);
  while (net::WaitFor(m_StopEvent.fd(), false, -1, 100) == net::Wait::kTimeout) ReapEnded();
  m_HelperEnded = true;
}

bool CEventServer::WaitEnded(std::atomic<bool>& flag, int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int CEventServer::Shutdown() {
  if (!m_Running.load()) return 0;
  m_StopEvent.Set();
  int result = 1;
  if (!WaitEnded(m_AcceptEnded, 1000) || !WaitEnded(m_HelperEnded, 1000)) {
    // Threads cannot be terminated safely; they are waited for instead.
    LogEvent(kLogFile, "WaitForMultipleObjects(...) timed out", "Shutdown", 0);
    result = 0;
  }
  if (m_AcceptThread.joinable()) m_AcceptThread.join();
  if (m_HelperThread.joinable()) m_HelperThread.join();
  // Every connection thread also waits on the stop event.
  while (m_ClientCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ReapEnded();
  m_StopEvent.Reset();
  m_Running = 0;
  return result;
}

}  // namespace velmora::servers
