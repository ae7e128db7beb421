/*
 * Answers the server entries with fixed codes and no state; a refused class request also nulls the
 * caller's pointer.
 */
#include "graders/webpage/drassik/drassik_module.h"

#include "base/tirrel/tirrel_app.h"

int32_t DllGetClassObject(const void*, const void*, void** object) {
  if (object) *object = nullptr;
  return TIRREL_CLASS_E_CLASSNOTAVAILABLE;
}

int32_t DllCanUnloadNow() { return TIRREL_S_OK; }

int32_t DllRegisterServer() { return TIRREL_S_OK; }
