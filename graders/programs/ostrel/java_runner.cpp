/*
 * Compiles and runs an answer's Java program and compares what it prints with an expected text.
 * Compiling and running follow the same path: the folder is turned into a native path and checked
 * for ways out, confined start options and an argument list are built, and RunToEnd carries them
 * out. Running adds a policy file and reads the captured output back. It loads classes from the
 * folder, so compiling has to come first.
 */
#include "graders/programs/ostrel/java_runner.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "graders/programs/ostrel/java_process.h"
#include "platform/fs/fs.h"

namespace ostrel {
namespace {

namespace proc = platform::process;

// Quotes have no special meaning, so an argument cannot contain a blank. Text that is empty or all
// blanks gives no parts, which both callers treat as failure.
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

// The answer folder as a native path without the trailing separator.
std::optional<std::filesystem::path> NativeFolder(const std::string& folder) {
  std::optional<std::filesystem::path> native = platform::fs::ToNative(folder);
  if (!native) return std::nullopt;
  const std::filesystem::path normal = native->lexically_normal();
  // A trailing slash counts as an empty last name, so parent_path removes just that: "/x/answer/"
  // becomes "/x/answer".
  return normal.string().ends_with('/') ? normal.parent_path() : normal;
}

}  // namespace

// Line ends that are already CR LF stay as they are: "a\nb\r\n" becomes "a\r\nb\r\n".
std::string WindowsLineEnds(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

bool CompileJava(const std::string& folder, std::string_view sources) {
  const std::optional<std::filesystem::path> classPath = NativeFolder(folder);
  if (!classPath || ReachesOutside(*classPath)) return false;
  proc::StartOptions options = Confined(folder);
  options.stdoutPath = folder + "compilerout.txt";
  options.stderrPath = folder + "compiler.txt";
  std::vector<std::string> argv = {"javac"};
  for (std::string& o : JvmOptions(true)) argv.push_back(std::move(o));
  for (std::string& o : CompilerOptions(*classPath)) argv.push_back(std::move(o));
  for (const char* o : {"-encoding", "GBK"}) argv.push_back(o);
  const std::vector<std::string> files = SplitBlanks(sources);
  if (files.empty()) return false;  // nothing to compile
  argv.insert(argv.end(), files.begin(), files.end());
  int exitCode = -1;
  return RunToEnd(argv, options, CompileSeconds(), &exitCode) == RunEnd::kEnded && exitCode == 0;
}

bool RunJava(const std::string& folder, std::string_view command, std::string_view expected) {
  const std::optional<std::filesystem::path> folderPath = NativeFolder(folder);
  if (!folderPath || ReachesOutside(*folderPath)) return false;
  const std::filesystem::path& classPath = *folderPath;
  // Kept until the function returns, because its destructor deletes the file that the JVM reads at
  // its start.
  PolicyFile policy(classPath);
  if (policy.Path().empty()) return false;
  proc::StartOptions options = Confined(folder);
  options.stdoutPath = folder + "run.txt";
  options.stderrPath = "NUL";
  std::vector<std::string> argv = {"java"};
  for (std::string& o : JvmOptions(false)) argv.push_back(std::move(o));
  argv.push_back("-Dfile.encoding=GBK");
  argv.push_back("-Dsun.stdout.encoding=GBK");
  for (std::string& o : SecurityManagerOptions(policy)) argv.push_back(std::move(o));
  argv.push_back("-cp");
  argv.push_back(classPath.string());
  // The class name must follow all JVM options, since the launcher passes everything after it to
  // the program.
  std::vector<std::string> program = SplitBlanks(command);
  if (program.empty()) return false;
  for (std::string& s : program) argv.push_back(std::move(s));
  int exitCode = -1;
  // The exit code is not looked at: a program that ends with a failure status is still judged by
  // its output.
  if (RunToEnd(argv, options, RunSeconds(), &exitCode) != RunEnd::kEnded) return false;
  std::string output;
  if (!platform::fs::ReadWholeFile(folder + "run.txt", output)) return false;
  std::string want(expected);
  // Stepping by 2 moves past the CR LF just put in. An empty expected text is found in any output.
  for (size_t at = 0; (at = want.find("[HL]", at)) != std::string::npos; at += 2) want.replace(at, 4, "\r\n");
  return WindowsLineEnds(output).find(want) != std::string::npos;
}

}  // namespace ostrel
