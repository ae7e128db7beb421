// The applications of the practical questions as the exam screen ends
// them: all twenty after a marking and before the login or a review or
// practice opening, or those of one question's kind when the candidate
// comes back from it. Names are compared ignoring case; only processes of
// this user are ever ended.
//
// On Linux a question's Windows program may run as a stand-in (LibreOffice
// for WINWORD.EXE, …), whose process has another name: the stand-ins the
// exam screen starts are kept here under the executable they stand for and
// end, with their process group (asked first, killed when they do not go;
// platform/desktop/office_end.h), wherever that executable is ended, and
// all of them when the exam screen closes; the folder made for a stand-in's
// start (its LibreOffice profile), the lock files it left in its work
// folder and LibreOffice's pipe go once it has ended.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/process/process.h"

namespace velmora::examscreen {

// The twenty executables, in the order they are ended.
const std::vector<std::string_view>& QuestionApplications();
// The executables of one operation kind; empty for kinds without one.
std::vector<std::string_view> QuestionApplicationsOfKind(int kind);

// Ends every process of this user running one of the executables (exit
// as by TerminateProcess), and the stand-ins kept for them; false only
// when the process list cannot be read.
bool EndApplications(const std::vector<std::string_view>& names);

// Keeps a stand-in started (in a process group of its own) for the
// executable (a name or path, "EXCEL.EXE"; one of the twenty, else it is
// not kept) working in workFolder (native; none when empty); ownFolder
// (none when empty) is removed once it has ended.
void KeepStandIn(std::string_view executable, const platform::process::Process& started,
                 const std::filesystem::path& ownFolder, const std::filesystem::path& workFolder);
// Ends every stand-in kept, whatever it stands for.
void EndStandIns();
// The stand-ins kept and still running (their process ids).
std::vector<pid_t> RunningStandIns();

}  // namespace velmora::examscreen
