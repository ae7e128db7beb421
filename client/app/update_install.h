// Installing an unpacked client update so that the program folder is at
// every moment wholly old or wholly new, even across a kill.
//
// The pack lies unpacked in the staging folder HLPSTAGE of the program
// folder. Before the first change the install writes the journal
// HLPSTAGE.JNL (atomically): every file it will place, whether it replaces
// one, and the folders it will make. A replaced file is hard-linked into
// HLPSTAGE.OLD before the staged one is renamed over it; CurrVer.dll takes
// part as one more replaced file. Once the version is recorded the journal
// says so (the commit); then the staging, backup and journal go.
//
// RecoverInterruptedUpdate, first thing at start-up, finishes what a
// killed install left: before the commit it undoes every change the
// journal names; after it only the clean-up remains. Both the install and
// the recovery hold the named lock "HLPSTAGE", so a running client's
// install is never recovered by a second copy starting meanwhile.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace client {

inline constexpr const char* kUpdateJournal = "HLPSTAGE.JNL";
inline constexpr const char* kUpdateLock = "HLPSTAGE";

enum class InstallResult {
  kInstalled,
  kNotMoved,            // a file could not be placed: everything undone
  kVersionNotRecorded,  // CurrVer.dll could not be written: everything undone
};

// programFolder ends in "\". step, when given, is called after every change
// on disk (tests stop the process there).
InstallResult InstallUpdate(const std::string& programFolder, std::string_view version,
                            const std::function<void()>& step = {});

enum class RecoveryResult {
  kNothing,   // no journal (leftover staging folders removed)
  kRecovered, // an interrupted install was undone or completed
  kLeft,      // the journal is unreadable or a change could not be undone:
              // everything stays for the next start
  kBusy,      // another process is installing
};
RecoveryResult RecoverInterruptedUpdate(const std::string& programFolder);

}  // namespace client
