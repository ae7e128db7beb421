// Flash's registry: where Flash MX is installed, the user's profile key,
// the MUICache entry of Flash MX 2004 and the user's Flash 7 settings.
#include <array>
#include <string>
#include <vector>

#include "foundation/registry/reg_value_helpers.h"
#include "grading/dispatcher/flash_export.h"
#include "grading/support/grader_text.h"
#include "platform/process/process.h"

namespace quillon {

namespace reg = platform::registry;
using foundation::CRegValueHelpers;

namespace {

constexpr const char* kMuiCache = "Software\\Microsoft\\Windows\\ShellNoRoam\\MUICache";
constexpr const char* kFlashMx2004 = "Flash MX 2004";
constexpr const char* kProfileList = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// Windows gives ordinary machine and domain accounts SIDs with this prefix; the system's own
// accounts, such as S-1-5-18, have others and are passed over.
constexpr const char* kUserSidPrefix = "S-1-5-21";
constexpr int kMaxProfiles = 256;
// The same numbers as REG_SZ and REG_DWORD.
constexpr int kStringType = 1, kDwordType = 4;

// One registry value to write. Numbers are kept as text too, and type decides how they are stored:
// "100" with kDwordType is read back as the number 100.
struct Preference {
  const char* name;
  int type;
  const char* data;
};

// The array size is written out, so a new row needs a new number here.
constexpr std::array<Preference, 22> kFlash7Settings = {{
    {"Language", kStringType, "zh_cn"},
    {"CrossProductUI", kStringType, "TRUE"},
    {"CheckWorkspaceType", kDwordType, "1"},
    {"QuickStart", kDwordType, "1"},
    {"Hex Display", kDwordType, "0"},
    {"HSB Display", kDwordType, "0"},
    {"Expanded Color Mixer", kDwordType, "1"},
    {"UseJaZhIME", kDwordType, "1"},
    {"Maximize", kDwordType, "3"},
    {"LibraryPanel", kDwordType, "0"},
    {"Undo Levels", kDwordType, "100"},
    {"CMYK for PostScript", kDwordType, "1"},
    {"ShowPreciseCursors", kDwordType, "0"},
    {"ShowFWStylePenTrail", kDwordType, "0"},
    {"ShowAnchorsAsSolid", kDwordType, "0"},
    {"MaintainPastedFHText", kDwordType, "1"},
    {"DefaultTextOrientation", kDwordType, "0"},
    {"RightToLeftTextFlow", kDwordType, "0"},
    {"NoKerning", kDwordType, "0"},
    {"ToolTips", kDwordType, "1"},
    {"New Document Type", kDwordType, "0"},
    {"Sketch ToolBar", kStringType, "1 1 59420 -2 -2 66 523"},
}};

// A string value's text up to its terminator.
std::string StringData(const std::string& data) { return data.substr(0, data.find('\0')); }

// Holds an opened key for the length of one helper call, so that an early return can't leave the
// handle open. Callers must check ok() before they use get().
class OpenKey {
 public:
  OpenKey(reg::HKEY root, const std::string& key, uint32_t access) {
    ok_ = reg::OpenKey(root, key, access, &handle_) == reg::kOk;
  }
  ~OpenKey() {
    // A key that failed to open has no handle to close.
    if (ok_) reg::CloseKey(handle_);
  }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  bool ok() const { return ok_; }
  reg::HKEY get() const { return handle_; }

 private:
  reg::HKEY handle_ = 0;
  bool ok_ = false;
};

}  // namespace

// Returns 0 when the key can't be opened, 3 when the value can't be deleted (a value that does not
// exist, for one) and kOk otherwise.
int CFlashRunner::DeleteRegValue(HKEY root, const std::string& key, const std::string& name) {
  OpenKey k(root, key, reg::KEY_ALL_ACCESS);
  if (!k.ok()) return 0;
  return reg::DeleteValue(k.get(), name) == reg::kOk ? kOk : 3;
}

// Counts the subkeys when what is "Key" and the values for any other text. count may be null when
// only the existence of the key matters, and it is left alone on failure.
int CFlashRunner::QueryRegKeyInfo(HKEY root, const std::string& key, const std::string& what, int* count) {
  OpenKey k(root, key, reg::KEY_READ);
  if (!k.ok()) return 0;
  reg::KeyInfo info;
  if (reg::QueryInfoKey(k.get(), &info) != reg::kOk) return 2;
  if (count) *count = static_cast<int>(what == "Key" ? info.subKeys : info.values);
  return kOk;
}

// Meant for loops that count index up from 0 until the result is no longer kOk: past the last
// value it returns 2. Text values are cut at their first NUL, other types come back as raw bytes.
int CFlashRunner::EnumRegValue(HKEY root, const std::string& key, std::string& name, std::string& data, int index) {
  OpenKey k(root, key, reg::KEY_READ);
  if (!k.ok()) return 0;
  uint32_t type = 0;
  std::string raw;
  if (index < 0 || reg::EnumValue(k.get(), static_cast<uint32_t>(index), &name, &type, &raw) != reg::kOk) return 2;
  data = (type == reg::REG_SZ || type == reg::REG_EXPAND_SZ) ? StringData(raw) : raw;
  return kOk;
}

// Works like EnumRegValue with the names of subkeys: 0 for no key, 2 for a negative index or one
// past the end.
int CFlashRunner::EnumRegSubKey(HKEY root, const std::string& key, std::string& name, int index) {
  OpenKey k(root, key, reg::KEY_READ);
  if (!k.ok()) return 0;
  if (index < 0 || reg::EnumKey(k.get(), static_cast<uint32_t>(index), &name) != reg::kOk) return 2;
  return kOk;
}

// Any version other than 6 is read as 7. The result is empty when no path is registered, and
// StartAndWait takes an empty program as nothing to start.
std::string CFlashRunner::GetFlashInstallPath(int version) {
  const std::string key = "SOFTWARE\\Macromedia\\Flash\\" + std::string(version == 6 ? "6" : "7") + "\\Installation";
  std::string folder;
  if (CRegValueHelpers().QueryRegValue(reg::HKEY_LOCAL_MACHINE, key, "InstallPath", folder) != kOk) return {};
  return folder + "\\Flash.exe";
}

// Collects the profile keys of ordinary accounts, then takes the first whose folder name begins
// with the current user's name. sid is changed only on success.
bool CFlashRunner::FindUserProfileSid(std::string& sid) {
  const std::string user = platform::process::UserName();
  if (user.empty()) return false;
  std::vector<std::string> profiles;
  std::string name;
  // The limit counts the profiles kept, while i runs over the other keys as well.
  for (int i = 0; profiles.size() < static_cast<size_t>(kMaxProfiles) &&
                  EnumRegSubKey(reg::HKEY_LOCAL_MACHINE, kProfileList, name, i) == kOk;
       ++i)
    if (name.find(kUserSidPrefix) != std::string::npos) profiles.push_back(name);
  CRegValueHelpers setup;
  for (const std::string& profile : profiles) {
    std::string image;
    if (setup.QueryRegValue(reg::HKEY_LOCAL_MACHINE, std::string(kProfileList) + "\\" + profile, "ProfileImagePath",
                            image) != kOk)
      continue;
    // "C:\Documents and Settings\ann.DOMAIN" leaves "ann.DOMAIN", which fits the user "ann";
    // "xann" does not. The comparison respects case.
    const size_t slash = image.rfind('\\');
    const std::string leaf = slash == std::string::npos ? image : image.substr(slash + 1);
    if (leaf.compare(0, user.size(), user) == 0) {
      sid = profile;
      return true;
    }
  }
  return false;
}

// Removes the Flash MX 2004 entries from the user's cache and then opens and closes Flash MX once.
// It returns false when the profile is not found or an entry can't be deleted.
bool CFlashRunner::ResetFlashMx() {
  // The current user's own view of the cache is only looked at.
  std::string name, data;
  for (int i = 0; EnumRegValue(reg::HKEY_CURRENT_USER, kMuiCache, name, data, i) == kOk; ++i) {
  }

  std::string sid;
  if (!FindUserProfileSid(sid)) return false;
  const std::string cache = sid + "\\" + kMuiCache;
  // The names are collected before the first delete, because deleting during the count would move
  // later values to lower indexes and some would be skipped.
  std::vector<std::string> stale;
  for (int i = 0; EnumRegValue(reg::HKEY_USERS, cache, name, data, i) == kOk; ++i)
    if (data == kFlashMx2004) stale.push_back(name);
  for (const std::string& value : stale)
    if (DeleteRegValue(reg::HKEY_USERS, cache, value) != kOk) return false;

  // The result is not used: with Flash MX not installed the path is empty and the cache is still
  // reset.
  RunAndClose(GetFlashInstallPath(6), "", "Macromedia Flash MX", 100);
  return true;
}

bool CFlashRunner::WriteFlashPreferences() {
  std::string sid;
  if (!FindUserProfileSid(sid)) return false;
  const std::string key = sid + "\\Software\\Macromedia\\Flash 7";
  int count = 0;
  // A key that can be opened means the user already has Flash 7 settings, and these must not be
  // overwritten.
  if (QueryRegKeyInfo(reg::HKEY_USERS, key, "Key", &count) == kOk) return true;
  CRegValueHelpers setup;
  const std::string settings = key + "\\Settings";
  // The parent key is made before Settings; a result of 5 from either is taken as failure.
  if (setup.CreateRegKey(reg::HKEY_USERS, key) == 5 || setup.CreateRegKey(reg::HKEY_USERS, settings) == 5) return false;
  for (const Preference& p : kFlash7Settings) setup.SetRegValue(reg::HKEY_USERS, settings, p.name, p.data, p.type);
  return true;
}

}  // namespace quillon
