// A fresh system root for one test: drives, known folders and an empty
// registry in a temporary folder, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Native folder of a drive ("drive_c/" for 'C').
  std::filesystem::path drive(char letter) const;

 private:
  std::filesystem::path root_;
};

// Where the sources and the program folder are (set by CTest).
std::filesystem::path SourceDir();
std::filesystem::path BinDir();
// Debian's python3, the independent peer for many checks.
std::string Python();

// Runs a program with arguments, no shell; returns its exit code (or -1) and
// its standard output in *output when given.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr);

// Writes a file (native path), creating its folder.
void WriteFile(const std::filesystem::path& path, std::string_view data);
std::string ReadFile(const std::filesystem::path& path);

}  // namespace velmora::test
