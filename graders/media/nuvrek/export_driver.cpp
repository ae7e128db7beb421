/*
 * Exports a piece by remote control: start the program, wait for its windows, type the menu path,
 * confirm the dialog, end the program. RunAuthwareExport checks its preconditions before starting
 * anything, and each return after the start goes through EndAuthorware. Steps are tied together
 * only by window titles and pauses, so the order of keys and waits matters. The keyboard is
 * process-wide state and must be installed with SetExportKeyboard first.
 */
#include "graders/media/nuvrek/export_driver.h"

#include <QCoreApplication>

#include <optional>

#include "helpers/windowfinder/window_finder.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/qt/message_bus.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace nuvrek {
namespace {

constexpr const char* kProgramName = "Authorware 7.exe";
// Each polling loop gets its own 240 rounds of 500 ms, that is 120 seconds.
constexpr int kRounds = 240;
constexpr uint32_t kRoundMs = 500;

// Borrowed, not owned: whoever installs a keyboard keeps it alive until it is replaced, and can
// put the previous one back.
ExportKeyboard* g_keyboard = nullptr;

using WindowId = platform::windows::WindowId;

// Windows whose title contains text, any case; the first or 0.
int Find(CWindowFinder& finder, const std::string& text, WindowId* first) {
  *first = 0;
  return finder.FindWindows(first, text.c_str(), -1, -1, false, false, nullptr, nullptr, 0);
}

// Whether one of the window's children shows text (upper case), reading
// after a pause of one round.
bool ChildShows(CWindowFinder& finder, WindowId window, int children, const std::string& text) {
  for (int i = 0; i < children; ++i) {
    const WindowId child = finder.GetChildWindow(window, i);
    if (!child) continue;
    if (platform::text::UpperAscii(finder.ReadWindowText(child)).find(text) != std::string::npos) return true;
  }
  return false;
}

// A wait of 0 ms only polls. An invalid process counts as not ended, so the callers' timeouts
// still apply to it.
bool Ended(platform::process::Process& process) {
  return process.valid() && process.Wait(0) == platform::process::kWaitObject0;
}

// Ends the program the driver started and every other of its name.
void EndAuthorware(platform::process::Process& process) {
  if (process.valid() && !Ended(process)) process.Terminate();
  platform::process::TerminateByName(kProgramName);
}

// Two phases, each with its own limit: first a window with the right title, then a child showing
// the name. With a null process only the limits can end the wait early.
bool WaitForPieceWindowOf(const std::string& baseName, platform::process::Process* process) {
  const std::string base = platform::text::UpperAscii(baseName);
  CWindowFinder finder;
  WindowId window = 0;
  int waits = 0;
  while (Find(finder, base, &window) == 0) {
    // The counter is tested before each pause, so exactly 240 pauses pass before giving up. The
    // process is looked at only after a search has failed.
    if (waits++ == kRounds || (process && Ended(*process))) return false;
    WaitPumping(kRoundMs);
  }
  for (int round = 0; round < kRounds; ++round) {
    // Children are counted before the pause and read after it; one that appears in between is
    // picked up in the next round.
    const int children = finder.CountChildWindows(window);
    WaitPumping(kRoundMs);
    if (ChildShows(finder, window, children, base)) return true;
    if (process && Ended(*process)) return false;
  }
  return false;
}

// Looks for the dialog once, without retrying, so the caller must have given it time to open.
void ConfirmExportDialog(ExportKeyboard& keys) {
  CWindowFinder finder;
  WindowId dialog = 0;
  if (Find(finder, "Export", &dialog) == 0) return;
  keys.BringToFront(dialog);
  keys.Press(kKeyTab);
  WaitPumping(10);
  keys.Press(kKeyReturn);
  WaitPumping(1500);
  // An overwrite question carries the dialog's caption too.
  WindowId question = 0;
  if (Find(finder, "Export", &question) > 0) {
    keys.Press(kKeyY);
    WaitPumping(10);
  }
  // Counted once, after the overwrite question is dealt with, and used for all the rounds below.
  const int children = finder.CountChildWindows(dialog);
  for (int round = 0; round < kRounds; ++round) {
    WaitPumping(kRoundMs);
    if (ChildShows(finder, dialog, children, "DONE")) {
      keys.Press(kKeyReturn);
      WaitPumping(10);
      return;
    }
  }
}

}  // namespace

void WaitPumping(uint32_t ms) {
  if (QCoreApplication::instance()) platform::ui::MessageBus::PumpFor(ms);
  else platform::time::Sleep(ms);
}

ExportKeyboard* SetExportKeyboard(ExportKeyboard* keyboard) {
  ExportKeyboard* previous = g_keyboard;
  g_keyboard = keyboard;
  return previous;
}

std::string ReadAuthwareInstallPath() {
  std::string path;
  if (platform::registry::GetString(platform::registry::HKEY_LOCAL_MACHINE,
                                    "SOFTWARE\\Macromedia\\Authorware\\7.02\\Installation", "InstallPath",
                                    &path) != 0)
    return "";
  return path;
}

bool WaitForPieceWindow(const std::string& baseName) { return WaitForPieceWindowOf(baseName, nullptr); }

bool RunAuthwareExport(const std::string& answerFolder, const std::string& fileName) {
  // Without a keyboard the export cannot be typed: refused before anything
  // is started or waited for.
  if (!g_keyboard) return false;
  const std::string install = ReadAuthwareInstallPath();
  if (install.empty()) return false;
  const std::string program = install + "\\" + kProgramName;
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos) return false;
  const std::string base = fileName.substr(0, dot);
  // Only the base name of fileName is used; the piece is opened as ".a7p" whatever extension was
  // passed.
  const std::string piece = answerFolder + "\\" + base + ".a7p";
  if (!platform::fs::Exists(piece) || !platform::fs::Exists(program)) return false;

  std::optional<platform::process::Process> started = platform::process::Start({program, piece});
  if (!started) return false;
  platform::process::Process& process = *started;
  if (!WaitForPieceWindowOf(base, &process)) {
    EndAuthorware(process);
    return false;
  }
  WaitPumping(500);
  CWindowFinder finder;
  WindowId main = 0;
  // Without a main window the export cannot be driven; the program is not
  // left running.
  if (Find(finder, "Authorware", &main) == 0) {
    EndAuthorware(process);
    return false;
  }
  ExportKeyboard& keys = *g_keyboard;
  keys.BringToFront(main);
  // The pause after each key lets the program handle it before the next one arrives.
  auto press = [&](int key, int times = 1, uint32_t pause = 10) {
    for (int i = 0; i < times; ++i) {
      keys.Press(key);
      WaitPumping(pause);
    }
  };
  keys.Press(kKeyTab, kKeyControl);
  WaitPumping(10);
  press(kKeyAlt);
  press(kKeyF);
  // The counts of Down keys follow the layout of the program's menu: seven entries down, right
  // into the submenu, three down, Enter. A different menu needs different counts.
  press(kKeyDown, 7);
  press(kKeyRight);
  press(kKeyDown, 3);
  // The longer pause gives the dialog time to open before ConfirmExportDialog searches for it.
  press(kKeyReturn, 1, 1500);
  ConfirmExportDialog(keys);
  WaitPumping(1500);
  // The program is terminated rather than closed, so this comes last, after a further pause.
  EndAuthorware(process);
  return true;
}

}  // namespace nuvrek
