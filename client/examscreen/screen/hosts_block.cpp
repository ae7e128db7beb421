#include "client/examscreen/screen/hosts_block.h"

#include <unistd.h>

#include <cctype>
#include <mutex>

#include "platform/fs/fs.h"
#include "client/examscreen/screen/site_settings.h"

namespace velmora::examscreen {
namespace {

constexpr char kStartMark[] = "考试系统START";
constexpr char kBlockStart[] = "# 考试系统START";

std::string Header(const std::string& candidate) {
  return std::string("# 考试系统START 学号:") + candidate + "******************\r\n";
}

std::mutex pathMutex;
std::filesystem::path& Setting() {
  static std::filesystem::path path;
  return path;
}

// The hosts file opened for a rewrite: read and write access, other
// writers shut out while the text is read and replaced. A missing file
// reads as empty.
struct OpenHosts {
  platform::fs::File file;
  std::string text;
};

// Nullopt when the file cannot be both read and replaced: a read-only file
// (no write bit, also for root, whom access() would let through: such a
// file is the administrator's choice), a read-only folder, or a file
// another program holds open without sharing its writes (locked).
std::optional<OpenHosts> OpenForRewrite(const std::filesystem::path& path) {
  if (::access(path.parent_path().c_str(), W_OK) != 0) return std::nullopt;
  OpenHosts hosts;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec) return std::nullopt;
    return hosts;
  }
  if (!hosts.file.Open(platform::fs::FromNative(path), platform::fs::kAccessRead | platform::fs::kAccessWrite,
                       platform::fs::kShareRead, platform::fs::kOpenExisting)) {
    return std::nullopt;
  }
  if (!hosts.file.ReadToEnd(hosts.text)) return std::nullopt;
  return hosts;
}

bool Replace(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temp = path;
  temp += ".velmora-new";
  return platform::fs::ReplaceNativeFile(path, temp, text);
}

}  // namespace

std::string TrimSpace(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string HostsBlockBody(std::string_view hostLines) {
  std::string body;
  while (!hostLines.empty()) {
    size_t nl = hostLines.find('\n');
    std::string line = TrimSpace(hostLines.substr(0, nl));
    hostLines = nl == std::string_view::npos ? std::string_view() : hostLines.substr(nl + 1);
    if (line.find("=>") == std::string::npos) continue;
    for (size_t at; (at = line.find("=>")) != std::string::npos;) line.replace(at, 2, " ");
    body += line + "\r\n";
  }
  return body;
}

std::string AddHostsBlockText(const std::string& text, const std::string& body, const std::string& candidate) {
  if (text.find(kStartMark) == std::string::npos) return text + "\r\n" + Header(candidate) + body + kHostsFooter;
  const size_t start = text.find(kBlockStart);
  const size_t footer = start == std::string::npos ? text.find(kHostsFooter) : text.find(kHostsFooter, start);
  const std::string id = TrimSpace(candidate);
  if (!id.empty() && text.find(id) != std::string::npos) {
    if (footer == std::string::npos) {
      // A block that lost its end marker: the lines go last and the block
      // is closed, so that removing it later works.
      std::string closed = text;
      if (closed.back() != '\n') closed += "\r\n";
      return closed + body + kHostsFooter;
    }
    return text.substr(0, footer) + body + text.substr(footer);
  }
  if (start == std::string::npos || footer == std::string::npos) {
    // A damaged block of someone else: keep it and add a whole new one.
    return text + "\r\n" + Header(candidate) + body + kHostsFooter;
  }
  return text.substr(0, start) + Header(candidate) + body + text.substr(footer);
}

std::optional<std::string> RemoveHostsBlockText(const std::string& text) {
  // The footer that closes the block, never one before it (which would
  // repeat the text between them).
  const size_t start = text.find(kBlockStart);
  if (start == std::string::npos) return std::nullopt;
  const size_t footer = text.find(kHostsFooter, start);
  if (footer == std::string::npos) return std::nullopt;
  return text.substr(0, start) + text.substr(footer + sizeof kHostsFooter - 1);
}

std::filesystem::path HostsFilePath() {
  {
    std::lock_guard lock(pathMutex);
    if (!Setting().empty()) return Setting();
  }
  const std::string configured = SiteSetting("HostsFile", "");
  if (configured.empty()) return "/etc/hosts";
  // A setting that maps to no file names none: never the system's instead.
  return platform::fs::ToNative(configured).value_or(std::filesystem::path());
}

void SetHostsFilePath(const std::filesystem::path& path) {
  std::lock_guard lock(pathMutex);
  Setting() = path;
}

bool AddHostsBlock(std::string_view hostLines, const std::string& candidate) {
  const std::filesystem::path path = HostsFilePath();
  if (path.empty()) return false;
  std::optional<OpenHosts> hosts = OpenForRewrite(path);
  if (!hosts) return false;
  return Replace(path, AddHostsBlockText(hosts->text, HostsBlockBody(hostLines), candidate));
}

bool RemoveHostsBlock() {
  const std::filesystem::path path = HostsFilePath();
  if (path.empty()) return false;
  std::optional<OpenHosts> hosts = OpenForRewrite(path);
  if (!hosts) return false;
  std::optional<std::string> without = RemoveHostsBlockText(hosts->text);
  return without && Replace(path, *without);
}

}  // namespace velmora::examscreen
