// The programs of a Linux desktop that stand in for the Windows programs a
// question names: the desktop's file manager for Explorer (asked the
// freedesktop way, xdg-open, else gio), LibreOffice's Writer, Calc and
// Impress for Word, Excel and PowerPoint, a text editor for Notepad and an
// image editor for Paint. Other Windows programs have no stand-in. The
// programs are looked up in PATH when asked for, so what is installed now
// counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

enum class AppRole { kNone, kFileManager, kWordProcessor, kSpreadsheet, kPresentation, kTextEditor, kImageEditor };

// The role of a Windows program by its file name ("explorer",
// "C:\WINDOWS\system32\notepad.exe", "WINWORD.exe"; any letter case, with
// or without ".exe"); kNone for the others.
AppRole RoleOfWindowsProgram(std::string_view program);

// The argument vector that starts the role's program on target (a native
// path of a file or folder; empty: the program alone, except the file
// manager, which needs a folder); nullopt when nothing suitable is
// installed.
std::optional<std::vector<std::string>> CommandFor(AppRole role, const std::string& target);

// The file name of the program CommandFor starts ("libreoffice",
// "mousepad"), which its windows' titles show; "" when none is installed.
std::string ProgramName(AppRole role);

// An executable file of that name in a folder of PATH; nullopt when none.
std::optional<std::string> FindInPath(std::string_view name);

}  // namespace platform::desktop
