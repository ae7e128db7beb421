/*
 * Keeps a control's members in one vector that is searched front to back. AddMethod fills it;
 * invoke finds an id, runs the stored callable on the caller's own vector and turns exceptions
 * into error Variants. A replaced member keeps its position, so Members lists ids by first
 * addition.
 */
#include "platform/controlhost/hosted_control.h"

#include <exception>

#include "platform/automation/error.h"
#include "platform/text/text.h"

namespace platform::com {

HostedControl::HostedControl(QWidget* parent) : QWidget(parent) {}

HostedControl::~HostedControl() = default;

void HostedControl::AddMethod(DispId id, std::string name, Method method) {
  for (Entry& e : members_) {
    if (e.member.id == id) {
      e = Entry{{id, std::move(name)}, std::move(method)};
      return;
    }
  }
  members_.push_back(Entry{{id, std::move(name)}, std::move(method)});
}

std::optional<Variant> HostedControl::invoke(DispId id, std::vector<Variant>& args) {
  for (Entry& e : members_) {
    if (e.member.id != id) continue;
    // A failing member reports its code as the caller would see it from
    // IDispatch::Invoke; the host's caller decides what to do with it.
    try {
      // Whatever the method wrote into args before throwing stays there for the caller.
      return e.method(args);
    } catch (const automation::Error& error) {
      return Variant::Error(error.code());
    } catch (const std::exception&) {
      return Variant::Error(automation::kErrorException);
    }
  }
  return std::nullopt;
}

// Ids are unique but names need not be: of two equal names the first in the vector wins.
std::optional<DispId> HostedControl::IdOfName(std::string_view name) const {
  for (const Entry& e : members_)
    if (text::EqualsNoCase(e.member.name, name)) return e.member.id;
  return std::nullopt;
}

std::vector<HostedControl::Member> HostedControl::Members() const {
  std::vector<Member> out;
  for (const Entry& e : members_) out.push_back(e.member);
  return out;
}

}  // namespace platform::com
