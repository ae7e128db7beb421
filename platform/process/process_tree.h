// Inside the process layer: starting a program under a keeper, a child of
// this process that is a child subreaper, so that every process the program
// starts stays below the keeper whatever group or session it moves to. The
// keeper ends them all (SIGKILL) and exits with the program's exit code when
// the program ends, when it is sent SIGTERM, SIGINT or SIGHUP, or when this
// process is gone. Where the system allows it, the program is the first
// process of a PID namespace of its own (in a user namespace that maps only
// this user when this process may not make one alone): then the kernel ends
// what is left when the program ends, and nothing below can signal, stop or
// leave the keeper; elsewhere the subreaper alone holds them.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace platform::process::detail {

struct Contained {
  pid_t keeper = -1;
  pid_t program = -1;
};

// Spawns the program from the keeper with the prepared actions and
// attributes (searching PATH when search is set). The keeper's and the
// program's ids, or an error number when either could not be started.
int SpawnContained(const char* path, bool search, const posix_spawn_file_actions_t* actions,
                   const posix_spawnattr_t* attr, char* const argv[], char* const envp[], Contained* started);

// A wait status as an exit code: the exit status, or 128 + the signal.
int ExitCodeOf(int status);

}  // namespace platform::process::detail
