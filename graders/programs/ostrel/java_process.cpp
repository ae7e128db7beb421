#include "graders/programs/ostrel/java_process.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "graders/programs/ostrel/folder_usage.h"
#include "graders/programs/ostrel/output_pump.h"
#include "graders/programs/ostrel/write_layer.h"
#include "graders/programs/ostrel/write_watch.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace ostrel {
namespace {

namespace reg = platform::registry;
namespace proc = platform::process;

constexpr uint64_t kAddressSpace = 3ull << 30;  // bytes; the JVM reserves much more than it uses
constexpr uint64_t kFileSize = 16u << 20;       // bytes per file written, output included
// How often the write layer, or without one the folder, is looked at while
// the program runs (ms).
constexpr uint32_t kWatchMs = 5;
// A small JVM: the heap, code and class space stay well inside kAddressSpace,
// and so does what it sizes by the processors it sees (compiler threads,
// their stacks and arenas), counted as two on any machine. No performance
// data file: every JVM is the first process of its own PID namespace
// (Confined), so all would share the one named after process 1.
const char* const kJvmOptions[] = {"-Xmx256m",
                                   "-Xss1m",
                                   "-XX:+UseSerialGC",
                                   "-XX:ReservedCodeCacheSize=48m",
                                   "-XX:CompressedClassSpaceSize=64m",
                                   "-XX:MaxMetaspaceSize=128m",
                                   "-XX:TieredStopAtLevel=1",
                                   "-XX:ActiveProcessorCount=2",
                                   "-XX:-UsePerfData"};
// The C library gives threads malloc arenas of 64 MiB of address space
// each, up to eight per processor: on eight processors 25 threads took the
// rest of kAddressSpace. Two arenas in all leave room for threads by the
// thousand, whatever the machine.
constexpr const char kArenas[] = "MALLOC_ARENA_MAX=2";

uint32_t Seconds(const char* name, uint32_t fallback) {
  uint32_t value = 0;
  if (reg::GetDword(reg::HKEY_LOCAL_MACHINE, kGraderSettingsKey, name, &value) != reg::kOk || value == 0)
    return fallback;
  return value;
}

bool Inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

// Where a link leads, followed to the end, also when the last name does not
// exist; nullopt for a loop or what cannot be read.
std::optional<std::filesystem::path> LinkTarget(std::filesystem::path path) {
  namespace sfs = std::filesystem;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    const sfs::path folder = sfs::weakly_canonical(path.parent_path(), error);
    if (error) return std::nullopt;
    path = folder / path.filename();
    if (!sfs::is_symlink(sfs::symlink_status(path, error))) return path.lexically_normal();
    const sfs::path target = sfs::read_symlink(path, error);
    if (error) return std::nullopt;
    path = target.is_absolute() ? target : folder / target;
  }
  return std::nullopt;
}

}  // namespace

bool ReachesOutside(const std::filesystem::path& folder) {
  namespace sfs = std::filesystem;
  std::error_code error;
  const sfs::path root = sfs::canonical(folder, error);
  if (error) return true;
  for (sfs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const sfs::file_status status = it->symlink_status(error);
    if (error) return true;
    if (sfs::is_symlink(status)) {
      const std::optional<sfs::path> target = LinkTarget(it->path());
      if (!target || !Inside(*target, root)) return true;
    } else if (!sfs::is_directory(status) && it->hard_link_count(error) > 1) {
      return true;
    }
  }
  return static_cast<bool>(error);
}

uint32_t CompileSeconds() { return Seconds("JavaCompileSeconds", 120); }
uint32_t RunSeconds() { return Seconds("JavaRunSeconds", 20); }

proc::StartOptions Confined(const std::string& folder) {
  proc::StartOptions options;
  options.workDir = folder;
  options.ownGroup = true;
  options.containTree = true;
  options.nullStdin = true;
  options.extraEnv.push_back(kArenas);
  options.addressSpaceLimit = kAddressSpace;
  options.fileSizeLimit = kFileSize;
  options.writeLayerBytes = kFolderGrowth;
  options.writeGate = true;
  return options;
}

std::vector<std::string> JvmOptions(bool compiler) {
  std::vector<std::string> options;
  for (const char* o : kJvmOptions) options.push_back(compiler ? std::string("-J") + o : std::string(o));
  return options;
}

std::vector<std::string> CompilerOptions(const std::filesystem::path& folder) {
  // Processors and plug-ins are looked up on the processor path, or on the
  // class path when none is given: an empty one finds none.
  return {"-proc:none", "-processorpath", "", "-classpath", folder.string(), "-sourcepath", folder.string()};
}

RunEnd RunToEnd(const std::vector<std::string>& argv, const proc::StartOptions& given, uint32_t seconds,
                int* exitCode) {
  const std::optional<std::filesystem::path> folder =
      platform::fs::ToNative(given.workDir.empty() ? platform::fs::CurrentDirectory() : given.workDir);
  // Measured before the start, in case no layer can be made.
  std::optional<WriteWatch> watch;
  if (folder) watch.emplace(*folder, kFolderGrowth);
  // The output files are written from pipes (output_pump.h).
  proc::StartOptions options = given;
  std::optional<OutputPump> pumps[2];
  const std::pair<std::string*, int*> streams[] = {{&options.stdoutPath, &options.stdoutFd},
                                                   {&options.stderrPath, &options.stderrFd}};
  for (size_t i = 0; i < 2; ++i) {
    std::string& path = *streams[i].first;
    if (path.empty() || platform::text::EqualsNoCase(path, "NUL") || *streams[i].second >= 0) continue;
    const std::optional<std::filesystem::path> native = platform::fs::ToNative(path);
    if (!native) return RunEnd::kNotStarted;
    pumps[i].emplace(native->string(), kFileSize);
    if (!pumps[i]->Valid()) return RunEnd::kNotStarted;
    *streams[i].second = pumps[i]->ProgramEnd();
    path.clear();
  }
  std::optional<proc::Process> p = proc::Start(argv, options);
  if (!p) {
    if (errno != ENOSYS || !given.writeGate) return RunEnd::kNotStarted;
    // Neither a layer nor a gate: the run's output says so.
    for (std::optional<OutputPump>& pump : pumps) {
      if (!pump) continue;
      pump->Say(kUnboundedText);
      break;
    }
    return RunEnd::kUnbounded;
  }
  const int layer = folder ? p->writeLayer() : -1;
  std::optional<LayerWatch> layerWatch;
  if (layer >= 0) watch.reset(), layerWatch.emplace(layer, *folder, given);
  else if (watch) watch->Answer(p->writeGate(), p->pid(), p->writeGateSlots());
  const pid_t keeper = p->pid();
  for (std::optional<OutputPump>& pump : pumps) {
    if (!pump) continue;
    // Over a layer its watch charges the files by their lengths.
    if (watch) pump->Start([&watch, keeper](uint64_t length, uint64_t bytes) {
      return watch->ChargeOutput(keeper, length, bytes);
    });
    else pump->Start([](uint64_t, uint64_t) { return true; });
  }
  const auto over = [&] { return layerWatch ? layerWatch->Full() : watch && !watch->Within(p->pid()); };
  // The real clock: a test's fake clock must not stop the limit.
  platform::time::Clock& clock = platform::time::SystemClock();
  const uint32_t started = clock.TickCount();
  const int64_t limit = static_cast<int64_t>(seconds) * 1000;
  // The run and the merge of what it wrote together.
  const auto mergeBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit + kTreeEndMs);
  RunEnd end = RunEnd::kEnded;
  for (;;) {
    const int64_t left = limit - static_cast<uint32_t>(clock.TickCount() - started);
    if (left > 0 && p->Wait(static_cast<uint32_t>(std::min<int64_t>(left, kWatchMs))) == proc::kWaitObject0) break;
    if (left <= 0 || over()) {
      if (watch) watch->Halt();
      p->Terminate();  // the whole tree at once, whatever state its keeper is in
      p->Wait(kTreeEndMs);
      end = RunEnd::kOverran;
      break;
    }
  }
  // Every writer is gone: what the pipes still hold goes into the files.
  for (std::optional<OutputPump>& pump : pumps)
    if (pump) pump->Finish(mergeBy);
  if (folder) {
    // What it wrote in its last moments counts too.
    if (layer >= 0) {
      if (end == RunEnd::kEnded && LayerFull(layer)) end = RunEnd::kOverran;
      if (!layerWatch->Merge(*folder, mergeBy)) end = RunEnd::kOverran;
    } else if (end == RunEnd::kEnded && !watch->EndedWithin()) {
      end = RunEnd::kOverran;
    }
    RestoreRights(*folder);
  }
  if (end == RunEnd::kEnded) *exitCode = p->exitCode().value_or(-1);
  return end;
}

PolicyFile::PolicyFile(const std::filesystem::path& folder) {
  std::string name = (std::filesystem::temp_directory_path() / "velmora-java-XXXXXX").string();
  int fd = mkstemp(name.data());
  if (fd < 0) return;
  // Granted by the folder's real path; the launcher compares real paths too
  // (SecurityManagerOptions), so no link leads a grant out of the folder.
  std::error_code error;
  std::string dir = std::filesystem::weakly_canonical(folder, error).string();
  if (error) dir = folder.lexically_normal().string();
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
  return {"-Djava.security.manager=default", "-Djava.security.policy=" + policy.Path(),
          "-Djdk.io.permissionsUseCanonicalPath=true"};
}

}  // namespace ostrel
