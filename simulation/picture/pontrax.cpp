/*
 * Adapts the flat exports to the simulation, grading, log and keyboard lock code. Where a log is
 * named, a null path becomes the default, the parameters are stored as macros, and only then are
 * the paths expanded. Failures come back as return values.
 */
#include "simulation/picture/pontrax.h"

#include <string>

#include "platform/text/text.h"
#include "simulation/kblock/tamsor_ll.h"
#include "simulation/picture/folder_macros.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/simulation_marking.h"
#include "simulation/picture/simulation_run.h"

using namespace pontrax;

namespace {
CQbMainEntry g_mainEntry;
}

CQbMainEntry& CQbMainEntry::operator=(const CQbMainEntry& other) {
  word_ = other.word_;
  return *this;
}

int32_t PontraxationCall() {
  DllPontraxRun(nullptr, nullptr, nullptr);
  return 0;
}

int32_t DllPontraxRun(const char* rule, const char* parameters, const char* logFile) {
  RunSimulation(rule, parameters, logFile);
  return 0;
}

int32_t DllPontraxCloseDlg() {
  CloseSimulation();
  return 0;
}

// A rule text that cannot be had gives 0.0 before the log is touched; the parameters stay defined
// as macros even then.
double DllPontraxMark(const char* rule, const char* parameters, const char* logFile) {
  const std::string log = logFile ? logFile : kDefaultLog;
  Macros().SetParameters(parameters);
  std::string text;
  if (!RuleTextOf(rule, &text)) return 0.0;
  return MarkSimulationLog(text.c_str(), Macros().ExpandMacros(log).c_str());
}

int32_t DllPontraxCreateLogFile(const char* parameters, const char* logFile) {
  const std::string log = logFile ? logFile : kDefaultLog;
  Macros().SetParameters(parameters);
  CQbLogFile file;
  // Create expands its path once more, which leaves a path without macros as it is.
  return file.Create(Macros().ExpandMacros(log).c_str(), 1) ? 0 : -1;
}

int32_t DllPontraxDumpLogFile(const char* parameters, const char* logFile, const char* dumpFile) {
  const std::string dump = dumpFile ? dumpFile : kDefaultDump;
  const std::string log = logFile ? logFile : kDefaultLog;
  Macros().SetParameters(parameters);
  CQbLogFile file;
  // The result of Open needs no test: on a log that is not open, Dump reports just that.
  file.Open(Macros().ExpandMacros(log).c_str(), true);
  file.Dump(Macros().ExpandMacros(dump).c_str());
  file.Close();
  return -1;
}

int32_t DllPontraxFunction(const char* command) {
  if (!command) return -1;
  using platform::text::EqualsNoCase;
  const std::string c = command;
  // The comma operator drops whatever the lock call yields and returns 0, so 0 means that the
  // command was known, not that it took effect. Letter case is ignored, which matters for the ESC
  // commands.
  if (EqualsNoCase(c, "隐藏任务栏")) return CTamsorLL::DisableTaskBar(1), 0;
  if (EqualsNoCase(c, "显示任务栏")) return CTamsorLL::DisableTaskBar(0), 0;
  if (EqualsNoCase(c, "卸载键盘钩子")) return CTamsorLL::UnInstallHook(), 0;
  if (EqualsNoCase(c, "安装键盘钩子")) return CTamsorLL::InstallHook(), 0;
  if (EqualsNoCase(c, "屏蔽任务键")) return CTamsorLL::DisableTaskKeys(1, 1), 0;
  if (EqualsNoCase(c, "屏蔽ESC键")) return CTamsorLL::DisableEscapeKey(1, 1), 0;
  if (EqualsNoCase(c, "屏蔽任务管理器")) return CTamsorLL::DisableTaskMmanager(1, 1), 0;
  if (EqualsNoCase(c, "取消屏蔽任务键")) return CTamsorLL::DisableTaskKeys(0, 1), 0;
  if (EqualsNoCase(c, "取消屏蔽ESC键")) return CTamsorLL::DisableEscapeKey(0, 1), 0;
  if (EqualsNoCase(c, "取消屏蔽任务管理器")) return CTamsorLL::DisableTaskMmanager(0, 1), 0;
  return -1;
}
