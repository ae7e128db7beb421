// Mapping path texts to the Linux file system: drive folders, GBK names as
// UTF-8 and case-insensitive lookup of each existing component.
#include <dirent.h>
#include <sys/stat.h>

#include <memory>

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
  fsys::path out;
  if (name->drive) {
    for (const std::string& part : name->parts)
      if (!ValidWindowsName(part)) {
        detail::Fail(kErrorInvalidName);
        return std::nullopt;
      }
    auto drive = detail::DriveFolder(name->drive);
    if (!drive) return std::nullopt;
    out = *drive;
  } else {
    out = "/";
  }
  bool lookUp = true;
  for (const std::string& part : name->parts) {
    auto utf8 = text::GbkToUtf8(part);
    if (!utf8) {
      detail::Fail(kErrorInvalidName);
      return std::nullopt;
    }
    if (lookUp) {
      auto found = LookUp(out, *utf8);
      if (found) {
        out /= *found;
        continue;
      }
      lookUp = false;  // below a missing component nothing exists
    }
    out /= *utf8;
  }
  SetLastError(kErrorSuccess);
  return out;
}

std::string FromNative(const fsys::path& native) { return detail::Format(detail::FromNativeName(native)); }

}  // namespace platform::fs
