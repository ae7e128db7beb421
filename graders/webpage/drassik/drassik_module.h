// The module frame of Drassik: the three in-process server entries its
// Windows build exported. The library has no class factories, so every
// class identifier is refused and registration changes nothing.
#pragma once

#include <cstdint>

#include "graders/webpage/drassik/drassik_export.h"

extern "C" {

// Always *object = null and CLASS_E_CLASSNOTAVAILABLE (0x80040111).
DRASSIK_API int32_t DllGetClassObject(const void* classId, const void* interfaceId, void** object);
// S_OK (0): no object of the module is alive, so it may be unloaded.
DRASSIK_API int32_t DllCanUnloadNow();
// S_OK (0) whatever the outcome; nothing is written to the registry.
DRASSIK_API int32_t DllRegisterServer();

}
