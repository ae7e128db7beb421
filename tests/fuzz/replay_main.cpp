// The plain driver of a fuzz target: runs inputs through
// LLVMFuzzerTestOneInput, one after another, in this process.
//
//   fuzz_<name>                 every file of the target's seeds/ and
//                               crashes/ folders (at least one seed needed)
//   fuzz_<name> PATH...         the files given, and the files of the
//                               folders given
//
// Built by afl-g++-fast (VELMORA_FUZZ=ON, scripts/fuzz.sh), the program run
// without arguments is the AFL++ harness instead: it initialises once, runs
// every seed and the empty input once, starts the fork server there, and
// then takes inputs from afl-fuzz's shared memory in a persistent loop,
// VELMORA_FUZZ_LOOP (default 1000) inputs per process. The seeds reach the
// lazy set-up that real inputs need (the system root, registry hives,
// codecs, tables), so it is done once in the fork server's parent: otherwise
// each new process's first input takes paths the next ones do not, and
// afl-fuzz counts those edges as unstable for the whole campaign.
// Each input gets a heap copy of exactly its size and starts and ends with
// empty drives (fuzz_kit.h BeginInput, EndInput); a target keeps no other
// state from one input to the next, so the loop sees what separate
// processes would (afl-fuzz's "stability" shows how far that holds).
//
// A fault is the sanitizer's report and exit; the driver itself fails only
// when an input cannot be read or the default folders hold no seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>  // read(), used by the AFL++ test-case macros

#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// The target's input folder (tests/fuzz/<name>), given by its build.
extern "C" const char velmora_fuzz_corpus[];

#ifdef __AFL_HAVE_MANUAL_CONTROL
__AFL_FUZZ_INIT();
#endif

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

void RunBytes(const uint8_t* data, size_t size) {
  velmora::fuzz::BeginInput();
  // A copy of exactly the input's size, so that a read past its end is seen.
  std::vector<uint8_t> exact(data, data + size);
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  velmora::fuzz::EndInput();
}

bool RunFile(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RunBytes(bytes.data(), bytes.size());
  return true;
}


}  // namespace

#ifdef __AFL_HAVE_MANUAL_CONTROL
// At global scope: the AFL++ macros declare the runtime's C functions.
int RunPersistent() {
  std::vector<fsys::path> seeds;
  AddFolder(fsys::path(velmora_fuzz_corpus) / "seeds", seeds);
  for (const auto& seed : seeds) RunFile(seed);
  RunBytes(nullptr, 0);
  __AFL_INIT();
  const uint8_t* buffer = __AFL_FUZZ_TESTCASE_BUF;
  unsigned loops = 1000;
  if (const char* given = std::getenv("VELMORA_FUZZ_LOOP"); given != nullptr && std::atoi(given) > 0)
    loops = static_cast<unsigned>(std::atoi(given));
  while (__AFL_LOOP(loops)) RunBytes(buffer, __AFL_FUZZ_TESTCASE_LEN);
  return 0;
}
#endif

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
#ifdef __AFL_HAVE_MANUAL_CONTROL
  if (argc <= 1) return RunPersistent();
#endif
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
