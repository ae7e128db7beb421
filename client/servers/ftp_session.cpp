// The command loop of one FTP control connection.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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
constexpr const char* k501s = "501 Syntax error in arguments.\r\n";
constexpr const char* kDenied = "550 Permission denied.\r\n";
constexpr const char* kBusy = "425 You're already connected.\r\n";
constexpr const char* kNoData = "425 Can't open data connection.\r\n";
constexpr const char* kContactAddress = "ftpadmin@haldenmail.com";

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
    size_t lf;
    while ((lf = buffer.find('\n')) == std::string::npos) {
      if (buffer.size() >= kMaxCommandLine) {
        end = true;
        break;
      }
      // A line once begun must be finished in time; between commands the
      // client may stay silent.
      net::Wait w = net::WaitFor(control, false, -1, buffer.empty() ? -1 : m_LineTimeout);
      if (w != net::Wait::kReady) {
        end = true;
        break;
      }
      ssize_t n = recv(control, chunk, kMaxCommandLine - buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        end = true;
        break;
      }
      buffer.append(chunk, static_cast<size_t>(n));
    }
    if (end) break;
    std::string stamp = TimeStamp();
    std::string line = buffer.substr(0, lf);
    buffer.erase(0, lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();

    size_t blank = line.find(' ');
    std::string command = platform::text::UpperAscii(line.substr(0, blank));
    std::optional<std::string> argument;
    if (blank != std::string::npos && blank + 1 < line.size()) argument = line.substr(blank + 1);

    if (!session->loggedIn && command != "QUIT" && command != "USER" && command != "PASS") {
      SendReply(session, "530 Please login with USER and PASS.\r\n");
      continue;
    }
    ServeCommand(session, stamp, command, argument, end);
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

void CFtpServer::ServeCommand(FtpSession* s, const std::string& stamp, const std::string& cmd,
                              const std::optional<std::string>& arg, bool& endSession) {
  const std::string logPath = LogPath();
  auto log = [&](const std::string& rest) { WriteActionLog(logPath, LogPrefix(s, stamp) + rest + "\r\n"); };
  auto rights = [&](uint32_t bit) { return s->user && (s->user->rights & bit) != 0; };
  const std::string home = s->user ? s->user->homeFolder : std::string();
  auto build = [&](const std::string& a) { return BuildPath(home, s->currentFolder, a); };

  if (cmd == "USER") {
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
  if (cmd == "PASS") {
    if (s->anonymous) {
      SendReply(s, "230 User Logged In.\r\n");
      return;
    }
    if (!arg) {
      SendReply(s, k501a);
      return;
    }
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
  if (cmd == "QUIT") {
    SendReply(s, "221 Goodbye.\r\n");
    log(" " + cmd);
    endSession = true;
    return;
  }
  if (cmd == "NOOP" || cmd == "ALLO") {
    SendReply(s, "200 NOOP Command Successful.\r\n");
  } else if (cmd == "HELP") {
    SendReply(s, "500 No Help Available.\r\n");
  } else if (cmd == "REIN") {
    EndLogin(s);
    s->transferType = 1;
    s->currentFolder = "/";
    s->dataMode = kDataNone;
    s->renameSource.reset();
    SendReply(s, "200 Reinitialize Successful.\r\n");
  } else if (cmd == "SYST") {
    SendReply(s, "215 UNIX Type: L8\r\n");
  } else if (cmd == "STRU") {
    if (!arg) SendReply(s, k501a);
    else if (*arg == "F") SendReply(s, "200 STRU Command Successful.\r\n");
    else SendReply(s, "504 STRU failled. Parametre not implemented\r\n");
  } else if (cmd == "MODE") {
    if (!arg) {
      SendReply(s, k501a);
    } else if (*arg == "S") {
      SendReply(s, "200 Mode set to S.\r\n");
      log(" MODE:S");
    } else if (*arg == "C") {
      SendReply(s, "502 MODE non-implemented.\r\n");
    } else {
      SendFormattedReply(s, "504 \"%s\": Unsupported transfer MODE.\r\n", arg->c_str());
    }
  } else if (cmd == "TYPE") {
    if (!arg) {
      SendReply(s, k501a);
      return;
    }
    log(std::string(" TYPE:") + (*arg)[0]);
    if (*arg == "A") {
      s->transferType = 0;
      SendReply(s, "200 ASCII transfer mode active.\r\n");
    } else if (*arg == "I") {
      s->transferType = 1;
      SendReply(s, "200 Binary transfer mode active.\r\n");
    } else {
      SendReply(s, "550 Error - unknown binary mode.\r\n");
    }
  } else if (cmd == "PORT") {
    unsigned v[6];
    char extra;
    bool ok = arg && std::sscanf(arg->c_str(), "%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                 &extra) == 6;
    for (int i = 0; ok && i < 6; ++i) ok = v[i] <= 255;
    uint32_t address = 0;
    if (ok) {
      auto* b = reinterpret_cast<unsigned char*>(&address);
      for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v[i]);
    }
    uint16_t port = ok ? static_cast<uint16_t>(v[4] * 256 + v[5]) : 0;
    // Data connections go only to the client's own address (no bounce).
    if (!ok || address == 0 || port == 0 || TransferRunning(s) || address != s->peerAddress) {
      SendReply(s, k501s);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(s->lock);
      net::CloseSocket(s->dataSocket.exchange(-1));
    }
    s->portAddress = address;
    s->portPort = port;
    s->dataMode = kDataActive;
    SendReply(s, "200 PORT command successful.\r\n");
  } else if (cmd == "PASV") {
    if (TransferRunning(s)) {
      SendReply(s, kBusy);
      return;
    }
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
  } else if (cmd == "LIST" || cmd == "NLST") {
    log(" LIST:OK");
    ListDirectory(s, arg.value_or(std::string()), cmd);
  } else if (cmd == "CWD" || cmd == "XCWD") {
    auto path = build(arg.value_or(std::string()));
    if (!path || !fs::IsDirectory(*path)) {
      SendReply(s, "550 No such file or directory.\r\n");
      return;
    }
    s->currentFolder = BelowHome(home, *path);
    log(" CWD:" + s->currentFolder);
    SendReply(s, "250 CWD command successful.\r\n");
  } else if (cmd == "FEAT") {
    SendReply(s, "211-Features:\r\n MDTM\r\n SIZE\r\n211 End\r\n");
    log(" FEAT:OK");
  } else if (cmd == "MDTM") {
    if (!arg) {
      SendReply(s, k501a);
      return;
    }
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
  } else if (cmd == "PWD" || cmd == "XPWD") {
    SendFormattedReply(s, "257 \"%s\" is current directory.\r\n", s->currentFolder.c_str());
    log(" PWD:" + s->currentFolder);
  } else if (cmd == "CDUP" || cmd == "XCUP") {
    std::string folder = s->currentFolder + "/..";
    NormalizePath(folder);
    s->currentFolder = folder;
    SendReply(s, "250 CDUP command successful.\r\n");
    log(" CDUP:" + s->currentFolder);
  } else if (cmd == "STAT") {
    if (!arg) {
      SendFormattedReply(s, "211 :: FtpServer / Browser FTP Server:: %s\r\n", kContactAddress);
      log(" STAT:");
      return;
    }
    if (!rights(kFtpRightList)) {
      SendReply(s, kDenied);
      return;
    }
    ListDirectory(s, *arg, "STAT");
    log(" STAT:");
  } else if (cmd == "ABOR") {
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
  } else if (cmd == "REST") {
    if (!arg || TransferRunning(s)) {
      SendReply(s, k501s);
      return;
    }
    s->restartOffset = std::strtoll(arg->c_str(), nullptr, 10);
    SendReply(s, "350 REST command successful.\r\n");
    log(" REST:OK");
  } else if (cmd == "RETR") {
    if (!rights(kFtpRightRetrieve)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
    if (TransferRunning(s)) {
      SendReply(s, kBusy);
      return;
    }
    if (s->dataMode.load() == kDataNone || !OpenDataConnection(s)) {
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
  } else if (cmd == "STOR" || cmd == "APPE" || cmd == "STOU") {
    if (!rights(kFtpRightStore)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg && cmd != "STOU") {
      SendReply(s, k501s);
      return;
    }
    if (TransferRunning(s)) {
      SendReply(s, kBusy);
      return;
    }
    if (s->dataMode.load() == kDataNone || !OpenDataConnection(s)) {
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
  } else if (cmd == "SIZE") {
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
    auto path = build(*arg);
    std::optional<uint64_t> size;
    if (path && !fs::IsDirectory(*path)) size = fs::FileSize(*path);
    if (!size) {
      SendReply(s, "550 No such file.\r\n");
      return;
    }
    SendFormattedReply(s, "213 %" PRIi64 "\r\n", static_cast<int64_t>(*size));
    log(" SIZE:" + std::to_string(*size) + ":" + *path);
  } else if (cmd == "DELE") {
    if (!rights(kFtpRightDelete)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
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
  } else if (cmd == "RNFR") {
    if (!rights(kFtpRightDelete)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
    auto path = build(*arg);
    if (!path || *path == home || !fs::Exists(*path)) {
      SendReply(s, "550 No such file or directory.\r\n");
      return;
    }
    s->renameSource = *path;
    SendReply(s, "350 File or directory exists, ready for destination name.\r\n");
    log(" RNFR:" + *path);
  } else if (cmd == "RNTO") {
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
    if (!s->renameSource) {
      SendReply(s, "503 Bad sequence of commands\r\n");
      return;
    }
    std::string source = *s->renameSource;
    s->renameSource.reset();
    auto target = build(*arg);
    if (!target || !fs::MoveFile(source, *target)) {
      SendReply(s, "550 Rename failure.\r\n");
      return;
    }
    SendReply(s, "250 Rename successful.\r\n");
    log(" RNFR:" + source + " RNTO:" + *target);
  } else if (cmd == "MKD" || cmd == "XMKD") {
    if (!rights(kFtpRightMakeDir)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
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
  } else if (cmd == "RMD" || cmd == "XRMD") {
    if (!rights(kFtpRightRemoveDir)) {
      SendReply(s, kDenied);
      return;
    }
    if (!arg) {
      SendReply(s, k501s);
      return;
    }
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
  } else {
    SendReply(s, "500 Command not understood.\r\n");
  }
}

}  // namespace velmora::servers
