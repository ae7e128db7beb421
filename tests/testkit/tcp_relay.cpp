/*
 * Relays bytes between clients and a target server from one background thread, and lets a test
 * interrupt that traffic. Each round of the loop polls the listener and the live pairs, accepts or
 * copies, then gives up the mutex. Cut and Mend take the same mutex, so they swap the listener
 * between rounds and may wait out a poll of up to 20 ms.
 */
#include "tests/testkit/tcp_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/testkit/held_port.h"

namespace velmora::test {

TcpRelay::TcpRelay(int targetPort) : targetPort_(targetPort), listener_(LoopbackListener(0, 16)) {
  sockaddr_in sa{};
  socklen_t size = sizeof sa;
  if (listener_ < 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &size) != 0) return;
  port_ = ntohs(sa.sin_port);
  thread_ = std::thread([this] { Loop(); });
}

// The thread must be joined before any descriptor is closed, as the loop uses them all. Without a
// thread, as after a failed listen, the join is skipped.
TcpRelay::~TcpRelay() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseListener();
  for (const Pair& p : pairs_) close(p.client), close(p.server);
}

void TcpRelay::CloseListener() {
  for (int filler : fillers_) close(filler);
  fillers_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

void TcpRelay::Cut() {
  std::lock_guard lock(mutex_);
  cut_ = true;
  // Marked but not closed: closing the sockets would tell both peers that the connection ended.
  for (Pair& p : pairs_) p.live = false;
  CloseListener();
  listener_ = SilentListener(port_, &fillers_);
}

bool TcpRelay::Mend() {
  std::lock_guard lock(mutex_);
  cut_ = false;
  CloseListener();
  listener_ = LoopbackListener(port_, 16);
  return listener_ >= 0;
}

bool TcpRelay::Carry(int from, int to) {
  char buffer[65536];
  const ssize_t n = recv(from, buffer, sizeof buffer, 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  for (ssize_t sent = 0; sent < n;) {
    // MSG_NOSIGNAL turns a vanished reader into an error return; SIGPIPE would end the whole test
    // process.
    const ssize_t m = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
    if (m < 0 && errno == EINTR) continue;
    if (m <= 0) return false;
    sent += m;
  }
  return true;
}

void TcpRelay::Accept() {
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = LoopbackConnection(targetPort_);
  if (server < 0) {
    close(client);
    return;
  }
  pairs_.push_back({client, server, true});
  ++carried_;
}

void TcpRelay::Loop() {
  while (!stop_) {
    std::unique_lock lock(mutex_);
    std::vector<pollfd> watched;
    if (!cut_ && listener_ >= 0) watched.push_back({listener_, POLLIN, 0});
    for (const Pair& p : pairs_)
      if (p.live) watched.push_back({p.client, POLLIN, 0}), watched.push_back({p.server, POLLIN, 0});
    if (poll(watched.data(), watched.size(), 20) > 0) {
      for (const pollfd& w : watched) {
        if (!w.revents) continue;
        if (w.fd == listener_) {
          Accept();
          continue;
        }
        for (Pair& p : pairs_) {
          // Checks live again, since an earlier entry of this round may have ended the pair.
          if (!p.live || (w.fd != p.client && w.fd != p.server)) continue;
          if (!Carry(w.fd, w.fd == p.client ? p.server : p.client)) {
            // One side ended: so does the other, as through a cable.
            shutdown(p.client, SHUT_RDWR);
            shutdown(p.server, SHUT_RDWR);
            p.live = false;
          }
        }
      }
    }
    lock.unlock();
    std::this_thread::yield();
  }
}

}  // namespace velmora::test
