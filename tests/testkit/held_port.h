// Ports a test owns on 127.0.0.1. A held TCP port is bound by a socket that
// never listens, for as long as the object lives: nothing else can serve on
// it, so a connection to it is refused whatever else runs on the machine. A
// silent TCP port answers no connection attempt at all, as a server whose
// address routes nowhere (its cable pulled): it listens with its queue full
// and never takes a connection, so the system drops every further attempt
// and the caller's connect waits.
#pragma once

#include <string>
#include <vector>

namespace velmora::test {

class HeldTcpPort {
 public:
  HeldTcpPort();
  ~HeldTcpPort();
  HeldTcpPort(const HeldTcpPort&) = delete;
  HeldTcpPort& operator=(const HeldTcpPort&) = delete;

  int port() const { return port_; }
  std::string text() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class SilentTcpPort {
 public:
  SilentTcpPort();
  ~SilentTcpPort();
  SilentTcpPort(const SilentTcpPort&) = delete;
  SilentTcpPort& operator=(const SilentTcpPort&) = delete;

  int port() const { return port_; }
  std::string text() const { return std::to_string(port_); }

 private:
  std::vector<int> fillers_;  // before fd_: the listener fills it
  int fd_ = -1;
  int port_ = 0;
};

// A listener on 127.0.0.1:port (0: one the kernel chooses, SO_REUSEADDR
// set), and a connection to 127.0.0.1:port; -1 when it cannot be made.
int LoopbackListener(int port, int backlog);
int LoopbackConnection(int port);

// The listener of a silent port on 127.0.0.1:port (0: one the kernel
// chooses, SO_REUSEADDR set), its queue filled by the connections added to
// fillers (the caller closes them with it); -1 when it cannot be made.
int SilentListener(int port, std::vector<int>* fillers);

// A UDP port the kernel had free a moment ago, for a program that binds it
// itself.
int FreeUdpPort();

}  // namespace velmora::test
