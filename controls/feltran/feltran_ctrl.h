#pragma once
#include "platform/controlhost/hosted_control.h"
namespace feltran {
class CFeltranCtrl : public platform::com::HostedControl {
 public:
  explicit CFeltranCtrl(QWidget* parent) : HostedControl(parent) {}
};
}  // namespace feltran
