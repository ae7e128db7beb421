/*
 * Turns a question kind into the path of the program that opens it. Fixed kinds are answered at
 * once from a switch; the rest go through a table that names a registry key, a value and an
 * executable. The registry reader cleans the value, joins it with the executable and checks that
 * the file exists. When that fails, the table's executable name may still be returned if the
 * desktop layer knows a program for its role.
 */
#include "client/examscreen/screen/application_path.h"

#include <cstdlib>

#include "platform/desktop/desktop_apps.h"
#include "platform/fs/fs.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

namespace reg = platform::registry;

namespace {

// The size counts the closing NUL, so 259 bytes is the longest text accepted.
constexpr size_t kValueBytes = 260;

// One registry lookup. With an empty executable nothing is appended, and the value itself is taken
// as the whole path.
struct Source {
  const char* key;    // under HKEY_LOCAL_MACHINE
  const char* value;  // "" the default value
  const char* executable;
};

// A macro and not a constant, so that the compiler joins it with the literal after it into one key
// string.
#define APP_PATHS "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\"

std::string SystemFolderWithSeparator() {
  std::string folder = platform::fs::SystemFolder();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

bool ReadAppPathKey(reg::HKEY root, std::string_view key, std::string_view value, std::string_view executable,
                    std::string* path) {
  reg::HKEY opened = 0;
  if (reg::OpenKey(root, key, reg::KEY_READ, &opened) != reg::kOk) return false;
  uint32_t type = 0;
  std::string data;
  const bool read = reg::QueryValue(opened, value, &type, &data) == reg::kOk;
  // Closed before the result is tested, so the handle is released on both outcomes.
  reg::CloseKey(opened);
  if (!read) return false;
  // Stored text may carry its closing NUL; cutting there lets the length and last-character tests
  // below see only the text.
  if (const size_t nul = data.find('\0'); nul != std::string::npos) data.resize(nul);
  if (data.size() >= kValueBytes) return false;  // does not fit the 260-byte buffer
  std::string result = data;
  if (platform::text::EqualsNoCase(executable, "IEXPLORE.EXE")) {
    result = std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(result)));
    const bool named = result.size() >= 12 && platform::text::UpperAscii(result.substr(result.size() - 12)) == "IEXPLORE.EXE";
    // 13 is the 12-letter name plus the separator before it, and 1 is a lone trailing separator.
    // "C:\IE\IEXPLORE.EXE" and "C:\IE;" both become "C:\IE", to which the name is added again
    // below. A value no longer than the drop becomes empty.
    const size_t drop = named ? 13 : 1;
    result.resize(result.size() > drop ? result.size() - drop : 0);
  }
  if (platform::text::EqualsNoCase(executable, "msimn.exe")) {
    const std::string variable = "%ProgramFiles%";
    const char* programFiles = std::getenv("ProgramFiles");
    const std::string replacement = programFiles ? programFiles : platform::fs::ProgramFilesFolder();
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // variable cannot loop forever.
    for (size_t at = result.find(variable); at != std::string::npos;
         at = result.find(variable, at + replacement.size())) {
      result.replace(at, variable.size(), replacement);
    }
  }
  if (!executable.empty()) {
    if (result.empty() || result.back() != '\\') result += '\\';
    // Avoids a doubled separator: "C:\P" with "\Adobe Premiere Pro.exe" gives "C:\P\Adobe Premiere
    // Pro.exe".
    if (executable.front() == '\\') executable.remove_prefix(1);
    result += executable;
  }
  *path = result;
  return platform::fs::Exists(result);
}

bool GetApplicationPath(int kind, std::string* path) {
  switch (kind) {
    case 0:
    case 1050:
      *path = "explorer";
      return true;
    case 32:
      *path = SystemFolderWithSeparator() + "mspaint.exe";
      return true;
    case 66:
      *path = SystemFolderWithSeparator() + "notepad.exe";
      return true;
    case 21:
    case 64:
    case 131:
    case 140:
    case 141:
    case 142:
      path->clear();
      return true;
    default:
      break;
  }
  // Each row serves up to three kinds; -1 fills the unused slots and so cannot serve as a kind of
  // its own.
  static const struct {
    int kinds[3];
    Source source;
  } rows[] = {
      {{2, 3, -1}, {APP_PATHS "Winword.exe", "Path", "WINWORD.exe"}},
      {{4, -1, -1}, {APP_PATHS "Excel.exe", "Path", "EXCEL.exe"}},
      {{5, -1, -1}, {APP_PATHS "PowerPnt.exe", "Path", "POWERPNT.EXE"}},
      {{6, -1, -1}, {APP_PATHS "Authorware 7.exe", "Path", "Authorware 7.exe"}},
      {{7, 150, 151}, {APP_PATHS "IEXPLORE.EXE", "Path", "IEXPLORE.EXE"}},
      {{8, -1, -1}, {APP_PATHS "msimn.exe", "Path", "msimn.exe"}},
      {{9, 130, -1}, {APP_PATHS "Photoshop.exe", "Path", "PhotoShop.exe"}},
      {{10, -1, -1}, {APP_PATHS "Flash.exe", "", ""}},
      {{11, -1, -1}, {APP_PATHS "MSACCESS.EXE", "Path", "MSACCESS.EXE"}},
      {{31, -1, -1}, {APP_PATHS "frontpg.exe", "Path", "FRONTPG.EXE"}},
      {{65, -1, -1}, {"SOFTWARE\\Microsoft\\VisualStudio\\6.0\\Setup\\Microsoft Visual Basic", "ProductDir", "VB6.EXE"}},
      {{128, -1, -1}, {"SOFTWARE\\Syntrillium\\CEPro2", "INIDIR", "coolpro2.exe"}},
      {{129, -1, -1}, {APP_PATHS "Adobe Premiere.exe", "Path", "\\Adobe Premiere Pro.exe"}},
  };
  for (const auto& row : rows) {
    if (row.kinds[0] != kind && row.kinds[1] != kind && row.kinds[2] != kind) continue;
    // The reader sets its output even when the file is missing, so it writes to a local and the
    // caller's path changes only on success.
    std::string found;
    if (!ReadAppPathKey(reg::HKEY_LOCAL_MACHINE, row.source.key, row.source.value, row.source.executable, &found)) {
      // Without the Windows program, its Linux stand-in starts in its name.
      const platform::desktop::AppRole role = platform::desktop::RoleOfWindowsProgram(row.source.executable);
      // An empty program name means there is nothing to start in its place, and the lookup fails.
      if (platform::desktop::ProgramName(role).empty()) return false;
      found = row.source.executable;
    }
    *path = found;
    return true;
  }
  return false;
}

}  // namespace velmora::examscreen
