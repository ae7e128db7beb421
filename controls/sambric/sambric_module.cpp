// The Sambric control module: libSambric.so ("Sambric.ocx").
#include "controls/sambric/sambric_ctrl.h"
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"

namespace {

// Makes a new control at each call and returns a raw pointer, so the host decides how long it
// lives.
platform::com::HostedControl* Create(QWidget* parent) { return new sambric::CSambricCtrl(parent); }

}  // namespace

VELMORA_CONTROL_MODULE(platform::com::controls::kSambric, Create)
