// The plain driver of a fuzz target: runs inputs through
// LLVMFuzzerTestOneInput, one after another, in this process.
//
//   fuzz_<name>                 every file of the target's seeds/ and
//                               crashes/ folders (at least one seed needed)
//   fuzz_<name> PATH...         the files given, and the files of the
//                               folders given (AFL++ runs it with @@)
//
// A fault is the sanitizer's report and exit; the driver itself fails only
// when an input cannot be read or the default folders hold no seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// The target's input folder (tests/fuzz/<name>), given by its build.
extern "C" const char velmora_fuzz_corpus[];

namespace {

namespace fsys = std::filesystem;

// The regular files of a folder in name order (none when it is missing).
void AddFolder(const fsys::path& folder, std::vector<fsys::path>& files) {
  std::error_code ec;
  std::vector<fsys::path> found;
  for (const auto& entry : fsys::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().filename().string()[0] != '.') found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
}

bool RunFile(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's size, so that a read past its end is seen.
  std::vector<uint8_t> exact(bytes);
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fsys::path> files;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::error_code ec;
      if (fsys::is_directory(argv[i], ec))
        AddFolder(argv[i], files);
      else
        files.emplace_back(argv[i]);
    }
  } else {
    const fsys::path corpus = velmora_fuzz_corpus;
    AddFolder(corpus / "seeds", files);
    if (files.empty()) {
      std::fprintf(stderr, "no seeds in %s\n", (corpus / "seeds").c_str());
      return 1;
    }
    AddFolder(corpus / "crashes", files);
  }
  bool ok = true;
  for (const auto& file : files) ok = RunFile(file) && ok;
  if (argc <= 1) std::printf("%zu inputs replayed\n", files.size());
  return ok ? 0 : 1;
}
