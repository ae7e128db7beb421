/*
 * Runs POP3 sessions over sockets: Session receives bytes, cuts them into lines, passes each to
 * Pop3Step and carries out the returned operations. The response and log paths are shared by every
 * CPop3Server object in the process and guarded by one mutex. The response file is read anew for
 * each block, so a change or deletion shows at the next read. The log path is fetched when a USER
 * is accepted and must be set by then.
 */
#include "client/servers/pop3_server.h"

#include <sys/socket.h>

#include <mutex>

#include "client/servers/pop3_commands.h"
#include "client/servers/net_socket.h"
#include "client/servers/server_log.h"
#include "platform/fs/fs.h"

namespace velmora::servers {
namespace {

constexpr size_t kReceiveSize = 512;

struct Paths {
  std::mutex lock;
  std::string log;
  std::string response;
};

Paths& ThePaths() {
  static Paths p;
  return p;
}

// Returns a copy, so the file work that follows runs without holding the lock.
std::string ResponsePath() {
  std::lock_guard<std::mutex> lock(ThePaths().lock);
  return ThePaths().response;
}

// Reads one line (through CR LF) into line; false when the client left or
// the line grew too long.
bool ReadLine(int socket, std::string& pending, std::string& line) {
  char chunk[kReceiveSize];
  LineTake take;
  // Bytes behind the first line stay in pending, so commands sent together are served one by one
  // before recv is called again.
  while ((take = TakeCrLfLine(pending, line, CPop3Server::kMaxLine)) == LineTake::kMore) {
    ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pending.append(chunk, static_cast<size_t>(n));
  }
  return take == LineTake::kLine;
}

}  // namespace

CPop3Server::~CPop3Server() {
  Stop();
  // Sessions run through the this pointer captured in Start, so they are closed before the members
  // go; Stop by itself does not ask for that.
  m_Listener.CloseSessions();
}

void CPop3Server::SetLogFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(ThePaths().lock);
  ThePaths().log = path;
}

int CPop3Server::Start(const std::string& responseFile, int port) {
  // Checked before the path is stored, so a refused second Start leaves the running server's
  // response file as it was.
  if (m_Running.load() || port <= 0 || port > 65535) return 1;
  {
    std::lock_guard<std::mutex> lock(ThePaths().lock);
    // Stored before the listener starts, so that the first session already finds it.
    ThePaths().response = responseFile;
  }
  m_Port = port;
  if (!m_Listener.Start("POP3", static_cast<uint16_t>(port), 5, [this](int s) { Session(s); })) return 1;
  m_Running = 1;
  return 0;
}

void CPop3Server::Stop() {
  m_Running = 0;
  m_Listener.Stop();
}

int CPop3Server::ReadResponse(int block, bool skipMarkerLine, std::string& text) {
  std::string data;
  if (block < 0 || block > 9999 || !platform::fs::ReadWholeFile(ResponsePath(), data)) return 0;
  return ExtractResponseBlock(data, block, skipMarkerLine, text) ? 1 : 0;
}

bool CPop3Server::DeleteResponseFile() { return platform::fs::DeleteFile(ResponsePath()); }

void CPop3Server::Session(int socket) {
  std::string pending, line;
  Pop3State state;
  CCodedLog log;
  const Pop3BlockReader readBlock = [](int block, bool skip, std::string& text) {
    return ReadResponse(block, skip, text) == 1;
  };
  // Carries out one step; false ends the session.
  auto run = [&](const ServerOps& ops) {
    for (const ServerOp& op : ops) {
      switch (op.kind) {
        case ServerOp::kSend:
          // Once a user is accepted, a failed send ends nothing by itself:
          // the log entries of the command still follow.
          if (!net::SendAll(socket, op.text) && !state.transaction) return false;
          break;
        case ServerOp::kLog:
          log.Write(op.text);
          break;
        case ServerOp::kOpenLog: {
          std::string logPath;
          {
            std::lock_guard<std::mutex> lock(ThePaths().lock);
            logPath = ThePaths().log;
          }
          // Open refuses an empty path, so without a log file the session ends here, after the
          // USER reply has gone out.
          if (!log.Open(logPath)) return false;
          break;
        }
        case ServerOp::kDeleteResponseFile:
          DeleteResponseFile();
          break;
        case ServerOp::kEnd:
          return false;
      }
    }
    return true;
  };
  // No user is accepted yet, so a failed send of the greeting ends the session.
  if (!run(Pop3Greeting())) return;
  while (ReadLine(socket, pending, line))
    if (!run(Pop3Step(state, line, readBlock))) return;
}

}  // namespace velmora::servers
