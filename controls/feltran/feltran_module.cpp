// The module's entries: Feltran registers and serves the Feltran class.
#include "controls/feltran/feltran_ctrl.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"

namespace {
platform::com::HostedControl* CreateFeltran(QWidget* parent) { return new feltran::CFeltranCtrl(parent); }
}  // namespace

VELMORA_CONTROL_MODULE(platform::com::controls::kFeltran, CreateFeltran)
