// The frame every control module shares: what it registers and its exports.
//
// A control module is a shared library (lib<Name>.so in the program folder)
// serving one control class. VELMORA_CONTROL_MODULE(info, create) gives it
// the four extern "C" entries:
//   DllCanUnloadNow()                  S_FALSE: widgets may still live.
//   DllGetClassObject(clsid, &object)  the class object (info and factory)
//                                      for the module's class identifier,
//                                      else CLASS_E_CLASSNOTAVAILABLE.
//   DllRegisterServer()                RegisterControlModule with the
//                                      module's own file.
//   DllUnregisterServer()              UnregisterControlModule.
//
// Registration writes into HKEY_CLASSES_ROOT of the registry store, as a
// self-registering control does on Windows:
//   TypeLib\{lib}\1.0 (type library name), its "0\win32" (module file),
//     FLAGS "0" and HELPDIR (module folder); Interface\{iid} for the dispatch
//     and event interfaces (dispatch-only: proxy {00020420-…}, TypeLib,
//     Version "1.0").                        Failure: SELFREG_E_TYPELIB.
//   <ProgID> (type name) with CLSID; CLSID\{clsid} (type name) with ProgID,
//     InprocServer32 (module file, ThreadingModel "Apartment"),
//     ToolboxBitmap32 ("<module>, 1"), MiscStatus "0" and MiscStatus\1
//     (decimal), TypeLib, Version "1.0", Control; CLSID\{page} (page name)
//     with InprocServer32.                     Failure: SELFREG_E_CLASS.
//   When the class asks for them, in this order: the safe-for-scripting and
//     safe-for-initialising category descriptions (Component
//     Categories\{catid}, value "409", cut to 127 bytes) and the control's
//     Implemented Categories\{catid} for both.  Failure: SELFREG_E_CLASS.
// Unregistration removes the type library's version key (and the library
// key when nothing else is below it; a type library that is not registered
// is SELFREG_E_TYPELIB), the two interface keys, the ProgID, the class key
// and the page's class key with everything below them. Category
// descriptions stay: other controls may use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/controlhost/com_result.h"
#include "platform/controlhost/hosted_control.h"

namespace platform::com {

inline constexpr const char kCatidSafeForScripting[] = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr const char kCatidSafeForInitializing[] = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
inline constexpr const char kSafeForScriptingDescription[] = "Controls that are safely scriptable";
inline constexpr const char kSafeForInitializingDescription[] = "Controls safely initializable from persistent data";
// The locale the descriptions are registered in (1033, English).
inline constexpr uint32_t kCategoryLocale = 1033;

// Everything a control module registers for its one control class. Texts
// are GBK; identifiers in canonical form.
struct ControlClassInfo {
  const char* controlClass;  // the implementing class, for messages
  const char* clsid;
  const char* progId;
  const char* typeName;  // the class's type name (string 1)
  uint32_t miscStatus;
  const char* typeLib;
  const char* typeLibName;
  const char* dispatchIid;
  const char* dispatchName;
  const char* eventIid;
  const char* eventName;
  const char* pageClsid;  // the property page; nullptr for none
  const char* pageName;   // its type name (string 2)
  bool safeForScripting = false;
  bool safeForInitializing = false;
  const char* scriptingDescription = kSafeForScriptingDescription;
  const char* initializingDescription = kSafeForInitializingDescription;
};

// What DllGetClassObject hands out: the class and its factory.
struct ClassObject {
  const ControlClassInfo* info;
  HostedControl* (*create)(QWidget* parent);
};

HRESULT RegisterControlModule(const ControlClassInfo& info, std::string_view modulePath);
HRESULT UnregisterControlModule(const ControlClassInfo& info);

// Registers a category description (cut to 127 bytes, never inside a
// double-byte character) in the locale 1033.
HRESULT RegisterComponentCategory(std::string_view catid, std::string_view description);
// Lists the class among the implementers of the category.
HRESULT RegisterControlInCategory(std::string_view clsid, std::string_view catid);

// The native path of the shared object that holds address (dladdr).
std::string ModulePathOf(const void* address);

// Entry types, for the host and the registration tool.
using DllGetClassObjectFn = HRESULT (*)(const char* clsid, const ClassObject** object);
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllCanUnloadNowFn = HRESULT (*)();

}  // namespace platform::com

#define VELMORA_CONTROL_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the module's entries for `info` (a ControlClassInfo) and `create`
// (HostedControl* (QWidget* parent)).
#define VELMORA_CONTROL_MODULE(info, create)                                                              \
  namespace {                                                                                             \
  const ::platform::com::ClassObject velmoraClassObject{&(info), (create)};                               \
  }                                                                                                       \
  VELMORA_CONTROL_EXPORT ::platform::com::HRESULT DllCanUnloadNow() { return ::platform::com::S_FALSE; } \
  VELMORA_CONTROL_EXPORT ::platform::com::HRESULT DllGetClassObject(                                      \
      const char* clsid, const ::platform::com::ClassObject** object) {                                  \
    return ::platform::com::ServeClassObject(velmoraClassObject, clsid, object);                          \
  }                                                                                                       \
  VELMORA_CONTROL_EXPORT ::platform::com::HRESULT DllRegisterServer() {                                   \
    /* A module-local object names this file, whatever the process exports. */                            \
    return ::platform::com::RegisterControlModule((info), ::platform::com::ModulePathOf(&velmoraClassObject)); \
  }                                                                                                       \
  VELMORA_CONTROL_EXPORT ::platform::com::HRESULT DllUnregisterServer() {                                 \
    return ::platform::com::UnregisterControlModule(info);                                                \
  }

namespace platform::com {
// DllGetClassObject's body: the object when clsid names its class.
HRESULT ServeClassObject(const ClassObject& object, const char* clsid, const ClassObject** out);
}  // namespace platform::com
