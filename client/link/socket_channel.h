// CSocketChannel: one IPv4 stream or datagram socket with a watch thread
// that reads 1040-byte frames and hands them to virtual handlers, a peer
// list for datagram sockets, time-limited reads and writes, and whole-file
// transfers announced by a "FILE" header frame.
//
// Stream reads always return whole frames: the pieces of a frame split by
// TCP are put together (with a time limit once a frame has begun). Files
// are received only as the owner's receive grants allow: a grant names a
// file kind (the FILE type read as a number) and either one file, let in
// once, or a folder, any file below it except in the folders kept out. A
// folder frame (a target ending in a separator, no content) makes that
// folder and its missing parents, only at or below a granted folder, and is
// not reported as a file received. A folder grant lets in a bounded number
// of entries: each file, and each folder made on the way to it, counts. Any
// other file, a folder frame at one file's place, a target holding "." or
// "..", a granted folder itself as a file, or an entry past the bound is
// refused, its content read off the connection and notice 10 raised. A
// grant may take a run of files with no end mark: the run ends once no
// frame of its own has come for a while, whatever else the peer sends, and
// is reported as a whole then; a file of it that comes after its grant was
// withdrawn is refused and told (notice 12), and the runs after it wait
// that much longer. A file arrives beside its target in the
// folder its path really reaches (no link a candidate made on the way,
// platform/fs/staged_file.h) and replaces nothing unless its grant says
// so, never a folder; it never lands in or below a folder kept out,
// whatever its text says, unless its grant lets it in there. A sender that stalls in the middle of a file meets the stall
// limit. Threads stop cooperatively: Stop asks them to end and joins them.
//
// Connecting never waits longer than the connect limit: a server whose
// address routes nowhere (its cable pulled, rebooting) answers no attempt,
// and the system would wait minutes for it. BeginConnect and PollConnect
// let the owner go on with other work while an attempt is under way.
//
// Handlers run on the watch thread (OnDataReceived, OnEvent, receiving
// notices) or on the caller's thread (sending notices). A derived class
// must call Stop in its own destructor, before its handlers go. The
// keep-alive keeps to the clock current when it started (a test installs
// its clock first, or a clock installed later leaves the probes alone); that
// clock must outlive the channel's threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/link/socket_address.h"
#include "platform/time/clock.h"

namespace platform::fs {
class StagedFile;
}

namespace client {

// Option bits of CreateServerSocket.
enum : uint32_t { kSocketReuseAddress = 0x04, kSocketBroadcast = 0x20 };
inline constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;

enum ChannelEvent { kEventConnected = 0, kEventConnectFailed = 1, kEventAbandoned = 2, kEventZeroLength = 3 };
enum ChannelNotice {
  kNoticeProgress = 7,
  kNoticeReceived = 8,
  kNoticeSent = 9,
  kNoticeReceiveFailed = 10,
  kNoticeSendFailed = 11,
  kNoticeLate = 12,  // a file of a run that has ended, refused; extra: its kind
};

class CSocketChannel {
 public:
  CSocketChannel();
  virtual ~CSocketChannel();
  CSocketChannel(const CSocketChannel&) = delete;
  CSocketChannel& operator=(const CSocketChannel&) = delete;

  bool IsOpen() const { return fd_.load() >= 0; }
  bool IsStarted() const { return watch_.joinable(); }
  bool IsServer() const { return server_; }
  bool IsBroadcast() const { return broadcast_; }
  bool IsSmartAddressing() const { return smart_; }
  bool IsReceivingFile() const { return receiving_.load(); }
  bool IsSendingFile() const { return sending_.load(); }
  void SetServer(bool flag);
  void SetSmartAddressing(bool flag);

  bool CreateServerSocket(const char* service, int family, int type, uint32_t options);
  // Connects within the connect limit; any failure closes the new socket
  // and returns false.
  bool ConnectTo(const char* host, const char* service, int family, int type);
  // ConnectTo in two steps: BeginConnect starts an attempt (false when open,
  // already connecting or failed at once); PollConnect waits up to waitMs
  // for it: kConnected once the socket is stored (open), kFailed once it
  // failed or ran past the connect limit (closed), kUnderWay meanwhile,
  // kNone without an attempt. Stop ends an attempt under way.
  enum class ConnectProgress { kNone, kUnderWay, kConnected, kFailed };
  bool BeginConnect(const char* host, const char* service, int family, int type);
  ConnectProgress PollConnect(uint32_t waitMs);
  static constexpr uint32_t kConnectLimitMs = 5000;
  bool StartWithKeepAlive();
  bool StartWatch();
  void Stop();
  void CloseSocket();

  bool GetSockName(CSocketAddress& address) const;
  bool GetPeerName(CSocketAddress& address) const;
  void AddPeer(const CSocketAddress& address);
  void RemovePeer(const CSocketAddress& address);
  std::vector<CSocketAddress> Peers() const;

  // 0: nothing in time (or bad arguments); -1: error or closed; else bytes.
  int ReadFrame(char* buffer, size_t size, uint32_t timeoutMs);
  // 0: not open, no buffer or not writable in time; -1: error; else bytes.
  int WriteFrame(const char* buffer, size_t size, uint32_t timeoutMs);

  bool SendCommand(size_t length, const char* text, const char* code);
  bool BroadcastCommand(const char* text, const char* code);
  bool SendFile(size_t rootLength, std::string_view source, std::string_view target, std::string_view type);
  bool SendFolderHeader(std::string_view target, std::string_view type);

  // What a file request lets in: FILE frames of `kind` naming `target`
  // (a path text), or, when `below` is set, naming a file below the folder
  // `target`. `replace`: the file may replace an existing file of its name
  // (never a folder, nor a read-only file). `keptOutToo`: it may land in a
  // folder kept out. `run` (with `below`): the answer is a run of files and
  // folders with no end mark. Its files are not reported one by one; the
  // run ends once no frame of its kind has come for the run quiet limit
  // (other frames, the peer's keep-alive among them, do not count), and is
  // reported then: notice 8 with the kind when a file of it landed, and the
  // grant goes on taking its files until withdrawn; else notice 10 with the
  // kind, and the grant ends. A run that has not begun within the run start
  // limit, or that meets the bound of a folder grant, ends there as notice
  // 10 with the kind. A file of a run reported as received that comes after
  // its grant was withdrawn (and before the next grant of its kind) is
  // refused and told as notice 12 with the kind, and the quiet limit grows
  // to cover the pause before it, up to kMaxRunQuietMs.
  struct ReceiveGrant {
    int kind = 0;
    std::string target;
    bool below = false;
    bool replace = false;
    bool keptOutToo = false;
    bool run = false;
  };
  // What one folder grant lets in at most: entries, each file and each
  // folder made. A candidate's exam folder comes back in one hand-in archive
  // of at most 2 GiB (the FILE length is a signed 32-bit number); at one
  // 4 KiB block an entry, as the graders count a folder (a Java question's
  // 64 MiB holds 16,384), that is 524,288 entries. Any depth that a
  // target's text can name is let in.
  static constexpr size_t kMaxGrantEntries = (size_t{1} << 31) / 4096;
  // The longest the quiet limit grows to after late files of a run.
  static constexpr uint32_t kMaxRunQuietMs = 60000;
  // Replaces the grant of the same kind. A grant of one file is withdrawn
  // once that file has arrived.
  void AllowReceive(ReceiveGrant grant);
  // Withdraws the grant of the kind (its request has ended).
  void WithdrawReceive(int kind);
  // Withdraws every grant (a new connection answers no earlier request):
  // each whose request is still waiting ends as not received, notice 10
  // with its kind; a run already reported as received ends quietly.
  void ClearReceiveGrants();
  // Folders no received file reaches into (path texts, compared with the
  // folder a file's path really reaches), unless its grant says so.
  void SetKeptOutFolders(std::vector<std::string> folders);
  // Longest wait for the next bytes of a frame or file that has begun.
  void SetStallLimit(uint32_t ms) { stallLimitMs_ = ms; }
  // How long no frame of a run that has begun may come before it is over.
  void SetRunQuietLimit(uint32_t ms) { runQuietLimitMs_ = ms; }
  uint32_t RunQuietLimit() const { return runQuietLimitMs_.load(); }
  // How long a run grant waits for its first frame.
  void SetRunStartLimit(uint32_t ms) { runStartLimitMs_ = ms; }
  // A folder grant's bound on entries (kMaxGrantEntries unless set).
  void SetGrantEntryLimit(size_t entries) { grantEntryLimit_ = entries; }
  // The port broadcasts go to ("2013").
  void SetBroadcastService(std::string service) { broadcastService_ = std::move(service); }

  // Creates the missing folders of a path text up to its last separator.
  static bool MakeFolders(std::string_view path);

 protected:
  virtual void OnDataReceived(const char* buffer, int length) { (void)buffer, (void)length; }
  virtual void OnError(int kind) { (void)kind; }
  virtual void OnEvent(int kind) { (void)kind; }
  virtual void OnNotify(int code, int value, int extra) { (void)code, (void)value, (void)extra; }
  virtual void Run();
  // One keep-alive probe (every 6 s while a keep-alive runs).
  virtual void KeepAliveProbe() {}

  // Waits ms by the injectable clock; false when the channel stops first.
  bool WaitOrStop(uint32_t ms);
  bool Stopping() const { return stopping_.load(); }
  // A keep-alive probe waits for a sign of the peer; the watch thread ends
  // the wait at every frame it reads.
  void SetAwaitingAnswer(bool flag) { awaiting_ = flag; }
  bool AwaitingAnswer() const { return awaiting_.load(); }

 private:
  void ReceiveFile(const char* head, size_t headSize);
  // A folder and everything below it that a frame can name, by
  // descriptors (channel_folder_send.cpp); each entry whose target is too
  // long for a frame raises notice 11 with the kind and makes it false.
  bool SendFolder(size_t rootLength, std::string_view folder, std::string_view targetRoot, std::string_view type);
  bool SendOneFile(std::string_view source, std::string_view target, std::string_view type, int kind);
  // Sends content (at most kMaxSendBytes) as the file target.
  bool SendContent(std::string content, std::string_view target, std::string_view type, int kind);
  // The frame's length field bounds what one transfer may carry.
  static constexpr uint64_t kMaxSendBytes = 0x7FFFFFFF;
  // The grant that lets a file of this kind in at the target, if any (a
  // target ending in a separator names a folder).
  std::optional<ReceiveGrant> GrantFor(int kind, std::string_view target) const;
  void Withdraw(const ReceiveGrant& grant);
  // Counts what the frame makes against the folder grant it falls under:
  // the folders missing on its path and the file; false when that passes
  // the grant's bound (a run then ends, reported as failed).
  bool TakeEntries(const ReceiveGrant& grant, std::string_view target, bool file);
  // Notes a frame of a run's kind, and a file of it that landed.
  void NoteRunFrame(int kind);
  void NoteRunFileLanded(int kind);
  // Ends the runs whose frames have stopped, and those that never began.
  void EndQuietRuns();
  // Ends the run of the kind now, reported as nothing whole.
  void FailRun(int kind);
  // Removes the grants that match, with grantsMutex_ held; a run reported
  // as received is remembered, so that its late files are told.
  template <typename Match>
  void RemoveGrantsLocked(Match match);
  // A frame of a run that has ended came: true (and the quiet limit
  // stretched) when the kind's last run was reported as received.
  bool LateForEndedRun(int kind);
  // The folder the file goes to is, or lies below, a folder kept out.
  bool InKeptOutFolder(const platform::fs::StagedFile& file) const;
  // Reads exactly size bytes of a begun frame or file; false when the peer
  // closes, errs, stalls past the limit, or the channel stops.
  bool ReadExactly(char* buffer, size_t size);
  int WaitReady(bool write, uint32_t timeoutMs) const;
  // Probes on the clock that was current at the start: a due time counted
  // from one clock's tick is never compared with another clock's ticks.
  void KeepAliveLoop(platform::time::Clock& clock, uint32_t startTick);
  // Waits until ms after start (ticks of clock).
  bool WaitUntilOrStop(platform::time::Clock& clock, uint32_t start, uint32_t ms);
  bool Start(bool keepAlive);
  // One non-blocking attempt of a connect; false when it failed at once.
  bool StartAttempt(bool bound);
  void EndAttempt();

  std::atomic<int> fd_{-1};
  // The attempt under way (owner's thread only, and Stop).
  std::atomic<int> connecting_{-1};
  bool connectingBound_ = false;
  int connectType_ = 0;
  CSocketAddress connectRemote_;
  std::chrono::steady_clock::time_point connectDeadline_;
  std::thread watch_;
  std::thread keepAlive_;
  bool server_ = false;
  std::atomic<bool> receiving_{false}, sending_{false};
  bool smart_ = false;
  std::atomic<bool> broadcast_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> awaiting_{false};
  bool datagram_ = false;
  mutable std::mutex peersMutex_;
  std::list<CSocketAddress> peers_;
  std::mutex stopMutex_;
  std::condition_variable stopCv_;
  mutable std::mutex grantsMutex_;  // the owner may change them while started
  // A grant and what came under it so far; for a run, when it was given or
  // its last frame came (steady clock, ms), and whether it was reported.
  struct GrantState {
    ReceiveGrant grant;
    size_t entries = 0;
    size_t landed = 0;
    bool begun = false;
    bool told = false;
    int64_t lastMs = 0;
  };
  std::vector<GrantState> grants_;
  // A run reported as received whose grant has gone: its kind, when its
  // last frame came, and the quiet limit it ended by.
  struct EndedRun {
    int kind;
    int64_t lastMs;
    uint32_t quietMs;
  };
  std::vector<EndedRun> endedRuns_;
  std::atomic<uint32_t> runQuietLimitMs_{5000};
  std::atomic<uint32_t> runStartLimitMs_{30000};
  std::atomic<size_t> grantEntryLimit_{kMaxGrantEntries};
  std::vector<std::string> keptOut_;
  uint32_t stallLimitMs_ = 30000;
  std::string broadcastService_ = "2013";
};

}  // namespace client
