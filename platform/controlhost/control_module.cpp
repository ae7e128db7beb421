/*
 * Writes and removes the registry entries of a control module and answers requests for its class
 * object. The entries a module exports pass in its ControlClassInfo, from which the key paths and
 * most values are built. Registration runs in groups, type library and interfaces first, then
 * classes, then categories, and stops at the first write that fails; the result code tells which
 * group it was. Keys written before a failure stay in place. The host later reads the
 * InprocServer32 value written here to find the module.
 */
#include "platform/controlhost/control_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/controlhost/clsid.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace platform::com {

namespace reg = platform::registry;

namespace {

// Dispatch-only interfaces are marshalled by the standard dispatch proxy.
constexpr const char kDispatchProxy[] = "{00020420-0000-0000-C000-000000000046}";
constexpr size_t kCategoryDescriptionMax = 127;

// Sets one REG_SZ value of HKEY_CLASSES_ROOT\path (created as needed);
// name "" is the key's default value.
bool Put(const std::string& path, std::string_view name, std::string_view value) {
  reg::HKEY key = 0;
  if (reg::CreateKey(reg::HKEY_CLASSES_ROOT, path, reg::REG_OPTION_NON_VOLATILE, reg::KEY_WRITE, &key) != reg::kOk)
    return false;
  const bool ok = reg::SetString(key, name, value) == reg::kOk;
  reg::CloseKey(key);
  return ok;
}

// For keys whose mere presence carries the meaning, such as Control or an implemented category; no
// value is set.
bool PutKey(const std::string& path) {
  reg::HKEY key = 0;
  if (reg::CreateKey(reg::HKEY_CLASSES_ROOT, path, reg::REG_OPTION_NON_VOLATILE, reg::KEY_WRITE, &key) != reg::kOk)
    return false;
  reg::CloseKey(key);
  return true;
}

// Removes a tree; one that is not there is no failure.
bool Remove(const std::string& path) {
  // Counting a missing tree as removed lets unregistration finish after a registration that
  // stopped halfway.
  const int32_t rc = reg::DeleteTree(reg::HKEY_CLASSES_ROOT, path);
  return rc == reg::kOk || rc == reg::kErrorFileNotFound;
}

// Values count as well as subkeys. A key that cannot be opened or queried gives false, so the
// caller goes on to Remove, which accepts a missing key.
bool HasSubKeys(const std::string& path) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, path, reg::KEY_READ, &key) != reg::kOk) return false;
  reg::KeyInfo info;
  const bool some = reg::QueryInfoKey(key, &info) == reg::kOk && (info.subKeys > 0 || info.values > 0);
  reg::CloseKey(key);
  return some;
}

std::string Folder(std::string_view modulePath) {
  return std::filesystem::path(std::string(modulePath)).parent_path().string();
}

// The first max bytes of a GBK text, never ending inside a character.
std::string CutGbk(std::string_view text, size_t max) {
  // Walks from the start, because a GBK trail byte can look like a lead byte when seen alone. With
  // max 127 and 64 double-byte characters, end reaches 126 after 63 of them; the next would make
  // 128, so 126 bytes are kept.
  size_t end = 0;
  while (end < text.size()) {
    // A lead byte at the very end has no partner and counts as one byte, which keeps end within
    // the text.
    const size_t step = text::IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > max) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}

bool RegisterInterface(const char* iid, const char* name, const ControlClassInfo& info) {
  const std::string key = std::string("Interface\\") + iid;
  return Put(key, "", name) && Put(key + "\\ProxyStubClsid", "", kDispatchProxy) &&
         Put(key + "\\ProxyStubClsid32", "", kDispatchProxy) && Put(key + "\\TypeLib", "", info.typeLib) &&
         Put(key + "\\TypeLib", "Version", "1.0");
}

bool RegisterTypeLib(const ControlClassInfo& info, std::string_view modulePath) {
  const std::string version = std::string("TypeLib\\") + info.typeLib + "\\1.0";
  return Put(version, "", info.typeLibName) && Put(version + "\\0\\win32", "", modulePath) &&
         Put(version + "\\FLAGS", "", "0") && Put(version + "\\HELPDIR", "", Folder(modulePath)) &&
         RegisterInterface(info.dispatchIid, info.dispatchName, info) &&
         RegisterInterface(info.eventIid, info.eventName, info);
}

bool RegisterClasses(const ControlClassInfo& info, std::string_view modulePath) {
  const std::string progId = info.progId;
  const std::string cls = std::string("CLSID\\") + info.clsid;
  char misc[16];
  // MiscStatus\1 holds the flags as decimal text, unlike the locale name below, which is
  // hexadecimal.
  std::snprintf(misc, sizeof misc, "%u", static_cast<unsigned>(info.miscStatus));
  bool ok = Put(progId, "", info.typeName) && Put(progId + "\\CLSID", "", info.clsid) &&
            Put(cls, "", info.typeName) && Put(cls + "\\ProgID", "", progId) &&
            Put(cls + "\\InprocServer32", "", modulePath) &&
            Put(cls + "\\InprocServer32", "ThreadingModel", "Apartment") &&
            Put(cls + "\\ToolboxBitmap32", "", std::string(modulePath) + ", 1") &&
            Put(cls + "\\MiscStatus", "", "0") && Put(cls + "\\MiscStatus\\1", "", misc) &&
            Put(cls + "\\TypeLib", "", info.typeLib) && Put(cls + "\\Version", "", "1.0") &&
            PutKey(cls + "\\Control");
  // The property page is optional, and its keys are written only once the control's own keys are
  // complete.
  if (ok && info.pageClsid) {
    const std::string page = std::string("CLSID\\") + info.pageClsid;
    ok = Put(page, "", info.pageName) && Put(page + "\\InprocServer32", "", modulePath) &&
         Put(page + "\\InprocServer32", "ThreadingModel", "Apartment");
  }
  return ok;
}

}  // namespace

HRESULT RegisterComponentCategory(std::string_view catid, std::string_view description) {
  std::optional<std::string> id = CanonicalGuid(catid);
  if (!id) return E_FAIL;
  char locale[16];
  // The value's name is the locale in hexadecimal: 1033 is 4 * 256 + 9, so "409".
  std::snprintf(locale, sizeof locale, "%x", static_cast<unsigned>(kCategoryLocale));
  return Put("Component Categories\\" + *id, locale, CutGbk(description, kCategoryDescriptionMax)) ? S_OK : E_FAIL;
}

// Both identifiers are made canonical before they enter the path, so the entry lands below the
// same class key that registration wrote. A malformed one gives E_FAIL before anything is written.
HRESULT RegisterControlInCategory(std::string_view clsid, std::string_view catid) {
  std::optional<std::string> cls = CanonicalGuid(clsid);
  std::optional<std::string> id = CanonicalGuid(catid);
  if (!cls || !id) return E_FAIL;
  return PutKey("CLSID\\" + *cls + "\\Implemented Categories\\" + *id) ? S_OK : E_FAIL;
}

HRESULT RegisterControlModule(const ControlClassInfo& info, std::string_view modulePath) {
  if (!RegisterTypeLib(info, modulePath)) return SELFREG_E_TYPELIB;
  if (!RegisterClasses(info, modulePath)) return SELFREG_E_CLASS;
  // Both category descriptions are written before the class is listed under either category, so a
  // failed description leaves no listing behind.
  if (info.safeForScripting && !Succeeded(RegisterComponentCategory(kCatidSafeForScripting, info.scriptingDescription)))
    return SELFREG_E_CLASS;
  if (info.safeForInitializing &&
      !Succeeded(RegisterComponentCategory(kCatidSafeForInitializing, info.initializingDescription)))
    return SELFREG_E_CLASS;
  if (info.safeForScripting && !Succeeded(RegisterControlInCategory(info.clsid, kCatidSafeForScripting)))
    return SELFREG_E_CLASS;
  if (info.safeForInitializing && !Succeeded(RegisterControlInCategory(info.clsid, kCatidSafeForInitializing)))
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT UnregisterControlModule(const ControlClassInfo& info) {
  const std::string lib = std::string("TypeLib\\") + info.typeLib;
  reg::HKEY key = 0;
  // Opening the version key is the test for being registered. Remove could not tell, since it
  // reports success for a missing tree.
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, lib + "\\1.0", reg::KEY_READ, &key) != reg::kOk) return SELFREG_E_TYPELIB;
  reg::CloseKey(key);
  // The version key must go first, or HasSubKeys would always find it. If "2.0" also exists below
  // the library, the library key stays; if "1.0" was alone, the emptied key is removed too.
  if (!Remove(lib + "\\1.0") || (!HasSubKeys(lib) && !Remove(lib)) ||
      !Remove(std::string("Interface\\") + info.dispatchIid) || !Remove(std::string("Interface\\") + info.eventIid))
    return SELFREG_E_TYPELIB;
  if (!Remove(info.progId) || !Remove(std::string("CLSID\\") + info.clsid) ||
      (info.pageClsid && !Remove(std::string("CLSID\\") + info.pageClsid)))
    return SELFREG_E_CLASS;
  return S_OK;
}

// Finds the file whose loaded image contains address, so a caller must pass something defined in
// its own module; the entry macro passes its module-local class object. An address in no loaded
// object gives "".
std::string ModulePathOf(const void* address) {
  Dl_info where{};
  if (!dladdr(address, &where) || !where.dli_fname) return {};
  std::error_code ec;
  // The loader may report a relative name, which would stop working from another current folder.
  // If it cannot be made absolute, the reported name is used as it is.
  std::filesystem::path path = std::filesystem::absolute(where.dli_fname, ec);
  return text::Utf8ToGbkLossy(ec ? std::string(where.dli_fname) : path.string());
}

// Both identifiers are compared in canonical form, so braces and letter case in the request make
// no difference. A null or malformed request is refused like a foreign class, with *out null. On
// success *out points at the caller's own object, not a copy, so it must not be freed and is valid
// only as long as that object.
HRESULT ServeClassObject(const ClassObject& object, const char* clsid, const ClassObject** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::optional<std::string> wanted = clsid ? CanonicalGuid(clsid) : std::nullopt;
  std::optional<std::string> own = CanonicalGuid(object.info->clsid);
  if (!wanted || !own || *wanted != *own) return CLASS_E_CLASSNOTAVAILABLE;
  *out = &object;
  return S_OK;
}

}  // namespace platform::com
