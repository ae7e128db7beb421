// Fuzz target: Tirrel's archives (entry table, SDirectoryItem records and
// "QBFB" blocks). The input is the archive; it is unpacked into an empty
// folder. Nothing may be written outside that folder.
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/tirrel/archive.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto folder = velmora::fuzz::Drive('D') / "FZ";
  velmora::fuzz::RemoveFile(folder / "out");
  std::filesystem::create_directories(folder / "out");
  velmora::fuzz::WriteFile(folder / "a.qbf", velmora::fuzz::AsText(data, size));
  CQbxCompress::HLUnCompress("D:\\FZ\\a.qbf", "D:\\FZ\\out", 0);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != "a.qbf" && name != "out") __builtin_trap();  // only the target folder is written
  }
  return 0;
}
