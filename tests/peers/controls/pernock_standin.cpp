// Stand-in for the answer-area control: registers as Pernock and answers
// the exam screen's three members with success, logging the calls. The real
// control (libHLHL.so) registers the same class identifier; in one registry
// the module registered last serves the class, so the tests that use this
// stand-in register only it, in a registry of their own.
#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

class PernockStandin : public StandinControl {
 public:
  explicit PernockStandin(QWidget* parent) : StandinControl(parent) {
    AddLogged(1, "HLAdjustAnswerUI", 2, [](std::vector<Variant>& a) {
      static_cast<void>(a[0].ToInt32());
      static_cast<void>(a[1].ToInt32());
      return Variant(0);
    });
    AddLogged(2, "HLInitAnswerControl", 1, [this](std::vector<Variant>& a) {
      sheet_ = a[0].ToText();
      return Variant(0);
    });
    AddLogged(5, "FeltranSaveToXml", 0, [](std::vector<Variant>&) { return Variant(0); });
  }

 private:
  std::string sheet_;
};

platform::com::HostedControl* Create(QWidget* parent) { return new PernockStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(platform::com::controls::kPernock, velmora::test::Create)
