// A control as its host sees it: a widget with a dispatch table.
//
// Every method of a control has a dispatch id (and a name, for listings and
// lookups); invoke calls it with automation Variant arguments. A "text
// reference" argument is a text Variant in args that the method may replace,
// so callers read args back after the call. invoke returns:
//  - nullopt when the control has no member with that id ("not handled");
//  - an error Variant with the HRESULT when the member failed (wrong
//    argument count or kind, or the control's own failure);
//  - otherwise the member's result (an empty Variant for "no result").
// Nothing is thrown out of invoke. Controls live on the UI thread.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace platform::com {

using automation::DispId;
using automation::Variant;

class HostedControl : public QWidget {
 public:
  using Method = std::function<Variant(std::vector<Variant>& args)>;
  struct Member {
    DispId id;
    std::string name;
  };

  explicit HostedControl(QWidget* parent = nullptr);
  ~HostedControl() override;

  std::optional<Variant> invoke(DispId id, std::vector<Variant>& args);
  std::optional<Variant> invoke(DispId id, std::vector<Variant>&& args = {}) { return invoke(id, args); }

  // The id of a member name (compared without regard to case).
  std::optional<DispId> IdOfName(std::string_view name) const;
  // The members in the order the control added them.
  std::vector<Member> Members() const;

  // The class identifier the host created the control for ("" when made
  // directly); a placeholder has no members.
  const std::string& clsid() const { return clsid_; }
  void SetClsid(std::string clsid) { clsid_ = std::move(clsid); }
  bool IsPlaceholder() const { return placeholder_; }
  void SetPlaceholder(bool placeholder) { placeholder_ = placeholder; }

 protected:
  // A member; a later one with the same id replaces it.
  void AddMethod(DispId id, std::string name, Method method);

 private:
  struct Entry {
    Member member;
    Method method;
  };
  std::vector<Entry> members_;
  std::string clsid_;
  bool placeholder_ = false;
};

}  // namespace platform::com
