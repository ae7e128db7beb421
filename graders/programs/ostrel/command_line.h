// Running a Windows command line for the library's command-line exports,
// without a command interpreter: the text is split into arguments as the C
// run time splits a command line (blanks, double quotes, backslashes before
// quotes), a leading "cmd /K" or "cmd /C" is dropped (there is no cmd here;
// the rest is the program and its arguments, and "&", "|", ">" reach it as
// plain arguments), and arguments that are drive paths ("D:\...") are
// mapped to native paths. The program runs in the current folder, confined
// as the grader's Java runs are (java_process.h): "javac" and "java" get the
// small-JVM options, "java" runs under the security manager limited to the
// current folder, whatever they start ends with them, and they are stopped at
// the time limit; neither runs in a folder that reaches outside itself
// (java_process.h, ReachesOutside).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

std::vector<std::string> CommandArguments(std::string_view commandLine);

struct CommandOutput {
  // Standard output followed by standard error, line ends as CR LF; also
  // what was written before the program was ended at the limit.
  std::string text;
  bool ended = false;  // it ended by itself within the limit
};
// nullopt when there is nothing to run or it cannot be started.
std::optional<CommandOutput> RunCommandLine(std::string_view commandLine, uint32_t seconds);

}  // namespace ostrel
