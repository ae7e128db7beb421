// An automation object (IDispatch): members reached by dispatch id or by
// name.
//
// A member is a property (get, put) or a method (call). Servers that the
// system drives number some members with four-character codes: FourCC("docu")
// is the id 'docu' ('d' in the high byte). The id 0 is the default member
// (a collection's Item). Names are looked up without regard to case.
//
// get/put/call throw Error where the real server would fail: an unknown
// member (kErrorMemberNotFound), wrong arguments (kErrorBadParamCount,
// kErrorTypeMismatch), a bad index (kErrorBadIndex) or a failure of the
// server itself (kErrorException). Objects are shared (ObjectPtr); dropping
// the last pointer releases the object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace platform::automation {

using DispId = int32_t;
constexpr DispId kDispIdValue = 0;  // the default member

// The id of a four-character code such as "docu".
constexpr DispId FourCC(const char (&code)[5]) {
  return static_cast<DispId>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                             (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                             (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                             static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}
// "docu" for FourCC("docu"); the decimal number for other ids.
std::string DispIdText(DispId id);

enum class InvokeKind { kMethod, kPropertyGet, kPropertyPut };

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  // The automation class's name ("Application", "ArtLayer"), for messages.
  virtual std::string ClassName() const = 0;
  // GetIDsOfNames: the id of a member name, nullopt when there is none.
  virtual std::optional<DispId> IdOfName(std::string_view name) const = 0;
  // IDispatch::Invoke. A property get may be invoked as a method and the
  // other way round, as automation clients do.
  virtual Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) = 0;

  Variant get(DispId id, const std::vector<Variant>& args = {});
  Variant get(std::string_view name, const std::vector<Variant>& args = {});
  void put(DispId id, const Variant& value);
  void put(std::string_view name, const Variant& value);
  Variant call(DispId id, const std::vector<Variant>& args = {});
  Variant call(std::string_view name, const std::vector<Variant>& args = {});

 private:
  DispId RequireId(std::string_view name) const;
};

// An object whose members are a table filled by its constructor. Properties
// with arguments (indexed) get them in args; a put receives the new value.
class DispatchObject : public Object {
 public:
  using Getter = std::function<Variant(const std::vector<Variant>& args)>;
  using Putter = std::function<void(const Variant& value)>;
  using Method = std::function<Variant(const std::vector<Variant>& args)>;

  explicit DispatchObject(std::string className) : className_(std::move(className)) {}
  // The member table's functions refer to the object itself.
  DispatchObject(const DispatchObject&) = delete;
  DispatchObject& operator=(const DispatchObject&) = delete;

  std::string ClassName() const override { return className_; }
  std::optional<DispId> IdOfName(std::string_view name) const override;
  Variant Invoke(DispId id, InvokeKind kind, const std::vector<Variant>& args) override;

 protected:
  // A property; without a putter it is read-only (a put fails).
  void AddProperty(DispId id, std::string name, Getter getter, Putter putter = nullptr);
  void AddMethod(DispId id, std::string name, Method method);
  // Called before every member; servers raise injected faults here.
  virtual void BeforeInvoke(DispId id, InvokeKind kind) { (void)id, (void)kind; }

 private:
  struct Member {
    DispId id;
    std::string name;
    Getter getter;
    Putter putter;
    Method method;
  };
  const Member* Find(DispId id) const;

  std::string className_;
  std::vector<Member> members_;
};

// Argument helpers for servers: argument i (from 0), or empty when it was
// not passed or was passed as omitted.
const Variant& Argument(const std::vector<Variant>& args, size_t i);
// kErrorBadParamCount unless min <= args.size() <= max.
void RequireArgumentCount(const std::vector<Variant>& args, size_t min, size_t max);

}  // namespace platform::automation
