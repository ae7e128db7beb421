/*
 * Wraps IPv4 TCP sockets, waiting and a stop signal for the servers. A server opens a listener,
 * takes clients through the accept loop, which sorts errors into retry, pause and end, and sends
 * with the full-length sender. Addresses stay in network byte order throughout, ports are in host
 * order, and failures are reported by return value, mostly with errno left for the caller.
 * Shutting a listener down is what releases a thread blocked in accept.
 */
#include "client/servers/net_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::servers::net {

uint32_t ServerAddress() {
  // An unset, empty or unparsable setting falls back to loopback, so a mistyped address does not
  // expose the server on other interfaces.
  const char* setting = std::getenv("VELMORA_SERVER_ADDRESS");
  in_addr a{};
  if (setting && *setting && inet_pton(AF_INET, setting, &a) == 1) return a.s_addr;
  return htonl(INADDR_LOOPBACK);
}

void SetNoDelay(int fd) {
  // Small replies leave at once instead of waiting for earlier data to be acknowledged.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void BlockBrokenPipeSignal() {
  // The mask belongs to the calling thread; threads it creates later inherit it.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int OpenListener(uint32_t address, uint16_t port, int backlog, bool nonBlocking) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  // Allows a restart on the same port while old connections are still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0 ||
      (nonBlocking && !SetNonBlocking(fd))) {
    // close may change errno, and the caller needs the cause of the failure.
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// Tries a real bind and gives the port back. A port in use yields false, since EACCES alone counts
// as missing privilege.
bool BindNeedsPrivilege(uint32_t address, uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  bool refused = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 && errno == EACCES;
  close(fd);
  return refused;
}

std::string ReportListenFailure(const char* server, uint16_t port, int error) {
  char text[512];
  if (error == EACCES)
    std::snprintf(text, sizeof text,
                  "%s server: port %u needs the privilege to bind low ports; grant it to the program once with "
                  "\"setcap cap_net_bind_service=+ep <program>\" (as root)",
                  server, static_cast<unsigned>(port));
  else
    std::snprintf(text, sizeof text, "%s server: cannot listen on port %u: %s", server, static_cast<unsigned>(port),
                  std::strerror(error));
  std::fprintf(stderr, "%s\n", text);
  return text;
}

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // send may take part of the data: of 1000 bytes with 600 accepted, the next turn sends the
  // remaining 400. Size 0 succeeds without a call.
  while (size > 0) {
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

Wait WaitFor(int fd, bool wantWrite, int stopFd, int timeoutMs) {
  pollfd fds[2];
  fds[0] = {fd, static_cast<short>(wantWrite ? POLLOUT : POLLIN), 0};
  fds[1] = {stopFd, POLLIN, 0};
  nfds_t n = stopFd >= 0 ? 2 : 1;
  for (;;) {
    int r = poll(fds, n, timeoutMs < 0 ? -1 : timeoutMs);
    // A signal restarts the wait with the full timeout.
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Wait::kError;
    if (r == 0) return Wait::kTimeout;
    // Stop is tested first, so it wins when both descriptors are ready. An error or hangup on fd
    // counts as ready and surfaces in the caller's next call.
    if (n == 2 && (fds[1].revents & POLLIN)) return Wait::kStop;
    return Wait::kReady;
  }
}

int AcceptWithin(int listener, int timeoutMs, uint32_t* peerAddress, uint16_t* peerPort) {
  // A negative timeout skips the poll and blocks in accept itself.
  if (timeoutMs >= 0 && WaitFor(listener, false, -1, timeoutMs) != Wait::kReady) return -1;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int fd;
  do {
    fd = accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    SetNoDelay(fd);
    if (peerAddress) *peerAddress = sa.sin_addr.s_addr;
    if (peerPort) *peerPort = ntohs(sa.sin_port);
  }
  return fd;
}

namespace {

constexpr int kAcceptPauseMs = 50;

}  // namespace

AcceptFailure ClassifyAcceptError(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      // The client stays queued during a shortage, so retrying at once would fail again in a busy
      // loop.
      return AcceptFailure::kPause;
    case EINTR:
    case ECONNABORTED:
    case EAGAIN:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return AcceptFailure::kRetry;
    default:  // EINVAL after a shutdown, EBADF after a close
      return AcceptFailure::kEnd;
  }
}

void PauseAccepting(int stopFd) {
  pollfd stop{stopFd, POLLIN, 0};
  // With no stop descriptor poll watches nothing and simply sleeps 50 ms; otherwise a set stop
  // ends the pause early.
  while (poll(&stop, stopFd >= 0 ? 1 : 0, kAcceptPauseMs) < 0 && errno == EINTR) {
  }
}

int AcceptNext(int listener, const std::atomic<bool>& keepGoing, uint32_t* peerAddress) {
  // The flag is read between accepts, so clearing it does not wake a blocked one; shutting down
  // the listener does, with EINVAL, which ends the loop.
  while (keepGoing.load()) {
    int s = AcceptWithin(listener, -1, peerAddress);
    if (s >= 0) return s;
    switch (ClassifyAcceptError(errno)) {
      case AcceptFailure::kRetry: break;
      case AcceptFailure::kPause: PauseAccepting(); break;
      case AcceptFailure::kEnd: return -1;
    }
  }
  return -1;
}

uint32_t LocalAddress(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? sa.sin_addr.s_addr : 0;
}

uint16_t LocalPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? ntohs(sa.sin_port) : 0;
}

uint32_t PeerAddress(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  return getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0 ? sa.sin_addr.s_addr : 0;
}

std::string FormatAddress(uint32_t address) {
  // Network order puts the first number first in memory. The longest text, 15 characters, fits
  // with its terminator.
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return text;
}

void ShutdownSocket(int fd) {
  // Wakes threads blocked on the socket but keeps its number reserved until CloseSocket.
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void CloseSocket(int fd) {
  if (fd >= 0) close(fd);
}

// Non-blocking, so Reset on an event that is not set returns at once.
StopEvent::StopEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopEvent::~StopEvent() {
  if (fd_ >= 0) close(fd_);
}

void StopEvent::Set() {
  // The event stays readable for all waiters until Reset reads the counter back to zero.
  uint64_t one = 1;
  if (fd_ >= 0) {
    [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
  }
}

void StopEvent::Reset() {
  uint64_t value;
  if (fd_ >= 0) {
    [[maybe_unused]] ssize_t n = read(fd_, &value, sizeof value);
  }
}

bool StopEvent::IsSet() const {
  pollfd p{fd_, POLLIN, 0};
  return fd_ >= 0 && poll(&p, 1, 0) == 1;
}

}  // namespace velmora::servers::net
