// The programs of a Linux desktop that stand in for the Windows programs a
// question names: the desktop's file manager for Explorer (asked the
// freedesktop way, xdg-open, else gio), LibreOffice's Writer, Calc and
// Impress for Word, Excel and PowerPoint, LibreOffice's Writer/Web for the
// web editors (FrontPage, Dreamweaver), a text editor for Notepad and an
// image editor for Paint. Other Windows programs have no stand-in. The
// programs are looked up in PATH when asked for, so what is installed now
// counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

enum class AppRole {
  kNone,
  kFileManager,
  kWordProcessor,
  kSpreadsheet,
  kPresentation,
  kWebEditor,
  kTextEditor,
  kImageEditor
};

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

// The text the title of the window shows that the role's program opens
// without a document ("LibreOffice Calc"; the program's name for the
// others); "" when none is installed.
std::string NewDocumentTitle(AppRole role);

// The environment entries ("NAME=value") the role's program needs, beside
// being started in folder (a native path), to work there: LibreOffice's file
// dialogs begin in the home folder, so HOME becomes the folder while its
// profile, data and caches stay in the person's own XDG folders, which are
// made when missing. None for the other programs.
std::vector<std::string> EnvironmentFor(AppRole role, const std::string& folder);

// An executable file of that name in a folder of PATH; nullopt when none.
std::optional<std::string> FindInPath(std::string_view name);

}  // namespace platform::desktop
