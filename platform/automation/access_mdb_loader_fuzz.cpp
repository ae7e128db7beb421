// Fuzz target: the Access database reader. mdbtools reads from a file, so
// the input is written to a file of this process first.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/access_design_blob.h"
#include "platform/automation/access_mdb_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file per process, removed at its end.
  static const struct TempFile {
    std::string path;
    TempFile() {
      char name[] = "/tmp/velmora_fuzz_mdb_XXXXXX";
      int fd = mkstemp(name);
      if (fd < 0) std::abort();
      close(fd);
      path = name;
    }
    ~TempFile() { unlink(path.c_str()); }
  } temp;
  const std::string& path = temp.path;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  // The same bytes as a stored design and as a list of stored objects.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::automation::access::DesignModel design;
  std::string why;
  if (!platform::automation::access::ReadDesignBlob(bytes, platform::automation::access::kDesignForm, design, &why) &&
      why.empty())
    __builtin_trap();
  std::vector<std::pair<std::string, uint32_t>> entries;
  if (!platform::automation::access::ReadDirData(bytes, entries, &why) && why.empty()) __builtin_trap();
  platform::automation::access::DatabaseModel db;
  std::string error;
  if (!platform::automation::access::LoadDatabaseFile(path, db, &error) && error.empty())
    __builtin_trap();  // a refusal always says why
  return 0;
}
