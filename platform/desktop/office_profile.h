// The LibreOffice profile ("user installation") of one question start: made
// fresh in a private folder of its own outside the work folder, from a
// template of the exam's own, so that no setting of another question (its
// last Save As folder, the automatic file name extension box) carries over
// and no LibreOffice already running takes the start over.
//
// The template: Save and Save As begin in the work folder and offer the
// format of the question's file type (Excel 2007-365 for Calc, Word
// 2007-365 for Writer, PowerPoint 2007-365 for Impress, HTML for Writer/Web)
// without asking whether to keep it; a name typed with that type's
// extension is kept as typed (Calc, Writer and Impress add their extension
// to a bare name; Writer/Web adds none, as its dialog would make
// "index.htm" into "index.htm.html"); no tip of the day; no "Select a
// Template" box over a new presentation; no lock file
// beside a document it opens; Asian language support on (an Asian font in
// Format > Character beside the Western one); and the version stamps of the LibreOffice
// installed, so that its first start on the profile does none of the work
// of a first start after an installation.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/desktop/desktop_apps.h"

namespace platform::desktop {

// The stamps LibreOffice keeps in a profile it has started on: its version
// ("7.4") and build ("40(Build:2)"); empty when unknown.
struct OfficeVersion {
  std::string version;
  std::string build;
};

// The stamps of the LibreOffice whose program (the "libreoffice" or
// "soffice" that PATH gives) this is, read from its program folder.
OfficeVersion InstalledOfficeVersion(const std::filesystem::path& program);

// The profile's settings file (registrymodifications.xcu) for the role's
// module working in workFolder (a native path).
std::string OfficeProfileSettings(AppRole role, const std::filesystem::path& workFolder, const OfficeVersion& stamps);

// The process that made a profile (or another folder of Velmora's own
// LibreOffice): its id and its start (clock ticks after the boot, as
// /proc/<pid>/stat gives it), which the folder's name carries, so that a
// LibreOffice whose Velmora has ended (killed, say) can be told from one a
// running Velmora started.
struct ProfileOwner {
  pid_t pid = 0;
  unsigned long long start = 0;
  static std::optional<ProfileOwner> Of(pid_t pid);  // nullopt: no such process
  // From a profile folder's name; nullopt for any other folder.
  static std::optional<ProfileOwner> OfProfile(const std::filesystem::path& profile);
  // From the name of a folder made by MakeOwnedTempFolder(prefix).
  static std::optional<ProfileOwner> OfFolder(const std::filesystem::path& folder, std::string_view prefix);
  bool Runs() const;
};

inline constexpr char kOfficeProfilePrefix[] = "velmora-office-";
// The folder of the grading converter's LibreOffice: its profile
// (kConverterProfileName inside), its temporary files, its work.
inline constexpr char kConverterFolderPrefix[] = "velmora-convert-";
inline constexpr char kConverterProfileName[] = "profile";

// Velmora's temporary folder, where the folders of its LibreOffice are
// made: the system's (TMPDIR, else /tmp).
std::filesystem::path OfficeTempRoot();

// A new private (0700) folder in OfficeTempRoot named
// "<prefix><pid>-<start>-XXXXXX" after this process; nullopt when it
// cannot be made.
std::optional<std::filesystem::path> MakeOwnedTempFolder(std::string_view prefix);

// A new profile folder (MakeOwnedTempFolder(kOfficeProfilePrefix)) holding
// those settings; nullopt when it cannot be made. Whoever starts
// LibreOffice on it removes it once LibreOffice has ended.
std::optional<std::filesystem::path> MakeOfficeProfile(AppRole role, const std::filesystem::path& workFolder,
                                                       const OfficeVersion& stamps);

// The folder inside the profile that LibreOffice is given as its temporary
// folder (TMPDIR), so that what it leaves there goes with the profile.
std::filesystem::path OfficeTempFolder(const std::filesystem::path& profile);

// "-env:UserInstallation=<the folder's file URL>", the argument that starts
// LibreOffice on the profile.
inline constexpr char kUserInstallationOption[] = "-env:UserInstallation=";
std::string UserInstallationArgument(const std::filesystem::path& profile);
// The profile folder that argument names in a command line; empty when none.
std::filesystem::path ProfileOfCommandLine(const std::vector<std::string>& argv);

// An absolute native path as a file URL: "file://" and the path with every
// byte but letters, digits, "-._~" and "/" percent-encoded.
std::string FileUrl(const std::filesystem::path& path);

}  // namespace platform::desktop
