// Stand-in for the recording control (HLRecodeWavStandin.ocx, same class
// identifier): logs the file name it is told and records nothing.
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

class HlRecodeWavStandin : public StandinControl {
 public:
  explicit HlRecodeWavStandin(QWidget* parent) : StandinControl(parent) {
    AddLogged(1, "", 1, [](std::vector<Variant>&) { return Variant(); });
  }
};

platform::com::HostedControl* Create(QWidget* parent) { return new HlRecodeWavStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(platform::com::controls::kHlRecodeWav, velmora::test::Create)
