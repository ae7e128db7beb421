// CServerLink: the CSocketChannel that speaks the exam server's protocol
// for the client. It answers the server's commands, turns each into a
// window message for the main dialog, keeps the connection alive (a 1200
// probe every 6 s; the link is abandoned at the second probe with no frame
// from the server since the first: its 5201 may wait behind a long run of
// other frames, each of which shows it is there) and reports connection and transfer events as
// WM_CLIENT_LINK_EVENT.
//
// The owner is a poster: the main dialog hands in a function that posts to
// its window and reports false when the window is gone (then frames are
// dropped unanswered). A posted text is the link's own copy, valid until
// the next frame with the same code. A "SHOWMSG" version reply goes to the
// message box of the ui layer, which shows it on the UI thread; the watch
// thread goes on at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "client/link/link_commands.h"
#include "client/link/socket_channel.h"

namespace client {

using LinkPoster = std::function<bool(uint32_t id, uintptr_t wParam, intptr_t lParam)>;

class CServerLink : public CSocketChannel {
 public:
  CServerLink() = default;
  ~CServerLink() override;

  // exists: whether the owner's window is there (none: while a poster is
  // set).
  void SetOwner(LinkPoster poster, std::function<bool()> exists = {});
  // Runs one command frame (the frame's bytes, without a sender address).
  void HandleCommandFrame(const char* frame, int length);

  // The link's copy of the last text of a code ("" when none).
  std::string TextOf(int code) const;

 protected:
  void OnDataReceived(const char* buffer, int length) override;
  void OnError(int kind) override { (void)kind; }
  void OnEvent(int kind) override;
  void OnNotify(int code, int value, int extra) override;
  void KeepAliveProbe() override;

 private:
  bool OwnerExists() const;
  bool Post(uint32_t id, uintptr_t wParam, intptr_t lParam);
  const char* Keep(int code, const std::string& text);

  mutable std::mutex ownerMutex_;
  LinkPoster poster_;
  std::function<bool()> exists_;
  mutable std::mutex textsMutex_;
  std::map<int, std::string> texts_;  // node-based: copies stay put
};

}  // namespace client
