/*
 * Turns a Windows program's file name into a role, and a role into the command line of a Linux
 * program found in PATH. CommandFor makes the choice; ProgramName and NewDocumentTitle derive
 * their answers from it, so the names they give match what would be started. StartFor takes the
 * same command and, for the LibreOffice roles, adds a new profile and environment entries. No
 * result is kept between calls.
 */
#include "platform/desktop/desktop_apps.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/office_profile.h"
#include "platform/text/text.h"

namespace platform::desktop {

namespace {

// The first of the programs that is installed.
std::optional<std::string> FirstInstalled(std::initializer_list<std::string_view> names) {
  // The order of the list is the order of preference, and the search ends at the first hit.
  for (std::string_view name : names)
    if (std::optional<std::string> found = FindInPath(name)) return found;
  return std::nullopt;
}

struct Module {
  const char* option;
  const char* title;  // of a new document's window
};

// An empty option marks a role that LibreOffice does not serve, and IsOffice tests just that. A
// further LibreOffice role needs a row here as well as a case in CommandFor.
Module OfficeModule(AppRole role) {
  switch (role) {
    case AppRole::kWordProcessor: return {"--writer", "LibreOffice Writer"};
    case AppRole::kSpreadsheet: return {"--calc", "LibreOffice Calc"};
    case AppRole::kPresentation: return {"--impress", "LibreOffice Impress"};
    case AppRole::kWebEditor: return {"--web", "LibreOffice Writer/Web"};
    default: return {"", ""};
  }
}

bool IsOffice(AppRole role) { return *OfficeModule(role).option != '\0'; }

}  // namespace

AppRole RoleOfWindowsProgram(std::string_view program) {
  const size_t slash = program.find_last_of("\\/");
  // Both separators count, so "D:/Office/EXCEL.EXE" gives "excel.exe" here and "excel" after the
  // next line.
  std::string name = platform::text::LowerAscii(std::string(slash == std::string_view::npos ? program : program.substr(slash + 1)));
  // The length test leaves a bare ".exe" as it is instead of cutting it to an empty name.
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  static const struct {
    const char* name;
    AppRole role;
  } kRoles[] = {{"explorer", AppRole::kFileManager},    {"winword", AppRole::kWordProcessor},
                {"excel", AppRole::kSpreadsheet},       {"powerpnt", AppRole::kPresentation},
                {"notepad", AppRole::kTextEditor},      {"mspaint", AppRole::kImageEditor},
                {"frontpg", AppRole::kWebEditor},       {"dreamweaver", AppRole::kWebEditor}};
  for (const auto& row : kRoles)
    if (name == row.name) return row.role;
  return AppRole::kNone;
}

std::optional<std::vector<std::string>> CommandFor(AppRole role, const std::string& target) {
  std::optional<std::string> program;
  std::vector<std::string> argv;
  switch (role) {
    case AppRole::kNone:
      return std::nullopt;
    case AppRole::kFileManager:
      // The desktop's own choice of file manager for a folder.
      if (target.empty()) return std::nullopt;
      // The file manager returns from inside the switch because gio needs its "open" before the
      // target, unlike the programs that get the target appended below.
      if ((program = FindInPath("xdg-open"))) return std::vector<std::string>{*program, target};
      if ((program = FindInPath("gio"))) return std::vector<std::string>{*program, "open", target};
      return std::nullopt;
    case AppRole::kWordProcessor:
    case AppRole::kSpreadsheet:
    case AppRole::kPresentation:
    case AppRole::kWebEditor:
      if (!(program = FirstInstalled({"libreoffice", "soffice"}))) return std::nullopt;
      // No recovery of an earlier session: its dialog would come before the
      // question's document, and the question's files are what counts.
      argv = {*program, "--norestore", OfficeModule(role).option};
      break;
    case AppRole::kTextEditor:
      program = FirstInstalled({"mousepad", "gedit", "gnome-text-editor", "kate", "featherpad", "pluma", "xed", "leafpad"});
      if (!program) return std::nullopt;
      argv = {*program};
      break;
    case AppRole::kImageEditor:
      program = FirstInstalled({"mtpaint", "kolourpaint", "pinta", "gimp"});
      if (!program) return std::nullopt;
      argv = {*program};
      break;
  }
  if (!target.empty()) argv.push_back(target);
  return argv;
}

std::string ProgramName(AppRole role) {
  // The file manager has no command without a target, so a folder that exists on every system is
  // passed. Only the first element is used: "/usr/bin/mousepad" gives "mousepad".
  const std::optional<std::vector<std::string>> command = CommandFor(role, "/");
  return command ? std::filesystem::path(command->front()).filename().string() : std::string();
}

std::string NewDocumentTitle(AppRole role) {
  const std::string program = ProgramName(role);
  // The empty test comes first, so a missing LibreOffice gives "" and not the title of a window
  // that cannot open.
  if (program.empty() || !IsOffice(role)) return program;
  return OfficeModule(role).title;
}

std::optional<StandInStart> StartFor(AppRole role, const std::string& target, const std::string& folder) {
  std::optional<std::vector<std::string>> command = CommandFor(role, target);
  if (!command) return std::nullopt;
  // The command is moved from here on; later steps must read start.argv.
  StandInStart start{std::move(*command), {}};
  if (!IsOffice(role)) return start;
  // Its own profile: begun in the folder, set up for the question's file
  // type, and a LibreOffice of its own rather than one already running.
  std::optional<std::filesystem::path> profile =
      MakeOfficeProfile(role, folder.empty() ? std::filesystem::current_path() : std::filesystem::path(folder),
                        InstalledOfficeVersion(start.argv.front()));
  // A start without the profile argument would fall back to the user's default profile, so it is
  // refused instead.
  if (!profile) return std::nullopt;
  start.profile = *profile;
  // The argument goes right behind the program, ahead of the options and the target: program,
  // profile, "--norestore", "--calc", file.
  start.argv.insert(start.argv.begin() + 1, UserInstallationArgument(*profile));
  // Its temporary files in the profile: what a LibreOffice ended by a
  // signal leaves there goes with it.
  start.extraEnv.push_back("TMPDIR=" + OfficeTempFolder(*profile).string());
  // With the error code, a path that cannot be examined counts as absent instead of throwing, and
  // LibreOffice starts with the system's fonts.
  std::error_code absent;
  if (std::filesystem::is_regular_file(kExamFontsConfig, absent))
    start.extraEnv.push_back(std::string("FONTCONFIG_FILE=") + kExamFontsConfig);
  return start;
}

std::optional<std::string> FindInPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  // A name with a slash is refused because joining an absolute path to a folder drops the folder:
  // "/usr/bin" / "/bin/sh" is "/bin/sh".
  if (name.empty() || name.find('/') != std::string_view::npos || !path) return std::nullopt;
  std::string_view folders(path);
  while (true) {
    const size_t colon = folders.find(':');
    // Without a further colon the count is npos and the rest of the string is the last folder. For
    // "/usr/bin:/bin" the colon is at 8, nine characters are removed, and "/bin" remains.
    const std::string_view folder = folders.substr(0, colon);
    // Empty entries, which a shell reads as the current folder, are skipped.
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      std::error_code ec;
      // The file type is tested too, since access grants X_OK on a folder that may be entered.
      if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace platform::desktop
