// Small POSIX socket helpers shared by the simulated servers.
//
// Listeners always set SO_REUSEADDR, so that a server stopped for one
// question can listen again at once for the next (Linux refuses otherwise
// while old connections sit in TIME_WAIT). The servers listen on the
// loopback address unless the setting VELMORA_SERVER_ADDRESS (an IPv4
// address, "0.0.0.0" for every interface) says otherwise. Sends never raise
// SIGPIPE. Every call returns a value; errno tells the cause.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::servers::net {

// The address the servers listen on, in network byte order.
uint32_t ServerAddress();

// A TCP listener on address:port (network-order address, host-order port).
// -1 on failure. backlog 0 is passed on as given.
int OpenListener(uint32_t address, uint16_t port, int backlog, bool nonBlocking = false);

// True when binding address:port is refused for want of privilege (a port
// below the system's unprivileged start, without root or
// cap_net_bind_service). A port in use is not refused for that reason.
bool BindNeedsPrivilege(uint32_t address, uint16_t port);

// Writes to standard error why a server could not listen on its port (the
// missing privilege and how the install grants it, or the system's reason)
// and returns the text.
std::string ReportListenFailure(const char* server, uint16_t port, int error);

// Sends small replies at once (no Nagle delay behind an unacknowledged
// reply).
void SetNoDelay(int fd);

// Keeps SIGPIPE from the calling thread: sendfile, unlike send, has no
// MSG_NOSIGNAL, and a client that leaves must not end the process.
void BlockBrokenPipeSignal();

// Makes a descriptor non-blocking; false on failure.
bool SetNonBlocking(int fd);

// Sends the whole text on a blocking socket (looping over short sends).
bool SendAll(int fd, const void* data, size_t size);
inline bool SendAll(int fd, std::string_view text) { return SendAll(fd, text.data(), text.size()); }

// Waits until fd is readable (or writable when wantWrite), the stop
// descriptor becomes readable, or timeoutMs passes (-1: no limit).
enum class Wait { kReady, kStop, kTimeout, kError };
Wait WaitFor(int fd, bool wantWrite, int stopFd, int timeoutMs);

// accept() that gives up after timeoutMs (-1: no limit); -1 on time-out or
// failure.
int AcceptWithin(int listener, int timeoutMs, uint32_t* peerAddress = nullptr, uint16_t* peerPort = nullptr);

// The next connection of a blocking listener, for an accept loop. A client
// that left before it was taken, a signal and the network errors the system
// passes on are retried at once; running out of descriptors or memory
// (EMFILE, ENFILE, ENOBUFS, ENOMEM) is retried after a short pause, since
// they come back as sessions end. -1 only when the listener was shut down
// or closed, or keepGoing is false.
int AcceptNext(int listener, const std::atomic<bool>& keepGoing, uint32_t* peerAddress = nullptr);

// What an accept loop does after accept() failed with error: take the next
// at once, pause (PauseAccepting) before trying again, or end.
enum class AcceptFailure { kRetry, kPause, kEnd };
AcceptFailure ClassifyAcceptError(int error);
// The pause after running out of descriptors or memory, so that a loop
// does not spin while the connection stays queued; cut short when stopFd
// (unless -1) becomes readable.
void PauseAccepting(int stopFd = -1);

// Local and peer IPv4 address of a connected socket (network order); 0 when
// unknown.
uint32_t LocalAddress(int fd);
uint32_t PeerAddress(int fd);
uint16_t LocalPort(int fd);

// "%d.%d.%d.%d" of a network-order address.
std::string FormatAddress(uint32_t address);

// Wakes every thread blocked on the socket (accept, recv, send) without
// releasing the descriptor; its owner closes it.
void ShutdownSocket(int fd);
void CloseSocket(int fd);

// A one-shot event that poll() can wait on: Set makes fd() readable until
// Reset.
class StopEvent {
 public:
  StopEvent();
  ~StopEvent();
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Set();
  void Reset();
  bool IsSet() const;

 private:
  int fd_ = -1;
};

}  // namespace velmora::servers::net
