/*
 * Runs one socket as a framed link, either a TCP stream or datagrams, with a watch thread for
 * reading and an optional keep-alive thread. A socket comes from CreateServerSocket or from a
 * connect, which must succeed before Start launches the threads. Run then loops on ReadFrame and
 * passes each frame to the file or data handler, while WriteFrame serves the command senders. The
 * threads share the atomic descriptor, the stopping flag and the mutex-guarded peer list, which
 * datagram reads fill and broadcast writes walk. Stop wakes the threads, joins them and only then
 * closes the socket.
 */
#include "client/link/socket_channel.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client/link/link_frames.h"
#include "platform/time/clock.h"

namespace client {

namespace {
// Length of one waiting slice in the connect, accept and read loops, and so roughly how long a
// stop request can go unnoticed there.
constexpr uint32_t kWatchReadMs = 100;
constexpr uint32_t kCommandWriteMs = 3000;
constexpr uint32_t kBusyWaitMs = 3000;
constexpr uint32_t kBusyPollMs = 100;
constexpr uint32_t kKeepAliveIntervalMs = 6000;

// poll() for one descriptor: 1 ready, 0 not in time, -1 failed.
int PollOne(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return r;
  // A hang-up or error counts as ready, so that the caller's next socket call reports the cause
  // instead of waiting out its time.
  return (p.revents & (events | POLLHUP | POLLERR)) ? 1 : 0;
}

bool IsBroadcastAddress(const CSocketAddress& a) { return a.sa.sin_addr.s_addr == htonl(INADDR_BROADCAST); }
}  // namespace

CSocketChannel::CSocketChannel() = default;

// The threads use this object, and destroying a std::thread that is still joinable would terminate
// the program.
CSocketChannel::~CSocketChannel() { Stop(); }

void CSocketChannel::SetServer(bool flag) {
  if (!IsStarted()) server_ = flag;
}

// Fixed while running, because Run sizes its buffer from this flag once, and ReadFrame places the
// payload behind an address when it is set.
void CSocketChannel::SetSmartAddressing(bool flag) {
  if (!IsStarted()) smart_ = flag;
}

void CSocketChannel::SetKeptOutFolders(std::vector<std::string> folders) {
  std::lock_guard lock(grantsMutex_);
  keptOut_ = std::move(folders);
}

bool CSocketChannel::CreateServerSocket(const char* service, int family, int type, uint32_t options) {
  if (IsOpen()) return false;
  int fd = ::socket(family, type, 0);
  if (fd < 0) return false;
  // Each failure after the socket exists must go through here, so that the descriptor is closed
  // and broadcast_ does not carry over to the next socket.
  auto fail = [&] {
    ::close(fd);
    broadcast_ = false;
    return false;
  };
  int one = 1;
  if ((options & kSocketReuseAddress) && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0)
    return fail();
  CSocketAddress local;
  if (type == SOCK_DGRAM) {
    if (options & kSocketBroadcast) {
      // Without this option the system refuses sends to a broadcast address.
      if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) return fail();
      broadcast_ = true;
    }
    local.FromAnyAddress(service, family);
  } else {
    // A stream listens on the local host name's address. If that name does not resolve, the
    // address is 0 and the bind covers all interfaces.
    local.FromHostAndService(nullptr, service, family);
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local.sa), sizeof local.sa) != 0) return fail();
  if (type == SOCK_STREAM && ::listen(fd, SOMAXCONN) != 0) return fail();
  datagram_ = type == SOCK_DGRAM;
  // Stored last, so a failed call leaves no half-prepared descriptor in the channel.
  fd_ = fd;
  return true;
}

bool CSocketChannel::ConnectTo(const char* host, const char* service, int family, int type) {
  if (!BeginConnect(host, service, family, type)) return false;
  ConnectProgress progress;
  // A Stop from another thread ends the attempt; PollConnect then returns kNone, which leaves the
  // loop and gives false.
  do progress = PollConnect(kWatchReadMs);
  while (progress == ConnectProgress::kUnderWay);
  return progress == ConnectProgress::kConnected;
}

bool CSocketChannel::BeginConnect(const char* host, const char* service, int family, int type) {
  if (IsOpen() || connecting_.load() >= 0) return false;
  CSocketAddress remote;
  if (!remote.FromHostAndService(host, service, family) || remote.sa.sin_addr.s_addr == 0) return false;
  connectRemote_ = remote;
  connectType_ = type;
  // Set once per connect, so the bound attempt and the unbound one after it share a single time
  // limit.
  connectDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectLimitMs);
  return StartAttempt(true) || StartAttempt(false);
}

bool CSocketChannel::StartAttempt(bool bound) {
  const int family = connectRemote_.sa.sin_family;
  // Non-blocking, so connect returns at once with EINPROGRESS and PollConnect can wait in slices.
  int fd = ::socket(family, connectType_ | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Bound to the local host's address where the host name resolves; a
  // machine whose name does not resolve still connects from any address.
  CSocketAddress local;
  // Service "0" lets the system choose the local port. The bind result is ignored: if it fails,
  // the socket connects unbound.
  if (bound && HostToAddress(nullptr) != 0 && local.FromHostAndService(nullptr, "0", family))
    (void)::bind(fd, reinterpret_cast<sockaddr*>(&local.sa), sizeof local.sa);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&connectRemote_.sa), sizeof connectRemote_.sa) != 0 &&
      errno != EINPROGRESS) {
    ::close(fd);
    return false;
  }
  connectingBound_ = bound;
  connecting_ = fd;
  return true;
}

void CSocketChannel::EndAttempt() {
  // Stop and PollConnect may both get here; the exchange hands the descriptor to one of them, so
  // it is closed once.
  int fd = connecting_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

CSocketChannel::ConnectProgress CSocketChannel::PollConnect(uint32_t waitMs) {
  using std::chrono::steady_clock;
  // The wait ends at the earlier of the two times: with waitMs 100 and 30 ms left before the
  // deadline, it lasts 30 ms.
  const steady_clock::time_point until = std::min(steady_clock::now() + std::chrono::milliseconds(waitMs),
                                                  connectDeadline_);
  for (;;) {
    const int fd = connecting_.load();
    if (fd < 0) return ConnectProgress::kNone;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - steady_clock::now()).count();
    // Clamped at zero because a negative timeout would make poll wait without limit. A second
    // attempt begun late in this call may thus get just an immediate look.
    const int ready = PollOne(fd, POLLOUT, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready == 0) {
      if (steady_clock::now() < connectDeadline_) return ConnectProgress::kUnderWay;
      EndAttempt();
      return ConnectProgress::kFailed;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // Writable means only that the connect has finished; SO_ERROR tells whether it succeeded. The
    // EIO fallback keeps a failed call from looking like error 0, which is success.
    if (ready < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno ? errno : EIO;
    if (error == 0) {
      // The channel's reads and writes wait by poll and then block.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      // Given up here before fd_ takes it, so that EndAttempt does not close a socket that now
      // belongs to the channel.
      connecting_ = -1;
      datagram_ = connectType_ == SOCK_DGRAM;
      fd_ = fd;
      return ConnectProgress::kConnected;
    }
    EndAttempt();
    // A bind to an address the route cannot use: once more unbound, within
    // the same limit.
    if (!connectingBound_ || steady_clock::now() >= connectDeadline_ || !StartAttempt(false))
      return ConnectProgress::kFailed;
  }
}

bool CSocketChannel::Start(bool keepAlive) {
  if (IsStarted() || !IsOpen()) return false;
  stopping_ = false;
  try {
    watch_ = std::thread([this] { Run(); });
  } catch (...) {
  }
  if (keepAlive) {
    awaiting_ = false;
    platform::time::Clock* clock = &platform::time::CurrentClock();
    // Read in the caller's thread, so the first probe is timed from Start and not from when the
    // new thread gets to run.
    const uint32_t startTick = clock->TickCount();
    try {
      keepAlive_ = std::thread([this, clock, startTick] { KeepAliveLoop(*clock, startTick); });
    } catch (...) {
    }
  }
  return true;
}

bool CSocketChannel::StartWithKeepAlive() { return Start(true); }
bool CSocketChannel::StartWatch() { return Start(false); }

void CSocketChannel::Stop() {
  {
    // Setting the flag under the mutex keeps WaitUntilOrStop from testing it, missing the
    // notification and then sleeping on.
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  EndAttempt();
  int fd = fd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);  // wakes a blocked read at once
  for (std::thread* t : {&watch_, &keepAlive_}) {
    if (!t->joinable()) continue;
    if (t->get_id() == std::this_thread::get_id())
      t->detach();  // a handler stopping its own channel
    else
      t->join();
  }
  // Closed after the joins, because a closed descriptor number can be reused at once and a thread
  // still reading would then touch a foreign socket.
  CloseSocket();
  {
    std::lock_guard lock(peersMutex_);
    peers_.clear();
  }
  // Cleared again because ReadExactly refuses while it is set, and a later connection may be read
  // without calling Start.
  stopping_ = false;
}

void CSocketChannel::CloseSocket() {
  // The exchange makes repeated calls harmless: the second finds -1 and closes nothing.
  int fd = fd_.exchange(-1);
  if (fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
  broadcast_ = false;
}

// After a bind to port 0 this tells which port the system chose.
bool CSocketChannel::GetSockName(CSocketAddress& address) const {
  socklen_t len = sizeof address.sa;
  return IsOpen() && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address.sa), &len) == 0;
}

bool CSocketChannel::GetPeerName(CSocketAddress& address) const {
  socklen_t len = sizeof address.sa;
  return IsOpen() && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&address.sa), &len) == 0;
}

// Duplicates are kept, so an address added twice is sent to twice; RemovePeer takes out all equal
// entries.
void CSocketChannel::AddPeer(const CSocketAddress& address) {
  std::lock_guard lock(peersMutex_);
  peers_.push_back(address);
}

void CSocketChannel::RemovePeer(const CSocketAddress& address) {
  std::lock_guard lock(peersMutex_);
  peers_.remove(address);
}

std::vector<CSocketAddress> CSocketChannel::Peers() const {
  // Returns a copy made under the lock, so the caller can walk it while the watch thread changes
  // the list.
  std::lock_guard lock(peersMutex_);
  return {peers_.begin(), peers_.end()};
}

int CSocketChannel::WaitReady(bool write, uint32_t timeoutMs) const {
  int fd = fd_.load();
  if (fd < 0) return -1;
  // Capped because poll takes a signed int, and a larger value would turn negative and mean no
  // limit.
  int ms = timeoutMs == kNoTimeLimit ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, 0x7FFFFFFF));
  return PollOne(fd, write ? POLLOUT : POLLIN, ms);
}

bool CSocketChannel::ReadExactly(char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    // Short slices, so that Stop is noticed; the stall limit counts real
    // silence of the peer.
    uint32_t waited = 0;
    for (;;) {
      if (stopping_) return false;
      int r = WaitReady(false, kWatchReadMs);
      if (r < 0) return false;
      if (r > 0) break;
      // The count restarts after each successful recv, so a slow but steady peer passes. With a
      // limit of 250, the third silent slice brings it to 300 and fails.
      waited += kWatchReadMs;
      if (waited >= stallLimitMs_) return false;
    }
    ssize_t n = ::recv(fd_.load(), buffer + got, size - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Returns the byte count, 0 when nothing became ready in time, or -1 when the read failed or the
// stream was closed. Run depends on this difference to keep waiting or to give up.
int CSocketChannel::ReadFrame(char* buffer, size_t size, uint32_t timeoutMs) {
  if (!buffer || size == 0) return 0;
  int ready = WaitReady(false, timeoutMs);
  if (ready <= 0) return 0;
  int fd = fd_.load();
  if (!datagram_) {
    size_t want = std::min(size, kFrameSize);
    ssize_t n = ::recv(fd, buffer, want, 0);
    if (n <= 0) return -1;
    // A frame split by TCP is completed before anyone reads it.
    if (static_cast<size_t>(n) < want && !ReadExactly(buffer + n, want - static_cast<size_t>(n))) return -1;
    return static_cast<int>(want);
  }
  if (!broadcast_ && !smart_) {
    ssize_t n = ::recv(fd, buffer, size, 0);
    return n <= 0 ? -1 : static_cast<int>(n);
  }
  size_t offset = 0;
  if (smart_) {
    if (size < kAddressSize) {
      errno = EFAULT;
      return -1;
    }
    // The sender's address goes in front of the payload, so a 100-byte datagram returns
    // kAddressSize + 100.
    offset = kAddressSize;
  }
  CSocketAddress from;
  socklen_t len = sizeof from.sa;
  ssize_t n = ::recvfrom(fd, buffer + offset, size - offset, 0, reinterpret_cast<sockaddr*>(&from.sa), &len);
  {
    std::lock_guard lock(peersMutex_);
    // Removing before adding keeps a sender in the list once and moves it to the end. The lock is
    // taken after recvfrom, so a waiting read does not hold up writers.
    peers_.remove(from);
    if (n >= 0) peers_.push_back(from);
  }
  if (n < 0) return -1;
  // An empty datagram is a message of its own, not a closed connection:
  // with smart addressing it is the sender's address alone.
  if (n == 0 && !smart_) return 0;
  if (smart_) std::memcpy(buffer, &from.sa, kAddressSize);
  return static_cast<int>(n + static_cast<ssize_t>(offset));
}

// A stream may return a short count when a later wait or send fails, so callers compare the result
// with the full size. With smart addressing the count leaves out the leading address.
int CSocketChannel::WriteFrame(const char* buffer, size_t size, uint32_t timeoutMs) {
  if (!IsOpen() || !buffer) return 0;
  if (WaitReady(true, timeoutMs) <= 0) return 0;
  int fd = fd_.load();
  if (!datagram_ || (!broadcast_ && !smart_)) {
    size_t sent = 0;
    while (sent < size) {
      // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE,
      // which by default ends the process.
      ssize_t n = ::send(fd, buffer + sent, size - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return sent ? static_cast<int>(sent) : -1;
      sent += static_cast<size_t>(n);
      if (sent < size && WaitReady(true, timeoutMs) <= 0) break;
    }
    return static_cast<int>(sent);
  }
  const char* data = buffer;
  size_t length = size;
  if (smart_) {
    if (size < kAddressSize) {
      errno = EFAULT;
      return -1;
    }
    CSocketAddress to;
    std::memcpy(&to.sa, buffer, kAddressSize);
    data += kAddressSize;
    length -= kAddressSize;
    // A broadcast address in front of the data means every listed peer, and falls through to the
    // loop below.
    if (!IsBroadcastAddress(to)) {
      ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to.sa), sizeof to.sa);
      return n < 0 ? -1 : static_cast<int>(n);
    }
  }
  std::lock_guard lock(peersMutex_);
  for (auto it = peers_.begin(); it != peers_.end();) {
    ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&it->sa), sizeof it->sa);
    // A peer whose send fails is dropped and the rest are still served; the result is the full
    // length regardless.
    if (n < 0)
      it = peers_.erase(it);
    else
      ++it;
  }
  return static_cast<int>(length);
}

bool CSocketChannel::SendCommand(size_t length, const char* text, const char* code) {
  uint32_t waited = 0;
  // Holds the command back while a transfer runs, for at most 30 sleeps of 100 ms, then gives up.
  while (receiving_ || sending_) {
    if (waited >= kBusyWaitMs) return false;
    platform::time::Sleep(kBusyPollMs);
    waited += kBusyPollMs;
  }
  // At most four characters of code are read, so it needs no terminator when it has all four. The
  // text is not measured, so length must not exceed what it holds.
  std::string frame = BuildCommFrame(code ? std::string_view(code, strnlen(code, 4)) : std::string_view(),
                                     text ? std::string_view(text, length) : std::string_view());
  return WriteFrame(frame.data(), frame.size(), kCommandWriteMs) == static_cast<int>(kFrameSize);
}

bool CSocketChannel::BroadcastCommand(const char* text, const char* code) {
  CSocketAddress broadcast;
  broadcast.FromBroadcastAddress(broadcastService_.c_str(), AF_INET);
  std::string frame =
      BuildCommFrame(code ? std::string_view(code, strnlen(code, 4)) : std::string_view(), text ? text : "");
  // Listed just for this send, because WriteFrame goes to the whole list; left in, it would make
  // later writes broadcast too. Peers already listed get the frame as well.
  AddPeer(broadcast);
  int n = WriteFrame(frame.data(), frame.size(), kCommandWriteMs);
  RemovePeer(broadcast);
  return n == static_cast<int>(kFrameSize);
}

void CSocketChannel::Run() {
  const size_t bufferSize = smart_ ? kSmartFrameSize : kFrameSize;
  std::vector<char> buffer(bufferSize);
  if (server_ && !broadcast_ && !datagram_) {
    int listener = fd_.load();
    int accepted = -1;
    while (!stopping_) {
      int r = PollOne(listener, POLLIN, static_cast<int>(kWatchReadMs));
      if (r < 0) break;
      if (r == 0) continue;
      accepted = ::accept(listener, nullptr, nullptr);
      break;
    }
    if (accepted < 0) {
      if (!stopping_) OnEvent(kEventConnectFailed);
      return;
    }
    // The channel serves one connection: the accepted socket replaces the listener, and fd_ is
    // switched first so that it does not name a closed descriptor.
    fd_ = accepted;
    ::close(listener);
    OnEvent(kEventConnected);
  }
  while (IsOpen() && !stopping_) {
    int n = ReadFrame(buffer.data(), buffer.size(), kWatchReadMs);
    if (n < 0) {
      if (!stopping_) OnEvent(kEventAbandoned);
      // A broadcast socket has no single peer to lose, so a failed read does not end its loop as
      // it does for the others.
      if (broadcast_) continue;
      break;
    }
    // Just the 16 address bytes came back, so the datagram itself was empty.
    if (n == 16 && smart_) {
      OnEvent(kEventZeroLength);
    } else if (n > 0) {
      // Any frame shows the peer is there: an answer to the keep-alive may
      // wait behind a long run of frames sent before it.
      SetAwaitingAnswer(false);
      size_t offset = smart_ ? kAddressSize : 0;
      // The type is looked for behind the address. File transfer is limited to streams; on a
      // datagram socket such a frame goes to OnDataReceived.
      if (IsFileFrame(buffer.data() + offset, static_cast<size_t>(n) - offset) && !datagram_)
        ReceiveFile(buffer.data(), static_cast<size_t>(n));
      else
        OnDataReceived(buffer.data(), n);
    }
    // Also reached when ReadFrame returned 0, so on a silent link it runs about every 100 ms.
    EndQuietRuns();
    std::this_thread::yield();
  }
}

// True when the whole time has passed, false as soon as the channel is stopping.
bool CSocketChannel::WaitOrStop(uint32_t ms) {
  platform::time::Clock& clock = platform::time::CurrentClock();
  return WaitUntilOrStop(clock, clock.TickCount(), ms);
}

bool CSocketChannel::WaitUntilOrStop(platform::time::Clock& clock, uint32_t start, uint32_t ms) {
  std::unique_lock lock(stopMutex_);
  while (!stopping_) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32.
    uint32_t elapsed = clock.TickCount() - start;
    if (elapsed >= ms) return true;
    // Short real slices, so that an injected clock moved by a test is seen.
    stopCv_.wait_for(lock, std::chrono::milliseconds(std::min<uint32_t>(ms - elapsed, 20)));
  }
  return false;
}

void CSocketChannel::KeepAliveLoop(platform::time::Clock& clock, uint32_t startTick) {
  // Probes fall due every interval from the start, however long one takes.
  for (uint32_t due = kKeepAliveIntervalMs;; due += kKeepAliveIntervalMs) {
    // Due times are 6000, 12000, 18000 ms after startTick. A probe begun at 6000 that lasts until
    // 13000 is followed at once by the one due at 12000, and the next still comes at 18000.
    if (!WaitUntilOrStop(clock, startTick, due)) return;
    KeepAliveProbe();
  }
}

}  // namespace client
