// The outside zip library's four entries (wz3270.dll), written over libzip:
// this system's stand-in for the library the zip front was made for. See
// wz_options.h for the records and what their values mean here.
//
// Member names are GBK in the system: they are stored as UTF-8 with the
// zip's UTF-8 flag, and read back from UTF-8 (flagged) or as GBK bytes
// (unflagged, as Windows tools write them). An archive with a member name
// that could leave the destination (absolute, with a drive, or with a ".."
// component) is refused whole before anything is written.
#include <zip.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/carrowin/wz_options.h"
#include "helpers/squale/file_list_archive.h"
#include "helpers/squale/path_text.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

namespace fs = platform::fs;
namespace text = platform::text;

// unzip's results: 0 success, else why not.
enum UnzipResult : int {
  kUnzipOk = 0,
  kUnzipBadOptions = 1,
  kUnzipCannotOpen = 2,
  kUnzipUnsafeName = 3,
  kUnzipReadFailed = 4,
  kUnzipWriteFailed = 5,
};

std::array<wz::Callback, 15> g_zipCallbacks{};
std::array<wz::Callback, 12> g_unzipCallbacks{};

class Archive {
 public:
  Archive(const std::filesystem::path& path, int flags) {
    int error = 0;
    handle_ = zip_open(path.c_str(), flags, &error);
  }
  ~Archive() {
    if (handle_ != nullptr) zip_discard(handle_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;
  zip_t* get() const { return handle_; }
  bool Close() {
    zip_t* h = handle_;
    handle_ = nullptr;
    if (zip_close(h) == 0) return true;
    zip_discard(h);
    return false;
  }

 private:
  zip_t* handle_ = nullptr;
};

// The member's name as a GBK text, with "/" separators.
std::optional<std::string> MemberName(zip_t* archive, zip_uint64_t index) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (raw == nullptr || strict == nullptr) return std::nullopt;
  // With the UTF-8 flag the strict reading is the raw bytes; without it
  // libzip would take them as CP437, and they are the system's GBK.
  if (std::string_view(raw) == std::string_view(strict)) {
    if (auto gbk = text::Utf8ToGbk(raw)) return gbk;
  }
  return std::string(raw);
}

// The name's components when every one may be joined to a folder; a
// trailing "/" (a folder member) is allowed.
std::optional<std::vector<std::string>> SafeComponents(std::string_view name) {
  if (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  helpers::ForEachSeparator(name, [&](size_t i) {
    parts.emplace_back(name.substr(start, i - start));
    start = i + 1;
  });
  parts.emplace_back(name.substr(start));
  for (const std::string& part : parts)
    if (!squale::IsSafeMemberName(part)) return std::nullopt;
  return parts;
}

bool MatchesPatterns(const char* const* patterns, std::string_view name) {
  if (patterns == nullptr || patterns[0] == nullptr) return true;
  for (const char* const* p = patterns; *p != nullptr; ++p)
    if (fs::MatchPattern(*p, name)) return true;
  return false;
}

bool MayReplace() {
  wz::Callback ask = g_unzipCallbacks[wz::kReplaceCallback];
  return ask == nullptr || ask() != 0;
}

int ExtractMember(zip_t* archive, zip_uint64_t index, const std::string& target) {
  zip_file_t* member = zip_fopen_index(archive, index, 0);
  if (member == nullptr) return kUnzipReadFailed;
  fs::File out;
  if (!out.Open(target, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) {
    zip_fclose(member);
    return kUnzipWriteFailed;
  }
  std::vector<char> buffer(1 << 16);
  int result = kUnzipOk;
  for (;;) {
    zip_int64_t n = zip_fread(member, buffer.data(), buffer.size());
    if (n < 0) {
      result = kUnzipReadFailed;
      break;
    }
    if (n == 0) break;
    if (out.Write(buffer.data(), static_cast<uint64_t>(n)) != n) {
      result = kUnzipWriteFailed;
      break;
    }
  }
  zip_fclose(member);
  out.Close();
  if (result != kUnzipOk) fs::DeleteFile(target);
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int zip_init(wz::Callback c1, wz::Callback c2, wz::Callback c3, wz::Callback c4,
                                                    wz::Callback c5, wz::Callback c6, wz::Callback c7, wz::Callback c8,
                                                    wz::Callback c9, wz::Callback c10, wz::Callback c11,
                                                    wz::Callback c12, wz::Callback c13, wz::Callback c14,
                                                    wz::Callback c15, const char* message) {
  (void)message;
  g_zipCallbacks = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15};
  return 0;
}

// Nonzero when the file went into the archive.
__attribute__((visibility("default"))) int zip(wz::ZipOptions* options) {
  if (options == nullptr || options->archive == nullptr || *options->archive == '\0' || options->files == nullptr ||
      options->fileCount < 1)
    return 0;
  const std::string source(options->files->path, strnlen(options->files->path, sizeof options->files->path));
  std::string data;
  if (source.empty() || fs::IsDirectory(source) || !fs::ReadWholeFile(source, data)) return 0;
  std::string name(helpers::LastComponent(source));
  auto archivePath = fs::ToNative(options->archive);
  if (!archivePath || name.empty()) return 0;

  Archive archive(*archivePath, ZIP_CREATE);
  if (archive.get() == nullptr) return 0;
  zip_source_t* src = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
  if (src == nullptr) return 0;
  std::optional<std::string> utf8 = text::GbkToUtf8(name);
  zip_int64_t index = zip_file_add(archive.get(), utf8 ? utf8->c_str() : name.c_str(), src,
                                   ZIP_FL_OVERWRITE | (utf8 ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_CP437));
  if (index < 0) {
    zip_source_free(src);
    return 0;
  }
  const int32_t level = options->level;
  if (level == 0) {
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  } else if (level >= 1 && level <= 9) {
    zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level));
  }
  // The data must live until the archive is written.
  return archive.Close() ? 1 : 0;
}

__attribute__((visibility("default"))) int unzip_init(wz::Callback c1, wz::Callback c2, wz::Callback c3,
                                                      wz::Callback c4, wz::Callback c5, wz::Callback c6,
                                                      wz::Callback c7, wz::Callback c8, wz::Callback c9,
                                                      wz::Callback c10, wz::Callback c11, wz::Callback c12,
                                                      const char* message) {
  (void)message;
  g_unzipCallbacks = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12};
  return 0;
}

// 0 when every selected member was unpacked.
__attribute__((visibility("default"))) int unzip(wz::UnzipOptions* options) {
  if (options == nullptr || options->archive == nullptr || options->destination == nullptr ||
      *options->destination == '\0')
    return kUnzipBadOptions;
  auto archivePath = fs::ToNative(options->archive);
  if (!archivePath || !fs::Exists(options->archive)) return kUnzipCannotOpen;
  Archive archive(*archivePath, ZIP_RDONLY);
  if (archive.get() == nullptr) return kUnzipCannotOpen;

  struct Member {
    zip_uint64_t index;
    std::vector<std::string> parts;
    bool folder;
  };
  std::vector<Member> members;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto name = MemberName(archive.get(), static_cast<zip_uint64_t>(i));
    if (!name) return kUnzipReadFailed;
    auto parts = SafeComponents(*name);
    if (!parts) return kUnzipUnsafeName;
    bool folder = name->back() == '/' || name->back() == '\\';
    if (!MatchesPatterns(options->patterns, parts->back())) continue;
    members.push_back({static_cast<zip_uint64_t>(i), std::move(*parts), folder});
  }

  const std::string destination = helpers::WithSeparator(options->destination);
  fs::CreateDirectories(destination);
  if (!fs::IsDirectory(destination)) return kUnzipWriteFailed;
  for (const Member& m : members) {
    std::string target = destination;
    if (options->junkPaths != 0) {
      if (m.folder) continue;
      target += m.parts.back();
    } else {
      for (size_t i = 0; i < m.parts.size(); ++i) target += (i ? "\\" : "") + m.parts[i];
    }
    if (m.folder) {
      if (!fs::CreateDirectories(target) && !fs::IsDirectory(target)) return kUnzipWriteFailed;
      continue;
    }
    std::string folder(helpers::ParentFolder(target));
    if (!fs::IsDirectory(folder) && !fs::CreateDirectories(folder)) return kUnzipWriteFailed;
    if (fs::Exists(target) && !MayReplace()) continue;
    if (int rc = ExtractMember(archive.get(), m.index, target); rc != kUnzipOk) return rc;
  }
  return kUnzipOk;
}

}  // extern "C"
