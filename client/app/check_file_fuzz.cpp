// Fuzz target: the Check.dll reader. Input: the file's bytes. What it reads
// must write back to the same bytes.
#include <cstdint>
#include <string>

#include "client/app/check_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string contents(reinterpret_cast<const char*>(data), size);
  if (auto password = client::ReadCheckPassword(contents)) {
    if (password->size() > 6 || client::BuildCheckFile(*password) != contents) __builtin_trap();
  }
  return 0;
}
