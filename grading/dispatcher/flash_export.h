// Preparing a Flash answer for its grader: Flash itself describes the
// candidate's document in fl2004.xml when it runs the export script.
//
// The export script flashmx2004.enf (in the system folder) is stored
// scrambled: each byte's two 4-bit halves swapped, then XORed with the XML
// file mask. The work script halden.jsfl (system32 of the Windows folder)
// is the unscrambled script followed by
//   fl.outputPanel.save("file:///<output path with "/" separators>");
//   "\n" fl.outputPanel.clear();
// and Flash is started with it as its argument. A Flash window is one whose
// title contains the wanted window text or "Macromedia Flash". Waits are
// pauses on the system clock (platform::time), so tests can shorten them.
//
// Registry helpers answer 7 on success and a small code per failure, like
// the mail-account set-up's helpers, which they use for plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/windows/windows.h"

namespace quillon {

// The work script from the export script: 1 when written, 0 when a file
// cannot be opened or the script's first 1024 bytes (unscrambled) do not
// hold "outputPanel" (the work script is then left empty).
int WriteJsfl(const std::string& script, const std::string& workScript, const std::string& output);

// The window search: remembers the window when its title (511 characters
// at most) holds the wanted text or "Macromedia Flash"; always true (go on).
bool FindFlashWindow(const platform::windows::WindowInfo& window);

class CFlashRunner {
 public:
  using HKEY = platform::registry::HKEY;
  static constexpr int kOk = 7;

  CFlashRunner() = default;
  // Collects what is left of the programs it started (never ends them).
  ~CFlashRunner();
  CFlashRunner(const CFlashRunner&) = delete;
  CFlashRunner& operator=(const CFlashRunner&) = delete;

  // Starts program with argument ("" = none) and waits up to loops × 256 ms
  // for a Flash window titled with windowText. With an output file, argument
  // is an export script: the work script is written from it and started
  // instead, an old output file is deleted first, and the run succeeds only
  // when the output appears within about 25 s and can be opened for update.
  // 1 or 0; the started program is left running.
  int RunFlash(const std::string& program, const std::string& argument, const std::string& output,
               const std::string& windowText, int loops);
  // Starts program, waits for its window, then ends it: 1 or 0.
  int RunAndClose(const std::string& program, const std::string& argument, const std::string& windowText, int loops);
  // Optionally waits for file, then ends the process of the first Flash
  // window found within five looks and deletes the work script: 1 or 0.
  int WaitFileAndClose(const std::string& windowText, const std::string& file, bool waitForFile, int loops);

  // Forgets Flash MX 2004 in the user's MUICache and runs Flash MX once.
  bool ResetFlashMx();
  // InstallPath of Flash 6 or 7 with "\Flash.exe"; "" when not installed.
  std::string GetFlashInstallPath(int version);
  // The ProfileList key name (a "S-1-5-21..." SID) of the current user.
  bool FindUserProfileSid(std::string& sid);
  // The user's Flash 7 settings, unless the key exists already.
  bool WriteFlashPreferences();
  // Creates every missing folder of path's prefixes; true.
  bool MakeFolders(const std::string& path);

  // 7; 0 key not opened; 3 not deleted.
  int DeleteRegValue(HKEY root, const std::string& key, const std::string& name);
  // what "Key" counts subkeys, anything else values. 7; 0; 2 not queried.
  int QueryRegKeyInfo(HKEY root, const std::string& key, const std::string& what, int* count);
  // Name and string data of value index. 7; 0; 2.
  int EnumRegValue(HKEY root, const std::string& key, std::string& name, std::string& data, int index);
  int EnumRegSubKey(HKEY root, const std::string& key, std::string& name, int index);

  // The work script's path.
  static std::string WorkScriptPath();
  // Waits up to waitMs for each program it started to end, and collects
  // those that did.
  void CollectEnded(uint32_t waitMs);

 private:
  // Starts the program and waits for its window; false when it cannot be
  // started or no window shows in time.
  bool StartAndWait(const std::string& program, const std::string& argument, const std::string& windowText,
                    int loops);

  std::vector<platform::process::Process> m_Started;
};

}  // namespace quillon
