// Running Flash: starting it, waiting for its window and its output, and
// the work script.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/swap_nibbles.h"
#include "foundation/xml/xml_mask.h"
#include "grading/dispatcher/flash_export.h"
#include "grading/support/grader_text.h"
#include "platform/fs/fs.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace quillon {

namespace fs = platform::fs;
namespace windows = platform::windows;

namespace {

constexpr uint32_t kLookPauseMs = 256;
constexpr uint32_t kOpenedPauseMs = 2560;
constexpr uint32_t kExportPauseMs = 5000;
// With the pauses below, the output gets up to 20 seconds after the first 5.
constexpr int kOutputWaits = 20;
constexpr uint32_t kOutputWaitMs = 1000;
constexpr int kCloseLooks = 5;
// This is also how far into the script WriteJsfl looks for "outputPanel".
constexpr size_t kBlockSize = 1024;
constexpr size_t kWantedLimit = 255;
constexpr size_t kTitleLimit = 511;

// The window search shared with FindFlashWindow.
struct WindowSearch {
  std::string wanted;
  bool found = false;
  windows::WindowInfo window;
} g_Search;

// Has to run before each new search. It also clears a hit left by an earlier one, which would
// otherwise count as found at once.
void SetWanted(const std::string& text) {
  g_Search.wanted = text.substr(0, kWantedLimit);
  g_Search.found = false;
}

// One look over the top-level windows.
bool LookForWindow() {
  // A later match replaces an earlier one, so the last fitting window in the list is used.
  for (const windows::WindowInfo& w : windows::List()) FindFlashWindow(w);
  if (!g_Search.found) return false;
  // Cleared so that the next look has to find the window again; g_Search.window keeps the hit for
  // the caller.
  g_Search.found = false;
  return true;
}

// "\" as "/", character by character (a trail byte may be 0x5C).
// Positions of the single-byte "\" of a path text.
std::vector<size_t> Backslashes(std::string_view path) {
  std::vector<size_t> at;
  for (size_t i = 0; i < path.size(); i += platform::text::CharBytes(path, i))
    if (path[i] == '\\') at.push_back(i);
  return at;
}

// One byte replaces one byte, so the positions found beforehand stay right.
std::string ForwardSlashes(std::string_view path) {
  std::string out(path);
  for (size_t i : Backslashes(path)) out[i] = '/';
  return out;
}

std::string Unscrambled(const char* data, size_t size) {
  std::string block(data, size);
  // The mask comes off before the nibbles are swapped, because swapping moves the bits that the
  // mask covers.
  for (char& c : block) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  return foundation::SwapNibbles(block);
}

}  // namespace

// Works as the callback of a window enumeration: it returns true for a title that does not fit as
// well, so that the walk goes on.
bool FindFlashWindow(const windows::WindowInfo& window) {
  const std::string_view title = std::string_view(window.title).substr(0, kTitleLimit);
  if (grading::FindText(title, g_Search.wanted) != std::string::npos ||
      grading::FindText(title, "Macromedia Flash") != std::string::npos) {
    g_Search.window = window;
    g_Search.found = true;
  }
  return true;
}

// Writes the unscrambled script and two closing commands to workScript, and returns 1 only when
// everything was written. The script is opened first, so a missing one leaves no work script
// behind.
int WriteJsfl(const std::string& script, const std::string& workScript, const std::string& output) {
  fs::File in, out;
  if (!in.Open(script, fs::kAccessRead, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return 0;
  if (!out.Open(workScript, fs::kAccessWrite, fs::kShareRead | fs::kShareWrite, fs::kCreateAlways)) return 0;
  std::vector<char> block(kBlockSize);
  for (bool first = true;; first = false) {
    const int64_t got = in.Read(block.data(), block.size());
    if (got < 0) return 0;
    const std::string plain = Unscrambled(block.data(), static_cast<size_t>(got));
    // Checked before the end of the file is, so an empty script fails here as well.
    if (first && plain.find("outputPanel") == std::string::npos) return 0;
    if (got == 0) break;
    if (out.Write(plain.data(), plain.size()) != static_cast<int64_t>(plain.size())) return 0;
  }
  const std::string tail = "fl.outputPanel.save(\"file:///" + ForwardSlashes(output) + "\");\nfl.outputPanel.clear();";
  return out.Write(tail.data(), tail.size()) == static_cast<int64_t>(tail.size()) ? 1 : 0;
}

CFlashRunner::~CFlashRunner() { CollectEnded(0); }

// Forgets the started processes that have ended. waitMs applies to one process after the other;
// the destructor passes 0, so it neither blocks nor ends a Flash that still runs.
void CFlashRunner::CollectEnded(uint32_t waitMs) {
  std::erase_if(m_Started, [&](platform::process::Process& p) {
    return p.Wait(waitMs) == platform::process::kWaitObject0;
  });
}

std::string CFlashRunner::WorkScriptPath() { return fs::WindowsFolder() + "\\system32\\halden.jsfl"; }

// Starts the program and looks for its window up to loops times, 256 ms apart. The process is kept
// in m_Started even when no window appears.
bool CFlashRunner::StartAndWait(const std::string& program, const std::string& argument,
                                const std::string& windowText, int loops) {
  std::vector<std::string> argv = {program};
  if (!argument.empty()) argv.push_back(argument);
  std::optional<platform::process::Process> started = program.empty() ? std::nullopt : platform::process::Start(argv);
  if (!started) return false;
  m_Started.push_back(*started);
  SetWanted(windowText);
  for (int i = 0; i < loops; ++i) {
    platform::time::Sleep(kLookPauseMs);
    if (LookForWindow()) return true;
  }
  return false;
}

// Without an output, argument is opened as it is and a visible window is enough. With one,
// argument is the scrambled export script: the work script made from it is started instead, and
// success means that the output file exists and can be opened.
int CFlashRunner::RunFlash(const std::string& program, const std::string& argument, const std::string& output,
                           const std::string& windowText, int loops) {
  std::string started = argument;
  if (!output.empty()) {
    const std::string workScript = WorkScriptPath();
    fs::DeleteFile(workScript);
    // Comes before the old output is deleted, so a bad script returns with that file still in
    // place.
    if (!WriteJsfl(argument, workScript, output)) return 0;
    if (fs::Exists(output)) {
      // An old description must never be taken for this run's.
      if (!fs::DeleteFile(output)) return 0;
    } else {
      const std::vector<size_t> at = Backslashes(output);
      // The folder has to exist before Flash saves the description into it.
      if (!at.empty()) MakeFolders(output.substr(0, at.back()));
    }
    started = workScript;
  }
  if (!StartAndWait(program, started, windowText, loops)) return 0;
  if (output.empty()) {
    platform::time::Sleep(kOpenedPauseMs);
    return 1;
  }
  platform::time::Sleep(kExportPauseMs);
  for (int i = 0; i < kOutputWaits && !fs::Exists(output); ++i) platform::time::Sleep(kOutputWaitMs);
  if (!fs::Exists(output)) return 0;
  // "rt+" opens an existing file for reading and writing without emptying it, which tests access
  // and leaves the content alone.
  std::FILE* check = fs::OpenStdio(output, "rt+");
  if (check == nullptr) return 0;
  fs::CloseStdio(check);
  return 1;
}

int CFlashRunner::RunAndClose(const std::string& program, const std::string& argument, const std::string& windowText,
                              int loops) {
  if (!StartAndWait(program, argument, windowText, loops)) return 0;
  platform::time::Sleep(kOpenedPauseMs);
  // StartAndWait has just added this process at the end, so back() is the one started here.
  m_Started.back().Terminate();
  m_Started.back().Wait(kOpenedPauseMs);
  return 1;
}

int CFlashRunner::WaitFileAndClose(const std::string& windowText, const std::string& file, bool waitForFile,
                                   int loops) {
  SetWanted(windowText);
  if (waitForFile && !file.empty()) {
    for (int i = 0; i < loops; ++i) {
      platform::time::Sleep(kLookPauseMs);
      if (!fs::Exists(file)) continue;
      // A file that exists but can't be opened for writing yet is tried again. When the loops run
      // out, the window is closed anyway.
      if (std::FILE* f = fs::OpenStdio(file, "rb+")) {
        fs::CloseStdio(f);
        break;
      }
    }
  }
  for (int i = 0; i < kCloseLooks; ++i) {
    platform::time::Sleep(kLookPauseMs);
    if (!LookForWindow()) continue;
    platform::time::Sleep(kLookPauseMs);
    // Only a process of this user can be ended; others are left alone.
    if (g_Search.window.pid > 0) platform::process::Terminate(g_Search.window.pid);
    // Only reached once the window was found; without one the work script stays.
    fs::DeleteFile(WorkScriptPath());
    return 1;
  }
  return 0;
}

// Makes the folders of path one level at a time. For "D:\KS\new" the closing backslash is added,
// and the prefixes tried are "D:\KS" and "D:\KS\new".
bool CFlashRunner::MakeFolders(const std::string& path) {
  std::string full = path;
  if (Backslashes(full).empty() || Backslashes(full).back() != full.size() - 1) full += '\\';
  const std::vector<size_t> at = Backslashes(full);
  size_t first = 0;
  // Skips the backslash after a drive colon, so that "D:" itself is not treated as a folder to
  // make.
  if (!at.empty() && at[0] > 0 && full[at[0] - 1] == ':') first = 1;
  for (size_t i = first; i < at.size(); ++i) {
    if (at[i] == 0) continue;  // the root of the current drive
    const std::string prefix = full.substr(0, at[i]);
    if (!fs::Exists(prefix)) fs::CreateDirectory(prefix);
  }
  return true;
}

}  // namespace quillon
