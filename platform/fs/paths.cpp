// Path texts: splitting, full paths and the current directory.
#include <unistd.h>

#include <mutex>

#include "platform/fs/fs_internal.h"
#include "platform/text/gbk_scan.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

using detail::FullName;

// Guards g_cwd, which is empty until the first use and again after ResetCurrentDirectory.
std::mutex g_cwdMutex;
std::optional<FullName> g_cwd;

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A drive of 0 marks a native name, so it equals no drive, not even another 0. Setting bit 0x20
// folds the case of letters.
bool SameDrive(char a, char b) { return a && b && (a | 0x20) == (b | 0x20); }

FullName ProcessDirectory() {
  std::error_code ec;
  fsys::path cwd = fsys::current_path(ec);
  if (ec) cwd = "/";
  return detail::FromNativeName(cwd);
}

// Returns a copy, so callers work on it without the lock. The first call reaches SystemRoot with
// g_cwdMutex held, so this mutex has to be taken before the one of the system root.
FullName Cwd() {
  std::lock_guard lock(g_cwdMutex);
  if (!g_cwd) g_cwd = ProcessDirectory();
  return *g_cwd;
}

// Appends the components of rest, resolving "." and ".." (never above the
// root).
void Append(FullName& name, std::string_view rest) {
  for (std::string& part : SplitPath(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." is dropped without an error: "C:\..\x" becomes "C:\x".
      if (!name.parts.empty()) name.parts.pop_back();
      continue;
    }
    name.parts.push_back(std::move(part));
  }
}

}  // namespace

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < path.size();) {
    size_t n = text::CharBytes(path, i);
    if (n == 1 && IsSeparator(path[i])) {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has no defined content, so it is emptied before the next component.
      current.clear();
    } else {
      current.append(path.substr(i, n));
    }
    i += n;
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

namespace detail {

// Turns a text into a drive and its components without looking at the disk. The order of the cases
// matters: a drive letter comes first, and a leading "\\" must be caught before the single "\"
// that means a root.
std::optional<FullName> Resolve(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos) {
    Fail(kErrorInvalidName);
    return std::nullopt;
  }
  FullName name;
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    std::string_view rest = path.substr(2);
    FullName cwd = Cwd();
    if (!rest.empty() && IsSeparator(rest[0])) {
      name.drive = path[0];
    } else if (SameDrive(cwd.drive, path[0])) {
      name = cwd;  // "C:foo" is relative to C:'s current directory
      // Keeps the letter as the caller wrote it: with C:\KS\0001 current, "c:foo" becomes
      // "c:\KS\0001\foo".
      name.drive = path[0];
    } else {
      // Only one current directory is kept, not one for each drive, so "D:x" starts at the root of
      // D: while C: is current.
      name.drive = path[0];
    }
    Append(name, rest);
  } else if (path[0] == '\\' && path.size() >= 2 && IsSeparator(path[1])) {
    Fail(kErrorInvalidName);  // network names have no place here
    return std::nullopt;
  } else if (path[0] == '/') {
    Append(name, path);
  } else if (path[0] == '\\') {
    // The drive is 0 when the current directory is native, so "\etc\x" then becomes "/etc/x".
    name.drive = Cwd().drive;  // the current drive's root
    Append(name, path);
  } else {
    name = Cwd();
    Append(name, path);
  }
  return name;
}

// Without components a drive gives "D:\" and a native name gives "/", so the result is never
// empty.
std::string Format(const FullName& name) {
  std::string out;
  if (name.drive) {
    out += name.drive;
    out += ":\\";
    for (size_t i = 0; i < name.parts.size(); ++i) {
      if (i) out += '\\';
      out += name.parts[i];
    }
  } else {
    for (const std::string& p : name.parts) {
      out += '/';
      out += p;
    }
    if (out.empty()) out = "/";
  }
  return out;
}

FullName FromNativeName(const fsys::path& native) {
  std::error_code ec;
  fsys::path p = native.is_absolute() ? native : fsys::absolute(native, ec);
  p = p.lexically_normal();
  FullName name;
  fsys::path root = SystemRoot();
  // Compares texts only and follows no links. A path outside the root begins with ".." here and
  // falls through to the native form below.
  fsys::path rel = p.lexically_relative(root);
  auto it = rel.begin();
  if (!rel.empty() && it != rel.end()) {
    std::string first = it->string();
    // With the path root/drive_d/Exam, first is "drive_d", and its seventh character gives the
    // drive of "D:\Exam".
    if (first.size() == 7 && first.rfind("drive_", 0) == 0 && IsDriveLetter(first[6])) {
      name.drive = static_cast<char>(first[6] & ~0x20);
      for (++it; it != rel.end(); ++it)
        if (!it->empty() && *it != ".") name.parts.push_back(text::Utf8ToGbkLossy(it->string()));
      return name;
    }
  }
  for (const auto& part : p.relative_path())
    if (!part.empty() && part != ".") name.parts.push_back(text::Utf8ToGbkLossy(part.string()));
  return name;
}

void ResetCurrentDirectory() {
  std::lock_guard lock(g_cwdMutex);
  g_cwd.reset();
}

}  // namespace detail

std::optional<std::string> FullPath(std::string_view path) {
  auto name = detail::Resolve(path);
  if (!name) return std::nullopt;
  SetLastError(kErrorSuccess);
  return detail::Format(*name);
}

std::string CurrentDirectory() { return detail::Format(Cwd()); }

// Changes only g_cwd, not the working directory of the process. The new folder is stored after all
// checks have passed, so a refusal leaves the old one in place.
bool SetCurrentDirectory(std::string_view path) {
  auto name = detail::Resolve(path);
  if (!name) return false;
  auto native = ToNative(detail::Format(*name));
  if (!native) return false;
  std::error_code ec;
  auto st = fsys::status(*native, ec);
  if (!fsys::exists(st)) return detail::Fail(detail::MissingError(*native));
  if (!fsys::is_directory(st)) return detail::Fail(kErrorDirectory);
  {
    std::lock_guard lock(g_cwdMutex);
    g_cwd = *name;
  }
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace platform::fs
