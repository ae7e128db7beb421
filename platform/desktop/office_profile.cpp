/*
 * Makes a LibreOffice profile folder, fills it with settings, and later finds the folder and its
 * maker again from a command line. MakeOfficeProfile takes a folder from MakeOwnedTempFolder and
 * writes the text of OfficeProfileSettings into it; the version stamps in that text are passed in,
 * as InstalledOfficeVersion reads them. On the way back, ProfileOfCommandLine undoes
 * UserInstallationArgument, and ProfileOwner takes the folder's name apart to ask whether the
 * process that made it still runs. The name is the one record of that owner, so the pattern in
 * MakeOwnedTempFolder and the parsing in OfFolder must change together.
 */
#include "platform/desktop/office_profile.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::desktop {

namespace {

// A value of a line "name=value" of one of LibreOffice's rc files; "" when none.
std::string RcValue(const std::filesystem::path& file, std::string_view name) {
  // A file that cannot be opened gives no line at all, so it ends in "" just as a missing name
  // does.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The size test comes first so that line[name.size()] is inside the line. Asking for "=" right
    // there keeps "buildid" from matching a longer name that begins the same way. The first match
    // wins.
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
      return line.substr(name.size() + 1);
  }
  return {};
}

// The quote is escaped too because Item puts these texts inside double-quoted attributes. An
// apostrophe, as in kFactories, can stay as it is there.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// One setting, as LibreOffice itself writes it.
std::string Item(std::string_view path, std::string_view name, std::string_view value) {
  return "<item oor:path=\"" + XmlEscaped(path) + "\"><prop oor:name=\"" + XmlEscaped(name) +
         "\" oor:op=\"fuse\"><value>" + XmlEscaped(value) + "</value></prop></item>\n";
}

// Left open on purpose: OfficeProfileSettings appends the factory's name and "']".
constexpr char kFactories[] = "/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['";

}  // namespace

OfficeVersion InstalledOfficeVersion(const std::filesystem::path& program) {
  std::error_code ec;
  // Links are followed first, since the program found in PATH may be a link into the folder where
  // the rc files stand. When the path cannot be resolved, both stamps stay empty.
  const std::filesystem::path real = std::filesystem::canonical(program, ec);
  if (ec) return {};
  const std::filesystem::path folder = real.parent_path();
  OfficeVersion stamps;
  // "LibreOffice 7.4": the version is its last word.
  const std::string product = RcValue(folder / "bootstraprc", "ProductKey");
  // In "LibreOffice 7.4" the last blank is at 11, so the version is what starts at 12, "7.4". A
  // key with no blank leaves the version empty.
  if (const size_t blank = product.rfind(' '); blank != std::string::npos) stamps.version = product.substr(blank + 1);
  stamps.build = RcValue(folder / "versionrc", "buildid");
  return stamps;
}

std::string OfficeProfileSettings(AppRole role, const std::filesystem::path& workFolder, const OfficeVersion& stamps) {
  std::string xcu =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  xcu += Item("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false");
  xcu += Item("/org.openoffice.Office.Common/Misc", "FirstRun", "false");
  // No "Select a Template" box over a new presentation.
  xcu += Item("/org.openoffice.Office.Impress/Misc/NewDoc", "AutoPilot", "false");
  // No lock file beside a document it opens (one it saves still has one).
  xcu += Item("/org.openoffice.Office.Common/Misc", "UseDocumentOOoLockFile", "false");
  // Asian language support on, whatever the system's language, as Tools >
  // Options > Languages' "Asian" box sets it: Format > Character then has
  // an Asian font beside the Western one, as the Chinese Office the
  // questions were written for has, and a font picked for Chinese text
  // lands there.
  for (const char* feature : {"AsianTypography", "CJKFont", "ChangeCaseMap", "DoubleLines", "JapaneseFind", "Ruby",
                              "VerticalText"})
    xcu += Item("/org.openoffice.Office.Common/I18N/CJK", feature, "true");
  // Each stamp is written only when known, and one may be there without the other; an unknown one
  // is left out rather than written as an empty value.
  if (!stamps.version.empty()) {
    xcu += Item("/org.openoffice.Setup/Product", "ooSetupLastVersion", stamps.version);
    xcu += Item("/org.openoffice.Setup/Office", "ooSetupInstCompleted", "true");
  }
  if (!stamps.build.empty()) xcu += Item("/org.openoffice.Setup/Office", "LastCompatibilityCheckID", stamps.build);
  xcu += Item("/org.openoffice.Office.Common/Save/Document", "WarnAlienFormat", "false");
  const struct {
    const char* factory;
    const char* filter;
  } kFilters[] = {{"com.sun.star.sheet.SpreadsheetDocument", "Calc MS Excel 2007 XML"},
                  {"com.sun.star.text.TextDocument", "MS Word 2007 XML"},
                  {"com.sun.star.presentation.PresentationDocument", "Impress MS PowerPoint 2007 XML"},
                  {"com.sun.star.text.WebDocument", "HTML"}};
  // Every role gets all four rows. The second one's path ends in
  // "Factory['com.sun.star.text.TextDocument']".
  for (const auto& row : kFilters)
    xcu += Item(std::string(kFactories) + row.factory + "']", "ooSetupFactoryDefaultFilter", row.filter);
  // Save As begins in the work folder, as "My Documents".
  xcu += Item("/org.openoffice.Office.Paths/Variables", "Work", FileUrl(workFolder));
  // Written out by hand because the property sits two nodes deep, while Item only makes a property
  // directly under its item.
  if (role == AppRole::kWebEditor) {
    // The automatic file name extension box unticked: the HTML type would
    // add ".html" to a typed "index.htm".
    xcu +=
        "<item oor:path=\"/org.openoffice.Office.Views/Dialogs\"><node oor:name=\"FilePicker_Save\" "
        "oor:op=\"replace\"><node oor:name=\"UserData\"><prop oor:name=\"UserItem\" oor:op=\"fuse\" "
        "oor:type=\"xs:string\"><value>0 </value></prop></node></node></item>\n";
  }
  xcu += "</oor:items>\n";
  return xcu;
}

std::filesystem::path OfficeTempRoot() {
  std::error_code ec;
  // Fails, for instance, when TMPDIR names something that is not a folder; /tmp is then used.
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

std::optional<std::filesystem::path> MakeOwnedTempFolder(std::string_view prefix) {
  // Without its own start time the process could not be named as the owner, so no folder is made.
  const std::optional<ProfileOwner> self = ProfileOwner::Of(getpid());
  if (!self) return std::nullopt;
  std::string pattern =
      (OfficeTempRoot() / (std::string(prefix) + std::to_string(self->pid) + "-" + std::to_string(self->start) + "-XXXXXX"))
          .string();
  // mkdtemp replaces the six X in place, so the pattern must end in them and be writable;
  // afterwards it holds the real name.
  if (!mkdtemp(pattern.data())) return std::nullopt;  // private (0700)
  return std::filesystem::path(pattern);
}

std::optional<std::filesystem::path> MakeOfficeProfile(AppRole role, const std::filesystem::path& workFolder,
                                                       const OfficeVersion& stamps) {
  const std::optional<std::filesystem::path> made = MakeOwnedTempFolder(kOfficeProfilePrefix);
  if (!made) return std::nullopt;
  const std::filesystem::path& profile = *made;
  std::error_code ec;
  const std::filesystem::path user = profile / "user";
  // create_directory also returns false for a folder already there, but in a folder just made that
  // cannot be the case, so false means failure.
  bool written = std::filesystem::create_directory(user, ec) && std::filesystem::create_directory(OfficeTempFolder(profile), ec);
  if (written) {
    std::ofstream out(user / "registrymodifications.xcu", std::ios::binary | std::ios::trunc);
    out << OfficeProfileSettings(role, workFolder, stamps);
    // Closed before the check because buffered text may only reach the disk here, and a full disk
    // would show no earlier. A failed open is caught by the same check.
    out.close();
    written = out.good();
  }
  if (!written) {
    // The caller gets no path on failure, so the half-made folder has to be removed here.
    std::filesystem::remove_all(profile, ec);
    return std::nullopt;
  }
  return profile;
}

std::string UserInstallationArgument(const std::filesystem::path& profile) {
  return kUserInstallationOption + FileUrl(profile);
}

std::filesystem::path OfficeTempFolder(const std::filesystem::path& profile) { return profile / "tmp"; }

std::optional<ProfileOwner> ProfileOwner::Of(pid_t pid) {
  // The 22nd field of /proc/<pid>/stat, counted after the name's ")".
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The last ")" is taken because a process name may itself hold blanks and parentheses.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // The first word after the name is field 3, so this skips fields 3 to 21 and leaves the 22nd to
  // be read next. On a line that is too short the stream has failed, and so does that read.
  for (int i = 3; i < 22 && fields >> field;) ++i;
  unsigned long long start = 0;
  if (!(fields >> start)) return std::nullopt;
  return ProfileOwner{pid, start};
}

std::optional<ProfileOwner> ProfileOwner::OfProfile(const std::filesystem::path& profile) {
  return OfFolder(profile, kOfficeProfilePrefix);
}

std::optional<ProfileOwner> ProfileOwner::OfFolder(const std::filesystem::path& folder, std::string_view prefix) {
  const std::string name = folder.filename().string();
  if (prefix.empty() || name.rfind(prefix, 0) != 0) return std::nullopt;
  unsigned long long pid = 0, start = 0;
  char dash = 0;
  std::istringstream in(name.substr(prefix.size()));
  // "12-34-AbC123" gives pid 12 and start 34, and the random tail is not looked at. "12-AbC123"
  // fails, as no number follows the first dash.
  if (!(in >> pid >> dash) || dash != '-' || !(in >> start >> dash) || dash != '-' || pid == 0) return std::nullopt;
  return ProfileOwner{static_cast<pid_t>(pid), start};
}

bool ProfileOwner::Runs() const {
  const std::optional<ProfileOwner> now = Of(pid);
  // The id alone would not do: the system reuses ids, and a later process with the same one has
  // another start.
  return now && now->start == start;
}

std::filesystem::path ProfileOfCommandLine(const std::vector<std::string>& argv) {
  for (const std::string& arg : argv) {
    if (arg.rfind(kUserInstallationOption, 0) != 0) continue;
    std::string_view url = std::string_view(arg).substr(std::string_view(kUserInstallationOption).size());
    // The first argument with the option decides: if its value is no file URL, later arguments are
    // not tried.
    if (url.rfind("file://", 0) != 0) return {};
    url.remove_prefix(7);
    std::string path;
    for (size_t i = 0; i < url.size(); ++i) {
      // Both digits must lie inside the text, and checking them first means stoi cannot throw.
      // "%41" becomes "A"; a "%" without two hex digits is copied as it is. Decoded bytes are not
      // looked at again, so "%2541" gives "%41".
      if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
        path += static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        path += url[i];
      }
    }
    return path;
  }
  return {};
}

std::string FileUrl(const std::filesystem::path& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 above 0x7F: 0xE8 gives
  // "%E8". A "%" in the path becomes "%25", which lets ProfileOfCommandLine restore the same path.
  for (unsigned char c : path.string()) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace platform::desktop
