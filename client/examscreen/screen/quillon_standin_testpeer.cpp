// A stand-in for the grading dispatcher's export, for the hand-in tests:
// the folder named by VELMORA_QUILLON_STANDIN holds "fail" (how many calls
// fail before one succeeds) and "logfolder" (the native paper folder, where
// a success leaves the marking log "<ticket>.log"), and receives "calls"
// (the count so far) and "args" (one line of the 15 arguments per call). A
// success writes a total of 42.5, the log "marked" and the typed count "77".
// A failing call shows the text of "box", when there is one, as the
// dispatcher shows its own boxes (platform::ui::MessageBox).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ui/ui.h"

namespace {

std::string PathOf(const char* name) {
  const char* dir = std::getenv("VELMORA_QUILLON_STANDIN");
  return std::string(dir ? dir : ".") + "/" + name;
}

int ReadNumber(const char* name) {
  int n = 0;
  if (std::FILE* f = std::fopen(PathOf(name).c_str(), "r")) {
    if (std::fscanf(f, "%d", &n) != 1) n = 0;
    std::fclose(f);
  }
  return n;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool Quillon(
    void* resultBuffer, unsigned resultSize, double* total, char* logText, int typingMinutes, int typingTime,
    char* ticket, const char* candidateName, int notUsed, int chineseInputMode, int paperKey,
    const char* examFolder, int logMode, int requiredSpeed, char* speedText) {
  int calls = ReadNumber("calls") + 1;
  if (std::FILE* f = std::fopen(PathOf("calls").c_str(), "w")) {
    std::fprintf(f, "%d", calls);
    std::fclose(f);
  }
  if (std::FILE* f = std::fopen(PathOf("args").c_str(), "a")) {
    std::fprintf(f, "%u|%g|%d|%d|%s|%s|%d|%d|%d|%s|%d|%d|%d%d%d\n", resultSize, *total, typingMinutes, typingTime,
                 ticket, candidateName, notUsed, chineseInputMode, paperKey, examFolder, logMode, requiredSpeed,
                 resultBuffer != nullptr && static_cast<unsigned char*>(resultBuffer)[0] == 0, logText[0] == 0,
                 speedText[0] == 0);
    std::fclose(f);
  }
  if (calls <= ReadNumber("fail")) {
    if (std::FILE* f = std::fopen(PathOf("box").c_str(), "rb")) {
      char text[4096] = {};
      const size_t n = std::fread(text, 1, sizeof text - 1, f);
      std::fclose(f);
      platform::ui::MessageBox(std::string(text, n), "", platform::ui::MB_ICONHAND);
    }
    std::strcpy(logText, "half done");
    *total = 1.0;
    return false;
  }
  *total = 42.5;
  std::strcpy(logText, "marked");
  if (std::FILE* f = std::fopen(PathOf("logfolder").c_str(), "r")) {
    char folder[4096] = {};
    const size_t n = std::fread(folder, 1, sizeof folder - 1, f);
    std::fclose(f);
    if (std::FILE* log = std::fopen((std::string(folder, n) + "/" + ticket + ".log").c_str(), "wb")) {
      std::fputs("marked", log);
      std::fclose(log);
    }
  }
  std::strcpy(speedText, "77");
  return true;
}
