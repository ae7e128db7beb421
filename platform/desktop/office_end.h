// Ending a question's LibreOffice and clearing what it leaves. Ended by a
// signal, LibreOffice leaves its single-instance pipe
// (/tmp/OSL_PIPE_<uid>_SingleOfficeIPC_…, made in /tmp whatever TMPDIR
// says), its profile (with its temporary files, OfficeTempFolder) and the
// lock files (".~lock.<name>#") it wrote beside the documents it saved. A
// LibreOffice outlives the Velmora that started it when that is killed
// (its soffice.bin is no child of Velmora's, so no death signal reaches
// it): the next Velmora of the user ends it by its profile's name. Only
// processes, files and folders of this user are ever touched.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace platform::desktop {

// How long a LibreOffice asked to end (SIGTERM) has before it is killed.
inline constexpr int kOfficeGentleEndMs = 3000;

// Ends a LibreOffice: running() lists its processes that still run
// (zombies left out), send(signal) signals them. SIGTERM first, up to
// kOfficeGentleEndMs for them to go, then SIGKILL and up to 10 s more; the
// single-instance pipes they listened on are removed once they are gone.
// True when none runs at the end.
bool EndOffice(const std::function<std::vector<pid_t>()>& running, const std::function<void(int)>& send);

// Removes the lock files in folder that a LibreOffice running on profile
// wrote (their last field is the profile's file URL).
void RemoveOfficeLocks(const std::filesystem::path& folder, const std::filesystem::path& profile);

// Ends every LibreOffice of this user running on a profile that a process
// now ended made (MakeOfficeProfile's folder name says which; a running
// Velmora's are left alone), and removes its profile, its pipe and the lock
// files it left in its working folder and its documents' folders; then the
// profiles of ended owners that nothing runs on. The count of profiles
// whose LibreOffice was ended.
int EndLeftOffices();

}  // namespace platform::desktop
