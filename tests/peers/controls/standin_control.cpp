/*
 * Wraps each member added through AddLogged so that a call is first copied into log_, then checked
 * for its argument count, and then run. Tests fetch log_ through kCallLog.
 */
#include "tests/peers/controls/standin_control.h"

#include "platform/automation/object.h"

namespace velmora::test {

StandinControl::StandinControl(QWidget* parent) : HostedControl(parent) {
  // Added with plain AddMethod, so reading the log does not add an entry to it.
  AddMethod(kCallLog, "StandinCallLog", [this](std::vector<Variant>&) { return Variant(log_); });
}

void StandinControl::AddLogged(DispId id, std::string name, size_t argumentCount, Method method) {
  AddMethod(id, std::move(name), [this, id, argumentCount, method = std::move(method)](std::vector<Variant>& args) {
    std::vector<Variant> call{Variant(static_cast<int32_t>(id))};
    call.insert(call.end(), args.begin(), args.end());
    // Logging comes before the count check, so a call with the wrong number of arguments still
    // shows up.
    log_.emplace_back(std::move(call));
    platform::automation::RequireArgumentCount(args, argumentCount, argumentCount);
    return method(args);
  });
}

std::string TextArgument(const std::vector<Variant>& args, size_t i) {
  return i < args.size() ? args[i].ToText() : std::string();
}

}  // namespace velmora::test
