/*
 * Implements the accept thread, the epoll worker loops and the start and stop sequence of
 * CEventServer. An accepted socket goes from AcceptThread through AddClient into one worker's
 * incoming list, and from there into that worker's own connection map. After that only this worker
 * touches it, so serving needs no lock. Serve collects a request until the derived class calls it
 * complete, and SendResponse sends the answer, resuming on later writable events. One stop event,
 * set once and left set until the threads are joined, ends the accept thread and the workers
 * alike.
 */
#include "client/servers/event_server.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <unordered_map>

namespace velmora::servers {

using Clock = std::chrono::steady_clock;

int CServerDiagnostics::LogEvent(const char*, const char*, const char*, int) { return 1; }

struct CEventServer::Connection {
  int socket = -1;
  std::string request;
  EventResponse response;
  // headSent and fileSent record how far the response has gone, so a send that would block resumes
  // at the same byte on the next event.
  size_t headSent = 0;
  uint64_t fileSent = 0;
  bool sending = false;
  bool watchingWrite = false;
  Clock::time_point deadline;
};

// The lock guards only incoming, which the accept thread fills; the connection map and buffer
// belong to the worker's thread. One buffer serves all its connections because received bytes are
// copied into the connection's request at once.
struct CEventServer::Worker {
  std::thread thread;
  std::atomic<bool> ended{false};
  int epoll = -1;
  net::StopEvent wake;  // readable while handed-over sockets wait
  std::mutex lock;
  std::vector<int> incoming;
  std::unordered_map<int, Connection> connections;
  std::vector<char> buffer;
};

// hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 2; 6
// stays 6 and 32 becomes 8.
int CEventServer::DefaultWorkerCount() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
}

CEventServer::~CEventServer() {
  // The owner calls Shutdown first; a thread object still joinable here
  // would end the process, so a forgotten Shutdown is made up for.
  if (m_Running.load() || m_AcceptThread.joinable() || !m_Workers.empty()) Shutdown();
}

void CEventServer::SignalReady(int state) {
  std::lock_guard<std::mutex> lock(m_ReadyLock);
  m_ReadyState = state;
  m_ReadyCv.notify_all();
}

// False covers both a timeout and a reported failure; Run tells them apart by m_ReadyState, still
// 0 after a timeout. The predicate also catches a signal given before the wait began.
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
  m_ReadyState = 0;

  // The workers first: the accept thread hands them connections at once.
  try {
    for (int i = 0; i < m_WorkerCount; ++i) {
      auto worker = std::make_shared<Worker>();
      worker->epoll = epoll_create1(EPOLL_CLOEXEC);
      if (worker->epoll < 0 || !worker->wake.valid()) throw std::system_error(errno, std::generic_category());
      worker->buffer.resize(kReceiveChunk);
      // The worker is stored before its thread starts, so if thread creation throws, StopWorkers
      // still closes its epoll descriptor and skips the join.
      Worker* raw = worker.get();
      m_Workers.push_back(std::move(worker));
      raw->thread = std::thread(&CEventServer::WorkerThread, this, raw);
    }
  } catch (const std::system_error& e) {
    LogEvent(kLogFile, "_beginthreadex(...) failure, for Helper Thread", "Run", e.code().value());
    StopWorkers();
    return 0;
  }

  try {
    m_AcceptThread = std::thread(&CEventServer::AcceptThread, this);
  } catch (const std::system_error& e) {
    LogEvent(kLogFile, "_beginthreadex(...) failure, for Launch Thread", "Run", e.code().value());
    StopWorkers();
    return 0;
  }
  if (!WaitReady()) {
    if (m_ReadyState == 0)
      LogEvent(kLogFile, "Unable to get response from Accept Thread withing specified Timeout ->", "Run", 30000);
    // After a timeout the accept thread may still come up and hand over connections, so it is
    // joined before StopWorkers clears the list that AddClient indexes.
    m_StopEvent.Set();
    m_AcceptThread.join();
    StopWorkers();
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
  SignalReady(1);

  int shortage = 0;  // the error of a shortage of descriptors or memory not yet logged
  for (;;) {
    net::Wait w = net::WaitFor(listener, false, m_StopEvent.fd(), -1);
    if (w == net::Wait::kStop) break;
    if (w == net::Wait::kError) {
      LogEvent(kLogFile, "WaitForMultipleObjects(...) failure", "AcceptThread", errno);
      break;
    }
    if (w != net::Wait::kReady) continue;
    // Everything waiting is taken at once.
    for (;;) {
      sockaddr_in sa{};
      socklen_t len = sizeof sa;
      // Serve reads until EAGAIN, so the accepted socket must be non-blocking; otherwise one idle
      // client would hold up its whole worker.
      int s = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (s < 0) {
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) break;
        const net::AcceptFailure failure = net::ClassifyAcceptError(error);
        if (failure == net::AcceptFailure::kPause) {
          // The connection stays queued and the listener ready: wait for
          // sessions to end and give descriptors back instead of spinning.
          // The shortage is logged once it has passed, as a report may
          // need a descriptor itself.
          shortage = error;
          net::PauseAccepting(m_StopEvent.fd());
          break;
        }
        if (error != EINTR && error != ECONNABORTED)
          LogEvent(kLogFile, "WSAAccept(...) failure", "AcceptThread", error);
        if (failure == net::AcceptFailure::kRetry) continue;
        break;
      }
      if (shortage != 0) LogEvent(kLogFile, "WSAAccept(...) failure", "AcceptThread", shortage);
      shortage = 0;
      net::SetNoDelay(s);
      std::string address = net::FormatAddress(sa.sin_addr.s_addr);
      if (AddClient(s, address.c_str(), sa.sin_port) == 0)
        LogEvent(kLogFile, "AddClient(...) failure", "AcceptThread", 0);
    }
  }
  net::CloseSocket(listener);
  // Set after the listener is closed, so whoever sees the flag knows this thread is done with the
  // port.
  m_AcceptEnded = true;
}

// Workers take turns: with three of them, connections 0, 1, 2, 3 go to workers 0, 1, 2, 0. The
// count rises before the handover so the worker's decrement cannot come first, and the socket is
// queued before the wake so the worker finds it.
int CEventServer::AddClient(int socket, const char* address, int port) {
  OnClientConnected(address, port);
  Worker& worker = *m_Workers[m_NextWorker++ % m_Workers.size()];
  ++m_ClientCount;
  {
    std::lock_guard<std::mutex> lock(worker.lock);
    worker.incoming.push_back(socket);
  }
  worker.wake.Set();
  return 1;
}

// A connection is watched for reading or for writing, not both, so input arriving during a send
// waits in the socket. The early return saves a system call when nothing changes.
void CEventServer::WatchFor(Worker& worker, Connection& c, bool write) {
  if (c.watchingWrite == write) return;
  epoll_event ev{};
  ev.events = write ? EPOLLOUT : EPOLLIN;
  ev.data.fd = c.socket;
  epoll_ctl(worker.epoll, EPOLL_CTL_MOD, c.socket, &ev);
  c.watchingWrite = write;
}

// Leaves the map entry to the caller, which must erase it. A response file is still open here if
// the connection ends in the middle of a send.
void CEventServer::CloseConnection(Connection& c) {
  net::CloseSocket(c.socket);
  if (c.response.file >= 0) close(c.response.file);
  c.response.file = -1;
  --m_ClientCount;
}

bool CEventServer::SendResponse(Worker& worker, Connection& c) {
  EventResponse& r = c.response;
  // An open file of 0 bytes does not count as following: MSG_MORE would then hold back the end of
  // the head for data that does not come.
  const bool fileFollows = r.file >= 0 && r.fileBytes > 0;
  // After a failed send: 1 try again, 0 wait until writable, -1 give up.
  auto failed = [&]() {
    if (errno == EINTR) return 1;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      WatchFor(worker, c, true);
      return 0;
    }
    LogEvent(kLogFile, "WSASend(...) failure", "ClientThread, Primary Send", errno);
    return -1;
  };
  while (c.headSent < r.head.size()) {
    size_t n = std::min(kSendChunk, r.head.size() - c.headSent);
    // With a file after it, the head leaves in the file's first segment.
    ssize_t sent = send(c.socket, r.head.data() + c.headSent, n, MSG_NOSIGNAL | (fileFollows ? MSG_MORE : 0));
    if (sent < 0) {
      int next = failed();
      if (next > 0) continue;
      // True keeps the connection until the socket is writable, false makes the caller close it.
      return next == 0;
    }
    c.headSent += static_cast<size_t>(sent);
  }
  while (fileFollows && c.fileSent < r.fileBytes) {
    // sendfile advances this local copy and not the file's own position, so fileSent alone decides
    // where the next call starts.
    off_t offset = static_cast<off_t>(c.fileSent);
    size_t n = static_cast<size_t>(std::min<uint64_t>(r.fileBytes - c.fileSent, 1u << 30));
    ssize_t sent = sendfile(c.socket, r.file, &offset, n);
    if (sent < 0) {
      int next = failed();
      if (next > 0) continue;
      return next == 0;
    }
    // A file cut short since its length was sent cannot be completed.
    if (sent == 0) return false;
    c.fileSent += static_cast<uint64_t>(sent);
  }
  // The total is capped to fit an int: 3 GiB sent is reported as 2147483647.
  OnDataSent(static_cast<int>(std::min<uint64_t>(c.headSent + c.fileSent, 0x7FFFFFFF)));
  if (r.file >= 0) close(r.file);
  // Cleared so that CloseConnection does not close the same number again, which another thread may
  // have been given since.
  r.file = -1;
  if (r.keepAlive == 0) return false;
  c.request.clear();
  c.response = EventResponse();
  c.sending = false;
  WatchFor(worker, c, false);
  return true;
}

bool CEventServer::Serve(Worker& worker, Connection& c, uint32_t events) {
  if (c.sending) {
    // epoll reports errors and hang-ups even when only EPOLLOUT was asked for.
    if (!(events & EPOLLOUT) && (events & (EPOLLERR | EPOLLHUP))) return false;
    return SendResponse(worker, c);
  }
  for (;;) {
    ssize_t n = recv(c.socket, worker.buffer.data(), worker.buffer.size(), 0);
    if (n == 0) return false;  // closed by the peer
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      LogEvent(kLogFile, "WSARecv(...) failure", "ClientThread", errno);
      return false;
    }
    c.request.append(worker.buffer.data(), static_cast<size_t>(n));
    if (!IsRequestComplete(c.request)) {
      // The limit applies only to incomplete requests. With a limit of 65536, a request of 90000
      // bytes that arrives whole in one receive is still served.
      if (c.request.size() > m_MaxRequest) return false;
      continue;
    }
    c.response = EventResponse();
    c.headSent = 0;
    c.fileSent = 0;
    // The response already sits in the connection, so a file opened before a 0 return is closed by
    // CloseConnection.
    if (ParseRequest(c.request, c.response) == 0) return false;
    c.sending = true;
    return SendResponse(worker, c);
  }
}

void CEventServer::WorkerThread(Worker* worker) {
  // send passes MSG_NOSIGNAL, but sendfile has no such flag, and SIGPIPE ends the process by
  // default.
  net::BlockBrokenPipeSignal();
  const int stopFd = m_StopEvent.fd();
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = stopFd;
  epoll_ctl(worker->epoll, EPOLL_CTL_ADD, stopFd, &ev);
  ev.data.fd = worker->wake.fd();
  epoll_ctl(worker->epoll, EPOLL_CTL_ADD, worker->wake.fd(), &ev);
  const auto wait = std::chrono::milliseconds(m_ClientWait);
  auto& connections = worker->connections;
  epoll_event events[128];

  for (bool stop = false; !stop;) {
    int timeout = -1;
    auto now = Clock::now();
    if (m_ClientWait > 0 && !connections.empty()) {
      auto first = Clock::time_point::max();
      for (const auto& [fd, c] : connections) first = std::min(first, c.deadline);
      // The cast drops fractions, so 4.6 ms left gives 4 + 1 = 5 and the wait ends after the
      // deadline instead of spinning just before it. The lower bound of 0 matters because
      // epoll_wait takes -1 as no timeout.
      timeout = static_cast<int>(
          std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count() + 1));
    }
    int n = epoll_wait(worker->epoll, events, 128, timeout);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      LogEvent(kLogFile, "WSAWaitForMultipleEvents(...) failure", "ClientThread", errno);
      break;
    }
    now = Clock::now();
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == stopFd) {
        stop = true;
        continue;
      }
      if (fd == worker->wake.fd()) {
        // Reset comes before the swap: a socket queued after the swap sets the event again,
        // whereas resetting last could erase that wake and strand the socket.
        worker->wake.Reset();
        std::vector<int> taken;
        {
          std::lock_guard<std::mutex> lock(worker->lock);
          taken.swap(worker->incoming);
        }
        for (int s : taken) {
          Connection& c = connections[s];
          c.socket = s;
          c.deadline = now + wait;
          epoll_event add{};
          add.events = EPOLLIN;
          add.data.fd = s;
          if (epoll_ctl(worker->epoll, EPOLL_CTL_ADD, s, &add) != 0) {
            CloseConnection(c);
            connections.erase(s);
          }
        }
        continue;
      }
      auto it = connections.find(fd);
      if (it == connections.end()) continue;
      // Any event renews the deadline, including progress in sending, so a long download is not
      // cut off while the client keeps reading.
      it->second.deadline = now + wait;
      if (!Serve(*worker, it->second, events[i].events)) {
        CloseConnection(it->second);
        connections.erase(it);
      }
    }
    if (m_ClientWait > 0) {
      // Connections silent for the client wait are closed.
      for (auto it = connections.begin(); it != connections.end();) {
        if (it->second.deadline > now) {
          ++it;
          continue;
        }
        CloseConnection(it->second);
        it = connections.erase(it);
      }
    }
  }
  for (auto& [fd, c] : connections) CloseConnection(c);
  connections.clear();
  {
    // Sockets handed over but never taken.
    std::lock_guard<std::mutex> lock(worker->lock);
    for (int s : worker->incoming) {
      net::CloseSocket(s);
      --m_ClientCount;
    }
    worker->incoming.clear();
  }
  worker->ended = true;
}

// Each epoll descriptor is closed only after its thread is joined, since the thread waits on it.
// The stop event stays set; Shutdown or the next Run resets it.
void CEventServer::StopWorkers() {
  m_StopEvent.Set();
  for (auto& w : m_Workers) {
    if (w->thread.joinable()) w->thread.join();
    if (w->epoll >= 0) close(w->epoll);
  }
  m_Workers.clear();
}

bool CEventServer::WaitEnded(std::atomic<bool>& flag, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!flag.load()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

int CEventServer::Shutdown() {
  if (!m_Running.load()) return 0;
  m_StopEvent.Set();
  int result = 1;
  bool ended = WaitEnded(m_AcceptEnded, 1000);
  // WaitEnded stands first in the expression so that each worker gets its own second even after an
  // earlier one timed out.
  for (auto& w : m_Workers) ended = WaitEnded(w->ended, 1000) && ended;
  if (!ended) {
    // Threads cannot be terminated safely; they are waited for instead.
    LogEvent(kLogFile, "WaitForMultipleObjects(...) timed out", "Shutdown", 0);
    result = 0;
  }
  if (m_AcceptThread.joinable()) m_AcceptThread.join();
  StopWorkers();
  m_StopEvent.Reset();
  // Cleared last, so a Run called during the shutdown is refused while the old threads still use
  // the members.
  m_Running = 0;
  return result;
}

}  // namespace velmora::servers
