// The programs of a Linux desktop that stand in for the Windows programs a
// question names: the desktop's file manager for Explorer (asked the
// freedesktop way, xdg-open, else gio), LibreOffice's Writer, Calc and
// Impress for Word, Excel and PowerPoint, LibreOffice's Writer/Web for the
// web editors (FrontPage, Dreamweaver), a text editor for Notepad and an
// image editor for Paint. Other Windows programs have no stand-in. The
// programs are looked up in PATH when asked for, so what is installed now
// counts. Every start of LibreOffice has a profile of its own.
#pragma once

#include <filesystem>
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

// What starts the role's program on target (as CommandFor) for work in
// folder (a native path; "": no folder): the argument vector and, for
// LibreOffice, the profile made for this start alone (office_profile.h),
// whose folder the caller removes once the program has ended. nullopt when
// nothing suitable is installed or the profile cannot be made.
// LibreOffice also gets the profile's temporary folder as TMPDIR and the
// fontconfig configuration that adds the exam's Chinese font names
// (kExamFontsConfig), where the set-up made it.
struct StandInStart {
  std::vector<std::string> argv;
  std::filesystem::path profile;   // empty when none
  std::vector<std::string> extraEnv;  // "NAME=value"
};
// The fontconfig configuration the set-up writes beside the font files of
// 宋体 and 黑体: the system's own configuration and that folder. Only the
// questions' LibreOffice reads it, so the system's dialogs keep their faces.
inline constexpr const char kExamFontsConfig[] = "/usr/local/share/velmora/fonts/fonts.conf";
std::optional<StandInStart> StartFor(AppRole role, const std::string& target, const std::string& folder);

// An executable file of that name in a folder of PATH; nullopt when none.
std::optional<std::string> FindInPath(std::string_view name);

}  // namespace platform::desktop
