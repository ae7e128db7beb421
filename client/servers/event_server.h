// CEventServer: a TCP server that serves each connection on a thread of its
// own and waits for network activity with poll() instead of blocking calls.
//
// A derived class supplies four operations: what to do when a client
// connects, how to tell that a request is complete, how to turn a request
// into a response (and whether the connection stays open), and what to do
// after a response went out. The framework owns the listening socket, the
// accept thread, a helper thread that reaps ended connection threads, the
// per-connection buffers and the shutdown.
//
// Contract: construct, Run, any number of connections, Shutdown, destroy.
// The destructor does not stop a running server; the owner calls Shutdown
// first. The derived class's operations run on the connection threads,
// concurrently for different connections.
//
// Bounds: one receive takes at most 100000 bytes, one send at most 200000;
// a request that grows beyond MaxRequestBytes() without being complete
// closes its connection. A port that cannot be bound makes Run return 0 at
// once (the accept thread reports its failure instead of staying silent).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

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

struct ClientRecord {
  CEventServer* server = nullptr;
  int socket = -1;
};

class CEventServer : public CServerDiagnostics {
 public:
  static constexpr int kThreadExitCode = 4660;
  static constexpr size_t kReceiveChunk = 100000;
  static constexpr size_t kSendChunk = 200000;
  static constexpr const char* kLogFile = "UMServer.log";

  CEventServer() = default;
  ~CEventServer() override;

  // 1 when the server listens and both service threads run; 0 otherwise.
  int Run(int port, int clientWaitMs);
  // 1 when both service threads ended by themselves, 0 when not running or
  // after a forced stop. The server is stopped on return in every case.
  int Shutdown();
  int IsRunning() const { return m_Running.load(); }

  // Called by the accept thread; returns 1.
  int AddClient(int socket, const char* address, int port);

  // Size limit of one request; tests may lower it.
  size_t MaxRequestBytes() const { return m_MaxRequest; }
  void SetMaxRequestBytes(size_t bytes) { m_MaxRequest = bytes; }
  // How long Run waits for each service thread to report ready.
  void SetStartTimeout(int ms) { m_StartTimeout = ms; }
  // Connection threads that have not been reaped yet (tests).
  int ClientCount() const { return m_ClientCount.load(); }

 protected:
  virtual int OnClientConnected(const char* address, int port) = 0;
  virtual int OnDataSent(int bytes) = 0;
  virtual int IsRequestComplete(const std::string& request) = 0;
  virtual int ParseRequest(const std::string& request, std::string& response, int& keepAlive) = 0;
  // The server's name in the message written when its port cannot be bound.
  virtual const char* ServerName() const { return "TCP"; }

 private:
  struct ClientEntry {
    std::thread thread;
    std::thread::id id;
  };

  void AcceptThread();
  void HelperThread();
  void ClientThread(ClientRecord* record);
  void RemoveClient(ClientRecord* record);
  void ReapEnded();
  bool WaitEnded(std::atomic<bool>& flag, int ms);
  bool WaitReady();
  void SignalReady(int state);

  std::thread m_AcceptThread;
  std::thread m_HelperThread;
  std::atomic<bool> m_AcceptEnded{false};
  std::atomic<bool> m_HelperEnded{false};
  net::StopEvent m_StopEvent;

  // Start-up handshake with the service threads.
  std::mutex m_ReadyLock;
  std::condition_variable m_ReadyCv;
  int m_ReadyState = 0;  // 0 waiting, 1 ready, -1 failed

  std::list<ClientEntry> m_Clients;
  std::atomic<int> m_ClientCount{0};
  std::list<std::thread> m_Ended;
  int m_EndedCount = 0;
  std::mutex m_ClientLock;
  std::mutex m_ReaperLock;

  int m_Port = 0;
  int m_ClientWait = 0;
  std::atomic<int> m_Running{0};
  int m_ListenSocket = -1;
  size_t m_MaxRequest = 64 * 1024;
  int m_StartTimeout = 30000;
};

}  // namespace velmora::servers
