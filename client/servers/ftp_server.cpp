/*
 * Runs the FTP server's life cycle: it opens the port, accepts clients, and keeps the lists of
 * users and sessions. One joined thread accepts; each client gets a detached thread that is
 * counted in m_ThreadCount, because the destructor must not finish while one still uses the
 * object. Ending a session from outside only shuts its sockets down, which wakes its thread; the
 * descriptors are closed in RemoveSession. m_UserLock and m_SessionLock guard the two lists, and a
 * session's own lock is taken after m_SessionLock.
 */
#include "client/servers/ftp_server.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "client/servers/ftp_commands.h"
#include "client/servers/ftp_path.h"
#include "client/servers/net_socket.h"
#include "client/servers/server_log.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace velmora::servers {

CFtpServer::CFtpServer() : m_Random(static_cast<uint32_t>(std::time(nullptr))) {}

// The order matters: with the accept thread gone no new session can appear, the shutdowns then
// wake the existing ones, and only after that can the waits for logins and threads come to an end.
CFtpServer::~CFtpServer() {
  StopListening();
  CloseAllSessions();
  RemoveAllUsers();
  // Session and transfer threads use this object until they end.
  std::unique_lock<std::mutex> lock(m_ThreadLock);
  m_ThreadCv.wait(lock, [this] { return m_ThreadCount.load() == 0; });
}

// Has to be the thread's last use of the server, because the destructor may return as soon as the
// count is zero.
FtpThreadScope::~FtpThreadScope() { server->ThreadEnded(); }

void CFtpServer::ThreadStarted() { ++m_ThreadCount; }

// The count drops and the notice goes out under the lock. A waiter therefore cannot miss the
// change between testing the count and going to sleep, nor destroy the condition variable while it
// is still being notified.
void CFtpServer::ThreadEnded() {
  std::lock_guard<std::mutex> lock(m_ThreadLock);
  --m_ThreadCount;
  m_ThreadCv.notify_all();
}

bool CFtpServer::WaitIdle(int ms) {
  std::unique_lock<std::mutex> lock(m_ThreadLock);
  return m_ThreadCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ThreadCount.load() == 0; });
}

// Does nothing when already listening, so new arguments are then ignored. The users exist and the
// log path is set before the accept thread starts, so the first client finds both ready.
int CFtpServer::StartServer(const std::string& userName, const std::string& password, const std::string& homeFolder,
                            const std::string& actionLogPath, int anonymous, uint32_t anonymousRights) {
  if (m_Listening.load()) return 0;
  // Restores the low range on each start, so that the test for privilege below is made afresh and
  // not on a range moved by an earlier start.
  SetPassiveRange(100, 900);
  FallBackFromPrivilegedDataPorts();
  if (anonymous == 1 && !SetAnonymous(true, homeFolder, anonymousRights)) return 4;
  auto user = AddNamedUser(userName, password, homeFolder);
  if (!user) return 3;
  SetUserMaxConnections(*user, 0);
  SetUserRights(*user, kFtpRightsAll);
  if (!Listen(net::ServerAddress(), m_ControlPort)) return 2;
  SetLogFile(actionLogPath);
  if (!StartAcceptThread()) return 1;
  return 0;
}

int CFtpServer::StopServer() {
  StopListening();
  SetAnonymous(false, std::string());
  RemoveAllUsers();
  return 0;
}

// A refused range leaves the old one in place. The count must not be zero because RandomPort
// divides by it. First port 20100 with count 900 covers 20100 to 20999.
bool CFtpServer::SetPassiveRange(uint32_t firstPort, uint32_t count) {
  if (firstPort == 0 || count == 0 || firstPort + count > 65535) return false;
  m_PassiveFirst = firstPort;
  m_PassiveCount = count;
  return true;
}

bool CFtpServer::FallBackFromPrivilegedDataPorts() {
  // Only the first port of the range is tried.
  if (!net::BindNeedsPrivilege(net::ServerAddress(), static_cast<uint16_t>(m_PassiveFirst))) return false;
  namespace reg = platform::registry;
  uint32_t first = kFtpFallbackDataPortFirst, count = kFtpFallbackDataPortCount;
  reg::GetDword(reg::HKEY_LOCAL_MACHINE, kFtpSettingsKey, "FtpDataPortFirst", &first);
  reg::GetDword(reg::HKEY_LOCAL_MACHINE, kFtpSettingsKey, "FtpDataPortCount", &count);
  // A setting that cannot be used leaves the default range.
  if (!SetPassiveRange(first, count)) SetPassiveRange(kFtpFallbackDataPortFirst, kFtpFallbackDataPortCount);
  return true;
}

// Switching on twice keeps the existing user with its home folder and rights. The lock is held
// only around m_AnonymousUser, since AddUser and RemoveUser take the same non-recursive mutex
// themselves.
bool CFtpServer::SetAnonymous(bool on, const std::string& homeFolder, uint32_t rights) {
  std::shared_ptr<FtpUser> anonymous;
  {
    std::lock_guard<std::mutex> lock(m_UserLock);
    anonymous = m_AnonymousUser;
  }
  if (on) {
    if (anonymous) return true;
    auto user = AddUser("anonymous", std::nullopt, homeFolder);
    if (!user) return false;
    // The mask removes the bits that SetUserRights would refuse.
    SetUserRights(*user, rights & kFtpRightsAll);
    std::lock_guard<std::mutex> lock(m_UserLock);
    m_AnonymousUser = user;
    return true;
  }
  if (anonymous) {
    {
      std::lock_guard<std::mutex> lock(m_UserLock);
      m_AnonymousUser.reset();
    }
    RemoveUser(anonymous);
  }
  return true;
}

bool CFtpServer::Listen(uint32_t address, uint16_t port) {
  if (address == 0xFFFFFFFFu || port == 0) return false;
  // An earlier listener has to go first, or its descriptor would be lost when m_ListenSocket is
  // replaced.
  StopListening();
  // A deep queue: many clients may connect at once.
  int fd = net::OpenListener(address, port, SOMAXCONN);
  if (fd < 0) {
    net::ReportListenFailure("FTP", port, errno);
    return false;
  }
  m_ListenSocket = fd;
  m_ControlPort = port;
  m_Listening = true;
  return true;
}

void CFtpServer::StopListening() {
  // Closing alone does not wake a thread blocked in accept on Linux; the
  // shutdown does, and the accept thread has ended before the socket goes.
  if (m_ListenSocket >= 0) net::ShutdownSocket(m_ListenSocket);
  if (m_AcceptThread.joinable()) m_AcceptThread.join();
  if (m_ListenSocket >= 0) net::CloseSocket(m_ListenSocket);
  m_ListenSocket = -1;
  m_Listening = false;
  m_AcceptRunning = false;
}

bool CFtpServer::StartAcceptThread() {
  if (!m_Listening.load() || m_AcceptRunning.load()) return m_AcceptRunning.load();
  try {
    // Set before the thread exists: a thread that ends at once clears the flag, and setting it
    // afterwards would overwrite that.
    m_AcceptRunning = true;
    m_AcceptThread = std::thread(&CFtpServer::FtpAcceptThread, this);
  } catch (const std::system_error&) {
    m_AcceptRunning = false;
  }
  return m_AcceptRunning.load();
}

void CFtpServer::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_LogPathLock);
  m_LogPath = path;
}

// Returns a copy, so a caller can go on using it while SetLogFile changes the path.
std::string CFtpServer::LogPath() const {
  std::lock_guard<std::mutex> lock(m_LogPathLock);
  return m_LogPath;
}

void CFtpServer::FtpAcceptThread() {
  for (;;) {
    uint32_t peer = 0;
    int s = net::AcceptNext(m_ListenSocket, m_Listening, &peer);
    if (s < 0) break;  // the listening socket was shut down
    FtpSession* session = CreateSession(s, peer);
    // Counted before the thread is created, so the destructor cannot see zero while a new thread
    // has yet to run. If creation fails, ThreadEnded takes the count back.
    ThreadStarted();
    try {
      std::thread(&CFtpServer::FtpSessionThread, this, session).detach();
    } catch (const std::system_error&) {
      ThreadEnded();
      net::CloseSocket(s);
      RemoveSession(session);
    }
  }
  m_AcceptRunning = false;
}

// Returns null for an empty name or home, a home that is not a folder, or a name already taken.
// Only "anonymous", in any case, may lack a password. Taken names are compared exactly, so "Bob"
// and "bob" can both exist.
std::shared_ptr<FtpUser> CFtpServer::AddUser(const std::string& name, const std::optional<std::string>& password,
                                             const std::string& homeFolder) {
  if (homeFolder.empty() || name.empty()) return nullptr;
  if ((!password || password->empty()) && !platform::text::EqualsNoCase(name, "anonymous")) return nullptr;
  std::string home = homeFolder;
  NormalizePath(home);
  if (!platform::fs::IsDirectory(home)) return nullptr;
  std::lock_guard<std::mutex> lock(m_UserLock);
  for (const auto& u : m_Users)
    if (u->name == name) return nullptr;
  auto user = std::make_shared<FtpUser>();
  user->name = name;
  if (password && !password->empty()) user->password = password;
  user->homeFolder = home;
  m_Users.push_back(user);
  ++m_UserCount;
  return user;
}

// Refuses "anonymous" in any case, so a named user cannot use the exception that lets AddUser
// accept a missing password.
std::shared_ptr<FtpUser> CFtpServer::AddNamedUser(const std::string& name, const std::string& password,
                                                  const std::string& homeFolder) {
  if (platform::text::EqualsNoCase(name, "anonymous")) return nullptr;
  return AddUser(name, password, homeFolder);
}

// The shared pointer keeps the user valid for the caller even if it is removed from the list
// meanwhile.
std::shared_ptr<FtpUser> CFtpServer::FindUser(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_UserLock);
  for (const auto& u : m_Users)
    if (u->name == name) return u;
  return nullptr;
}

bool CFtpServer::SetUserRights(FtpUser& user, uint32_t rights) {
  if (rights & (64 | 128)) return false;
  user.rights = rights;
  return true;
}

// 0 means no limit and -1 is the lowest value accepted; anything below leaves the old limit.
bool CFtpServer::SetUserMaxConnections(FtpUser& user, int32_t limit) {
  if (limit < -1) return false;
  user.connectionLimit = limit;
  return true;
}

// Disables the user, wakes the sessions logged in as that user, waits until their logins are gone
// and only then takes the user off the list. A session thread must not call this for its own user:
// its own login would keep the count above zero and the wait would never end.
void CFtpServer::RemoveUser(const std::shared_ptr<FtpUser>& user) {
  if (!user) return;
  user->enabled = 0;
  {
    std::lock_guard<std::mutex> lock(m_SessionLock);
    for (FtpSession* s : m_Sessions) {
      std::lock_guard<std::mutex> sessionLock(s->lock);
      if (s->user != user || !s->loggedIn) continue;
      // Set before the shutdown, so a thread woken by it already finds the flag.
      s->closing = true;
      net::ShutdownSocket(s->controlSocket);
      net::ShutdownSocket(s->dataSocket.load());
    }
  }
  while (user->connectionCount.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::lock_guard<std::mutex> lock(m_UserLock);
  for (auto it = m_Users.begin(); it != m_Users.end(); ++it) {
    if (*it != user) continue;
    m_Users.erase(it);
    --m_UserCount;
    break;
  }
}

// Takes one user at a time and releases the lock before RemoveUser, which waits for sessions and
// takes m_UserLock itself.
void CFtpServer::RemoveAllUsers() {
  for (;;) {
    std::shared_ptr<FtpUser> first;
    {
      std::lock_guard<std::mutex> lock(m_UserLock);
      if (m_Users.empty()) break;
      first = m_Users.front();
    }
    RemoveUser(first);
  }
  std::lock_guard<std::mutex> lock(m_UserLock);
  m_AnonymousUser.reset();
}

// The session is filled in before it joins the list, where other threads can reach it. It is owned
// by the server until RemoveSession deletes it.
FtpSession* CFtpServer::CreateSession(int controlSocket, uint32_t peerAddress) {
  auto* s = new FtpSession;
  s->controlSocket = controlSocket;
  s->localAddress = net::LocalAddress(controlSocket);
  s->peerAddress = peerAddress;
  s->server = this;
  std::lock_guard<std::mutex> lock(m_SessionLock);
  m_Sessions.push_back(s);
  ++m_SessionCount;
  return s;
}

void CFtpServer::RemoveSession(FtpSession* session) {
  {
    // Off the list first: RemoveUser and CloseAllSessions walk it under this lock and so cannot
    // meet a deleted session.
    std::lock_guard<std::mutex> lock(m_SessionLock);
    m_Sessions.remove(session);
  }
  // Lowering this count is what lets a waiting RemoveUser go on.
  if (session->user && session->loggedIn) --session->user->connectionCount;
  net::CloseSocket(session->controlSocket);
  // The exchange hands the descriptor to one caller only; later readers find -1.
  net::CloseSocket(session->dataSocket.exchange(-1));
  // Destroying a std::thread that is still joinable would end the program.
  if (session->transferThread.joinable()) session->transferThread.detach();
  delete session;
  --m_SessionCount;
}

// Wakes the sessions but neither waits for them nor deletes them. The sockets stay open, so their
// numbers cannot be given to new connections while a thread still uses them.
void CFtpServer::CloseAllSessions() {
  std::lock_guard<std::mutex> lock(m_SessionLock);
  for (FtpSession* s : m_Sessions) {
    std::lock_guard<std::mutex> sessionLock(s->lock);
    s->closing = true;
    net::ShutdownSocket(s->controlSocket);
    net::ShutdownSocket(s->dataSocket.load());
  }
}

bool CFtpServer::WriteActionLog(const std::string& path, std::string line) {
  if (path.empty()) return false;
  return AppendCodedLine(path, line);
}

bool CFtpServer::SendReply(FtpSession* session, const std::string& text) {
  if (!session || session->controlSocket < 0) return false;
  return net::SendAll(session->controlSocket, text);
}

// Sends nothing and returns false when formatting gives an empty text.
bool CFtpServer::SendFormattedReply(FtpSession* session, const char* format, ...) {
  if (!session || session->controlSocket < 0) return false;
  va_list args;
  va_start(args, format);
  std::string text = FormatFtpReplyV(format, args);
  va_end(args);
  return !text.empty() && net::SendAll(session->controlSocket, text);
}

// Months count from 0, as in tm_mon; a value out of range gives "Jan".
const char* CFtpServer::MonthName(int month) const {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return month >= 0 && month < 12 ? kMonths[month] : "Jan";
}

// The generator changes its state with each draw, so session threads share it under m_RandomLock.
int CFtpServer::RandomNumber() {
  std::lock_guard<std::mutex> lock(m_RandomLock);
  return static_cast<int>(m_Random() % 32768u);
}

// With the range 100 and 900, the remainder 0 to 899 gives ports 100 to 999. The port is only
// drawn here, not tested for being free.
uint32_t CFtpServer::RandomPort() {
  std::lock_guard<std::mutex> lock(m_RandomLock);
  return m_PassiveFirst + (m_Random() % m_PassiveCount);
}

}  // namespace velmora::servers
