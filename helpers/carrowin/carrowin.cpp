// Each export loads the outside library, initialises it with callbacks that
// do nothing, fills one option record and calls it, then frees the library.
#include "helpers/carrowin/carrowin.h"

#include <cstring>

#include "helpers/carrowin/wz_options.h"
#include "platform/module/module.h"

namespace {

constexpr const char* kZipLibrary = "wz3270.dll";
constexpr const char* kInitMessage = "A test message";

int Nothing() { return 0; }
int Yes() { return 1; }

// The outside library's handle: loaded by each export, freed after it (and
// at unload, should a call leave it loaded).
platform::module::Library& ZipLibrary() {
  // Built on first use and shared by both exports, so one call's Free would unload the library
  // under another call still running.
  static platform::module::Library library;
  return library;
}

// Ties the load to a scope: the destructor frees the library on each early return as well as at
// the end. It can't be copied, because destroying a copy would free the shared handle too soon.
class LoadedForOneCall {
 public:
  LoadedForOneCall() { ZipLibrary().Load(kZipLibrary); }
  ~LoadedForOneCall() { ZipLibrary().Free(); }
  LoadedForOneCall(const LoadedForOneCall&) = delete;
  LoadedForOneCall& operator=(const LoadedForOneCall&) = delete;
  bool ok() const { return ZipLibrary().IsLoaded(); }
  template <class F>
  F Entry(const char* name) {
    return ZipLibrary().Function<F>(name);
  }
};

}  // namespace

extern "C" bool dozip(const char* source, const char* archive, int32_t level) {
  wz::ZipFileList files;
  // Checked before the copy: 255 bytes plus the terminating zero just fill the 256-byte path, and
  // 256 bytes are refused.
  if (source == nullptr || std::strlen(source) >= sizeof files.path) return false;
  std::strcpy(files.path, source);

  LoadedForOneCall library;
  if (!library.ok()) return false;
  wz::ZipOptions options;
  options.v20 = 5;
  options.v24 = 1;
  options.v40 = 2448;
  options.v72 = 1;
  // Looked up on each call, since the addresses hold only until the library object frees the
  // module on return.
  auto zipInit = library.Entry<wz::ZipInitFunction>("zip_init");
  auto zip = library.Entry<wz::ZipFunction>("zip");
  if (zipInit == nullptr || zip == nullptr) return false;
  if (zipInit(Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing,
              Nothing, Nothing, Nothing, Nothing, kInitMessage) != 0)
    return false;
  options.archive = archive;
  options.files = &files;
  options.fileCount = 1;
  options.level = level;
  // zip reports success as nonzero, while unzip in dounzip reports it as 0, so the two tests are
  // opposite.
  return zip(&options) != 0;
}

extern "C" bool dounzip(const char* archive, const char* destination, int32_t junkPaths) {
  LoadedForOneCall library;
  if (!library.ok()) return false;
  // The null pointer ends the list; the library walks the patterns until it meets it.
  static const char* const kAllFiles[] = {"*.*", nullptr};
  wz::UnzipOptions options;
  options.patterns = kAllFiles;
  options.v4 = 1;
  options.v12 = 1;
  options.v20 = 1;
  options.v36 = 1;
  options.v64 = 1;
  auto unzipInit = library.Entry<wz::UnzipInitFunction>("unzip_init");
  auto unzip = library.Entry<wz::UnzipFunction>("unzip");
  if (unzipInit == nullptr || unzip == nullptr) return false;
  // The eleventh callback allows replacing existing files.
  if (unzipInit(Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Nothing, Yes, Nothing,
                kInitMessage) != 0)
    return false;
  options.junkPaths = junkPaths;
  options.v72 = 0;
  options.archive = archive;
  options.destination = destination;
  options.v92 = 1;
  options.v104 = 484;
  options.v116 = 1;
  options.v124 = 1;
  return unzip(&options) == 0;
}
