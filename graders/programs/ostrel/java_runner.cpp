#include "graders/programs/ostrel/java_runner.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace ostrel {
namespace {

namespace reg = platform::registry;
namespace proc = platform::process;

constexpr uint64_t kAddressSpace = 3ull << 30;  // bytes; the JVM reserves much more than it uses
constexpr uint64_t kFileSize = 16u << 20;       // bytes per file written, output included
// A small JVM: the heap, code and class space stay well inside kAddressSpace.
const char* const kJvmOptions[] = {"-Xmx256m", "-Xss1m", "-XX:+UseSerialGC", "-XX:ReservedCodeCacheSize=48m",
                                   "-XX:CompressedClassSpaceSize=64m", "-XX:MaxMetaspaceSize=128m",
                                   "-XX:TieredStopAtLevel=1"};

uint32_t Seconds(const char* name, uint32_t fallback) {
  uint32_t value = 0;
  if (reg::GetDword(reg::HKEY_LOCAL_MACHINE, kGraderSettingsKey, name, &value) != reg::kOk || value == 0)
    return fallback;
  return value;
}

std::vector<std::string> SplitBlanks(std::string_view text) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
  }
  return parts;
}

// Runs argv to its end within the limit; false when it could not start or
// overran (the whole group is ended then).
bool RunToEnd(const std::vector<std::string>& argv, const proc::StartOptions& options, uint32_t seconds,
              int* exitCode) {
  std::optional<proc::Process> p = proc::Start(argv, options);
  if (!p) return false;
  if (p->Wait(seconds * 1000) != proc::kWaitObject0) {
    p->TerminateGroup();
    p->Wait(0xFFFFFFFF);  // the group was killed: the leader ends at once
    return false;
  }
  *exitCode = p->exitCode().value_or(-1);
  return true;
}

proc::StartOptions Confined(const std::string& folder) {
  proc::StartOptions options;
  options.workDir = folder;
  options.ownGroup = true;
  options.nullStdin = true;
  options.addressSpaceLimit = kAddressSpace;
  options.fileSizeLimit = kFileSize;
  return options;
}

// A policy file of the security manager: read and write in the folder
// only. Removed when the object goes.
class PolicyFile {
 public:
  explicit PolicyFile(const std::filesystem::path& folder) {
    std::string name = (std::filesystem::temp_directory_path() / "velmora-java-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    std::string quoted;
    for (char c : folder.string()) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    const std::string text = "grant {\n  permission java.io.FilePermission \"" + quoted +
                             "\", \"read\";\n  permission java.io.FilePermission \"" + quoted +
                             "/-\", \"read,write,delete\";\n};\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) m_Path = name;
    else unlink(name.c_str());
  }
  ~PolicyFile() {
    if (!m_Path.empty()) unlink(m_Path.c_str());
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

// LF line ends become CR LF, as the program would write them on the exam
// machines.
std::string WindowsLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

bool CompileJava(const std::string& folder, std::string_view sources) {
  proc::StartOptions options = Confined(folder);
  options.stdoutPath = folder + "compilerout.txt";
  options.stderrPath = folder + "compiler.txt";
  std::vector<std::string> argv = {"javac"};
  for (const char* o : kJvmOptions) argv.push_back(std::string("-J") + o);
  for (const char* o : {"-encoding", "GBK"}) argv.push_back(o);
  for (std::string& s : SplitBlanks(sources)) argv.push_back(std::move(s));
  if (argv.size() == 1 + std::size(kJvmOptions) + 2) return false;  // nothing to compile
  int exitCode = -1;
  return RunToEnd(argv, options, Seconds("JavaCompileSeconds", 120), &exitCode) && exitCode == 0;
}

bool RunJava(const std::string& folder, std::string_view command, std::string_view expected) {
  std::optional<std::filesystem::path> native = platform::fs::ToNative(folder);
  if (!native) return false;
  const std::filesystem::path classPath = native->lexically_normal().string().ends_with('/')
                                              ? native->lexically_normal().parent_path()
                                              : native->lexically_normal();
  PolicyFile policy(classPath);
  if (policy.Path().empty()) return false;
  proc::StartOptions options = Confined(folder);
  options.stdoutPath = folder + "run.txt";
  options.stderrPath = "NUL";
  std::vector<std::string> argv = {"java"};
  for (const char* o : kJvmOptions) argv.push_back(o);
  argv.push_back("-Dfile.encoding=GBK");
  argv.push_back("-Dsun.stdout.encoding=GBK");
  argv.push_back("-Djava.security.manager=default");
  argv.push_back("-Djava.security.policy==" + policy.Path());
  argv.push_back("-cp");
  argv.push_back(classPath.string());
  std::vector<std::string> program = SplitBlanks(command);
  if (program.empty()) return false;
  for (std::string& s : program) argv.push_back(std::move(s));
  int exitCode = -1;
  if (!RunToEnd(argv, options, Seconds("JavaRunSeconds", 20), &exitCode)) return false;
  std::string output;
  if (!platform::fs::ReadWholeFile(folder + "run.txt", output)) return false;
  std::string want(expected);
  for (size_t at = 0; (at = want.find("[HL]", at)) != std::string::npos; at += 2) want.replace(at, 4, "\r\n");
  return WindowsLineEnds(output).find(want) != std::string::npos;
}

}  // namespace ostrel
