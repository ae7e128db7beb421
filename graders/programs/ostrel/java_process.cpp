#include "graders/programs/ostrel/java_process.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>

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

}  // namespace

uint32_t CompileSeconds() { return Seconds("JavaCompileSeconds", 120); }
uint32_t RunSeconds() { return Seconds("JavaRunSeconds", 20); }

proc::StartOptions Confined(const std::string& folder) {
  proc::StartOptions options;
  options.workDir = folder;
  options.ownGroup = true;
  options.nullStdin = true;
  options.addressSpaceLimit = kAddressSpace;
  options.fileSizeLimit = kFileSize;
  return options;
}

std::vector<std::string> JvmOptions(bool compiler) {
  std::vector<std::string> options;
  for (const char* o : kJvmOptions) options.push_back(compiler ? std::string("-J") + o : std::string(o));
  return options;
}

std::vector<std::string> CompilerOptions(const std::filesystem::path& folder) {
  return {"-proc:none", "-classpath", folder.string(), "-sourcepath", folder.string()};
}

RunEnd RunToEnd(const std::vector<std::string>& argv, const proc::StartOptions& options, uint32_t seconds,
                int* exitCode) {
  std::optional<proc::Process> p = proc::Start(argv, options);
  if (!p) return RunEnd::kNotStarted;
  if (p->Wait(seconds * 1000) != proc::kWaitObject0) {
    p->TerminateGroup();
    p->Wait(0xFFFFFFFF);  // the group was killed: the leader ends at once
    return RunEnd::kOverran;
  }
  *exitCode = p->exitCode().value_or(-1);
  // The leader is gone; while members of its group remain, the group keeps
  // its number, so this reaches them only.
  if (options.ownGroup) ::kill(-p->pid(), SIGKILL);
  return RunEnd::kEnded;
}

PolicyFile::PolicyFile(const std::filesystem::path& folder) {
  std::string name = (std::filesystem::temp_directory_path() / "velmora-java-XXXXXX").string();
  int fd = mkstemp(name.data());
  if (fd < 0) return;
  std::string dir = folder.lexically_normal().string();
  while (dir.size() > 1 && dir.ends_with('/')) dir.pop_back();
  std::string quoted;
  for (char c : dir) {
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

PolicyFile::~PolicyFile() {
  if (!m_Path.empty()) unlink(m_Path.c_str());
}

std::vector<std::string> SecurityManagerOptions(const PolicyFile& policy) {
  // "=" adds the folder's grants to the JDK's own policy, which lets every
  // program read the standard properties (line.separator, java.version,
  // os.name); "==" would replace it.
  return {"-Djava.security.manager=default", "-Djava.security.policy=" + policy.Path()};
}

}  // namespace ostrel
