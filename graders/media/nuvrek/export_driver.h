// The export driver: has Authorware write the XML description of the
// candidate's piece beside it (answer folder, base name, ".xml").
//
// The program is the install path from the registry (HKEY_LOCAL_MACHINE
// "SOFTWARE\Macromedia\Authorware\7.02\Installation", value "InstallPath"),
// "\", "Authorware 7.exe". It is started with the argument vector
// {program, piece}; the driver waits (500 ms steps of the injectable clock,
// 240 at most, sooner out when the program ends) for a window titled with
// the base name whose children show the base name, brings the window titled
// "Authorware" to the front, types the export command's menu path, confirms
// the dialog titled "Export" (Tab, Enter, Y for an overwrite question) and
// waits for "DONE" in one of its children; then it ends the program.
// Windows are found with CWindowFinder. Keys go through ExportKeyboard;
// where none is installed (this platform has no way to type into another
// program), the driver cannot export and answers false at once, as it does
// without a configured program, a file name with a ".", or the piece:
// nothing is started then. Every wait keeps the calling thread's window
// messages moving (WaitPumping), so that a progress window stays alive.
#pragma once

#include <cstdint>
#include <string>

#include "platform/windows/windows.h"

namespace nuvrek {

// Win32 virtual keys the driver types.
enum ExportKey : int {
  kKeyTab = 0x09, kKeyReturn = 0x0D, kKeyControl = 0x11, kKeyAlt = 0x12,
  kKeyRight = 0x27, kKeyDown = 0x28, kKeyF = 0x46, kKeyY = 0x59,
};

// Synthesised input to whatever window has the keyboard focus.
class ExportKeyboard {
 public:
  virtual ~ExportKeyboard() = default;
  // Topmost, top, foreground, active and focus window.
  virtual void BringToFront(platform::windows::WindowId window) = 0;
  // One key down and up; with a modifier: modifier down, key down and up,
  // modifier up.
  virtual void Press(int key, int modifier = 0) = 0;
};

// Installs the keyboard for the process; null (the default) has none.
// Returns the previous one.
ExportKeyboard* SetExportKeyboard(ExportKeyboard* keyboard);

// The configured install path; "" when the key or value is missing.
std::string ReadAuthwareInstallPath();

// Waits ms milliseconds of the injectable clock while the calling thread's
// Qt events (window messages) run; without a Qt application there are none
// and it sleeps.
void WaitPumping(uint32_t ms);

// True when the export sequence ran to its end.
bool RunAuthwareExport(const std::string& answerFolder, const std::string& fileName);

// True when a window titled with the base name shows it in a child window.
bool WaitForPieceWindow(const std::string& baseName);

}  // namespace nuvrek
