// The command loop of one FTP control connection.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "client/servers/ftp_commands.h"
#include "client/servers/ftp_path.h"
#include "client/servers/ftp_server.h"
#include "client/servers/net_socket.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace velmora::servers {

namespace fs = platform::fs;

namespace {

constexpr const char* k501a = "501 Invalid number of arguments.\r\n";
constexpr const char* kNoData = "425 Can't open data connection.\r\n";

std::string TimeStamp() {
  platform::time::LocalTime t = platform::time::Now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d:%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

// The part of a local path below the home folder, beginning with "/".
std::string BelowHome(const std::string& home, const std::string& path) {
  std::string rest = path.size() > home.size() ? path.substr(home.size()) : std::string();
  if (!home.empty() && home.back() == '/' && !rest.empty()) rest.insert(rest.begin(), '/');
  return rest.empty() ? "/" : rest;
}

bool TransferRunning(FtpSession* s) { return s->transferState.load() != kTransferIdle; }

}  // namespace

std::string CFtpServer::LogPrefix(FtpSession* session, const std::string& stamp) const {
  return stamp + ":USER:" + (session->user ? session->user->name : std::string());
}

void CFtpServer::EndLogin(FtpSession* session) {
  std::lock_guard<std::mutex> lock(session->lock);
  if (session->loggedIn && session->user) --session->user->connectionCount;
  session->loggedIn = false;
  session->anonymous = false;
  session->user.reset();
}

void CFtpServer::FtpSessionThread(FtpSession* session) {
  FtpThreadScope scope{this};
  const int control = session->controlSocket;
  SendReply(session, "220 Browser Ftp Server.\r\n");
  session->alive = true;
  session->transferState = kTransferIdle;

  std::string buffer;  // the leftover after the line just served
  char chunk[kMaxCommandLine];
  bool end = false;
  while (!end) {
    std::string line;
    LineTake take;
    while ((take = TakeFtpLine(buffer, line, kMaxCommandLine)) == LineTake::kMore) {
      // A line once begun must be finished in time; between commands the
      // client may stay silent.
      net::Wait w = net::WaitFor(control, false, -1, buffer.empty() ? -1 : m_LineTimeout);
      if (w != net::Wait::kReady) break;
      ssize_t n = recv(control, chunk, kMaxCommandLine - buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      buffer.append(chunk, static_cast<size_t>(n));
    }
    if (take != LineTake::kLine) break;
    ServeCommand(session, TimeStamp(), SplitFtpCommand(line), end);
  }

  bool removeNow;
  {
    std::lock_guard<std::mutex> lock(session->lock);
    int32_t state = session->transferState.load();
    removeNow = state != kTransferUpload && state != kTransferDownload;
    if (!removeNow) {
      // The transfer thread removes the session when it finishes.
      session->alive = false;
      session->transferThread.detach();
    }
  }
  if (removeNow) {
    if (session->transferThread.joinable()) session->transferThread.join();
    RemoveSession(session);
  }
}

void CFtpServer::ServeCommand(FtpSession* s, const std::string& stamp, const FtpCommandLine& line, bool& endSession) {
  const std::string logPath = LogPath();
  auto log = [&](const std::string& rest) { WriteActionLog(logPath, LogPrefix(s, stamp) + rest + "\r\n"); };
  const std::string home = s->user ? s->user->homeFolder : std::string();
  auto build = [&](const std::string& a) { return BuildHomePath(home, s->currentFolder, a); };
  const std::string& cmd = line.command;
  const std::optional<std::string>& arg = line.argument;

  FtpSessionFacts facts;
  facts.loggedIn = s->loggedIn;
  facts.anonymous = s->anonymous;
  facts.hasUser = s->user != nullptr;
  facts.rights = s->user ? s->user->rights : 0;
  facts.transferRunning = TransferRunning(s);
  facts.dataModeNone = s->dataMode.load() == kDataNone;
  facts.renameSourceSet = s->renameSource.has_value();
  facts.peerAddress = s->peerAddress;
  facts.currentFolder = s->currentFolder;
  const FtpDecision d = DecideFtpCommand(facts, line);

  switch (d.action) {
    case FtpAction::kReply:
    case FtpAction::kRest:
    case FtpAction::kPort:
      if (d.action == FtpAction::kRest) s->restartOffset = d.restartOffset;
      if (d.action == FtpAction::kPort) {
        {
          std::lock_guard<std::mutex> lock(s->lock);
          net::CloseSocket(s->dataSocket.exchange(-1));
        }
        s->portAddress = d.portAddress;
        s->portPort = d.portPort;
        s->dataMode = kDataActive;
      }
      if (d.transferType) s->transferType = *d.transferType;
      if (d.logFirst && !d.log.empty()) log(d.log);
      SendReply(s, d.reply);
      if (!d.logFirst && !d.log.empty()) log(d.log);
      if (d.endSession) endSession = true;
      return;
    case FtpAction::kUser: {
      if (s->loggedIn) EndLogin(s);
      if (!arg) {
        SendReply(s, k501a);
        return;
      }
      std::shared_ptr<FtpUser> anonymous;
      {
        std::lock_guard<std::mutex> lock(m_UserLock);
        anonymous = m_AnonymousUser;
      }
      if (anonymous && anonymous->enabled && platform::text::EqualsNoCase(*arg, "anonymous")) {
        {
          std::lock_guard<std::mutex> lock(s->lock);
          s->user = anonymous;
          s->loggedIn = true;
          s->anonymous = true;
        }
        ++anonymous->connectionCount;
        SendReply(s, "230 User Logged In.\r\n");
        return;
      }
      auto user = FindUser(*arg);
      {
        std::lock_guard<std::mutex> lock(s->lock);
        s->user = user && user->enabled ? user : nullptr;
      }
      SendReply(s, "331 Password required for this user.\r\n");
      return;
    }
    case FtpAction::kPass: {
      auto user = s->user;
      if (user && user->enabled && user->password && *arg == *user->password) {
        if (s->loggedIn || user->connectionLimit == 0 || user->connectionCount.load() < user->connectionLimit) {
          if (!s->loggedIn) {
            ++user->connectionCount;
            std::lock_guard<std::mutex> lock(s->lock);
            s->loggedIn = true;
          }
          SendReply(s, "230 User Logged In.\r\n");
          log(" PASS:" + *arg + ":Logged In");
        } else {
          SendReply(s, "421 Too many users logged in for this account.\r\n");
        }
        return;
      }
      SendReply(s, "530 Please login with valid USER and PASS.\r\n");
      return;
    }
    case FtpAction::kRein:
      EndLogin(s);
      s->transferType = 1;
      s->currentFolder = "/";
      s->dataMode = kDataNone;
      s->renameSource.reset();
      SendReply(s, "200 Reinitialize Successful.\r\n");
      return;
    case FtpAction::kPasv: {
      {
        std::lock_guard<std::mutex> lock(s->lock);
        net::CloseSocket(s->dataSocket.exchange(-1));
      }
      s->dataMode = kDataNone;
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      uint16_t port = 0;
      if (fd >= 0) {
        int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        for (uint32_t attempt = 0; attempt < m_PassiveCount; ++attempt) {
          sockaddr_in sa{};
          sa.sin_family = AF_INET;
          sa.sin_addr.s_addr = s->localAddress;
          uint16_t candidate = static_cast<uint16_t>(RandomPort());
          sa.sin_port = htons(candidate);
          if (bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && listen(fd, 1) == 0) {
            port = candidate;
            break;
          }
        }
      }
      if (port == 0) {
        net::CloseSocket(fd);
        SendReply(s, "451 Internal error - No more data port available.\r\n");
        endSession = true;
        return;
      }
      s->dataSocket = fd;
      const auto* b = reinterpret_cast<const unsigned char*>(&s->localAddress);
      char text[80];
      std::snprintf(text, sizeof text, " PASV:(%u,%u,%u,%u,%u,%u)", b[0], b[1], b[2], b[3], port >> 8, port & 0xFF);
      log(text);
      SendFormattedReply(s, "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u).\r\n", b[0], b[1], b[2], b[3], port >> 8,
                         port & 0xFF);
      s->dataMode = kDataPassive;
      return;
    }
    case FtpAction::kList:
      log(" LIST:OK");
      ListDirectory(s, arg.value_or(std::string()), cmd);
      return;
    case FtpAction::kCwd: {
      auto path = build(arg.value_or(std::string()));
      if (!path || !fs::IsDirectory(*path)) {
        SendReply(s, "550 No such file or directory.\r\n");
        return;
      }
      s->currentFolder = BelowHome(home, *path);
      log(" CWD:" + s->currentFolder);
      SendReply(s, "250 CWD command successful.\r\n");
      return;
    }
    case FtpAction::kMdtm: {
      auto path = build(*arg);
      fs::FileTimes times;
      if (!path || !fs::Exists(*path) || !fs::GetFileTimes(*path, times)) {
        SendReply(s, "550 No such file or directory.\r\n");
        return;
      }
      int64_t seconds = 0, nanos = 0;
      fs::FileTimeToUnix(times.lastWrite, seconds, nanos);
      std::time_t t = static_cast<std::time_t>(seconds);
      std::tm utc{};
      gmtime_r(&t, &utc);
      SendFormattedReply(s, "213 %04d%02d%02d%02d%02d%02d\r\n", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                         utc.tm_hour, utc.tm_min, utc.tm_sec);
      return;
    }
    case FtpAction::kCdup: {
      std::string folder = s->currentFolder + "/..";
      NormalizePath(folder);
      s->currentFolder = folder;
      SendReply(s, "250 CDUP command successful.\r\n");
      log(" CDUP:" + s->currentFolder);
      return;
    }
    case FtpAction::kStatList:
      ListDirectory(s, *arg, "STAT");
      log(" STAT:");
      return;
    case FtpAction::kAbor:
      if (TransferRunning(s)) {
        {
          std::lock_guard<std::mutex> lock(s->lock);
          s->transferAborted = true;
          net::ShutdownSocket(s->dataSocket.load());
        }
        // The transfer ends at once without its own reply; 426 stands for it.
        if (s->transferThread.joinable()) s->transferThread.join();
        SendReply(s, "426 Previous command has been finished abnormally.\r\n");
        s->dataMode = kDataNone;
        s->transferState = kTransferIdle;
      }
      SendReply(s, "226 ABOR command successful.\r\n");
      log(" ABOR:OK");
      return;
    case FtpAction::kRetr: {
      if (!OpenDataConnection(s)) {
        SendReply(s, kNoData);
        return;
      }
      auto path = build(*arg);
      if (!path || !fs::Exists(*path) || fs::IsDirectory(*path)) {
        SendReply(s, "550 File not found.\r\n");
        return;
      }
      s->transferState = kTransferDownload;
      s->transferPath = *path;
      SendReply(s, "150 Opening data connection.\r\n");
      log(" RETR:" + *path);
      StartTransfer(s, false);
      return;
    }
    case FtpAction::kStore: {
      if (!OpenDataConnection(s)) {
        SendReply(s, kNoData);
        return;
      }
      std::optional<std::string> path;
      if (cmd == "STOU") {
        for (int tries = 0; tries < 1000 && !path; ++tries) {
          char name[32];
          std::snprintf(name, sizeof name, "file.%i", static_cast<int>(RandomNumber() * 3.0518205f));
          auto candidate = build(name);
          if (!candidate) break;
          if (!fs::Exists(*candidate)) path = candidate;
        }
      } else {
        path = build(*arg);
      }
      if (!path) {
        // Without a reply the client would wait for ever.
        {
          std::lock_guard<std::mutex> lock(s->lock);
          net::CloseSocket(s->dataSocket.exchange(-1));
        }
        s->dataMode = kDataNone;
        SendReply(s, "553 File name not allowed.\r\n");
        return;
      }
      s->transferState = kTransferUpload;
      if (cmd == "APPE") {
        auto size = fs::FileSize(*path);
        s->restartOffset = size ? static_cast<int64_t>(*size) : 0;
      }
      s->transferPath = *path;
      if (cmd == "STOU") SendFormattedReply(s, "150 FILE: %s\r\n", path->c_str());
      else SendReply(s, "150 Opening data connection.\r\n");
      log(" " + cmd + ":" + *path);
      StartTransfer(s, true);
      return;
    }
    case FtpAction::kSize: {
      auto path = build(*arg);
      std::optional<uint64_t> size;
      if (path && !fs::IsDirectory(*path)) size = fs::FileSize(*path);
      if (!size) {
        SendReply(s, "550 No such file.\r\n");
        return;
      }
      SendFormattedReply(s, "213 %" PRIi64 "\r\n", static_cast<int64_t>(*size));
      log(" SIZE:" + std::to_string(*size) + ":" + *path);
      return;
    }
    case FtpAction::kDele: {
      auto path = build(*arg);
      if (!path || !fs::Exists(*path)) {
        SendReply(s, "550 No such file.\r\n");
        return;
      }
      if (fs::IsDirectory(*path) || !fs::DeleteFile(*path)) {
        SendReply(s, "550 Can' t Remove or Access Error.\r\n");
        return;
      }
      SendReply(s, "250 DELE command successful.\r\n");
      log(" DELE:" + *path);
      return;
    }
    case FtpAction::kRnfr: {
      auto path = build(*arg);
      if (!path || *path == home || !fs::Exists(*path)) {
        SendReply(s, "550 No such file or directory.\r\n");
        return;
      }
      s->renameSource = *path;
      SendReply(s, "350 File or directory exists, ready for destination name.\r\n");
      log(" RNFR:" + *path);
      return;
    }
    case FtpAction::kRnto: {
      std::string source = *s->renameSource;
      s->renameSource.reset();
      auto target = build(*arg);
      if (!target || !fs::MoveFile(source, *target)) {
        SendReply(s, "550 Rename failure.\r\n");
        return;
      }
      SendReply(s, "250 Rename successful.\r\n");
      log(" RNFR:" + source + " RNTO:" + *target);
      return;
    }
    case FtpAction::kMkd: {
      auto path = build(*arg);
      if (path && fs::Exists(*path)) {
        SendReply(s, "550 File Already Exists.\r\n");
        return;
      }
      if (!path || !fs::CreateDirectory(*path)) {
        SendReply(s, "550 MKD Error Creating DIR.\r\n");
        return;
      }
      SendReply(s, "250 MKD command successful.\r\n");
      log(" MKD:" + *path);
      return;
    }
    case FtpAction::kRmd: {
      auto path = build(*arg);
      if (!path || !fs::IsDirectory(*path)) {
        SendReply(s, "550 Directory not found.\r\n");
        return;
      }
      // The home folder itself is never removed.
      if (*path == home || !fs::RemoveDirectory(*path)) {
        SendReply(s, "450 Internal error deleting the directory.\r\n");
        return;
      }
      SendReply(s, "250 Directory deleted successfully.\r\n");
      log(" RMD:" + *path);
      return;
    }
  }
}

}  // namespace velmora::servers
