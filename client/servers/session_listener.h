// CSessionListener: the listening side of the blocking mail servers. One
// thread accepts; each connection is served by a handler on a thread of its
// own. Start reports a port that cannot be bound (the thread would
// otherwise end silently and the server only seem to run).
//
// Stop ends accepting (the accepting thread has ended on return); sessions
// go on until their clients leave. The destructor also shuts down every open
// session and waits for its thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace velmora::servers {

class CSessionListener {
 public:
  using Handler = std::function<void(int socket)>;

  CSessionListener() = default;
  ~CSessionListener();
  CSessionListener(const CSessionListener&) = delete;
  CSessionListener& operator=(const CSessionListener&) = delete;

  // False when the port cannot be bound or the thread not started.
  // The name is used in the message written when the port cannot be bound.
  bool Start(const char* name, uint16_t port, int backlog, Handler handler);
  void Stop();
  bool IsListening() const { return m_Listening.load(); }
  // Shuts down every open session and waits until their threads ended.
  void CloseSessions();
  int SessionCount() const { return m_Sessions.load(); }

 private:
  void AcceptLoop();
  void Serve(int socket);

  Handler m_Handler;
  int m_Socket = -1;
  std::thread m_Thread;
  std::atomic<bool> m_Listening{false};
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  std::set<int> m_Open;
  std::atomic<int> m_Sessions{0};
};

}  // namespace velmora::servers
