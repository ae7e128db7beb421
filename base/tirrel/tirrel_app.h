// The module frame of Tirrel: the application object, built when the
// library is loaded (after the library-wide pool and error flag) and
// destroyed when it is unloaded, and the in-process server entries.
//
// Linux cannot refuse a library's load from inside it: when the sockets
// start-up fails, InitInstance shows "Windows 通信端口初始化失败。" and the
// application object reports that it did not start (IsStarted false).
// The library has no class factories: DllGetClassObject refuses every class
// identifier, DllRegisterServer changes nothing and returns 0.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CTirrelApp {
 public:
  CTirrelApp();
  ~CTirrelApp();
  CTirrelApp& operator=(const CTirrelApp&) { return *this; }

  // Sockets start-up (always available on Linux); false, after the message,
  // when it fails.
  bool InitInstance();
  bool IsStarted() const { return m_Started; }

  // The application object of the loaded library.
  static CTirrelApp* GetApp();

 private:
  bool m_Started = false;
};

// HRESULT values of the server entries.
enum : int32_t {
  TIRREL_S_OK = 0,
  TIRREL_S_FALSE = 1,
  TIRREL_CLASS_E_CLASSNOTAVAILABLE = static_cast<int32_t>(0x80040111u),
};

extern "C" {
TIRREL_API int32_t DllGetClassObject(const void* clsid, const void* iid, void** object);
TIRREL_API int32_t DllCanUnloadNow();
TIRREL_API int32_t DllRegisterServer();
}

namespace tirrel::testing {
// Makes the next sockets start-up fail (test hook for the failure path).
TIRREL_API void FailSocketStartup(bool fail);
}  // namespace tirrel::testing
