// The module frame of Lextorn: the application object, built when the
// library loads, and the three in-process server entries. The library has
// no class factories, so every class identifier is refused and
// registration changes nothing. (The Windows build's version block with
// "OLESelfRegister" has no counterpart in an ELF library.)
#pragma once

#include <cstdint>

#include "base/lextorn/lextorn_export.h"

extern "C" {

// Always *object = null and CLASS_E_CLASSNOTAVAILABLE (0x80040111).
LEXTORN_API int32_t DllGetClassObject(const void* classId, const void* interfaceId, void** object);
// S_OK (0): no object of the module is alive, so it may be unloaded.
LEXTORN_API int32_t DllCanUnloadNow();
// S_OK (0) whatever the outcome; nothing is written to the registry.
LEXTORN_API int32_t DllRegisterServer();

}
