// Shared pieces of the control tests: one QApplication per test program,
// the registration tool run as its own process against a test's system
// root, and the registry as the independent .reg reader sees it.
#pragma once

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/controlhost/register_server.h"
#include "platform/registry/registry.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "control_test";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);  // lives until the process ends
}

// A base for fixtures with widget members: the application comes first.
struct WithApplication {
  WithApplication() { EnsureApplication(); }
};

// Runs "regsvr32 [/u] /s file" as a separate process on the root's registry.
inline int RunRegsvr(const TempRoot& root, const std::string& file, bool unregister) {
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  std::vector<std::string> argv = platform::com::RegsvrCommand(file, unregister);
  const int rc = Run(argv);
  // This process re-reads the store the tool changed.
  platform::registry::ResetForTests();
  return rc;
}

// HKEY_CLASSES_ROOT as reg_dump.py reads it: one entry per key line.
inline std::set<std::string> ClassesRoot(const TempRoot& root) {
  const std::filesystem::path file = root.root() / "registry" / "HKEY_CLASSES_ROOT.reg";
  std::set<std::string> lines;
  if (!std::filesystem::exists(file)) return lines;
  std::string out;
  Run({Python(), (SourceDir() / "tests/peers/controls/reg_dump.py").string(), file.string()}, &out);
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

// The call log of a stand-in control (its extra member).
inline constexpr int32_t kStandinCallLog = 0x7F000001;

}  // namespace velmora::test
