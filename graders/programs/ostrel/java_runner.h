// Compiling and running a candidate's Java program with the JDK (javac and
// java found in PATH), never through a shell: the rule's text is split at
// blanks into arguments, the answer folder is the working folder, standard
// input is empty, and each process leads its own group, which is ended
// whole when it overruns its time limit.
//
// The program runs under the JDK's security manager with a policy that
// lets it read and write inside the answer folder only (by real paths) and
// start no process; its address space, the size of every file it writes and
// what it adds to the folder in all, output files included, are bounded
// too, and whatever the compiler or the program starts ends with it. An
// answer folder with something in it that reaches outside (java_process.h,
// ReachesOutside) is neither compiled nor run. The output files are made anew, never written
// through a link. Output is read as GBK text with CR LF line ends.
//
// Time limits and confinement: java_process.h.
#pragma once

#include <string>
#include <string_view>

namespace ostrel {

// javac <sources> in folder (ending in "\"), with no annotation processors
// or plug-ins and the folder as class and source path, standard output into
// folder\compilerout.txt and diagnostics into folder\compiler.txt. True
// when the compiler ended in time with success (warnings and notes on its
// error stream do not count against it).
bool CompileJava(const std::string& folder, std::string_view sources);

// java <class and arguments> with the folder as class path, standard output
// into folder\run.txt. True when it ended in time and its output contains
// expected, where every "[HL]" stands for a line break.
bool RunJava(const std::string& folder, std::string_view command, std::string_view expected);

// LF line ends become CR LF, as programs write them on the exam machines.
std::string WindowsLineEnds(const std::string& text);

}  // namespace ostrel
