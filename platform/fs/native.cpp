// Mapping path texts to the Linux file system: drive folders, GBK names as
// UTF-8 and case-insensitive lookup of each existing component.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/fs/fs_internal.h"
#include "platform/text/text.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace detail {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto x = static_cast<unsigned char>(a[i]);
    auto y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x |= 0x20;
    if (y >= 'A' && y <= 'Z') y |= 0x20;
    if (x != y) return false;
  }
  return true;
}

}  // namespace detail

namespace {

// Characters Windows refuses in a file name (GBK-aware: a trail byte may be
// 0x7C '|').
bool ValidWindowsName(std::string_view name) {
  for (size_t i = 0; i < name.size(); i += text::CharBytes(name, i)) {
    if (text::CharBytes(name, i) == 2) continue;
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20) return false;
    switch (c) {
      case '<': case '>': case ':': case '"': case '|': case '?': case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

// The entry of folder whose name matches name: itself when it exists, else
// the single entry that differs only in the case of ASCII letters.
std::optional<std::string> LookUp(const fsys::path& folder, const std::string& name) {
  struct stat st;
  if (lstat((folder / name).c_str(), &st) == 0) return name;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = readdir(dir.get())) {
    if (!detail::EqualsAsciiNoCase(e->d_name, name)) continue;
    if (found) return std::nullopt;  // two candidates: neither is "the" file
    found = e->d_name;
  }
  return found;
}

}  // namespace

std::optional<fsys::path> ToNative(std::string_view path) {
  auto name = detail::Resolve(path);
  if (!name) return std::nullopt;
  if (name->drive) {
    for (const std::string& part : name->parts)
      if (!ValidWindowsName(part)) {
        detail::Fail(kErrorInvalidName);
        return std::nullopt;
      }
  }
  std::vector<std::optional<std::string>> utf8;
  utf8.reserve(name->parts.size());
  for (const std::string& part : name->parts) utf8.push_back(text::GbkToUtf8(part));
  const std::optional<fsys::path> base = name->drive ? detail::DrivePath(name->drive) : fsys::path("/");
  // Most paths name existing entries with their exact case: one lstat of the
  // whole path then stands for the lookup of every component (each of them
  // exists under its own name) and for the drive folder.
  if (!utf8.empty() && base) {
    fsys::path exact = *base;
    bool converted = true;
    for (const auto& part : utf8) {
      if (!part) {
        converted = false;
        break;
      }
      exact /= *part;
    }
    struct stat st;
    if (converted && lstat(exact.c_str(), &st) == 0) {
      SetLastError(kErrorSuccess);
      return exact;
    }
  }
  fsys::path out;
  if (name->drive) {
    auto drive = detail::DriveFolder(name->drive);
    if (!drive) return std::nullopt;
    out = *drive;
  } else {
    out = "/";
  }
  bool lookUp = true;
  for (const auto& part : utf8) {
    if (!part) {
      detail::Fail(kErrorInvalidName);
      return std::nullopt;
    }
    if (lookUp) {
      auto found = LookUp(out, *part);
      if (found) {
        out /= *found;
        continue;
      }
      lookUp = false;  // below a missing component nothing exists
    }
    out /= *part;
  }
  SetLastError(kErrorSuccess);
  return out;
}

std::string FromNative(const fsys::path& native) { return detail::Format(detail::FromNativeName(native)); }

}  // namespace platform::fs
