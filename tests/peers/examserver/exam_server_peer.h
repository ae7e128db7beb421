// Drives the exam-server emulator (exam_server.py) from a C++ test: starts
// it with its ports chosen by the system, writes its commands and collects
// the events it reports (one line each: a kind and key=value fields).
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmora::test {

struct ServerEvent {
  std::string kind;
  std::map<std::string, std::string> fields;
  std::string Field(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
  // A hex field decoded ("-" stands for empty).
  std::string Bytes(const std::string& key) const;
};

class ExamServerPeer {
 public:
  explicit ExamServerPeer(std::vector<std::string> extraArgs = {});
  ~ExamServerPeer();
  ExamServerPeer(const ExamServerPeer&) = delete;
  ExamServerPeer& operator=(const ExamServerPeer&) = delete;

  bool running() const { return tcpPort_ != 0; }
  int tcpPort() const { return tcpPort_; }
  int udpPort() const { return udpPort_; }

  // Writes one command line and waits for its "done"; its ok flag.
  bool Command(const std::string& line);
  // The first event of the kind (from index `from` on) that matches, waiting
  // up to the test bound.
  std::optional<ServerEvent> WaitEvent(const std::string& kind, const std::function<bool(const ServerEvent&)>& match = {},
                                       size_t from = 0);
  // The same without waiting: none when it has not come yet.
  std::optional<ServerEvent> FindEvent(const std::string& kind, const std::function<bool(const ServerEvent&)>& match = {},
                                       size_t from = 0) const;
  std::vector<ServerEvent> Events() const;
  size_t EventCount() const;

  static std::string Hex(std::string_view bytes);

 private:
  void ReadLoop();
  // FindEvent with mutex_ held.
  std::optional<ServerEvent> FindLocked(const std::string& kind, const std::function<bool(const ServerEvent&)>& match,
                                        size_t from) const;

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  int tcpPort_ = 0, udpPort_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<ServerEvent> events_;
  bool ended_ = false;
  std::mutex commandMutex_;
};

}  // namespace velmora::test
