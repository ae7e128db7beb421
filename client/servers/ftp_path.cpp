/*
 * Turns a client's path text into a local path below a user's home folder. NormalizePath works on
 * the text alone, BuildPath uses it on the argument before joining the three pieces, and
 * BuildHomePath then checks the joined path against the real file system. Text rules cannot see
 * links, so a path meant for a file call needs that last step.
 */
#include "client/servers/ftp_path.h"

#include <cctype>
#include <vector>

#include "client/servers/root_confinement.h"
#include "platform/text/text.h"

namespace velmora::servers {
namespace {

bool IsDriveRoot(const std::string& s, size_t at) {
  return s.size() >= at + 3 && std::isalpha(static_cast<unsigned char>(s[at])) && s[at + 1] == ':' && s[at + 2] == '/';
}

}  // namespace

// Copies the text with "/" separators, sets a fixed prefix aside, then stacks the remaining parts
// and lets ".." take the last one off. "a\b\..\c" stacks a and b, drops b, adds c and gives "a/c".
bool NormalizePath(std::string& text) {
  if (text.empty()) return false;
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Both bytes are copied together so that the second is never tested as a backslash. A lead
    // byte at the very end has no partner and is copied alone.
    if (platform::text::IsLeadByte(c) && i + 1 < text.size()) {
      s += text[i];
      s += text[++i];
    } else {
      s += c == '\\' ? '/' : static_cast<char>(c);
    }
  }
  if (s == "." || s == "..") {
    text = "/";
    return true;
  }
  // The prefix that ".." never climbs above: a drive root, a leading "/",
  // or nothing for a relative text.
  std::string prefix;
  size_t pos = 0;
  if (IsDriveRoot(s, 0)) {
    prefix = s.substr(0, 3);
    pos = 3;
  } else if (s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
    // A bare "C:" gains its slash and becomes the drive root "C:/".
    text = s + "/";
    return true;
  } else if (s[0] == '/') {
    prefix = "/";
    pos = 1;
  } else if (s.compare(0, 2, "./") == 0 || s.compare(0, 3, "../") == 0) {
    // A leading "./" or "../" loses its dots and leaves a rooted text.
    prefix = "/";
  }
  std::vector<std::string> parts;
  size_t i = pos;
  // With <= an empty rest is read once more as an empty part and skipped; i then passes the size
  // and the loop ends.
  while (i <= s.size()) {
    size_t slash = s.find('/', i);
    if (slash == std::string::npos) slash = s.size();
    std::string part = s.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." with nothing left to remove is dropped, so "a/../../b" gives "b".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string out = prefix;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  // Reached by relative texts that cancel out, such as "a/..".
  if (out.empty()) out = "/";
  text = std::move(out);
  return true;
}

// An argument starting with "/" replaces the current folder, any other is added below it, and an
// empty one names the current folder itself. An argument like "C:/x" does not start with "/" and
// so is also placed below the current folder.
std::optional<std::string> BuildPath(const std::string& home, const std::string& current,
                                     const std::string& argument) {
  const bool homeSlash = !home.empty() && home.back() == '/';
  std::string path = home;
  if (!argument.empty()) {
    std::string arg = argument;
    NormalizePath(arg);
    if (arg[0] != '/') {
      path += homeSlash && !current.empty() && current[0] == '/' ? current.substr(1) : current;
      // The current folder "/" already supplied the separator, or the home did; only a longer one
      // such as "/sub" needs another.
      if (current.size() > 1) path += '/';
      path += arg;
    } else if (arg != "/") {
      path += homeSlash ? arg.substr(1) : arg;
    }
  } else if (current != "/") {
    path += homeSlash && !current.empty() && current[0] == '/' ? current.substr(1) : current;
  }
  if (path.size() > kFtpMaxPath) return std::nullopt;
  return path;
}

// A home folder that cannot be resolved refuses every path. The joined path is returned, not the
// resolved one, so logs and replies keep the names the client used.
std::optional<std::string> BuildHomePath(const std::string& home, const std::string& current,
                                         const std::string& argument) {
  auto path = BuildPath(home, current, argument);
  auto realHome = RealPath(home);
  if (!path || !realHome || !ResolvesInside(*realHome, *path)) return std::nullopt;
  return path;
}

}  // namespace velmora::servers
