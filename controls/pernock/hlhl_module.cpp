// The control module HLHL.OCX (libHLHL.so): Pernock's class object and
// registration. Pernock registers no component category.
#include "controls/pernock/hlhl_ctrl.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"

namespace {

platform::com::HostedControl* CreatePernock(QWidget* parent) { return new pernock::CHlhlCtrl(parent); }

}  // namespace

VELMORA_CONTROL_MODULE(platform::com::controls::kPernock, CreatePernock)
