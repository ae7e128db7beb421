// Folder listings in the order NTFS gives them.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/fs/folder_walk.h"
#include "platform/fs/fs_internal.h"
#include "platform/text/text.h"

namespace platform::fs {

namespace fsys = std::filesystem;

namespace {

// NTFS orders names by their UTF-16 code units after upper-casing.
std::u16string SortKey(const std::string& gbk) {
  // Text that does not decode still gets a key, one unit per byte, so no name drops out of the
  // sort.
  std::u16string key = text::GbkToUtf16(gbk).value_or(std::u16string(gbk.begin(), gbk.end()));
  // Only ASCII letters are folded. Folding upwards matters for the signs between the two cases:
  // "a_" becomes "A_", and "_" (95) sorts after "B" (66), so "ab" comes before "a_".
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

// Splits "folder\pattern" after the last separator (GBK-aware).
void SplitPattern(std::string_view text, std::string& folder, std::string& pattern) {
  size_t last = LastSeparator(text);
  if (last == std::string_view::npos) {
    // "C:*.txt" lists C:'s current directory.
    size_t start = text.size() >= 2 && text[1] == ':' ? 2 : 0;
    folder = std::string(text.substr(0, start));
    if (folder.empty()) folder = ".";
    pattern = std::string(text.substr(start));
  } else {
    // The separator stays with the folder: "D:\*.txt" must give "D:\" and not "D:", which would
    // mean the drive's current directory.
    folder = std::string(text.substr(0, last + 1));
    pattern = std::string(text.substr(last + 1));
  }
}

}  // namespace

// Puts UTF-8 names in the order FindFiles returns them, using the same key and the same tie-break
// on GBK bytes. Keys are made once per name, before the name is moved into its pair.
void SortAsFound(std::vector<std::string>& names) {
  std::vector<std::pair<std::u16string, std::string>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) {
    std::string gbk = text::Utf8ToGbkLossy(name);
    keyed.emplace_back(SortKey(gbk), std::move(name));
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return text::Utf8ToGbkLossy(a.second) < text::Utf8ToGbkLossy(b.second);  // names that differ in case only
  });
  names.clear();
  for (auto& k : keyed) names.push_back(std::move(k.second));
}

// Lists the entries of one folder that match the pattern after the last separator. An empty result
// stands for failure as well as for no match; the last error tells them apart.
std::vector<FindData> FindFiles(std::string_view text) {
  std::vector<FindData> found;
  std::string folder, pattern;
  SplitPattern(text, folder, pattern);
  // A text that ends in a separator, such as "D:\mail\", names no entry to look for.
  if (pattern.empty()) {
    SetLastError(kErrorFileNotFound);
    return found;
  }
  auto native = ToNative(folder);
  if (!native) return found;
  // Below a drive a folder reached through a link is not listed, and an
  // entry that is a link is described as itself.
  detail::Parent parent;
  // O_DIRECTORY makes a plain file fail with ENOTDIR, reported below as a missing path.
  int fd = detail::OpenParent(*native, parent)
               ? openat(parent.fd, parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | parent.NoFollow())
               : -1;
  // Once fdopendir succeeds the stream owns the descriptor and closedir releases both; only when
  // it fails must the descriptor be closed by hand.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fd >= 0 ? fdopendir(fd) : nullptr, closedir);
  if (!dir && fd >= 0) close(fd);
  if (!dir) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? kErrorPathNotFound : detail::ErrorFromErrno(errno, *native));
    return found;
  }
  while (dirent* e = readdir(dir.get())) {
    std::string_view raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    FindData d;
    d.name = text::Utf8ToGbkLossy(raw);
    if (!MatchPattern(pattern, d.name)) continue;
    fsys::path entry = *native / raw;
    struct stat st;
    // If the first call follows links, it fails on one without a target; the second describes the
    // link itself, so it is still listed.
    if (fstatat(dirfd(dir.get()), e->d_name, &st, parent.NoFollowAt()) != 0 &&
        fstatat(dirfd(dir.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;  // gone meanwhile
    d.attributes = detail::AttributesOf(entry, st);
    d.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    d.times = detail::TimesOf(entry, st);
    d.special = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    found.push_back(std::move(d));
  }
  // Sorts keys with indexes rather than the records. Each index occurs once, so every record is
  // moved out exactly once below.
  std::vector<std::pair<std::u16string, size_t>> keys;
  keys.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i) keys.emplace_back(SortKey(found[i].name), i);
  std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return found[a.second].name < found[b.second].name;  // names that differ in case only
  });
  std::vector<FindData> sorted;
  sorted.reserve(found.size());
  for (const auto& k : keys) sorted.push_back(std::move(found[k.second]));
  SetLastError(sorted.empty() ? kErrorFileNotFound : kErrorSuccess);
  return sorted;
}

}  // namespace platform::fs
