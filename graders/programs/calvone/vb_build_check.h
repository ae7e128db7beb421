// The project build check ("Compiler"): runs the configured Visual Basic
// compiler on the project file and looks for the success line of its build
// report.
//
// The compiler is found as the development environment's "ProductDir"
// (HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\VisualStudio\6.0\Setup\Microsoft
// Visual Basic\) + "\VB6.EXE" and started with an argument vector: the
// project path, "/make", folder + base + ".exe", "/out", folder + base +
// ".txt". No configured compiler, a process that does not start, a build
// that outlasts the time-out (the process is then ended) or no report: 0.
// A report left from an earlier build is deleted first, so only this
// build's report counts.
#pragma once

#include <cstdint>
#include <string>

namespace calvone {

constexpr uint32_t kBuildTimeoutMs = 20000;

double CheckCompiler(const std::string& projectFile, std::string answerFolder,
                     uint32_t timeoutMs = kBuildTimeoutMs);

}  // namespace calvone
