#include "simulation/picture/simulation_run.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <cstdint>

#include "simulation/picture/folder_macros.h"
#include "simulation/picture/sim_text.h"
#include "simulation/picture/simulation_dlg.h"
#include "simulation/picture/simulation_marking.h"

namespace pontrax {

namespace {

struct RunArguments {
  std::optional<std::string> rule, parameters, log;
};

std::atomic<bool> g_closeFlag{false};
// Which Run the queued procedure belongs to: only the latest one shows.
std::atomic<uint64_t> g_run{0};
QPointer<CSimulationDlg> g_dialog;  // GUI thread only

std::optional<std::string> Copy(const char* text) { return text ? std::optional<std::string>(text) : std::nullopt; }

void CloseOnGuiThread();

// The simulation procedure, on the GUI thread. A later Run queued before
// this one could run has closed it already; the window of an earlier one
// goes before a new one shows, so that at most one stays.
void Simulate(const RunArguments& args, uint64_t run) {
  if (run != g_run) return;
  CloseOnGuiThread();
  const std::string logFile = args.log ? *args.log : kDefaultLog;
  Macros().SetParameters(args.parameters ? args.parameters->c_str() : nullptr);
  const std::optional<std::string> folder = ExamFolderOf(args.parameters ? args.parameters->c_str() : nullptr);
  std::string rule;
  if (!RuleTextOf(args.rule ? args.rule->c_str() : nullptr, &rule)) return;
  auto description = std::make_unique<CSimulDescription>();
  description->logPath = Macros().ExpandMacros(logFile);
  description->Parse(rule.c_str());
  description->examFolder = folder ? *folder : std::string();
  if (!description->FindNode("试题描述.图像处理")) return;
  if (g_closeFlag) return;  // closed before it could show
  auto* dialog = new CSimulationDlg(std::move(description));
  g_dialog = dialog;
  dialog->Start();
}

void CloseOnGuiThread() {
  if (CSimulationDlg* dialog = g_dialog.data()) {
    dialog->RequestClose();
    g_dialog = nullptr;
    delete dialog;
  }
}

}  // namespace

std::optional<std::string> ExamFolderOf(const char* parameters) {
  if (!parameters || !*parameters) return std::nullopt;
  const std::string_view p(parameters);
  if (p.find("考试目录") == std::string_view::npos) return std::nullopt;
  const size_t eq = p.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const size_t semi = p.find(';');
  const std::string_view folder =
      semi == std::string_view::npos || semi < eq ? p.substr(eq + 1) : p.substr(eq + 1, semi - eq - 1);
  return CutGbk(folder, 260);
}

void RunSimulation(const char* rule, const char* parameters, const char* logFile) {
  RunArguments args{Copy(rule), Copy(parameters), Copy(logFile)};
  CloseSimulation();
  g_closeFlag = false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    Macros().SetParameters(parameters);
    return;
  }
  const uint64_t run = ++g_run;
  QMetaObject::invokeMethod(app, [args = std::move(args), run] { Simulate(args, run); }, Qt::QueuedConnection);
}

void CloseSimulation() {
  g_closeFlag = true;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() == app->thread())
    CloseOnGuiThread();
  else
    QMetaObject::invokeMethod(app, [] { CloseOnGuiThread(); }, Qt::BlockingQueuedConnection);
}

CSimulationDlg* OpenSimulation() { return g_dialog.data(); }

}  // namespace pontrax
