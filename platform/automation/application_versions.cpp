/*
 * Derives CurVer entries for the registered Office servers from the version each
 * default-constructed model carries, then writes the missing ones to the registry. The list is
 * computed afresh on every call, so registering or removing a server changes the next result.
 * Installing walks that same list, one key at a time.
 */
#include "platform/automation/application_versions.h"

#include "platform/automation/excel_model.h"
#include "platform/automation/excel_server.h"
#include "platform/automation/powerpoint_model.h"
#include "platform/automation/powerpoint_server.h"
#include "platform/automation/servers.h"
#include "platform/automation/word_model.h"
#include "platform/automation/word_server.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace platform::automation {

namespace {

// "11.0" → "11": the digits before the first point.
std::string MajorNumber(const std::string& version) {
  size_t digits = 0;
  while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9') ++digits;
  return version.substr(0, digits);
}

bool IsRegistered(const std::string& progId) {
  for (const std::string& id : registeredServers())
    if (text::EqualsNoCase(id, progId)) return true;
  return false;
}

}  // namespace

std::vector<ApplicationVersion> InstalledApplicationVersions() {
  // A freshly started application of each kind reports its version.
  const std::pair<std::string, std::string> applications[] = {
      {word::kWordProgId, word::WordProcessorModel{}.version},
      {excel::kApplicationProgId, excel::SpreadsheetModel{}.version},
      {powerpoint::kApplicationProgId, powerpoint::PresentationAppModel{}.version},
  };
  std::vector<ApplicationVersion> versions;
  for (const auto& [progId, version] : applications) {
    const std::string major = MajorNumber(version);
    // A version that doesn't start with a digit gives an empty major number, which would leave a
    // ProgID ending in a bare point.
    if (major.empty() || !IsRegistered(progId)) continue;
    versions.push_back({progId, progId + "." + major});
  }
  return versions;
}

int32_t InstallApplicationVersions() {
  namespace reg = platform::registry;
  int32_t result = reg::kOk;
  for (const ApplicationVersion& v : InstalledApplicationVersions()) {
    const std::string keyName = v.progId + "\\CurVer";
    reg::HKEY key = 0;
    int32_t rc = reg::CreateKey(reg::HKEY_CLASSES_ROOT, keyName, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &key);
    if (rc == reg::kOk) {
      uint32_t type = 0;
      std::string data;
      rc = reg::QueryValue(key, "", &type, &data);
      // Only the not-found code leads to a write; another query failure leaves the value alone and
      // stays in rc. SetString's result replaces the not-found code, so a value filled in here
      // doesn't count as a failure.
      if (rc == reg::kErrorFileNotFound) rc = reg::SetString(key, "", v.curVer);
      reg::CloseKey(key);
    }
    // Codes 0, 5, 2 for three entries give 5.
    if (rc != reg::kOk && result == reg::kOk) result = rc;
  }
  return result;
}

}  // namespace platform::automation
