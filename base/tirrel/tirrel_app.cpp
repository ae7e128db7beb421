#include "base/tirrel/tirrel_app.h"

#include "platform/ui/ui.h"

namespace {

bool g_failSocketStartup = false;

// Sockets need no start-up on Linux; the hook stands for a failing stack.
bool StartSockets() { return !g_failSocketStartup; }

}  // namespace

CTirrelApp::CTirrelApp() { InitInstance(); }

CTirrelApp::~CTirrelApp() {}

bool CTirrelApp::InitInstance() {
  if (!StartSockets()) {
    platform::ui::MessageBox("Windows 通信端口初始化失败。", "Tirrel", platform::ui::MB_OK);
    m_Started = false;
    return false;
  }
  // The library registers no class factories.
  m_Started = true;
  return true;
}

namespace {
// Built after the library-wide pool and error flag.
CTirrelApp g_TirrelApp __attribute__((init_priority(102)));
}  // namespace

CTirrelApp* CTirrelApp::GetApp() { return &g_TirrelApp; }

int32_t DllGetClassObject(const void*, const void*, void** object) {
  if (object) *object = nullptr;
  return TIRREL_CLASS_E_CLASSNOTAVAILABLE;
}

int32_t DllCanUnloadNow() { return TIRREL_S_OK; }

int32_t DllRegisterServer() { return TIRREL_S_OK; }

namespace tirrel::testing {
void FailSocketStartup(bool fail) { g_failSocketStartup = fail; }
}  // namespace tirrel::testing
