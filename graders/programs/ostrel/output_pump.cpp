/*
 * Copies bytes from a pipe into a file on a background thread, up to a byte limit and a deadline.
 * Start launches the thread that runs Pump; Finish or the destructor then moves m_By, the one
 * value changed while it runs, and joins it.
 */
#include "graders/programs/ostrel/output_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/fs/fs.h"

namespace ostrel {
namespace {

// How often a pump with nothing to read looks at its deadline (ms).
constexpr int kLookMs = 50;

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

OutputPump::OutputPump(const std::string& path, uint64_t most) : m_Most(most) {
  m_File = platform::fs::CreateFreshFile(path);
  int ends[2];
  if (m_File < 0 || pipe2(ends, O_CLOEXEC) != 0) return;
  m_Read = ends[0];
  m_Write = ends[1];
}

OutputPump::~OutputPump() {
  if (m_Thread.joinable()) {
    // A deadline of 0 has already passed, so Pump returns at its next check. The join must come
    // before the descriptors Pump uses are closed.
    m_By = 0;
    m_Thread.join();
  }
  for (int fd : {m_File, m_Read, m_Write})
    if (fd >= 0) close(fd);
}

void OutputPump::Say(const char* text) {
  if (m_File >= 0) WriteAll(m_File, text, strlen(text));
}

void OutputPump::Start(Charge charge) {
  if (!Valid() || m_Thread.joinable()) return;
  // While this copy is open, the read end gets no end of file, even after the program exits.
  close(m_Write);
  m_Write = -1;
  m_Charge = std::move(charge);
  m_Thread = std::thread([this] { Pump(); });
}

void OutputPump::Finish(std::chrono::steady_clock::time_point by) {
  if (!m_Thread.joinable()) return;
  m_By = by.time_since_epoch().count();
  m_Thread.join();
}

void OutputPump::Pump() {
  std::vector<char> buffer(1 << 16);
  uint64_t length = 0;
  bool charged = true;
  const auto late = [&] { return std::chrono::steady_clock::now().time_since_epoch().count() > m_By; };
  for (;;) {
    if (late()) return;
    pollfd wait{m_Read, POLLIN, 0};
    const int ready = poll(&wait, 1, kLookMs);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    const ssize_t n = read(m_Read, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // every writer is gone
    // With m_Most 100 and length 90, a read of 30 bytes keeps 10. As length never passes m_Most,
    // the subtraction can't wrap.
    const uint64_t kept = charged ? std::min<uint64_t>(static_cast<uint64_t>(n), m_Most - length) : 0;
    if (kept == 0) continue;
    charged = m_Charge(length, kept);
    if (!charged || !WriteAll(m_File, buffer.data(), kept)) {
      // A refusal or failed write is final: kept stays 0 from here on, while the loop still drains
      // the pipe.
      charged = false;
      continue;
    }
    length += kept;
  }
}

}  // namespace ostrel
