/*
 * Builds a zip beside the first picked entry by walking the picks through open directory
 * descriptors. ZipPicked chooses a free name and opens the archive, then AddEntry recurses through
 * folders and hands file contents to libzip, which writes them out at zip_close. A failure
 * discards the archive, while an entry of a kind that stays out counts as success. Pass *why in
 * empty, since some messages are set only when it is.
 */
#include "tools/fileactions/zip_picked.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

#include "platform/fs/fs.h"

namespace fileactions {

namespace fsys = std::filesystem;

namespace {

// Adds the entry name of the open folder dir as entry (its name in the
// archive); false on a failure that must stop the archive.
bool AddEntry(zip_t* archive, int dir, const std::string& name, const std::string& entry, std::string* why) {
  // The name is looked up in the folder already open, so renaming a parent meanwhile does not
  // matter. O_NOFOLLOW turns a link into ELOOP, and O_NONBLOCK keeps a FIFO without a writer from
  // hanging the open.
  const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A link (ELOOP) or a thing that cannot be opened stays out.
    if (errno == ELOOP || errno == ENXIO || errno == ENOENT) return true;
    *why = "无法读取“" + entry + "”：" + std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (ok && S_ISDIR(st.st_mode)) {
    const zip_int64_t index = zip_dir_add(archive, entry.c_str(), ZIP_FL_ENC_UTF_8);
    if (index >= 0) zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), st.st_mtime, 0);
    // closedir also closes the descriptor under the listing, so it gets a duplicate and fd stays
    // usable for the children's openat.
    DIR* listing = fdopendir(dup(fd));
    ok = index >= 0 && listing != nullptr;
    std::vector<std::string> names;
    if (listing) {
      while (dirent* d = readdir(listing))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
      closedir(listing);
    }
    for (size_t i = 0; ok && i < names.size(); ++i) ok = AddEntry(archive, fd, names[i], entry + "/" + names[i], why);
    close(fd);
    if (!ok && why->empty()) *why = "无法加入“" + entry + "”。";
    return ok;
  }
  if (!ok || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    close(fd);
    // An entry that is merely of the wrong kind returns true and is skipped; a failed fstat
    // reaches the comma expression, which sets the reason and yields false.
    return ok || (*why = "无法读取“" + entry + "”。", false);
  }
  if (static_cast<uint64_t>(st.st_size) > platform::fs::kWholeFileLimit) {
    close(fd);
    *why = "“" + entry + "”太大，无法压缩。";
    return false;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  char* data = static_cast<char*>(std::malloc(size ? size : 1));
  size_t done = 0;
  while (data && done < size) {
    const ssize_t n = read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  // The last argument 1 makes the source free data, so data is freed here only when no source was
  // made. After a successful add the archive owns the source.
  zip_source_t* source = data ? zip_source_buffer(archive, data, done, 1) : nullptr;
  if (!source) std::free(data);
  const zip_int64_t index = source ? zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
  if (index < 0) {
    if (source) zip_source_free(source);
    *why = "无法加入“" + entry + "”。";
    return false;
  }
  zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), st.st_mtime, 0);
  return true;
}

// A name in folder that nothing has taken (not even a link).
fsys::path FreeName(const fsys::path& folder, const std::string& stem) {
  for (int n = 1;; ++n) {
    const fsys::path p = folder / (n == 1 ? stem + ".zip" : stem + " (" + std::to_string(n) + ").zip");
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 && errno == ENOENT) return p;
  }
}

}  // namespace

std::optional<fsys::path> ZipPicked(const std::vector<fsys::path>& picked, std::string* why) {
  if (picked.empty()) {
    *why = "没有选中要压缩的项目。";
    return std::nullopt;
  }
  fsys::path first = picked.front().lexically_normal();
  if (!first.has_filename()) first = first.parent_path();
  struct stat st;
  if (lstat(first.c_str(), &st) != 0) {
    *why = "找不到“" + first.filename().string() + "”。";
    return std::nullopt;
  }
  // A folder "v1.2" keeps its whole name, while a file "a.tar.gz" gives "a.tar".
  const std::string stem = S_ISDIR(st.st_mode) ? first.filename().string() : first.stem().string();
  const fsys::path target = FreeName(first.parent_path(), stem);
  int error = 0;
  // ZIP_EXCL refuses a file that took the name after FreeName looked.
  zip_t* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
  if (!archive) {
    *why = "无法创建“" + target.filename().string() + "”。";
    return std::nullopt;
  }
  for (const fsys::path& p : picked) {
    fsys::path entry = p.lexically_normal();
    if (!entry.has_filename()) entry = entry.parent_path();
    const int dir = open(entry.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool ok = dir >= 0 && AddEntry(archive, dir, entry.filename().string(), entry.filename().string(), why);
    if (dir >= 0) close(dir);
    if (!ok) {
      if (why->empty()) *why = "无法读取“" + entry.filename().string() + "”。";
      zip_discard(archive);
      return std::nullopt;
    }
  }
  // A failed zip_close leaves the archive open, so its error text is read first and then
  // zip_discard releases it.
  if (zip_close(archive) != 0) {
    *why = "无法写入“" + target.filename().string() + "”：" + zip_strerror(archive);
    zip_discard(archive);
    return std::nullopt;
  }
  return target;
}

}  // namespace fileactions
