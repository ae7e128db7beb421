// Waiting for the emulator's events from a test whose windows must keep
// running meanwhile (the client's link and dialogs live on its event loop).
#pragma once

#include <QTest>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tests/peers/examserver/exam_server_peer.h"
#include "tests/testkit/wait.h"

namespace velmora::test {

// The first event of the kind after index `from` that matches (any, without
// `match`), the application's events processed while it waits; none when it
// does not come within boundMs.
inline std::optional<ServerEvent> AwaitWithEvents(const ExamServerPeer& peer, const std::string& kind,
                                                  const std::function<bool(const ServerEvent&)>& match,
                                                  size_t from, uint32_t boundMs = kEventWaitMs) {
  std::optional<ServerEvent> found;
  (void)QTest::qWaitFor([&] { return (found = peer.FindEvent(kind, match, from)).has_value(); }, static_cast<int>(boundMs));
  return found;
}

}  // namespace velmora::test
