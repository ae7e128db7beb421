/*
 * Lets a named member fail on demand before it runs, and holds small helpers for the servers'
 * members: reading index and optional arguments, cutting a path to its last part, and merging one
 * value over several items.
 */
#include "platform/automation/office_object.h"

#include "platform/fs/fs.h"

namespace platform::automation::office {

void OfficeObject::BeforeInvoke(DispId id, InvokeKind kind) {
  (void)kind;
  // The set is borrowed and read at each invocation, so a name added to it later takes effect on
  // the next call.
  if (!failing_ || failing_->empty()) return;
  auto it = names_.find(id);
  if (it != names_.end() && failing_->count(it->second))
    throw Error(kErrorException, ClassName() + "." + it->second + ": the application failed");
}

size_t IndexArgument(const Variant& index, size_t count, const char* what) {
  int32_t i = index.ToInt32();
  // The test for i < 1 comes first, so a negative index never reaches the cast, which would turn
  // it into a huge number. With count 3, index 3 gives 2, while 0 and 4 throw.
  if (i < 1 || static_cast<size_t>(i) > count) throw Error(kErrorBadIndex, std::string("no ") + what + " " + std::to_string(i));
  return static_cast<size_t>(i - 1);
}

bool OptionalBool(const std::vector<Variant>& args, size_t i, bool fallback) {
  const Variant& v = Argument(args, i);
  return v.IsEmpty() ? fallback : v.ToBool();
}

int32_t OptionalInt(const std::vector<Variant>& args, size_t i, int32_t fallback) {
  const Variant& v = Argument(args, i);
  return v.IsEmpty() ? fallback : v.ToInt32();
}

std::string FileNameOf(const std::string& path) {
  std::vector<std::string> parts = fs::SplitPath(path);
  return parts.empty() ? path : parts.back();
}

Variant Common(const std::vector<Variant>& values) {
  if (values.empty()) return Variant::Null();
  for (const Variant& v : values)
    if (!(v == values.front())) return Variant::Null();
  return values.front();
}

}  // namespace platform::automation::office
