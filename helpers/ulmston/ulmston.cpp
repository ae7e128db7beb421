// The two exports over the kind table; the last error lives with the library.
#include "helpers/ulmston/ulmston.h"

#include <cstring>
#include <string>

#include "helpers/ulmston/install_folders.h"

namespace {

std::string& LastError() {
  static std::string error;
  return error;
}

}  // namespace

extern "C" bool GetUlmston(int32_t kind, char* buffer) {
  if (buffer == nullptr) return false;
  std::string path;
  if (!ulmston::FindProgram(kind, path, LastError())) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

extern "C" const char* Dump() { return LastError().c_str(); }
