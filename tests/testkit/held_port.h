// Ports a test owns on 127.0.0.1. A held TCP port is bound by a socket that
// never listens, for as long as the object lives: nothing else can serve on
// it, so a connection to it is refused whatever else runs on the machine.
#pragma once

#include <string>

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

// A UDP port the kernel had free a moment ago, for a program that binds it
// itself.
int FreeUdpPort();

}  // namespace velmora::test
