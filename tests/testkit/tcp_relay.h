// TcpRelay: a TCP relay on 127.0.0.1 in front of a server of the test's own
// (the exam-server peer, MariaDB), with a cable the test pulls and puts
// back. Cut: the connections carried so far carry nothing more either way
// (their bytes stay unread, nobody resets them) and new attempts go
// unanswered (the port's queue is filled, held_port.h), as when the
// server's cable is pulled or it reboots. Mend: new connections are carried
// again; the ones cut stay silent until the relay ends.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

class TcpRelay {
 public:
  explicit TcpRelay(int targetPort);
  ~TcpRelay();
  TcpRelay(const TcpRelay&) = delete;
  TcpRelay& operator=(const TcpRelay&) = delete;

  // 0 when the relay could not listen.
  int port() const { return port_; }
  std::string text() const { return std::to_string(port_); }
  void Cut();
  // False when the port could not be listened on again.
  bool Mend();
  // Connections carried so far.
  size_t carried() const { return carried_.load(); }

 private:
  struct Pair {
    int client, server;
    bool live;  // carried; false once cut
  };
  void Loop();
  void Accept();
  // One read from `from` written whole to `to`; false when either ends.
  static bool Carry(int from, int to);
  void CloseListener();

  int targetPort_;
  int port_ = 0;
  std::mutex mutex_;  // the loop's state; the loop holds it while it works
  int listener_ = -1;
  std::vector<int> fillers_;
  bool cut_ = false;
  std::vector<Pair> pairs_;
  std::atomic<size_t> carried_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velmora::test
