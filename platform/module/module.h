// Libraries loaded by name.
//
// A request for "Lumbrel.dll" (any case, with or without ".dll") opens
// lib<Name>.so from the program folder by absolute path only, never from the
// current folder or a candidate's folder. Exports are extern "C" and looked
// up by name. A file that is not a loadable shared object gives "not
// loaded" with the loader's message, never a crash.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::module {

// The native file that a Windows library name maps to in the program
// folder, matched case-insensitively; nullopt when there is none.
std::optional<std::filesystem::path> Locate(std::string_view dllName);

class Library {
 public:
  Library() = default;
  explicit Library(std::string_view dllName) { Load(dllName); }
  ~Library() { Free(); }
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool Load(std::string_view dllName);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The export's address, or nullptr (error() says why).
  void* Symbol(const char* name);
  template <class F>
  F Function(const char* name) {
    return reinterpret_cast<F>(Symbol(name));
  }
  void Free();
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace platform::module
