/*
 * Runs the exam server emulator as a child process and talks to it in text lines: commands go to
 * its standard input, events come back on its standard output. A reader thread parses the events
 * and appends them to events_ under mutex_, waking any waiter. Entries are not removed, so an
 * index from EventCount stays valid as a starting point for later searches. Construction waits for
 * the "listening" event, which carries the ports, and destruction asks the child to quit before it
 * resorts to killing it.
 */
#include "tests/peers/examserver/exam_server_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

extern char** environ;

namespace velmora::test {

// Turns a hex field back into bytes: "4142" gives "AB". A lone "-" stands for no bytes, and an odd
// last digit is ignored.
std::string ServerEvent::Bytes(const std::string& key) const {
  std::string hex = Field(key), out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string ExamServerPeer::Hex(std::string_view bytes) { return velmora::test::Hex(bytes); }

ExamServerPeer::ExamServerPeer(std::vector<std::string> extraArgs) {
  int toChild[2], fromChild[2];
  // Close-on-exec keeps the original pipe ends out of the child; it gets just the two copies made
  // below as its standard input and output.
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
  std::string script = (SourceDir() / "tests/peers/examserver/exam_server.py").string();
  // Port 0 lets the system pick free ports, and -u makes Python pass on each event line at once.
  std::vector<std::string> args = {Python(), "-u", script, "--tcp-port", "0", "--udp-port", "0"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change or move before the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop the child's ends, or reading out_ would not reach end of file when the
  // child exits and the reader could not be joined.
  close(toChild[0]);
  close(fromChild[1]);
  in_ = toChild[1];
  out_ = fromChild[0];
  // The reader must be running before the wait below, since it alone delivers events.
  reader_ = std::thread([this] { ReadLoop(); });
  if (auto e = WaitEvent("listening")) {
    tcpPort_ = std::stoi(e->Field("tcp"));
    udpPort_ = std::stoi(e->Field("udp"));
  }
}

ExamServerPeer::~ExamServerPeer() {
  if (in_ >= 0) {
    (void)!write(in_, "quit\n", 5);
    close(in_);
  }
  if (pid_ > 0) {
    // waitpid with WNOHANG returns 0 while the child still runs; after ten seconds it is killed
    // and then reaped.
    bool ended = WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10000);
    if (!ended) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The thread ends at end of file once the child is gone. out_ is closed after the join because
  // the thread reads from it.
  if (reader_.joinable()) reader_.join();
  if (out_ >= 0) close(out_);
}

void ExamServerPeer::ReadLoop() {
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) break;
    // A read may stop in mid-line, so the unfinished rest waits here for the next one.
    pending.append(buffer, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::istringstream line(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      ServerEvent e;
      line >> e.kind;
      std::string word;
      while (line >> word) {
        // Splits at the first '=', so a value may contain more of them; words without one are
        // dropped. "done op=x ok=1" gives kind "done" and two fields.
        size_t eq = word.find('=');
        if (eq != std::string::npos) e.fields[word.substr(0, eq)] = word.substr(eq + 1);
      }
      std::lock_guard lock(mutex_);
      events_.push_back(std::move(e));
      changed_.notify_all();
    }
  }
  // Tells waiters that no more events will come, so they need not sit out their time limit.
  std::lock_guard lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

std::optional<ServerEvent> ExamServerPeer::WaitEvent(const std::string& kind,
                                                     const std::function<bool(const ServerEvent&)>& match,
                                                     size_t from) {
  // Events already stored are searched first, so one that came before the call is found too. The
  // deadline is set once and unrelated events do not extend it. The match function runs with
  // mutex_ held and must not call back into this object.
  std::unique_lock lock(mutex_);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
  for (;;) {
    if (auto found = FindLocked(kind, match, from)) return found;
    if (ended_ || changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

std::optional<ServerEvent> ExamServerPeer::FindEvent(const std::string& kind,
                                                     const std::function<bool(const ServerEvent&)>& match,
                                                     size_t from) const {
  std::lock_guard lock(mutex_);
  return FindLocked(kind, match, from);
}

// The caller must hold mutex_. The event is returned as a copy, which stays valid while the reader
// grows the vector.
std::optional<ServerEvent> ExamServerPeer::FindLocked(const std::string& kind,
                                                      const std::function<bool(const ServerEvent&)>& match,
                                                      size_t from) const {
  for (size_t i = from; i < events_.size(); ++i)
    if (events_[i].kind == kind && (!match || match(events_[i]))) return events_[i];
  return std::nullopt;
}

bool ExamServerPeer::Command(const std::string& line) {
  // One command at a time, because replies are told apart by their op and position alone.
  std::lock_guard command(commandMutex_);
  // Taken before the write, so a quick reply is not missed and an older "done" with the same op is
  // not mistaken for this one.
  size_t from = EventCount();
  std::string text = line + "\n";
  if (in_ < 0 || write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return false;
  std::string op = line.substr(0, line.find(' '));
  auto done = WaitEvent("done", [&](const ServerEvent& e) { return e.Field("op") == op; }, from);
  return done && done->Field("ok") == "1";
}

std::vector<ServerEvent> ExamServerPeer::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

size_t ExamServerPeer::EventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

}  // namespace velmora::test
