// Stand-in for the media player control until the real one exists:
// registers as Sambric and remembers what it was asked to play.
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

class SambricStandin : public StandinControl {
 public:
  explicit SambricStandin(QWidget* parent) : StandinControl(parent) {
    AddLogged(1, "SetFileFlag", 1, [this](std::vector<Variant>& a) { plain_ = a[0].ToBool(); return Variant(); });
    AddLogged(2, "ToPlayFileName", 1, [this](std::vector<Variant>& a) { file_ = a[0].ToText(); return Variant(); });
    AddLogged(4, "SetPlayFlag", 2, [](std::vector<Variant>& a) {
      static_cast<void>(a[0].ToBool());
      static_cast<void>(a[1].ToInt32());
      return Variant();
    });
  }

 private:
  bool plain_ = false;
  std::string file_;
};

platform::com::HostedControl* Create(QWidget* parent) { return new SambricStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(platform::com::controls::kSambric, velmora::test::Create)
