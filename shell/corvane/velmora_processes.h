// The shell's look at running programs: another shell, and Velmora.
//
// A Velmora counts when its program name, in capitals and taken as
// "<name>.EXE" when it has no extension, contains "VELMORA.EX", it belongs
// to this user and it runs this installation's program file: another
// installation's client, or another user's, is none of the shell's
// business and is never ended.
#pragma once

namespace corvane {

inline constexpr const char kShellLockName[] = "HLCORVANE";

// True when another shell holds the shell's lock (it is then running); the
// first caller takes the lock and keeps it for the life of the process.
bool AnotherShellRuns();

bool IsVelmoraRunning();
// Ends every Velmora of this installation; the count ended.
int EndVelmoraProcesses();

}  // namespace corvane
