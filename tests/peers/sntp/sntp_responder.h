// Starts tests/peers/sntp/sntp_responder.py for a test: a UDP time server on
// a loopback address that answers or stays silent request by request as its
// pattern says, and logs every request it received. Ended when destroyed.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::test {

class SntpResponder {
 public:
  // port 0 takes a free one; ok() tells whether it is up.
  SntpResponder(const std::string& pattern, const std::string& address = "127.0.0.1", uint16_t port = 0) {
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-sntp-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    folder_ = folder;
    portFile_ = folder_ / "port";
    process_ = platform::process::Start({Python(), (SourceDir() / "tests/peers/sntp/sntp_responder.py").string(),
                                         pattern, portFile_.string(), address, std::to_string(port)});
    if (!process_) return;
    // A responder that cannot bind ends at once: no port then.
    WaitFor([&] { return std::filesystem::exists(portFile_) || process_->Wait(0) == platform::process::kWaitObject0; });
    if (std::filesystem::exists(portFile_))
      port_ = static_cast<uint16_t>(std::stoi(ReadFile(portFile_)));
  }
  ~SntpResponder() {
    if (process_ && process_->Wait(0) != platform::process::kWaitObject0) {
      process_->Terminate();
      process_->Wait(10000);
    }
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  SntpResponder(const SntpResponder&) = delete;
  SntpResponder& operator=(const SntpResponder&) = delete;

  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  // The requests received so far, one character of the pattern each.
  std::string requests() const {
    std::string log = ReadFile(std::filesystem::path(portFile_.string() + ".log")), bits;
    for (char c : log)
      if (c != '\n') bits += c;
    return bits;
  }

 private:
  std::filesystem::path folder_, portFile_;
  std::optional<platform::process::Process> process_;
  uint16_t port_ = 0;
};

}  // namespace velmora::test
