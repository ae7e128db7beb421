// Stand-in for the typing control (TarnwickStandin.ocx, same class
// identifier): takes every call the exam screen makes and logs it, so that
// the wrappers' dispatch ids and argument kinds can be read back. It types
// nothing and writes no file; "start enabled" (16) answers 0.
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

class TarnwickStandin : public StandinControl {
 public:
  explicit TarnwickStandin(QWidget* parent) : StandinControl(parent) {
    for (DispId id : {1, 4, 10, 13, 14}) AddLogged(id, "", 0, [](std::vector<Variant>&) { return Variant(); });
    for (DispId id : {2, 3, 5, 6, 12, 15}) AddLogged(id, "", 1, [](std::vector<Variant>&) { return Variant(); });
    AddLogged(16, "", 0, [](std::vector<Variant>&) { return Variant(0); });
  }
};

platform::com::HostedControl* Create(QWidget* parent) { return new TarnwickStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(platform::com::controls::kTarnwick, velmora::test::Create)
