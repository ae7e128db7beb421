// The second process of the Tamsor test: locks task keys, Esc and the
// Task Manager, says "locked" on stdout, waits for a line on stdin and ends
// normally, so that the library's unload step runs. The system root comes
// from VELMORA_ROOT.
#include <cstdio>

#include "simulation/kblock/tamsor_ll.h"

int main() {
  CTamsorLL::DisableTaskKeys(1, 1);
  CTamsorLL::DisableEscapeKey(1, 1);
  CTamsorLL::DisableTaskMmanager(1, 0);
  std::printf("locked\n");
  std::fflush(stdout);
  char line[16];
  return std::fgets(line, sizeof line, stdin) ? 0 : 1;
}
