// A stand-in for Quillon in the workstation check's tests, copied into the
// program folder as libQuillon.so. Scripted by the file that the variable
// TROSSEL_QUILLON_SCRIPT names, one line each:
//   "category<TAB>type<TAB>name<TAB>full<TAB>score"  one category record
//   "history<TAB>bytes"   writes that many bytes to <drive>:\EXAM\P_R.txt,
//                         as the image editor's history log
//   "fail"                returns false
// Every call appends "examFolder<TAB>key<TAB>size" to the file named by
// TROSSEL_QUILLON_CALLS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fs/fs.h"

extern "C" __attribute__((visibility("default"))) bool Quillon(void* resultBuffer, unsigned resultSize,
                                                               double* total, char* logText, int, int, char*,
                                                               const char*, int, int, int paperKey,
                                                               const char* examFolder, int, int, char*) {
  if (const char* calls = std::getenv("TROSSEL_QUILLON_CALLS")) {
    std::ofstream out(calls, std::ios::app);
    out << examFolder << '\t' << paperKey << '\t' << resultSize << '\n';
  }
  const char* script = std::getenv("TROSSEL_QUILLON_SCRIPT");
  std::ifstream in(script ? script : "");
  auto* buffer = static_cast<uint8_t*>(resultBuffer);
  size_t at = 0;
  *total = 0.0;
  std::strcpy(logText, "stand-in");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    if (f.empty()) continue;
    if (f[0] == "fail") return false;
    if (f[0] == "history" && f.size() == 2) {
      const std::string path = std::string(1, examFolder[0]) + ":\\EXAM\\P_R.txt";
      platform::fs::WriteFileAtomic(path, std::string(static_cast<size_t>(std::atoi(f[1].c_str())), 'h'));
    }
    if (f[0] == "category" && f.size() == 5 && at + 152 <= resultSize) {
      const int32_t type = std::atoi(f[1].c_str()), count = 1;
      const float full = std::strtof(f[3].c_str(), nullptr), score = std::strtof(f[4].c_str(), nullptr);
      std::memset(buffer + at, 0, 152);
      std::memcpy(buffer + at, &type, 4);
      std::memcpy(buffer + at + 4, f[2].c_str(), std::min<size_t>(f[2].size(), 43));
      std::memcpy(buffer + at + 48, &count, 4);
      std::memcpy(buffer + at + 52 + 92, &full, 4);
      std::memcpy(buffer + at + 52 + 96, &score, 4);
      *total += score;
      at += 152;
    }
  }
  return true;
}
