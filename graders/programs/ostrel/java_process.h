// What every run of a candidate's or caller's program by this library
// shares: the time limits (settings), the confined start options, the small
// JVM that fits them, the security-manager policy that keeps a Java program
// inside one folder, and running to the end or the limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace ostrel {

// HKEY_LOCAL_MACHINE key of the time limits (DWORDs "JavaCompileSeconds",
// default 120, and "JavaRunSeconds", default 20).
inline constexpr const char kGraderSettingsKey[] = "Software\\Velmora\\Graders";

uint32_t CompileSeconds();
uint32_t RunSeconds();

// Working folder (a path text; "" = the current one), its own process
// group, every process it starts ended with it and unable to signal or stop
// what holds it (a contained tree), empty standard input, bounded address
// space (3 GiB, with the C library's malloc arenas bounded so that a
// program keeps thousands of threads alive within it) and file sizes, and
// a write layer of kFolderGrowth bytes over the folder (RunToEnd puts what
// it holds into the folder).
//
// What a program may notice of the layer: renaming a folder that was there
// before it started fails (EXDEV; Java's File.renameTo returns false), the
// free space it sees is the layer's, and changing a file that was there
// first copies the file whole into the layer, where it counts against the
// bound.
platform::process::StartOptions Confined(const std::string& folder);

// The options that keep the JVM inside the address-space bound (a heap of
// 256 MiB, thread stacks of 1 MiB, bounded code and class space, sized as
// for two processors on any machine), as the launcher takes them ("java")
// or as the compiler passes them on ("javac", each behind "-J").
std::vector<std::string> JvmOptions(bool compiler);

// The compiler's options that keep the answer's code from running while it
// compiles: no annotation processors and no compiler plug-ins (either, found
// in the folder, would run inside the compiler), and classes and sources
// looked up in the folder only, whatever CLASSPATH says.
std::vector<std::string> CompilerOptions(const std::filesystem::path& folder);

// Bytes the working folder may grow by in one run, far beyond what an exam
// program writes: the size of the write layer its writes go to, or without
// one what its write gate lets through (write_watch.h), so that it grows by
// no more whatever the program does and however the machine is loaded.
inline constexpr uint64_t kFolderGrowth = 64u << 20;
// How long a tree that was ended may take to be gone (ms); only a process
// stuck in the kernel (on a dead network drive) takes that long. A run ends
// within its time limit and this.
inline constexpr uint32_t kTreeEndMs = 10000;

// Runs argv within the limit; with Confined options nothing it started
// outlives it. It overran when it ran past the time limit, or when it filled
// its write layer (a program filling the disk with many files, each within
// the file size bound); then everything is ended. Whether it ended or
// overran, what the layer holds is then put into the folder (write_layer.h),
// the run and the merge together within the limit and kTreeEndMs; a folder
// that could not take all of it in that time is an overrun too. Without a layer
// its writes pass a gate instead, whatever rights the program set on what it
// made and with the files it holds open (write_watch.h), and it overran when
// the folder would grow by more than kFolderGrowth or some of it became
// unreadable. Afterwards the folder's rights are given back to its owner
// (RestoreRights), so that it can be packed. Its standard output and error
// go to their files through pipes (output_pump.h), each file bounded like
// any it writes. The exit code when it ended.
// Where the system lets the program's writes be bounded neither by a layer
// nor by a gate, it is not run (kUnbounded) and its output file (standard
// output's, else standard error's) holds kUnboundedText.
inline constexpr const char kUnboundedText[] =
    "The program was not run: this system bounds its writes by neither a write layer nor a write gate.\r\n";
enum class RunEnd { kNotStarted, kOverran, kEnded, kUnbounded };
RunEnd RunToEnd(const std::vector<std::string>& argv, const platform::process::StartOptions& options,
                uint32_t seconds, int* exitCode);

// True when something in the folder (a native path) reaches outside it: a
// link whose target, followed to the end, lies outside the folder, and a
// file with more than one name (a hard link may share it with a file
// outside); also when the folder cannot be read through. The compiler and
// the class loader follow links, so such a folder is neither compiled nor
// run.
bool ReachesOutside(const std::filesystem::path& folder);

// A security-manager policy file that lets a program read the folder and
// read, write and delete below it, and nothing else (no processes), all by
// real paths, so that a link never leads a program out of the folder.
// Removed when the object goes; Path() is empty when it could not be made.
class PolicyFile {
 public:
  explicit PolicyFile(const std::filesystem::path& folder);
  ~PolicyFile();
  PolicyFile(const PolicyFile&) = delete;
  PolicyFile& operator=(const PolicyFile&) = delete;
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

// The launcher's options that run a program under the policy, added to the
// JDK's default grants.
std::vector<std::string> SecurityManagerOptions(const PolicyFile& policy);

}  // namespace ostrel
