// Fuzz target: Squale's file-list pack. The input is the pack (after
// expansion); it is unpacked in two modes into an empty folder. Nothing may
// be written outside that folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "helpers/squale/file_list_archive.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto drive = velmora::fuzz::Drive('D') / "FZ";
  velmora::fuzz::WriteFile(drive / "pack.bin", velmora::fuzz::AsText(data, size));
  for (int32_t mode : {1, 201}) {
    velmora::fuzz::RemoveFile(drive / "out");
    std::filesystem::create_directories(drive / "out");
    squale::CFileListArchive pack("D:\\FZ\\pack.bin");
    pack.SetUnpack(mode, "D:\\FZ\\out", "PAPER");
    std::vector<squale::FileInfo> records;
    if (pack.ReadTable(records)) pack.ExtractAll(records, "D:\\FZ\\out");
    // Only the pack and the output folder may exist beside each other.
    for (const auto& entry : std::filesystem::directory_iterator(drive)) {
      const std::string name = entry.path().filename().string();
      if (name != "pack.bin" && name != "out") __builtin_trap();
    }
  }
  return 0;
}
