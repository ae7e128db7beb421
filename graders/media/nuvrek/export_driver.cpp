#include "graders/media/nuvrek/export_driver.h"

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"

namespace nuvrek {

std::string ReadAuthwareInstallPath() {
  std::string path;
  if (platform::registry::GetString(platform::registry::HKEY_LOCAL_MACHINE,
                                    "SOFTWARE\\Macromedia\\Authorware\\7.02\\Installation", "InstallPath",
                                    &path) != 0)
    return "";
  return path;
}

bool RunAuthwareExport(const std::string& answerFolder, const std::string& fileName) {
  const std::string install = ReadAuthwareInstallPath();
  if (install.empty()) return false;
  const std::string program = install + "\\Authorware 7.exe";
  const size_t dot = fileName.find('.');
  if (dot == std::string::npos) return false;
  const std::string piece = answerFolder + "\\" + fileName.substr(0, dot) + ".a7p";
  if (!platform::fs::Exists(piece) || !platform::fs::Exists(program)) return false;
  // Driving the program's windows is not available in this build: the
  // export cannot be run.
  return false;
}

}  // namespace nuvrek
