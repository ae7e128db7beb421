// The image-editor members of CQuestionBrowserEnv: a prepared preferences
// file in the paper folder, and the editor's registry setting pointing at
// that folder.
#include <cstring>

#include "client/examscreen/browser/question_browser_env.h"
#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/text/blank_text.h"
#include "platform/time/clock.h"

namespace velmora::examscreen {
namespace {

namespace reg = platform::registry;

// One way of preparing the preferences: templateName is read from the program folder and keeps
// that name as a working copy in the paper folder, prefsName is the file made from that copy.
struct PrefsVersion {
  const char* version;
  const char* templateName;
  const char* prefsName;
  long driveOffset;  // -1: copied unchanged
  int registryVersion;
};
// "CS" and "00" produce the same preferences file and use the same registry key; they differ in
// the template and in whether the drive letter is written. "CS3" and "03" pair up likewise.
constexpr PrefsVersion kVersions[] = {
    {"CS", "AdobePhotoshopCS预置.psp", "Adobe Photoshop CS 预置.psp", 0x1A11, 8},
    {"CS3", "AdobePhotoshopCS3Prefs.psp", "Adobe Photoshop CS3 Prefs.psp", 0x21F9, 10},
    {"00", "Adobe Photoshop CS 预置_0.psp", "Adobe Photoshop CS 预置.psp", -1, 8},
    {"03", "Adobe Photoshop CS3 Prefs_0.psp", "Adobe Photoshop CS3 Prefs.psp", -1, 10},
};

const char* SettingsKey(int version) {
  return version == 8 ? "Software\\Adobe\\Photoshop\\8.0" : version == 10 ? "Software\\Adobe\\Photoshop\\10.0" : nullptr;
}

// "SettingsFilePath" (at most 255 bytes), tried twice.
bool ReadSettingsPath(reg::HKEY key, std::string* path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    char buffer[256] = {};
    // Set again for each attempt, because the query takes the buffer size in and hands the value's
    // length back in the same variable.
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    // A registry string may be stored without its closing null, so the length is bounded by size
    // as well as by the first null.
    if (reg::QueryValueEx(key, "SettingsFilePath", &type, buffer, &size) == reg::kOk && type == reg::REG_SZ) {
      *path = std::string(buffer, strnlen(buffer, size));
      return true;
    }
  }
  return false;
}

// Removes a file; false when it is still there.
bool Removed(const std::string& path) {
  // The outcome is judged by looking again, not by the delete's result; a file that never existed
  // counts as removed.
  if (platform::fs::Exists(path)) platform::fs::DeleteFile(path);
  return !platform::fs::Exists(path);
}

}  // namespace

bool CQuestionBrowserEnv::SetupPhotoshopPrefs(const std::string& paperFolder, const std::string& questionFolder,
                                              const std::string& sectionP, const std::string& programFolder) {
  // Comes before the early returns, so the editor is ended even for a question with an empty
  // section P.
  platform::process::TerminateByName("Photoshop.exe");
  if (sectionP.empty()) return true;
  if (sectionP.find("Photoshoplog") == std::string::npos) return false;
  // The version is everything after the first "=", trimmed: "Photoshoplog = 03 " gives "03".
  // Without "=" it is empty, matches no row and the call fails.
  const size_t eq = sectionP.find('=');
  const std::string version(eq == std::string::npos
                                ? std::string_view()
                                : platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(
                                      std::string_view(sectionP).substr(eq + 1))));
  const std::string questionPath = JoinFolder(paperFolder, questionFolder);
  // The drive is the first character of the joined path: "D:\KS\EXAM" gives 'D'.
  const char drive = questionPath.empty() ? 'C' : questionPath[0];
  const PrefsVersion* row = nullptr;
  for (const PrefsVersion& v : kVersions) {
    if (version == v.version) row = &v;
  }
  if (!row) return false;
  const std::string prefs = JoinFolder(paperFolder, row->prefsName);
  if (!Removed(prefs)) return false;
  const std::string source = JoinFolder(programFolder, row->templateName);
  const std::string copy = JoinFolder(paperFolder, row->templateName);
  if (!Removed(copy)) return false;
  if (!platform::fs::CopyFile(source, copy, false)) return false;
  // Cleared before the preferences are made from the copy, and so that a read-only flag does not
  // hinder Removed on the next run.
  platform::fs::SetAttributes(copy, platform::fs::GetAttributes(copy) & ~platform::fs::kAttrReadOnly);
  if (row->driveOffset < 0) {
    if (!platform::fs::CopyFile(copy, prefs, false)) return false;
  } else {
    std::string data;
    // A template too short for the drive letter is not a template.
    if (!platform::fs::ReadWholeFile(copy, data) || data.size() <= static_cast<size_t>(row->driveOffset)) return false;
    // Offset 0x1A11 is 6673, so the check above demands at least 6674 bytes; the one byte is
    // overwritten and the length stays the same.
    data[static_cast<size_t>(row->driveOffset)] = drive;
    if (!platform::fs::WriteFileAtomic(prefs, data)) return false;
  }
  platform::time::Sleep(30);
  if (!platform::fs::Exists(prefs)) return false;
  // Last, so a failure in any earlier step leaves the editor's setting as it was.
  return SetPhotoshopSettingsPath(paperFolder, row->registryVersion);
}

// Changes an existing setting but does not create one: when the value cannot be read, nothing is
// written and the result is false. A value already equal to folder is left alone; a new one is
// read back before it counts as done.
bool CQuestionBrowserEnv::SetPhotoshopSettingsPath(const std::string& folder, int version) {
  const char* keyPath = SettingsKey(version);
  reg::HKEY key = 0;
  if (!keyPath || reg::OpenKey(reg::HKEY_CURRENT_USER, keyPath, reg::KEY_ALL_ACCESS, &key) != reg::kOk) return false;
  std::string current;
  bool done = ReadSettingsPath(key, &current);
  if (done && current != folder) {
    done = reg::SetString(key, "SettingsFilePath", folder) == reg::kOk && ReadSettingsPath(key, &current) &&
           current == folder;
  }
  reg::CloseKey(key);
  return done;
}

}  // namespace velmora::examscreen
