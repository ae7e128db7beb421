#include "platform/desktop/desktop_apps.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/text/text.h"

namespace platform::desktop {

namespace {

// The first of the programs that is installed.
std::optional<std::string> FirstInstalled(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (std::optional<std::string> found = FindInPath(name)) return found;
  return std::nullopt;
}

}  // namespace

AppRole RoleOfWindowsProgram(std::string_view program) {
  const size_t slash = program.find_last_of("\\/");
  std::string name = platform::text::LowerAscii(std::string(slash == std::string_view::npos ? program : program.substr(slash + 1)));
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  static const struct {
    const char* name;
    AppRole role;
  } kRoles[] = {{"explorer", AppRole::kFileManager},    {"winword", AppRole::kWordProcessor},
                {"excel", AppRole::kSpreadsheet},       {"powerpnt", AppRole::kPresentation},
                {"notepad", AppRole::kTextEditor},      {"mspaint", AppRole::kImageEditor}};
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
      if ((program = FindInPath("xdg-open"))) return std::vector<std::string>{*program, target};
      if ((program = FindInPath("gio"))) return std::vector<std::string>{*program, "open", target};
      return std::nullopt;
    case AppRole::kWordProcessor:
    case AppRole::kSpreadsheet:
    case AppRole::kPresentation: {
      if (!(program = FirstInstalled({"libreoffice", "soffice"}))) return std::nullopt;
      const char* module = role == AppRole::kWordProcessor ? "--writer"
                           : role == AppRole::kSpreadsheet ? "--calc"
                                                           : "--impress";
      argv = {*program, module};
      break;
    }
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
  const std::optional<std::vector<std::string>> command = CommandFor(role, "/");
  return command ? std::filesystem::path(command->front()).filename().string() : std::string();
}

std::optional<std::string> FindInPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (name.empty() || name.find('/') != std::string_view::npos || !path) return std::nullopt;
  std::string_view folders(path);
  while (true) {
    const size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(folder) / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec) && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

}  // namespace platform::desktop
