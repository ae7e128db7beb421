/*
 * Turns frames from the exam server into answers and window messages. OnDataReceived bounds the
 * bytes and strips any sender address; HandleCommandFrame then parses the frame, lets
 * DecideCommand choose, and answers before it posts. The owner's functions and the kept texts have
 * separate mutexes.
 */
#include "client/link/server_link.h"

#include <cstring>

#include "client/link/client_messages.h"
#include "client/link/link_frames.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace client {

namespace {
constexpr uint32_t kIdleWaitMs = 1000;
constexpr uint32_t kIdlePollMs = 100;
constexpr uint32_t kProbeWriteMs = 3000;
}  // namespace

// Stop runs here because the link's threads call overrides that use members destroyed right after
// this body.
CServerLink::~CServerLink() { Stop(); }

void CServerLink::SetOwner(LinkPoster poster, std::function<bool()> exists) {
  std::lock_guard lock(ownerMutex_);
  poster_ = std::move(poster);
  exists_ = std::move(exists);
}

bool CServerLink::Post(uint32_t id, uintptr_t wParam, intptr_t lParam) {
  LinkPoster poster;
  {
    std::lock_guard lock(ownerMutex_);
    // Calling a copy outside the lock lets the poster call SetOwner without deadlocking.
    poster = poster_;
  }
  return poster && poster(id, wParam, lParam);
}

bool CServerLink::OwnerExists() const {
  std::function<bool()> exists;
  {
    std::lock_guard lock(ownerMutex_);
    if (!poster_) return false;
    exists = exists_;
  }
  return !exists || exists();
}

const char* CServerLink::Keep(int code, const std::string& text) {
  std::lock_guard lock(textsMutex_);
  // Map nodes stay put, so the returned pointer survives texts of other codes; the next text of
  // the same code overwrites it.
  std::string& copy = texts_[code];
  copy = text;
  return copy.c_str();
}

std::string CServerLink::TextOf(int code) const {
  std::lock_guard lock(textsMutex_);
  auto it = texts_.find(code);
  return it == texts_.end() ? std::string() : it->second;
}

void CServerLink::OnDataReceived(const char* buffer, int length) {
  if (length <= 0) return;
  size_t size = std::min<size_t>(static_cast<size_t>(length), kSmartFrameSize);
  if (IsSmartAddressing()) {
    if (size <= kAddressSize) return;
    buffer += kAddressSize;
    size -= kAddressSize;
  }
  HandleCommandFrame(buffer, static_cast<int>(size));
}

void CServerLink::HandleCommandFrame(const char* frame, int length) {
  if (!OwnerExists() || !frame || length <= 0) return;
  const CommFrameView view = ParseCommFrame(frame, static_cast<size_t>(length));
  const CommandAction a = DecideCommand(view.code, view.text, IsServer());
  if (a.answerCode) {
    bool answer = true;
    if (a.answerWhenIdle) {
      uint32_t waited = 0;
      // Waits for a transfer to end, at most ten sleeps of 100 ms. After that just the answer is
      // dropped; the message below is still posted.
      while (IsReceivingFile() || IsSendingFile()) {
        if (waited >= kIdleWaitMs) {
          answer = false;
          break;
        }
        platform::time::Sleep(kIdlePollMs);
        waited += kIdlePollMs;
      }
    }
    if (answer) SendCommand(8, a.answerText, a.answerCode);
  }
  if (a.showMessage) {
    platform::ui::MessageBox(a.message, "", platform::ui::MB_OK);
    return;
  }
  if (a.post == 0) return;
  uintptr_t wParam = a.wParam;
  if (a.posted == PostedText::kText) wParam = reinterpret_cast<uintptr_t>(Keep(a.code, a.text));
  Post(a.post, wParam, 0);
}

void CServerLink::OnEvent(int kind) {
  Post(WM_CLIENT_LINK_EVENT, static_cast<uintptr_t>(kind), reinterpret_cast<intptr_t>(this));
}

void CServerLink::OnNotify(int code, int value, int extra) {
  if (IsServer()) return;
  // Codes 8 to 12 carry extra, such as file kind 6003, and other codes carry value.
  Post(WM_CLIENT_LINK_EVENT, static_cast<uintptr_t>(code), code >= 8 && code <= 12 ? extra : value);
}

void CServerLink::KeepAliveProbe() {
  // A flag still set from the previous probe means no frame has arrived since, so the link is
  // reported abandoned.
  if (AwaitingAnswer()) {
    if (IsOpen() && !Stopping()) OnEvent(kEventAbandoned);
    return;
  }
  if (IsReceivingFile() || IsSendingFile()) {
    SetAwaitingAnswer(false);
    return;
  }
  // Set before the write, so that a quick answer can clear it and is not overwritten afterwards.
  SetAwaitingAnswer(true);
  const std::string frame = BuildCommFrame("1200", "COMM OK?");
  if (WriteFrame(frame.data(), frame.size(), kProbeWriteMs) != static_cast<int>(kFrameSize) && IsOpen() &&
      !Stopping())
    OnEvent(kEventAbandoned);
}

}  // namespace client
