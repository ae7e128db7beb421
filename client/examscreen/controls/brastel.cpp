/*
 * Turns the web-mail wrapper's methods into calls by dispatch id through the base class, which
 * records the status. Texts only go in: nothing is copied back to the caller's strings.
 */
#include "client/examscreen/controls/brastel.h"

#include "platform/automation/error.h"
#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CBrastel::GetClsid() const { return platform::com::controls::kBrastel.clsid; }

void CBrastel::Show() { Call(kShow); }

void CBrastel::display() { Call(kDisplay); }

bool CBrastel::account(const std::string& zh, const std::string& mm) {
  std::vector<Variant> args{Variant(zh), Variant(mm)};
  return CallBool(kAccount, args);
}

std::string CBrastel::GetName(const std::string& pt) {
  std::vector<Variant> args{Variant(pt)};
  const std::optional<Variant> result = InvokeHelper(kGetName, args);
  // An answer of another kind counts as no domain, although GetLastStatus then still reads S_OK.
  if (!result || result->type() != platform::automation::VariantType::kText) return {};
  return result->ToText();
}

void CBrastel::Register() { Call(kRegister); }

}  // namespace velmora::examscreen
