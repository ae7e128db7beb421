// The common part of the test stand-ins for controls: every member call is
// written into a call log that tests read through the extra member
// kCallLog: an array with one array per call, [dispatch id, arguments as
// they arrived...].
#pragma once

#include <string>
#include <vector>

#include "platform/controlhost/hosted_control.h"

namespace velmora::test {

using platform::com::DispId;
using platform::com::Variant;

class StandinControl : public platform::com::HostedControl {
 public:
  static constexpr DispId kCallLog = 0x7F000001;

  explicit StandinControl(QWidget* parent);

 protected:
  // A member whose calls are logged (before it runs) and whose argument
  // count is checked.
  void AddLogged(DispId id, std::string name, size_t argumentCount, Method method);

 private:
  std::vector<Variant> log_;
};

// The text of argument i, or of an empty argument.
std::string TextArgument(const std::vector<Variant>& args, size_t i);

}  // namespace velmora::test
