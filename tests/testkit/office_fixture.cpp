/*
 * Runs LibreOffice conversions for tests and finds the traces of a running LibreOffice in /proc
 * and /tmp. Conversion and the hash in a pipe's name are left to Python child processes. The
 * questions about a process start from its command line, split into one argument a line, from
 * which the profile or the pipe name is cut; OfficeProcessesOn asks for the profile of each
 * numeric entry in /proc. Nothing is remembered between calls, so an answer describes only the
 * moment it was taken.
 */
#include "tests/testkit/office_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

int ConvertWithLibreOffice(const std::filesystem::path& source, const std::string& filter,
                           const std::filesystem::path& outdir, std::string* output) {
  return Run({Python(), (SourceDir() / "tests/peers/office/soffice_convert.py").string(), source.string(), filter,
              outdir.string()},
             output);
}

void WriteLibreOfficeProfileWithoutTips(const std::filesystem::path& configHome) {
  WriteFile(configHome / "libreoffice" / "4" / "user" / "registrymodifications.xcu",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
            "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
            "oor:op=\"fuse\"><value>false</value></prop></item>\n"
            "</oor:items>\n");
}

namespace {

// The process's arguments, one a line.
std::string CommandLineLines(pid_t pid) {
  std::string lines = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  // The kernel separates arguments with NUL; as newlines they give the callers a mark where a
  // value ends.
  std::replace(lines.begin(), lines.end(), '\0', '\n');
  return lines;
}

}  // namespace

std::filesystem::path OfficeProfileOf(pid_t pid) {
  const std::string line = CommandLineLines(pid);
  const std::string prefix = "-env:UserInstallation=file://";
  const size_t at = line.find(prefix);
  if (at == std::string::npos) return {};
  return line.substr(at + prefix.size(), line.find('\n', at) - at - prefix.size());
}

std::vector<pid_t> OfficeProcessesOn(const std::filesystem::path& profile) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // Only process folders have all-digit names; the check also keeps std::stoi from throwing on
    // the others.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    const pid_t pid = std::stoi(name);
    // Paths are compared by spelling, so the profile must be written as on the command line.
    if (OfficeProfileOf(pid) != profile) continue;
    const std::string stat = ReadFile(e.path() / "stat");
    // The command name stands in parentheses and may itself hold ")", so the last one counts: in
    // "12 (a) b) S 1" the state is the S two places after it.
    const size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z') found.push_back(pid);
  }
  return found;
}

std::filesystem::path OfficePipeOf(const std::filesystem::path& profile) {
  std::string hash;
  // as_uri raises an error for a relative path, so the profile must be absolute.
  Run({Python(), "-c",
       "import hashlib, pathlib, sys\n"
       "d = hashlib.md5(pathlib.Path(sys.argv[1]).as_uri().encode('utf-16-le')).digest()\n"
       "print(''.join('%x' % b for b in d), end='')\n",
       profile.string()},
      &hash);
  return "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_SingleOfficeIPC_" + hash;
}

std::filesystem::path OfficeAcceptPipeOf(pid_t pid) {
  const std::string line = CommandLineLines(pid);
  const std::string prefix = "--accept=pipe,name=";
  const size_t at = line.find(prefix);
  if (at == std::string::npos) return {};
  const size_t from = at + prefix.size();
  // The name ends at the first ";" or at the argument's end: "--accept=pipe,name=abc;urp;" gives
  // "abc".
  return "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + line.substr(from, line.find_first_of(";\n", from) - from);
}

std::vector<std::filesystem::path> OfficeTempFilesOf(pid_t pid, std::filesystem::file_time_type since) {
  std::vector<std::filesystem::path> found;
  const std::string prefix = "lu" + std::to_string(pid);
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/tmp", ec)) {
    const std::string name = e.path().filename().string();
    // The 4 is the length of ".tmp", so at least one character must stand between: for process 12,
    // "lu12x.tmp" passes and "lu12.tmp" does not.
    if (name.size() <= prefix.size() + 4 || name.rfind(prefix, 0) != 0 || !name.ends_with(".tmp")) continue;
    const std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c); })) continue;
    // The time is read before ec is tested, so a file that vanished since the listing is left out.
    if (e.last_write_time(ec) >= since && !ec) found.push_back(e.path());
  }
  return found;
}

}  // namespace velmora::test
