// CEventServer: a TCP server that serves its connections from a fixed pool
// of worker threads, each waiting for network activity on its connections
// with epoll instead of blocking calls (no thread per connection).
//
// A derived class supplies four operations: what to do when a client
// connects, how to tell that a request is complete, how to turn a request
// into a response (a head, and optionally a file sent after it with
// sendfile, so no file is copied through memory; and whether the
// connection stays open), and what to do after a response went out. The
// framework owns the listening socket, the accept thread, the workers, the
// per-connection buffers and the shutdown.
//
// Contract: construct, Run, any number of connections, Shutdown, destroy.
// The destructor does not stop a running server; the owner calls Shutdown
// first. The derived class's operations run on the worker threads,
// concurrently for connections of different workers.
//
// Bounds: one receive takes at most 100000 bytes, one send at most 200000
// of the head; a request that grows beyond MaxRequestBytes() without being
// complete closes its connection; a connection silent for the client wait
// (when not 0) is closed. A port that cannot be bound makes Run return 0 at
// once (the accept thread reports its failure instead of staying silent).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/servers/net_socket.h"

namespace velmora::servers {

// The diagnostic hook of the servers. Its body only returns 1; nothing
// reads the reports.
class CServerDiagnostics {
 public:
  CServerDiagnostics() = default;
  virtual ~CServerDiagnostics() = default;
  CServerDiagnostics(const CServerDiagnostics&) = delete;
  CServerDiagnostics& operator=(const CServerDiagnostics&) = delete;

  virtual int LogEvent(const char* logFile, const char* message, const char* operation, int code);

 protected:
  std::mutex m_Lock;
};

class CEventServer;

// What ParseRequest hands back: the head is sent first, then fileBytes of
// the open file (from its start; the framework closes it).
struct EventResponse {
  std::string head;
  int file = -1;
  uint64_t fileBytes = 0;
  int keepAlive = 0;
};

class CEventServer : public CServerDiagnostics {
 public:
  static constexpr int kThreadExitCode = 4660;
  static constexpr size_t kReceiveChunk = 100000;
  static constexpr size_t kSendChunk = 200000;
  static constexpr const char* kLogFile = "UMServer.log";

  CEventServer() = default;
  ~CEventServer() override;

  // The pool's default size: one worker per processor, 2 to 8.
  static int DefaultWorkerCount();

  // 1 when the server listens and its service threads (the accept thread
  // and the workers) run; 0 otherwise.
  int Run(int port, int clientWaitMs);
  // 1 when the service threads ended by themselves, 0 when not running or
  // after a forced stop. The server and every connection are stopped on
  // return in every case.
  int Shutdown();
  int IsRunning() const { return m_Running.load(); }

  // Called by the accept thread: hands the connection to a worker; 1.
  int AddClient(int socket, const char* address, int port);

  // Size limit of one request; tests may lower it.
  size_t MaxRequestBytes() const { return m_MaxRequest; }
  void SetMaxRequestBytes(size_t bytes) { m_MaxRequest = bytes; }
  // How long Run waits for each service thread to report ready.
  void SetStartTimeout(int ms) { m_StartTimeout = ms; }
  // Open connections (tests).
  int ClientCount() const { return m_ClientCount.load(); }
  // Worker threads for the next Run (at least 1).
  void SetWorkerCount(int workers) { m_WorkerCount = workers < 1 ? 1 : workers; }

 protected:
  virtual int OnClientConnected(const char* address, int port) = 0;
  virtual int OnDataSent(int bytes) = 0;
  virtual int IsRequestComplete(const std::string& request) = 0;
  // 0 closes the connection without a reply.
  virtual int ParseRequest(const std::string& request, EventResponse& response) = 0;
  // The server's name in the message written when its port cannot be bound.
  virtual const char* ServerName() const { return "TCP"; }

 private:
  struct Connection;
  struct Worker;

  void AcceptThread();
  void WorkerThread(Worker* worker);
  // Serve a readiness event; false closes the connection.
  bool Serve(Worker& worker, Connection& c, uint32_t events);
  bool SendResponse(Worker& worker, Connection& c);
  void WatchFor(Worker& worker, Connection& c, bool write);
  void CloseConnection(Connection& c);
  bool WaitEnded(std::atomic<bool>& flag, int ms);
  bool WaitReady();
  void SignalReady(int state);
  void StopWorkers();

  std::thread m_AcceptThread;
  std::atomic<bool> m_AcceptEnded{false};
  net::StopEvent m_StopEvent;

  // Start-up handshake with the accept thread.
  std::mutex m_ReadyLock;
  std::condition_variable m_ReadyCv;
  int m_ReadyState = 0;  // 0 waiting, 1 ready, -1 failed

  std::vector<std::shared_ptr<Worker>> m_Workers;  // shared: Worker is private to the .cpp
  std::atomic<unsigned> m_NextWorker{0};
  std::atomic<int> m_ClientCount{0};
  int m_WorkerCount = DefaultWorkerCount();

  int m_Port = 0;
  int m_ClientWait = 0;
  std::atomic<int> m_Running{0};
  size_t m_MaxRequest = 64 * 1024;
  int m_StartTimeout = 30000;
};

}  // namespace velmora::servers
