/*
 * Turns a Windows library name into a shared object in the program folder and keeps it open for
 * symbol lookups. Load passes the name to Locate, which scans the folder, and gives the path found
 * to dlopen; the handle then serves Symbol until Free. Each handle has one owner, since a move
 * leaves the source without one. A successful Symbol does not clear error_, so the text counts
 * only right after a failure.
 */
#include "platform/module/module.h"

#include <dlfcn.h>

#include <utility>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::module {

namespace fsys = std::filesystem;

namespace {

// "Lumbrel.dll", "C:\x\Lumbrel.DLL" or "Lumbrel" -> "libLumbrel.so" (GBK).
// Only the file name counts: libraries come from the program folder alone.
std::string WantedFileName(std::string_view dllName) {
  std::vector<std::string> parts = fs::SplitPath(dllName);
  if (parts.empty()) return {};
  std::string name = parts.back();
  // Only this ending is dropped: "Foo.ocx" becomes "libFoo.ocx.so". A bare ".dll" is too short for
  // the test and keeps its text.
  if (name.size() > 4 && text::EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".dll"))
    name.resize(name.size() - 4);
  if (name.empty() || name == "." || name == "..") return {};
  return "lib" + name + ".so";
}

std::string LoaderMessage() {
  const char* e = dlerror();
  return e ? text::Utf8ToGbkLossy(e) : std::string("unknown loader error");
}

}  // namespace

std::optional<fsys::path> Locate(std::string_view dllName) {
  std::string wanted = WantedFileName(dllName);
  if (wanted.empty()) return std::nullopt;
  fsys::path folder = fs::ProgramFolder();
  std::optional<fsys::path> single;
  int matches = 0;
  std::error_code ec;
  for (fsys::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Names on disk are UTF-8 while wanted is GBK; one with no GBK form cannot match and is passed
    // over.
    std::optional<std::string> name = text::Utf8ToGbk(it->path().filename().string());
    if (!name || !text::EqualsNoCase(*name, wanted)) continue;
    std::error_code fec;
    if (!fsys::is_regular_file(it->path(), fec)) continue;
    if (*name == wanted) return it->path();  // the exact spelling wins
    // The scan goes on after an inexact match, because the exact spelling may still follow in the
    // folder's arbitrary order. Two inexact matches give nullopt rather than whichever came first.
    single = it->path();
    ++matches;
  }
  if (matches == 1) return single;
  return std::nullopt;
}

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      error_(std::move(other.error_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    // The library held so far is closed before its handle is overwritten, or it would stay loaded.
    Free();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool Library::Load(std::string_view dllName) {
  Free();
  error_.clear();
  std::optional<fsys::path> found = Locate(dllName);
  if (!found) {
    error_ = "not loaded: " + std::string(dllName) + " is not in the program folder";
    return false;
  }
  // Clears an older loader error, so that the message read after a failure belongs to this call.
  dlerror();
  // RTLD_NOW resolves undefined symbols at once, so a missing one fails the load here and not a
  // later call.
  handle_ = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    error_ = "not loaded: " + LoaderMessage();
    return false;
  }
  path_ = *found;
  return true;
}

void* Library::Symbol(const char* name) {
  if (!handle_) {
    error_ = "not loaded";
    return nullptr;
  }
  if (!name) {
    error_ = "no export name";
    return nullptr;
  }
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) error_ = LoaderMessage();
  return address;
}

// Addresses got from Symbol must not be used after this. It may be called repeatedly, and error_
// is kept.
void Library::Free() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

}  // namespace platform::module
