// Memory and time of the Windows-operation items that read whole files
// (run by hand, not a test): a file and a zip-signed archive just under the
// whole-file limit (255 MiB, random bytes with the archive's names at its
// end), each item run in a forked child that reports how far it raised its
// peak resident size. The reference, measured in the same run: the file's
// size, and a whole-file read of it (ReadWholeFile). Beside them, the read
// and package open that the Word, Excel and PowerPoint servers do on a file
// of that size.
//
//   hestlor_file_read_bench [MIB]   (default 255)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "graders/office/hestlor/file_crc32.h"
#include "graders/office/hestlor/mark_windows.h"
#include "platform/automation/ooxml_package.h"
#include "platform/fs/fs.h"
#include "tests/testkit/peak_memory.h"
#include "tests/testkit/temp_root.h"

namespace {

void Report(const char* what, long kb, double seconds) {
  std::printf("%-44s peak rise %8.1f MB  %6.2f s\n", what, kb / 1024.0, seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 255;
  velmora::test::TempRoot root;
  const std::string folder = "D:\\KS\\0001\\WIN1";
  platform::fs::CreateDirectories(folder + "\\src");
  platform::fs::WriteFileAtomic(folder + "\\src\\1.txt", "1");
  std::string bytes(mib << 20, '\0');
  std::mt19937_64 random(1);
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    const uint64_t v = random();
    bytes.replace(i, 8, reinterpret_cast<const char*>(&v), 8);
  }
  bytes.replace(0, 2, "PK");
  const std::string names = "src/1.txt";
  bytes.replace(bytes.size() - names.size(), names.size(), names);
  if (!platform::fs::WriteFileAtomic(folder + "\\big.zip", bytes)) return 1;
  bytes.clear();
  bytes.shrink_to_fit();
  std::printf("file size %zu MiB (%.1f MB)\n", mib, static_cast<double>(mib << 20) / (1024 * 1024));

  double seconds = 0;
  long kb = velmora::test::PeakRise(
      [&] {
        std::string data;
        return platform::fs::ReadWholeFile(folder + "\\big.zip", data);
      },
      &seconds);
  Report("reference: ReadWholeFile", kb, seconds);
  kb = velmora::test::PeakRise(
      [&] { return hestlor::CFileCrc32().GetFileCrc((folder + "\\big.zip").c_str()) != hestlor::CFileCrc32::kFailureText; },
      &seconds);
  Report("ExistFile(big.zip, CRC=...)", kb, seconds);
  kb = velmora::test::PeakRise(
      [&] {
        hestlor::CQbxMarkWindows marker;
        return marker.MarkRules("&10 ZipFile(big.zip, src, *.*)\r\n", folder.c_str(), nullptr) > 0.99;
      },
      &seconds);
  Report("ZipFile(big.zip, src, *.*)", kb, seconds);
  kb = velmora::test::PeakRise(
      [&] {
        std::string data;
        if (!platform::fs::ReadWholeFile(folder + "\\big.zip", data)) return false;
        std::string why;
        platform::automation::ooxml::Package::Open(data, &why);  // no zip: refused after its look
        return true;
      },
      &seconds);
  Report("office open: ReadWholeFile + Package::Open", kb, seconds);
  return 0;
}
