// Ending a LibreOffice of Velmora's and clearing what it leaves. Ended by a
// signal, LibreOffice leaves its pipes (/tmp/OSL_PIPE_<uid>_…, the
// single-instance one and any it accepts on, made in /tmp whatever TMPDIR
// says), its profile (with its temporary files, OfficeTempFolder) and the
// lock files (".~lock.<name>#") it wrote beside the documents it saved. A
// LibreOffice outlives the Velmora that started it when that is killed
// (its soffice.bin is no child of Velmora's, so no death signal reaches
// it): the next Velmora of the user ends it by its folder's name. Only
// LibreOffice itself (the installed soffice.bin and oosplash) of this user
// is ever ended, through a pidfd taken before its identity is read, and only
// folders of Velmora's temporary folder and this user's files are removed.
//
// The other programs a question starts (the file manager, the text and
// picture editors) outlive a killed Velmora as well: each carries an
// environment entry naming the Velmora that started it, which every program
// it starts in turn inherits, and the next Velmora of the user ends those
// whose Velmora has ended.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/office_profile.h"

namespace platform::desktop {

// How long a LibreOffice asked to end (SIGTERM) has before it is killed.
inline constexpr int kOfficeGentleEndMs = 3000;

// Ends a LibreOffice: running() lists its processes that still run
// (zombies left out), send(signal) signals them. SIGTERM first, up to
// kOfficeGentleEndMs for them to go, then SIGKILL and up to 10 s more; the
// pipes they listened on are removed once they are gone.
// True when none runs at the end.
bool EndOffice(const std::function<std::vector<pid_t>()>& running, const std::function<void(int)>& send);

// EndOffice for the processes of a process group that a LibreOffice leads.
bool EndOfficeGroup(pid_t group);

// Removes the lock files in folder that a LibreOffice running on profile
// wrote (their last field is the profile's file URL).
void RemoveOfficeLocks(const std::filesystem::path& folder, const std::filesystem::path& profile);

// Ends every LibreOffice of this user (its executable the installed
// LibreOffice's) running on a profile of Velmora's temporary folder
// (OfficeTempRoot) that a process now ended made: a question's profile
// (MakeOfficeProfile) or the grading converter's (kConverterProfileName in
// a kConverterFolderPrefix folder); a running Velmora's are left alone.
// Removes that folder, the pipes it listened on and the lock files it left
// in its working folder and its documents' folders; then the folders of
// ended owners that no process names any more. Any other process naming
// such a profile, and any folder elsewhere, is left as it is. The count of
// folders whose LibreOffice was ended.
int EndLeftOffices();

// The environment entry ("VELMORA_QUESTION_OWNER=<pid>-<start>") that
// names `owner` as the Velmora that started a question's program.
std::string QuestionOwnerEntry(const ProfileOwner& owner);
// The entry naming this process; "" when its start cannot be read.
std::string QuestionOwnerEntry();

// A program that keeps one instance per user and display, as the file
// manager does (its socket in the runtime folder, XDG_RUNTIME_DIR), hands a
// start over to an instance already running and ends: the question's window
// would then belong to a process without the owner's entry (the person's
// own file manager, the desktop's), and a later start of the person's own
// could land in Velmora's. Started with a runtime folder of its own, it is
// an instance of its own. The entries that give it one: a new private
// folder in Velmora's temporary folder named after this process
// (MakeOwnedTempFolder(kQuestionRuntimePrefix)), and the session bus that
// the user's runtime folder offered, named, since the program no longer
// finds it there. nullopt when the folder cannot be made.
inline constexpr char kQuestionRuntimePrefix[] = "velmora-run-";
std::optional<std::vector<std::string>> OwnInstanceEntries();

// Ends every process of this user whose environment names an owner
// (QuestionOwnerEntry) that has ended, each through a pidfd taken before
// its environment is read: SIGTERM, then SIGKILL as EndOffice. A running
// owner's, another user's and a process without the entry are left alone.
// Then removes the runtime folders (OwnInstanceEntries) of ended owners.
// Run after EndLeftOffices, which also clears what LibreOffice leaves. The
// count of processes ended.
int EndLeftQuestionPrograms();

}  // namespace platform::desktop
