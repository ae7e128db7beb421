// The whole-file transfers of CSocketChannel: a "FILE" header frame, then
// exactly `length` content bytes on the same stream.
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "client/link/link_frames.h"
#include "client/link/socket_channel.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/fs/staged_file.h"

namespace client {

namespace {
constexpr uint32_t kPieceWriteMs = 9000;
constexpr uint32_t kHeaderWriteMs = 3000;
constexpr size_t kReceiveChunk = 64 * 1024;

bool IsDrivePath(std::string_view p) {
  return p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && platform::fs::IsSeparator(p[2]);
}

// A drive path ("D:\...") or a native absolute path ("/...").
bool IsAbsoluteText(std::string_view p) { return (!p.empty() && p[0] == '/') || IsDrivePath(p); }

bool SameComponent(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Percent of done in total, whole, without overflow.
int Percent(uint64_t done, uint64_t total) { return total ? static_cast<int>(done * 100 / total) : 100; }

}  // namespace

bool CSocketChannel::MakeFolders(std::string_view path) {
  size_t last = platform::fs::LastSeparator(path);
  if (last == std::string_view::npos) return true;
  std::string prefix(path.substr(0, last + 1));
  return platform::fs::IsDirectory(prefix) || platform::fs::CreateDirectories(prefix);
}

std::optional<CSocketChannel::ReceiveGrant> CSocketChannel::GrantFor(int kind, std::string_view target) const {
  if (!IsAbsoluteText(target)) return std::nullopt;
  // A text ending in a separator names a folder.
  const bool namesFolder = platform::fs::EndsWithSeparator(target);
  const std::vector<std::string> parts = platform::fs::SplitPath(target);
  for (const std::string& p : parts)
    if (p == ".." || p == ".") return std::nullopt;
  // True when the text names the folder `folder` or a path below it.
  auto within = [&](std::string_view folder, bool strictly) {
    if (!IsAbsoluteText(folder) || (folder[0] == '/') != (target[0] == '/')) return false;
    const std::vector<std::string> folderParts = platform::fs::SplitPath(folder);
    if (parts.size() < folderParts.size() + (strictly ? 1 : 0)) return false;
    return std::equal(folderParts.begin(), folderParts.end(), parts.begin(), SameComponent);
  };
  std::lock_guard lock(grantsMutex_);
  for (const GrantState& state : grants_) {
    const ReceiveGrant& grant = state.grant;
    if (grant.kind != kind) continue;
    if (!grant.below) {
      // One file's place takes that file only, never a folder.
      if (!namesFolder && within(grant.target, false) && parts.size() == platform::fs::SplitPath(grant.target).size())
        return grant;
      continue;
    }
    // Below a granted folder: files strictly below it, folders from it on.
    if (!within(grant.target, !namesFolder)) continue;
    if (std::any_of(keptOut_.begin(), keptOut_.end(), [&](const std::string& f) { return within(f, false); }))
      continue;
    return grant;
  }
  return std::nullopt;
}

bool CSocketChannel::InKeptOutFolder(const platform::fs::StagedFile& file) const {
  std::vector<std::string> folders;
  {
    std::lock_guard lock(grantsMutex_);
    folders = keptOut_;
  }
  for (const std::string& folder : folders) {
    const auto native = platform::fs::ToNative(folder);
    if (native && file.IsWithin(*native)) return true;
  }
  return false;
}

namespace {
bool SameGrant(const CSocketChannel::ReceiveGrant& a, const CSocketChannel::ReceiveGrant& b) {
  return a.kind == b.kind && a.target == b.target && a.below == b.below;
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The folders a frame's path text would make: every prefix ending in a
// separator that is no folder yet (a folder frame's own path ends in one).
size_t MissingFolders(std::string_view path) {
  std::vector<size_t> ends;
  platform::fs::ForEachSeparator(path, [&](size_t i) {
    if (i > 0) ends.push_back(i + 1);
  });
  // Above a folder that is there, all are: the first missing one is found
  // by halves, not by a look at every level of a deep path.
  size_t there = 0, end = ends.size();  // ends[0, there) are folders, [end, ...) are not
  while (there < end) {
    const size_t mid = there + (end - there) / 2;
    if (platform::fs::IsDirectory(path.substr(0, ends[mid])))
      there = mid + 1;
    else
      end = mid;
  }
  return ends.size() - there;
}
}  // namespace

template <typename Match>
void CSocketChannel::RemoveGrantsLocked(Match match) {
  std::erase_if(grants_, [&](const GrantState& g) {
    if (!match(g)) return false;
    if (g.grant.run && g.told) endedRuns_.push_back({g.grant.kind, g.lastMs, runQuietLimitMs_.load()});
    return true;
  });
}

void CSocketChannel::AllowReceive(ReceiveGrant grant) {
  std::lock_guard lock(grantsMutex_);
  const int kind = grant.kind;
  RemoveGrantsLocked([&](const GrantState& g) { return g.grant.kind == kind; });
  // A new request of the kind: what comes from now on answers it.
  std::erase_if(endedRuns_, [&](const EndedRun& run) { return run.kind == kind; });
  GrantState state{std::move(grant)};
  state.lastMs = SteadyMs();
  grants_.push_back(std::move(state));
}

void CSocketChannel::WithdrawReceive(int kind) {
  std::lock_guard lock(grantsMutex_);
  RemoveGrantsLocked([&](const GrantState& g) { return g.grant.kind == kind; });
}

void CSocketChannel::ClearReceiveGrants() {
  std::vector<int> waiting;
  {
    std::lock_guard lock(grantsMutex_);
    for (const GrantState& g : grants_)
      if (!g.told) waiting.push_back(g.grant.kind);
    grants_.clear();
    endedRuns_.clear();  // nothing of an earlier connection comes on a new one
  }
  // Their answers will never come: the requester hears so, not silence.
  for (int kind : waiting) OnNotify(kNoticeReceiveFailed, 0, kind);
}

void CSocketChannel::Withdraw(const ReceiveGrant& grant) {
  std::lock_guard lock(grantsMutex_);
  RemoveGrantsLocked([&](const GrantState& g) { return SameGrant(g.grant, grant); });
}

bool CSocketChannel::TakeEntries(const ReceiveGrant& grant, std::string_view target, bool file) {
  if (!grant.below) return true;
  const size_t made = MissingFolders(target) + (file ? 1 : 0);
  std::lock_guard lock(grantsMutex_);
  for (GrantState& state : grants_) {
    if (!SameGrant(state.grant, grant)) continue;
    if (made > grantEntryLimit_.load() - std::min(state.entries, grantEntryLimit_.load())) return false;
    state.entries += made;
    return true;
  }
  return false;  // withdrawn meanwhile
}

void CSocketChannel::NoteRunFrame(int kind) {
  std::lock_guard lock(grantsMutex_);
  for (GrantState& state : grants_) {
    if (!state.grant.run || state.grant.kind != kind) continue;
    state.begun = true;
    state.lastMs = SteadyMs();
  }
}

void CSocketChannel::NoteRunFileLanded(int kind) {
  std::lock_guard lock(grantsMutex_);
  for (GrantState& state : grants_)
    if (state.grant.run && state.grant.kind == kind) ++state.landed;
}

void CSocketChannel::EndQuietRuns() {
  std::vector<std::pair<int, bool>> ended;  // kind, whether a file of it landed
  {
    std::lock_guard lock(grantsMutex_);
    const int64_t now = SteadyMs();
    for (GrantState& g : grants_) {
      if (!g.grant.run || g.told) continue;
      const uint32_t limit = g.begun ? runQuietLimitMs_.load() : runStartLimitMs_.load();
      if (now - g.lastMs < static_cast<int64_t>(limit)) continue;
      g.told = true;
      ended.emplace_back(g.grant.kind, g.landed > 0);
    }
    // A run that brought nothing ends with its grant.
    std::erase_if(grants_, [](const GrantState& g) { return g.grant.run && g.told && g.landed == 0; });
  }
  for (const auto& [kind, landed] : ended) {
    if (landed)
      OnNotify(kNoticeReceived, 100, kind);
    else
      OnNotify(kNoticeReceiveFailed, 0, kind);
  }
}

void CSocketChannel::FailRun(int kind) {
  bool ended = false;
  {
    std::lock_guard lock(grantsMutex_);
    ended = std::erase_if(grants_, [&](const GrantState& g) { return g.grant.run && g.grant.kind == kind; }) > 0;
  }
  if (ended) OnNotify(kNoticeReceiveFailed, 0, kind);
}

bool CSocketChannel::LateForEndedRun(int kind) {
  std::lock_guard lock(grantsMutex_);
  auto run = std::find_if(endedRuns_.begin(), endedRuns_.end(), [&](const EndedRun& r) { return r.kind == kind; });
  if (run == endedRuns_.end()) return false;
  // The server pauses this long between the files of a run: the next run
  // waits out such a pause, and the limit it ended by after it.
  const int64_t now = SteadyMs();
  const int64_t wanted = std::min<int64_t>(now - run->lastMs + run->quietMs, kMaxRunQuietMs);
  if (wanted > static_cast<int64_t>(runQuietLimitMs_.load())) runQuietLimitMs_ = static_cast<uint32_t>(wanted);
  run->lastMs = now;
  return true;
}

void CSocketChannel::ReceiveFile(const char* head, size_t headSize) {
  // No pause before the header is completed: it is read whole below.
  receiving_ = true;
  char header[kFrameSize] = {};
  std::memcpy(header, head, std::min(headSize, kFrameSize));
  if (headSize < kFrameSize && !ReadExactly(header + headSize, kFrameSize - headSize)) {
    OnNotify(kNoticeReceiveFailed, 0, 0);
    receiving_ = false;
    return;
  }
  const FileHeader h = ParseFileHeader(header);
  const uint64_t length = h.length > 0 ? static_cast<uint64_t>(h.length) : 0;
  // A folder frame (its path ends in a separator, no content) only makes a
  // folder below a granted folder; it is no file and is not reported as one.
  const bool folderFrame = platform::fs::EndsWithSeparator(h.target);
  NoteRunFrame(h.kind);
  std::optional<ReceiveGrant> grant =
      h.length >= 0 && !(folderFrame && length > 0) ? GrantFor(h.kind, h.target) : std::nullopt;
  // A file of a run whose grant has gone is refused, but never without a
  // word: its run was not whole.
  const bool late = !grant && LateForEndedRun(h.kind);
  auto refused = [&] {
    if (late)
      OnNotify(kNoticeLate, 0, h.kind);
    else
      OnNotify(kNoticeReceiveFailed, 0, 0);
  };
  // Past a folder grant's bound nothing more is made; a run is not whole
  // then and ends at once.
  bool pastBounds = false;
  if (grant && !TakeEntries(*grant, h.target, !folderFrame)) {
    pastBounds = grant->run;
    grant.reset();
  }
  const bool allowed = grant.has_value();
  if (folderFrame && length == 0) {
    // Made as every write reaches it: never through a link below a drive.
    if (!allowed || !platform::fs::CreateDirectories(h.target)) refused();
    if (pastBounds) FailRun(h.kind);
    receiving_ = false;
    return;
  }
  if (allowed && platform::fs::LastSeparator(h.target) > 0 && platform::fs::LastSeparator(h.target) != std::string::npos)
    MakeFolders(h.target);
  // The file is written in the folder its path really reaches (never
  // through a link a candidate made) and only where the grant may put it.
  platform::fs::StagedFile file;
  const bool open = allowed && file.Open(h.target) && (grant->keptOutToo || !InKeptOutFolder(file));
  if (!open) file.Discard();
  bool complete = true;
  if (length > 0) {
    OnNotify(kNoticeProgress, 0, 0);
    std::vector<char> buffer(static_cast<size_t>(std::min<uint64_t>(length, kReceiveChunk)));
    uint64_t received = 0;
    int reported = 0;
    bool writeFailed = false;
    while (received < length) {
      size_t want = static_cast<size_t>(std::min<uint64_t>(length - received, buffer.size()));
      if (!ReadExactly(buffer.data(), std::min<size_t>(want, kFrameSize))) {
        complete = false;
        break;
      }
      size_t got = std::min<size_t>(want, kFrameSize);
      // Take whatever else has already arrived, up to the chunk.
      if (want > got) {
        ssize_t more = ::recv(fd_.load(), buffer.data() + got, want - got, MSG_DONTWAIT);
        if (more > 0) got += static_cast<size_t>(more);
      }
      if (open && !writeFailed && !file.Write(buffer.data(), got)) writeFailed = true;
      received += got;
      int percent = Percent(received, length);
      if (percent > reported) {
        reported = percent;
        OnNotify(kNoticeProgress, percent, 0);
      }
    }
    complete = complete && !writeFailed;
    NoteRunFrame(h.kind);  // its last bytes are a frame of its run too
  }
  const bool done = open && complete && file.Commit(grant->replace);
  file.Discard();
  if (done && !grant->below) Withdraw(*grant);
  if (done && grant->run)
    NoteRunFileLanded(h.kind);  // told with the run's end
  else if (done)
    OnNotify(kNoticeReceived, 100, h.kind);
  else
    refused();
  if (pastBounds) FailRun(h.kind);
  receiving_ = false;
}

bool CSocketChannel::SendFile(size_t rootLength, std::string_view source, std::string_view target,
                              std::string_view type) {
  if (!platform::fs::Exists(source)) return false;
  const int kind = SendingFileKind(type);
  sending_ = true;
  bool ok;
  if (platform::fs::GetAttributes(source) == platform::fs::kAttrDirectory)
    ok = SendFolder(rootLength, source, target, type);
  else
    ok = SendOneFile(source, target, type, kind);
  sending_ = false;
  return ok;
}

bool CSocketChannel::SendOneFile(std::string_view source, std::string_view target, std::string_view type, int kind) {
  std::string content;
  // The frame's length field bounds what one transfer may carry.
  if (!platform::fs::ReadWholeFile(source, content, kMaxSendBytes)) {
    OnNotify(kNoticeSendFailed, 100, kind);
    return false;
  }
  return SendContent(std::move(content), target, type, kind);
}

bool CSocketChannel::SendContent(std::string content, std::string_view target, std::string_view type, int kind) {
  std::string stream;
  if (!BuildFileHeader(type, static_cast<int32_t>(content.size()), target, stream)) {
    OnNotify(kNoticeSendFailed, 100, kind);
    return false;
  }
  stream += content;
  content.clear();
  content.shrink_to_fit();
  const uint64_t total = stream.size();
  const size_t pieces = stream.size() / kFrameSize;
  int reported = 0;
  for (size_t i = 0; i < pieces; ++i) {
    if (WriteFrame(stream.data() + i * kFrameSize, kFrameSize, kPieceWriteMs) != static_cast<int>(kFrameSize)) {
      OnNotify(kNoticeSendFailed, 100, kind);
      return false;
    }
    int percent = static_cast<int>(static_cast<uint64_t>(i) * 104000 / total);
    if (percent > reported) {
      reported = percent;
      OnNotify(kNoticeProgress, percent, kind);
    }
  }
  const size_t rest = stream.size() % kFrameSize;
  if (rest > 0 && WriteFrame(stream.data() + pieces * kFrameSize, rest, kPieceWriteMs) != static_cast<int>(rest)) {
    OnNotify(kNoticeSendFailed, 100, kind);
    return false;
  }
  OnNotify(kNoticeSent, 100, kind);
  return true;
}

bool CSocketChannel::SendFolderHeader(std::string_view target, std::string_view type) {
  std::string frame;
  std::string path(target);
  path += '\\';
  if (!BuildFileHeader(type, 0, path, frame) ||
      WriteFrame(frame.data(), frame.size(), kHeaderWriteMs) != static_cast<int>(kFrameSize)) {
    OnNotify(kNoticeSendFailed, 100, 0);
    return false;
  }
  OnNotify(kNoticeSent, 100, 0);
  return true;
}

}  // namespace client
