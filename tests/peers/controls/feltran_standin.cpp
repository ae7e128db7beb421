// Stand-in for the rich-text editor control until the real one exists:
// registers as Feltran and keeps its content as one text (the RTF as given)
// with a selection, enough for the callers' round trips.
#include <algorithm>

#include "platform/controlhost/control_module.h"
#include "platform/controlhost/system_controls.h"
#include "tests/peers/controls/standin_control.h"

namespace velmora::test {
namespace {

// Selection offsets are byte positions in content_, with end_ exclusive and start_ == end_ meaning
// a bare caret.
class FeltranStandin : public StandinControl {
 public:
  explicit FeltranStandin(QWidget* parent) : StandinControl(parent) {
    AddLogged(1, "GetRtf", 1, [this](std::vector<Variant>& a) { a[0] = Variant(content_); return Variant(0); });
    // A text that is empty or does not begin with '{' is refused with 2 and content_ stays as it
    // was; testing for empty first keeps rtf[0] valid.
    AddLogged(2, "SetRtf", 1, [this](std::vector<Variant>& a) {
      std::string rtf = a[0].ToText();
      if (rtf.empty() || rtf[0] != '{') return Variant(2);
      content_ = std::move(rtf);
      return Variant(0);
    });
    // Works on its arguments alone: the joined text replaces the first one and content_ is not
    // touched.
    AddLogged(5, "AppendRtf", 2, [](std::vector<Variant>& a) {
      a[0] = Variant(a[0].ToText() + a[1].ToText());
      return Variant(true);
    });
    AddLogged(6, "ShowRuler", 1, [this](std::vector<Variant>& a) { ruler_ = a[0].ToBool(); return Variant(); });
    AddLogged(7, "ShowToolbar", 1, [this](std::vector<Variant>& a) { toolbar_ = a[0].ToBool(); return Variant(); });
    AddLogged(11, "SetReadOnly", 1, [this](std::vector<Variant>& a) { readOnly_ = a[0].ToBool(); return Variant(); });
    AddLogged(14, "ClearRtf", 0, [this](std::vector<Variant>&) { content_.clear(); return Variant(); });
    AddLogged(17, "SetBkGnd", 1, [this](std::vector<Variant>& a) { background_ = a[0].ToInt32(); return Variant(); });
    // The selected text goes back through the argument slot. With content "{abc}" and selection 1
    // to 4 it is "abc".
    AddLogged(18, "GetSelTxt", 1, [this](std::vector<Variant>& a) {
      a[0] = Variant(content_.substr(start_, end_ - start_));
      return Variant();
    });
    AddLogged(19, "InsertTxt", 1, [this](std::vector<Variant>& a) {
      const std::string text = a[0].ToText();
      content_.replace(start_, end_ - start_, text);
      // The caret lands behind the new text: "xy" put over 1 to 4 of "{abc}" gives "{xy}" with
      // both offsets at 3.
      start_ = end_ = start_ + text.size();
      return Variant();
    });
    AddLogged(20, "SetSel", 2, [this](std::vector<Variant>& a) {
      // A negative position means the end of the text and larger ones are cut to it, so (0, -1)
      // selects everything.
      const auto clamp = [this](int32_t v) { return std::min<size_t>(v < 0 ? content_.size() : v, content_.size()); };
      start_ = clamp(a[0].ToInt32());
      // A reversed pair collapses to a caret at the start: (4, 1) becomes 4 to 4, which keeps end_
      // - start_ from wrapping below zero.
      end_ = std::max(start_, clamp(a[1].ToInt32()));
      return Variant();
    });
    AddLogged(21, "FindText", 1, [this](std::vector<Variant>& a) {
      // The search begins at the first byte whatever the selection is, and does not move the
      // selection.
      const size_t at = content_.find(a[0].ToText());
      return Variant(at == std::string::npos ? -1 : static_cast<int32_t>(at));
    });
  }

 private:
  std::string content_;
  size_t start_ = 0, end_ = 0;
  bool ruler_ = true, toolbar_ = true, readOnly_ = false;
  int32_t background_ = 0xFFFFFF;
};

platform::com::HostedControl* Create(QWidget* parent) { return new FeltranStandin(parent); }

}  // namespace
}  // namespace velmora::test

VELMORA_CONTROL_MODULE(platform::com::controls::kFeltran, velmora::test::Create)
