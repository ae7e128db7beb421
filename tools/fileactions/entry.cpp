/*
 * Turns a picked native path into the file layer's text after checks that run in order, each
 * setting *why when it refuses.
 */
#include "tools/fileactions/entry.h"

#include <sys/stat.h>

#include "platform/fs/fs.h"

namespace fileactions {

namespace fsys = std::filesystem;

namespace {

bool BelowADrive(const std::string& text) { return text.size() >= 2 && text[1] == ':'; }

}  // namespace

std::string ShownName(const fsys::path& native) {
  fsys::path p = native;
  // A trailing slash leaves the filename empty, so /a/sub/ is cut to /a/sub and gives sub.
  if (!p.has_filename()) p = p.parent_path();
  return p.filename().string();
}

std::optional<std::string> PickedEntry(const fsys::path& native, std::string* why) {
  const std::string name = ShownName(native);
  struct stat st;
  // lstat reports on a symbolic link itself, not its target, so the type check below can refuse
  // it.
  if (!native.is_absolute() || lstat(native.c_str(), &st) != 0) {
    *why = "找不到“" + name + "”。";
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    *why = "“" + name + "”不是文件或文件夹。";
    return std::nullopt;
  }
  // A name the file layer's texts cannot hold would lead it to another entry.
  const std::string text = platform::fs::FromNative(native.lexically_normal());
  const auto back = platform::fs::ToNative(text);
  if (!back || back->lexically_normal() != native.lexically_normal()) {
    *why = "“" + name + "”的名称含有无法使用的字符。";
    return std::nullopt;
  }
  // A folder's link count can include its subfolders, so only a regular file's is tested.
  if (S_ISREG(st.st_mode) && st.st_nlink > 1 && !BelowADrive(text)) {
    *why = "“" + name + "”与另一个名称共用同一文件，不能更改。";
    return std::nullopt;
  }
  return text;
}

}  // namespace fileactions
