// Data connections, listings and the two transfer threads of the FTP server.
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <vector>

#include "client/servers/ftp_path.h"
#include "client/servers/ftp_server.h"
#include "client/servers/net_socket.h"
#include "platform/fs/fs.h"

namespace velmora::servers {

namespace fs = platform::fs;

namespace {

// Large blocks: a transfer waits only when the socket would block.
constexpr size_t kBlockSize = 256 * 1024;
// TimeText compares with a strict less-than, so an age of exactly 15552000 seconds (180 days of
// 86400) still counts as recent.
constexpr int64_t kRecentSeconds = 15552001;

// One entry of a folder listing.
struct ScanEntry {
  std::string name;
  bool isFolder = false;
  bool writable = true;
  uint64_t size = 0;
  std::tm modified{};  // UTC
  int64_t modifiedSeconds = 0;
};

// Turns raw attributes and a file time into the form the listing prints. Folders get size 0
// whatever the caller passes, and the time is broken down in UTC, so listings do not depend on the
// machine's time zone.
ScanEntry MakeEntry(const std::string& name, uint32_t attributes, uint64_t size, uint64_t lastWrite) {
  ScanEntry e;
  e.name = name;
  e.isFolder = (attributes & fs::kAttrDirectory) != 0;
  e.writable = (attributes & fs::kAttrReadOnly) == 0;
  e.size = e.isFolder ? 0 : size;
  int64_t nanos = 0;
  fs::FileTimeToUnix(lastWrite, e.modifiedSeconds, nanos);
  std::time_t t = static_cast<std::time_t>(e.modifiedSeconds);
  gmtime_r(&t, &e.modified);
  return e;
}

// DirectoryScan: the folder's entries with "." and ".." first, as the
// system's enumeration gives them. Stops before an entry whose full path
// would not fit.
std::vector<ScanEntry> ScanFolder(const std::string& folder) {
  std::vector<ScanEntry> entries;
  if (folder.empty()) return entries;
  for (const char* dot : {".", ".."}) {
    std::string path = folder + "/" + dot;
    fs::FileTimes times;
    fs::GetFileTimes(path, times);
    uint32_t attributes = fs::GetAttributes(path);
    // A failed query returns a marker value, not flags; MakeEntry would otherwise read its bits as
    // attributes.
    if (attributes == fs::kInvalidAttributes) attributes = fs::kAttrDirectory;
    entries.push_back(MakeEntry(dot, attributes | fs::kAttrDirectory, 0, times.lastWrite));
  }
  std::string pattern = folder.back() == '/' ? folder + "*" : folder + "/*";
  for (const auto& f : fs::FindFiles(pattern)) {
    // Folder, slash and name together may take kFtpMaxPath - 1 characters. The break ends the
    // whole scan, so later, shorter names are dropped as well.
    if (folder.size() + 1 + f.name.size() > kFtpMaxPath - 1) break;
    entries.push_back(MakeEntry(f.name, f.attributes, f.size, f.times.lastWrite));
  }
  return entries;
}

// Both forms are five characters wide, such as "14:05" and " 2019", so the name column stays
// aligned. A modification time in the future gives a negative age and is shown as a clock time.
std::string TimeText(const ScanEntry& e, int64_t now) {
  char text[16];
  if (now - e.modifiedSeconds < kRecentSeconds)
    std::snprintf(text, sizeof text, "%02d:%02d", e.modified.tm_hour, e.modified.tm_min);
  else
    std::snprintf(text, sizeof text, "%5d", e.modified.tm_year + 1900);
  return text;
}

// Waits at most timeoutMs for a data socket that would block; false when
// it stays blocked or the call failed for another reason.
bool WaitIfWouldBlock(int fd, bool write, int timeoutMs) {
  // An interrupted call is simply repeated, without waiting. Callers must come here directly after
  // the failed call, because errno is the only thing that says why it failed.
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  return net::WaitFor(fd, write, -1, timeoutMs) == net::Wait::kReady;
}

// Sends on a data socket, waiting at most timeoutMs for room each time it
// is full.
bool SendData(int fd, const char* data, size_t size, int timeoutMs) {
  while (size > 0) {
    // MSG_DONTWAIT keeps the call from blocking even on a blocking socket, so the wait below can
    // apply its time limit. MSG_NOSIGNAL turns a vanished peer into an error return instead of a
    // SIGPIPE that could end the process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (!WaitIfWouldBlock(fd, true, timeoutMs)) return false;
      continue;
    }
    // send may take only part of the data; the rest goes out in the next round. The time limit
    // starts afresh with each wait, so a slow but moving client is not cut off.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// On success dataSocket holds a connected socket. In passive mode it holds the listener until
// then, and the accepted connection takes its place; in active mode the server connects to the
// address and port stored in the session.
bool CFtpServer::OpenDataConnection(FtpSession* s) {
  int mode = s->dataMode.load();
  if (mode == kDataPassive) {
    int listener = s->dataSocket.load();
    if (listener < 0) return false;
    // A client that never connects must not hold the session for ever.
    int fd = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_DataTimeout);
    while (fd < 0 && !s->closing.load()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // Waiting in slices of at most 200 ms lets the loop notice s->closing soon. With 500 ms left
      // and no client, the waits are about 200, 200 and 100 ms.
      fd = net::AcceptWithin(listener, static_cast<int>(std::min<int64_t>(left.count(), 200)));
    }
    std::lock_guard<std::mutex> lock(s->lock);
    // The exchange stores the new connection, or -1, and closes the listener in one step, so one
    // passive setup serves one connection. After a failure the mode is cleared too, and a data
    // mode must be set again before the next attempt.
    net::CloseSocket(s->dataSocket.exchange(fd));
    if (fd < 0) s->dataMode = kDataNone;
    return fd >= 0;
  }
  if (mode == kDataActive) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      int on = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in local{};
      local.sin_family = AF_INET;
      local.sin_addr.s_addr = s->localAddress;
      // portPort is kept in host byte order and converted below, while both addresses are copied
      // unchanged and so must already be in network order.
      local.sin_port = htons(static_cast<uint16_t>(RandomPort()));
      sockaddr_in peer{};
      peer.sin_family = AF_INET;
      peer.sin_addr.s_addr = s->portAddress;
      peer.sin_port = htons(s->portPort);
      bool bound = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
      bool connected = false;
      // A non-blocking connect returns at once with EINPROGRESS, which lets m_DataTimeout bound
      // the wait instead of the system's own, much longer limit.
      if (bound && net::SetNonBlocking(fd)) {
        int r = connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        if (r == 0) {
          connected = true;
        } else if (errno == EINPROGRESS && net::WaitFor(fd, true, -1, m_DataTimeout) == net::Wait::kReady) {
          // A socket becomes writable when its connect fails as well as when it succeeds; SO_ERROR
          // tells the two apart. The result is put into errno for the retry decision further down.
          int err = 0;
          socklen_t len = sizeof err;
          connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
          if (!connected) errno = err;
        }
      }
      if (connected) {
        net::SetNoDelay(fd);
        std::lock_guard<std::mutex> lock(s->lock);
        net::CloseSocket(s->dataSocket.exchange(fd));
        return true;
      }
      // Saved before CloseSocket can overwrite errno. A failed bind leads to another draw whatever
      // its cause, a failed connect only when the address or port was the problem.
      int err = errno;
      net::CloseSocket(fd);
      // Another connection may hold the drawn port: draw again.
      if (bound && err != EADDRNOTAVAIL && err != EADDRINUSE) return false;
    }
    return false;
  }
  return false;
}

// Serves STAT over the control connection and other listing commands over a data connection. Both
// share the code between: option letters are read first, then the target is resolved against the
// home folder and its rows are sent one by one.
void CFtpServer::ListDirectory(FtpSession* s, const std::string& argument, const std::string& command) {
  if (!s->user || !(s->user->rights & kFtpRightList)) {
    SendReply(s, "550 Permission denied.\r\n");
    return;
  }
  if (s->transferState.load() != kTransferIdle) {
    SendReply(s, "425 You're already connected.\r\n");
    return;
  }
  const bool stat = command == "STAT";
  const bool nlst = command == "NLST";
  int out;
  if (stat) {
    SendReply(s, "213-Status follows:\r\n");
    out = s->controlSocket;
  } else {
    if (s->dataMode.load() == kDataNone || !OpenDataConnection(s)) {
      SendReply(s, "425 Can't open data connection.\r\n");
      return;
    }
    SendReply(s, "150 Opening data connection for directory list.\r\n");
    out = s->dataSocket.load();
  }
  s->transferState = kTransferListing;

  bool optF = false, optA = false, optD = false;
  size_t i = 0;
  // Reads leading option groups; letters other than F, a and d are accepted and ignored. For "-la
  // pub", 'l' is skipped, 'a' sets optA, the blank is passed over and "pub" is left as the path.
  while (i < argument.size() && argument[i] == '-') {
    ++i;
    for (; i < argument.size() && std::isalnum(static_cast<unsigned char>(argument[i])); ++i) {
      if (argument[i] == 'F') optF = true;
      else if (argument[i] == 'a') optA = true;
      else if (argument[i] == 'd') optD = true;
    }
    while (i < argument.size() && std::isspace(static_cast<unsigned char>(argument[i]))) ++i;
  }
  while (i < argument.size() && std::isspace(static_cast<unsigned char>(argument[i]))) ++i;
  const std::string& home = s->user->homeFolder;
  auto target = BuildHomePath(home, s->currentFolder, argument.substr(i));
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  bool sendOk = true;
  auto emit = [&](const std::string& line) {
    // After the first failed send the remaining rows are skipped, so a dead client costs one
    // timeout and not one for each row.
    if (sendOk) sendOk = SendData(out, line.data(), line.size(), m_DataTimeout);
  };
  char line[kReplyBufferSize];
  if (target && fs::IsDirectory(*target)) {
    // With 'd' the folder itself is described in a single row instead of its contents.
    if (optD) {
      fs::FileTimes times;
      fs::GetFileTimes(*target, times);
      uint32_t attributes = fs::GetAttributes(*target);
      ScanEntry e = MakeEntry(".", attributes | fs::kAttrDirectory, 0, times.lastWrite);
      // STAT shows the path below the home folder: home "/srv/ftp" and target "/srv/ftp/pub" give
      // "/pub". The min keeps substr from throwing when the target is shorter than home.
      std::string name = stat ? std::string(*target).substr(std::min(home.size(), target->size())) : ".";
      std::snprintf(line, sizeof line, "d%c%c%c------ 1 user group %14" PRIi64 " %s %2d %s %s%s\r\n", 'r',
                    e.writable ? 'w' : '-', 'x', static_cast<int64_t>(e.size), MonthName(e.modified.tm_mon),
                    e.modified.tm_mday, TimeText(e, now).c_str(), name.c_str(), optF ? "/" : "");
      emit(line);
    } else {
      for (const ScanEntry& e : ScanFolder(*target)) {
        if (nlst) {
          // NLST names are relative to the home folder, not to the folder listed. With home
          // "/srv/ftp", the file a.txt in "/srv/ftp/pub" is sent as "pub/a.txt".
          std::string full = *target + "/" + e.name;
          std::string rel = full.size() > home.size() ? full.substr(home.size()) : std::string();
          while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
          emit(rel + "\r\n");
          continue;
        }
        // Without 'a' this hides "." and ".." along with other names that begin with a dot.
        if (!e.name.empty() && e.name[0] == '.' && !optA) continue;
        std::snprintf(line, sizeof line, "%c%c%c%c------ 1 user group %14" PRIi64 " %s %2d %s %s%s\r\n",
                      e.isFolder ? 'd' : '-', 'r', e.writable ? 'w' : '-', 'x', static_cast<int64_t>(e.size),
                      MonthName(e.modified.tm_mon), e.modified.tm_mday, TimeText(e, now).c_str(), e.name.c_str(),
                      e.isFolder && optF ? "/" : "");
        emit(line);
      }
    }
  }
  if (stat) {
    s->transferState = kTransferIdle;
    SendReply(s, "213 End of status\r\n");
  } else {
    {
      std::lock_guard<std::mutex> lock(s->lock);
      // Closing the data connection is what tells the client that the listing has ended, so it
      // comes before the 226 reply.
      net::CloseSocket(s->dataSocket.exchange(-1));
      s->dataMode = kDataNone;
    }
    s->transferState = kTransferIdle;
    SendReply(s, "226 Transfer complete.\r\n");
  }
}

// The new thread takes its input from the session, so the data connection, transferPath and
// restartOffset must be set before this call. On failure the path, offset and state are reset
// here, since no thread will reach EndTransfer.
bool CFtpServer::StartTransfer(FtpSession* s, bool upload) {
  // Assigning to a std::thread that is still joinable terminates the process, so the previous one
  // is joined even if it has long finished.
  if (s->transferThread.joinable()) s->transferThread.join();
  s->transferAborted = false;
  ThreadStarted();
  try {
    s->transferThread = std::thread(upload ? &CFtpServer::UploadThread : &CFtpServer::DownloadThread, this, s);
    return true;
  } catch (const std::system_error&) {
    ThreadEnded();
    s->transferPath.clear();
    s->restartOffset = 0;
    s->transferState = kTransferIdle;
    return false;
  }
}

// Last step of both transfer threads. It releases the data connection, resets the session for the
// next command and sends the final reply, unless the session is ending or the transfer was
// aborted.
void CFtpServer::EndTransfer(FtpSession* s, bool failed, const char* failReply) {
  bool remove = false;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    net::CloseSocket(s->dataSocket.exchange(-1));
    s->transferPath.clear();
    s->restartOffset = 0;
    s->dataMode = kDataNone;
    const bool reply = s->alive && !s->closing.load() && !s->transferAborted;
    // Idle before the reply: a client sends its next command as soon as it
    // reads it.
    if (s->alive) s->transferState = kTransferIdle;
    else remove = true;
    // s->lock is held here and is a plain std::mutex, so SendReply must not lock it again.
    if (reply) SendReply(s, failed ? failReply : "226 Transfer complete.\r\n");
  }
  // When the session is no longer alive, the transfer thread removes it. This happens after the
  // lock's scope has ended, and neither thread function uses s afterwards.
  if (remove) RemoveSession(s);
}

void CFtpServer::UploadThread(FtpSession* s) {
  FtpThreadScope scope{this};
  const int data = s->dataSocket.load();
  fs::File file;
  bool failed = false;
  // For an upload the offset only chooses between a new file and appending; its value is not used
  // as a position.
  const int64_t offset = s->restartOffset;
  if (!file.Open(s->transferPath, fs::kAccessWrite, fs::kShareRead,
                 offset > 0 ? fs::kOpenAlways : fs::kCreateAlways)) {
    failed = true;
  } else if (offset > 0 && file.Seek(0, 2) < 0) {
    // A resumed upload is appended to what the file holds.
    failed = true;
  } else {
    std::vector<char> block(kBlockSize);
    for (;;) {
      // In this mode the client marks the end of the file by closing the connection, which recv
      // reports as 0. A quiet client is given m_DataTimeout for each wait, not for the whole
      // upload.
      ssize_t n = recv(data, block.data(), block.size(), MSG_DONTWAIT);
      if (n < 0) {
        if (WaitIfWouldBlock(data, false, m_DataTimeout)) continue;
        failed = true;
        break;
      }
      if (n == 0) break;
      if (file.Write(block.data(), static_cast<uint64_t>(n)) != n) {
        failed = true;
        break;
      }
    }
  }
  // Closed before the reply goes out, so a client that acts on 226 at once does not find the file
  // still open here.
  file.Close();
  EndTransfer(s, failed, "550 Can 't receive file.\r\n");
}

void CFtpServer::DownloadThread(FtpSession* s) {
  FtpThreadScope scope{this};
  const int data = s->dataSocket.load();
  fs::File file;
  bool failed = false;
  const int64_t offset = s->restartOffset;
  if (!file.Open(s->transferPath, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) {
    failed = true;
  } else if (offset > 0 && file.Seek(offset, 0) < 0) {
    failed = true;
  } else {
    // Straight from the file to the socket, to the end of the file as it is
    // now; bytes appended meanwhile are sent too, as a reading loop would.
    net::BlockBrokenPipeSignal();
    // sendfile has no per-call flag like MSG_DONTWAIT, so the socket itself must be non-blocking
    // for the timeout to work.
    net::SetNonBlocking(data);
    off_t position = offset > 0 ? static_cast<off_t>(offset) : 0;
    for (;;) {
      // sendfile advances position by what it sent, so a partial send or a retry continues at the
      // right byte. One call asks for at most 16 MiB; 0 means the end of the file, also when the
      // restart offset lies beyond it.
      ssize_t n = sendfile(data, file.fd(), &position, 16u << 20);
      if (n < 0) {
        if (WaitIfWouldBlock(data, true, m_DataTimeout)) continue;
        failed = true;
        break;
      }
      if (n == 0) break;
    }
  }
  file.Close();
  EndTransfer(s, failed, "550 Can 't Send File.\r\n");
}

}  // namespace velmora::servers
