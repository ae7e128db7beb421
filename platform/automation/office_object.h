// The base of the Office servers' automation objects (spreadsheet, word
// processor, presentation): members added by name get ids of their own
// (from kFirstNamedId up), members whose ids callers fix are added with
// that id; every member raises an injected fault when its name is in the
// application's failing set, as a broken or hung application would.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::office {

inline constexpr DispId kFirstNamedId = 0x10000;

class OfficeObject : public DispatchObject {
 public:
  OfficeObject(std::string className, const std::set<std::string>* failing)
      : DispatchObject(std::move(className)), failing_(failing) {}

 protected:
  void Prop(std::string name, Getter getter, Putter putter = nullptr) {
    PropId(nextId_++, std::move(name), std::move(getter), std::move(putter));
  }
  void PropId(DispId id, std::string name, Getter getter, Putter putter = nullptr) {
    names_[id] = name;
    AddProperty(id, std::move(name), std::move(getter), std::move(putter));
  }
  void Call(std::string name, Method method) { CallId(nextId_++, std::move(name), std::move(method)); }
  void CallId(DispId id, std::string name, Method method) {
    names_[id] = name;
    AddMethod(id, std::move(name), std::move(method));
  }
  void BeforeInvoke(DispId id, InvokeKind kind) override;

 private:
  const std::set<std::string>* failing_;
  std::map<DispId, std::string> names_;
  DispId nextId_ = kFirstNamedId;
};

// A 1-based index argument within 1..count, else kErrorBadIndex.
size_t IndexArgument(const Variant& index, size_t count, const char* what);
// Optional arguments: the value when given, else the fallback.
bool OptionalBool(const std::vector<Variant>& args, size_t i, bool fallback);
int32_t OptionalInt(const std::vector<Variant>& args, size_t i, int32_t fallback);
// The last path component of a path text ("\" or "/" separated).
std::string FileNameOf(const std::string& path);
// The same value for every item, else the null value (a "mixed" read).
Variant Common(const std::vector<Variant>& values);

}  // namespace platform::automation::office
