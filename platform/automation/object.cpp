/*
 * Turns property reads, property writes and method calls into a single virtual Invoke, and
 * supplies an object that answers it from a table of functions. A member name is first resolved to
 * its id, after which it follows the same path as a call by id. The table object then finds the
 * entry, runs its hook and picks the putter, method or getter. An unresolved name and an unknown
 * id therefore fail at different stages, with different error codes.
 */
#include "platform/automation/object.h"

#include "platform/text/text.h"

namespace platform::automation {

std::string DispIdText(DispId id) {
  uint32_t u = static_cast<uint32_t>(id);
  std::string code;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>((u >> shift) & 0xFF);
    // One unprintable byte makes the whole id decimal: 0 fails on its first byte and gives "0", as
    // does -5, whose high byte is 0xFF.
    if (c < 0x20 || c > 0x7E) return std::to_string(id);
    code += c;
  }
  return code;
}

DispId Object::RequireId(std::string_view name) const {
  std::optional<DispId> id = IdOfName(name);
  if (!id) throw Error(kErrorUnknownName, ClassName() + " has no member " + std::string(name));
  return *id;
}

Variant Object::get(DispId id, const std::vector<Variant>& args) { return Invoke(id, InvokeKind::kPropertyGet, args); }
Variant Object::get(std::string_view name, const std::vector<Variant>& args) { return get(RequireId(name), args); }
void Object::put(DispId id, const Variant& value) { Invoke(id, InvokeKind::kPropertyPut, {value}); }
void Object::put(std::string_view name, const Variant& value) { put(RequireId(name), value); }
Variant Object::call(DispId id, const std::vector<Variant>& args) { return Invoke(id, InvokeKind::kMethod, args); }
Variant Object::call(std::string_view name, const std::vector<Variant>& args) { return call(RequireId(name), args); }

void DispatchObject::AddProperty(DispId id, std::string name, Getter getter, Putter putter) {
  // The null method marks the entry as a property; Invoke tells the two sorts apart by it.
  members_.push_back({id, std::move(name), std::move(getter), std::move(putter), nullptr});
}

void DispatchObject::AddMethod(DispId id, std::string name, Method method) {
  members_.push_back({id, std::move(name), nullptr, nullptr, std::move(method)});
}

const DispatchObject::Member* DispatchObject::Find(DispId id) const {
  // With duplicate ids the first one added wins. The pointer returned goes stale when another
  // member is added.
  for (const Member& m : members_)
    if (m.id == id) return &m;
  return nullptr;
}

std::optional<DispId> DispatchObject::IdOfName(std::string_view name) const {
  for (const Member& m : members_)
    if (text::EqualsNoCase(m.name, name)) return m.id;
  return std::nullopt;
}

Variant DispatchObject::Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) {
  const Member* m = Find(id);
  if (!m) throw Error(kErrorMemberNotFound, ClassName() + " has no member " + DispIdText(id));
  // Runs after the lookup, so an unknown id never reaches the hook, but before the read-only and
  // argument checks. An override must not add members, since m points into the table.
  BeforeInvoke(id, kind);
  if (kind == InvokeKind::kPropertyPut) {
    if (!m->putter) throw Error(kErrorMemberNotFound, ClassName() + "." + m->name + " cannot be set");
    RequireArgumentCount(args, 1, 1);
    m->putter(args[0]);
    return {};
  }
  // The kind is not consulted here, so a get also runs a method and a call also reads a property.
  if (m->method) return m->method(args);
  return m->getter(args);
}

const Variant& Argument(const std::vector<Variant>& args, size_t i) {
  // Static because a reference to it is returned and must outlive the call.
  static const Variant kEmpty;
  if (i >= args.size() || args[i].IsMissing()) return kEmpty;
  return args[i];
}

void RequireArgumentCount(const std::vector<Variant>& args, size_t min, size_t max) {
  if (args.size() < min || args.size() > max)
    throw Error(kErrorBadParamCount, "wrong number of arguments: " + std::to_string(args.size()));
}

}  // namespace platform::automation
