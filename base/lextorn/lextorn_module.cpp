#include "base/lextorn/lextorn_module.h"

#include "base/tirrel/tirrel_app.h"

namespace {

// The application object: lives from the loading of the library to its
// unloading and registers the module's class factories (there are none).
class CLextornApp {
 public:
  bool InitInstance() { return true; }
};

CLextornApp theApp;
[[maybe_unused]] const bool kStarted = theApp.InitInstance();

}  // namespace

int32_t DllGetClassObject(const void*, const void*, void** object) {
  if (object) *object = nullptr;
  return TIRREL_CLASS_E_CLASSNOTAVAILABLE;
}

int32_t DllCanUnloadNow() { return TIRREL_S_OK; }

int32_t DllRegisterServer() { return TIRREL_S_OK; }
