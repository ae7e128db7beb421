// CFtpServer: the simulated FTP server of the FTP questions.
//
// One named user (and optionally "anonymous") is served the question's work
// folder as home. Every command of interest is appended to the action log
// (FtpActionLog): one line per event, "YYYYMMDD:HHMMSS:USER:<name> ..." and
// CR LF, every byte coded with SwapNibbles, the file opened and closed per
// line. Paths in the log are local paths with "/" separators.
//
// The server listens on the loopback address (net::ServerAddress) on port
// 21 unless SetControlPort chose another; one thread accepts, one thread
// serves each control connection, and at most one transfer thread runs per
// session. Passive data connections and data transfers wait at most
// DataTimeout(); a command line longer than 276 bytes, or one left
// unfinished for LineTimeout(), ends its session. PORT is accepted only for
// the client's own address. The anonymous user gets every right unless the
// caller grants fewer (the server listens on loopback only).
//
// Data ports are drawn from 100-999. Binding them (and port 21) needs the
// privilege to bind low ports (root, or the program given
// cap_net_bind_service); without it the data ports come from the setting
// HKEY_LOCAL_MACHINE "Software\Velmora\Servers" "FtpDataPortFirst" /
// "FtpDataPortCount" (DWORDs, default 20100 and 900).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace velmora::servers {

struct FtpCommandLine;

enum : uint32_t {
  kFtpRightRetrieve = 1,   // RETR
  kFtpRightStore = 2,      // STOR, APPE, STOU
  kFtpRightDelete = 4,     // DELE, RNFR
  kFtpRightList = 8,       // LIST, NLST, STAT with an argument
  kFtpRightMakeDir = 16,   // MKD, XMKD
  kFtpRightRemoveDir = 32, // RMD, XRMD
  kFtpRightsAll = 63,
};

// The data ports used when 100-999 cannot be bound, and where they are set.
inline constexpr const char* kFtpSettingsKey = "Software\\Velmora\\Servers";
inline constexpr uint32_t kFtpFallbackDataPortFirst = 20100;
inline constexpr uint32_t kFtpFallbackDataPortCount = 900;

struct FtpUser {
  int32_t connectionLimit = 0;  // 0: no limit
  uint32_t rights = 0;
  std::string name;
  std::optional<std::string> password;
  std::string homeFolder;  // normalised
  std::atomic<uint8_t> enabled{1};
  std::atomic<int32_t> connectionCount{0};
};

class CFtpServer;

enum FtpDataMode : int32_t { kDataNone = 0, kDataPassive = 1, kDataActive = 2 };
enum FtpTransferState : int32_t { kTransferIdle = 0, kTransferListing = 1, kTransferUpload = 2, kTransferDownload = 3 };

struct FtpSession {
  std::mutex lock;                // guards the data socket and the transfer block
  std::atomic<int> dataSocket{-1};
  uint32_t localAddress = 0;      // network order
  uint32_t peerAddress = 0;       // network order
  uint8_t transferType = 0;       // 0 ASCII, 1 binary (replies only)
  // Transfer block, cleared after every transfer.
  int64_t restartOffset = 0;
  std::string transferPath;
  std::thread transferThread;
  bool transferAborted = false;
  std::shared_ptr<FtpUser> user;
  int controlSocket = -1;
  bool loggedIn = false;
  bool anonymous = false;
  std::atomic<int32_t> dataMode{kDataNone};
  std::atomic<int32_t> transferState{kTransferIdle};
  uint32_t portAddress = 0;  // network order
  uint16_t portPort = 0;     // host order
  std::optional<std::string> renameSource;
  std::string currentFolder = "/";
  bool alive = false;
  std::atomic<bool> closing{false};  // sockets shut down by the server
  CFtpServer* server = nullptr;
};

// Marks the end of a session or transfer thread when it leaves scope.
struct FtpThreadScope {
  CFtpServer* server;
  ~FtpThreadScope();
};

class CFtpServer {
 public:
  static constexpr size_t kReplyBufferSize = 4096;
  static constexpr size_t kMaxCommandLine = 276;

  CFtpServer();
  ~CFtpServer();
  CFtpServer(const CFtpServer&) = delete;
  CFtpServer& operator=(const CFtpServer&) = delete;

  // 0 started (or already listening), 1 accept thread not started, 2 port
  // not opened, 3 user not added, 4 anonymous user not added.
  int StartServer(const std::string& userName, const std::string& password, const std::string& homeFolder,
                  const std::string& actionLogPath, int anonymous, uint32_t anonymousRights = kFtpRightsAll);
  // Stops listening (the accept thread has ended on return), forgets the
  // anonymous user and removes every user. Returns 0.
  int StopServer();

  bool SetPassiveRange(uint32_t firstPort, uint32_t count);
  uint32_t PassiveFirst() const { return m_PassiveFirst; }
  uint32_t PassiveCount() const { return m_PassiveCount; }
  // Moves the data ports to the setting's range when the current first
  // port cannot be bound for want of privilege; true when it moved.
  bool FallBackFromPrivilegedDataPorts();
  bool SetAnonymous(bool on, const std::string& homeFolder, uint32_t rights = kFtpRightsAll);
  bool Listen(uint32_t address, uint16_t port);
  void StopListening();
  bool StartAcceptThread();
  void SetLogFile(const std::string& path);
  bool IsListening() const { return m_Listening.load(); }

  std::shared_ptr<FtpUser> AddUser(const std::string& name, const std::optional<std::string>& password,
                                   const std::string& homeFolder);
  std::shared_ptr<FtpUser> AddNamedUser(const std::string& name, const std::string& password,
                                        const std::string& homeFolder);
  std::shared_ptr<FtpUser> FindUser(const std::string& name);
  bool SetUserRights(FtpUser& user, uint32_t rights);
  bool SetUserMaxConnections(FtpUser& user, int32_t limit);
  void RemoveUser(const std::shared_ptr<FtpUser>& user);
  void RemoveAllUsers();

  FtpSession* CreateSession(int controlSocket, uint32_t peerAddress);
  void RemoveSession(FtpSession* session);
  void CloseAllSessions();

  // Appends one coded line; false when the path is empty or the file cannot
  // be written (the line is lost).
  static bool WriteActionLog(const std::string& path, std::string line);
  bool SendReply(FtpSession* session, const std::string& text);
  bool SendFormattedReply(FtpSession* session, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // Settings for tests and special set-ups; production uses the defaults.
  void SetControlPort(uint16_t port) { m_ControlPort = port; }
  uint16_t ControlPort() const { return m_ControlPort; }
  void SetDataTimeout(int ms) { m_DataTimeout = ms; }
  int DataTimeout() const { return m_DataTimeout; }
  void SetLineTimeout(int ms) { m_LineTimeout = ms; }
  int LineTimeout() const { return m_LineTimeout; }
  int SessionCount() const { return m_SessionCount.load(); }
  int ThreadCount() const { return m_ThreadCount.load(); }
  // Waits until no session or transfer thread runs (false after ms).
  bool WaitIdle(int ms);

  // The command loop and its helpers (ftp_session.cpp, ftp_transfer.cpp).
  void FtpSessionThread(FtpSession* session);
  void ListDirectory(FtpSession* session, const std::string& argument, const std::string& command);
  bool OpenDataConnection(FtpSession* session);
  void UploadThread(FtpSession* session);
  void DownloadThread(FtpSession* session);

  const char* MonthName(int month) const;
  uint32_t RandomPort();
  int RandomNumber();  // 0..32767
  std::string LogPath() const;

 private:
  friend struct FtpThreadScope;
  void FtpAcceptThread();
  void ThreadStarted();
  void ThreadEnded();
  void EndTransfer(FtpSession* session, bool failed, const char* failReply);
  bool StartTransfer(FtpSession* session, bool upload);
  void ServeCommand(FtpSession* session, const std::string& stamp, const FtpCommandLine& line, bool& endSession);
  void EndLogin(FtpSession* session);
  std::string LogPrefix(FtpSession* session, const std::string& stamp) const;

  std::mutex m_SessionLock;
  std::list<FtpSession*> m_Sessions;
  uint32_t m_PassiveCount = 900;
  uint32_t m_PassiveFirst = 100;
  std::mutex m_UserLock;
  std::shared_ptr<FtpUser> m_AnonymousUser;
  std::list<std::shared_ptr<FtpUser>> m_Users;
  int m_ListenSocket = -1;
  uint16_t m_ControlPort = 21;
  std::atomic<int32_t> m_SessionCount{0};
  std::atomic<int32_t> m_UserCount{0};
  std::atomic<bool> m_Listening{false};
  std::atomic<bool> m_AcceptRunning{false};
  std::thread m_AcceptThread;

  std::mutex m_RandomLock;
  std::mt19937 m_Random;
  mutable std::mutex m_LogPathLock;
  std::string m_LogPath;
  int m_DataTimeout = 60000;
  int m_LineTimeout = 60000;

  std::mutex m_ThreadLock;
  std::condition_variable m_ThreadCv;
  std::atomic<int> m_ThreadCount{0};
};

}  // namespace velmora::servers
