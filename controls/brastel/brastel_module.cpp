// The Brastel control module: libBrastelCtrl.so ("BrastelCtrl.ocx").
#include "controls/brastel/brastel_ctrl.h"
#include "controls/brastel/mail_page.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"

namespace {

platform::com::HostedControl* Create(QWidget* parent) { return new brastel::CbrastelCtrl(parent); }

}  // namespace

VELMORA_CONTROL_MODULE(platform::com::controls::kBrastel, Create)

// Module unload: the key that Show made goes with the module.
__attribute__((destructor)) static void UnloadBrastel() { brastel::ExitModule(); }

// Authoring mode for the hosting program that prepares questions (its
// "--authoring"); exam pages never call it.
VELMORA_CONTROL_EXPORT void BrastelSetAuthoring(int on) { brastel::Module().authoring = on != 0; }
