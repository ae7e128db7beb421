/*
 * Splits a command line into arguments, starts the program directly in the current folder and
 * gives back what it wrote. CommandArguments does the splitting; RunCommandLine then maps drive
 * paths, puts the JVM options in front for "java" and "javac", and sends both output streams to
 * files in a temporary folder. After the run those files are read back and joined, so the folder
 * object has to live until then. A failed preparation step or a program that did not start gives
 * nullopt instead of empty output.
 */
#include "graders/programs/ostrel/command_line.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "graders/programs/ostrel/java_process.h"
#include "graders/programs/ostrel/java_runner.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace ostrel {
namespace {

namespace fs = platform::fs;
namespace text = platform::text;

// The 0x20 bit folds upper to lower case, so "D:\a" and "d:/a" both match, while "D:" and "D:a" do
// not: a slash must follow the colon.
bool IsDrivePath(const std::string& arg) {
  return arg.size() >= 3 && ((arg[0] | 0x20) >= 'a' && (arg[0] | 0x20) <= 'z') && arg[1] == ':' &&
         (arg[2] == '\\' || arg[2] == '/');
}

// The program's name without folder and ".exe", lower case.
std::string ProgramName(const std::string& program) {
  // Lowering comes before the suffix test, so "JAVAC.EXE" also becomes "javac".
  std::vector<std::string> parts = fs::SplitPath(program);
  std::string name = text::LowerAscii(parts.empty() ? program : parts.back());
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

// A private folder for the output files, removed with the object.
class OutputFolder {
 public:
  OutputFolder() {
    // mkdtemp replaces the six X's in place. If it fails, m_Path stays empty, which RunCommandLine
    // takes as a reason not to run.
    std::string name = (std::filesystem::temp_directory_path() / "velmora-command-XXXXXX").string();
    if (mkdtemp(name.data())) m_Path = name;
  }
  ~OutputFolder() {
    std::error_code ignored;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

// The launcher's own warnings about the security manager this runner turned
// on are not the program's output.
std::string WithoutSecurityManagerWarnings(const std::string& err) {
  static const char* const kWarnings[] = {"WARNING: A command line option has enabled the Security Manager",
                                          "WARNING: The Security Manager is deprecated"};
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    // The line keeps its "\n", so kept lines are joined unchanged; a last line without one runs to
    // the end of the text.
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + at, end - at);
    bool warning = false;
    for (const char* w : kWarnings) warning = warning || line.starts_with(w);
    if (!warning) kept.append(line);
    at = end;
  }
  return kept;
}

}  // namespace

std::vector<std::string> CommandArguments(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  for (;;) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < n) {
        arg.append(line.substr(i, 2));  // a trail byte may be "\" or "\""
        i += 2;
      } else if (c == '\\') {
        // Backslashes count as escapes only before a quote. Three and a quote give one backslash
        // and a literal quote; two and a quote give one backslash, and the quote is left for the
        // next pass, where it opens or closes quoting.
        size_t k = 0;
        while (i < n && line[i] == '\\') ++k, ++i;
        if (i < n && line[i] == '"') {
          arg.append(k / 2, '\\');
          if (k % 2) arg += '"', ++i;
        } else {
          arg.append(k, '\\');
        }
      } else if (c == '"') {
        // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b" in quotes
        // becomes a"b.
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // Reached for a bare pair of quotes too, which gives an empty argument.
    args.push_back(std::move(arg));
  }
  // "cmd /C" with nothing behind it leaves no arguments, and RunCommandLine then returns nullopt.
  if (args.size() >= 2 && ProgramName(args[0]) == "cmd" &&
      (text::EqualsNoCase(args[1], "/K") || text::EqualsNoCase(args[1], "/C")))
    args.erase(args.begin(), args.begin() + 2);
  return args;
}

std::optional<CommandOutput> RunCommandLine(std::string_view commandLine, uint32_t seconds) {
  std::vector<std::string> args = CommandArguments(commandLine);
  if (args.empty()) return std::nullopt;
  // Starts at 1, so the program name is not mapped; an argument that cannot be mapped keeps its
  // text.
  for (size_t i = 1; i < args.size(); ++i) {
    if (!IsDrivePath(args[i])) continue;
    if (std::optional<std::filesystem::path> native = fs::ToNative(args[i])) args[i] = native->string();
  }
  const std::string folder = fs::CurrentDirectory();
  std::optional<std::filesystem::path> nativeFolder = fs::ToNative(folder);
  OutputFolder output;
  if (!nativeFolder || output.Path().empty()) return std::nullopt;

  std::vector<std::string> argv = {args[0]};
  const std::string program = ProgramName(args[0]);
  if ((program == "javac" || program == "java") && ReachesOutside(*nativeFolder)) return std::nullopt;
  // Holds a value only for "java", which later also decides whether the security manager warnings
  // are filtered out.
  std::optional<PolicyFile> policy;
  if (program == "javac" || program == "java") {
    for (std::string& o : JvmOptions(program == "javac")) argv.push_back(std::move(o));
  }
  if (program == "java") {
    policy.emplace(nativeFolder->lexically_normal());
    if (policy->Path().empty()) return std::nullopt;
    for (std::string& o : SecurityManagerOptions(*policy)) argv.push_back(std::move(o));
  }
  // The command's own arguments follow the JVM options, because java passes whatever stands after
  // the class name to the program.
  argv.insert(argv.end(), args.begin() + 1, args.end());
  // Last, so that they hold over any "-proc:" or processor path of the
  // command: a processor or plug-in in the folder (the default class path)
  // would run inside the compiler.
  if (program == "javac") {
    for (const char* o : {"-proc:none", "-processorpath", ""}) argv.push_back(o);
  }

  platform::process::StartOptions options = Confined(folder);
  options.stdoutPath = output.Path() + "/out";
  options.stderrPath = output.Path() + "/err";
  int exitCode = -1;
  const RunEnd end = RunToEnd(argv, options, seconds, &exitCode);
  if (end == RunEnd::kNotStarted) return std::nullopt;
  std::string out, err;
  fs::ReadWholeFile(options.stdoutPath, out);
  fs::ReadWholeFile(options.stderrPath, err);
  if (policy) err = WithoutSecurityManagerWarnings(err);
  return CommandOutput{WindowsLineEnds(out + err), end == RunEnd::kEnded};
}

}  // namespace ostrel
