/*
 * Runs a control module's registration entry in this process, or builds the command line for
 * having the separate tool do it. registerServer and unregisterServer differ only in the entry
 * name they give CallEntry, which goes from path to module name, loaded library, entry address and
 * HRESULT, and returns at the first step that fails with that step's status. RegsvrCommand starts
 * nothing itself.
 */
#include "platform/controlhost/register_server.h"

#include <cstdio>

#include "platform/controlhost/control_module.h"
#include "platform/controlhost/module_cache.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::com {

namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text::EqualsNoCase(text.substr(text.size() - tail.size()), tail);
}

RegsvrResult Fail(RegsvrStatus status, std::string message, HRESULT hr = E_FAIL) {
  return RegsvrResult{status, hr, std::move(message)};
}

RegsvrResult CallEntry(std::string_view path, const char* entry) {
  const std::string name = ModuleNameOfFile(path);
  if (name.empty()) return Fail(RegsvrStatus::kBadArguments, "no control file named");
  std::string error;
  module::Library* library = LoadControlModule(name, &error);
  if (!library) return Fail(RegsvrStatus::kLoadFailed, "LoadLibrary(\"" + std::string(path) + "\") failed: " + error);
  auto function = library->Function<DllRegisterServerFn>(entry);
  if (!function)
    return Fail(RegsvrStatus::kEntryMissing,
                std::string(path) + " was loaded, but the " + entry + " entry point was not found.");
  const HRESULT hr = function();
  if (!Succeeded(hr)) {
    char code[16];
    // The cast prints the bit pattern instead of a negative number: E_FAIL gives 0x80004005, ten
    // characters plus the terminator.
    std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(hr));
    return Fail(RegsvrStatus::kServerFailed, std::string(entry) + " in " + std::string(path) + " failed. Return code was: " + code, hr);
  }
  return RegsvrResult{RegsvrStatus::kOk, hr, std::string(entry) + " in " + std::string(path) + " succeeded."};
}

}  // namespace

std::string ModuleNameOfFile(std::string_view path) {
  std::vector<std::string> parts = fs::SplitPath(path);
  if (parts.empty()) return {};
  std::string name = parts.back();
  // More than 6 characters means something stands between "lib" and ".so": libFeltran.so has 13,
  // so 13 - 6 = 7 are taken from offset 3, giving Feltran.
  if (name.size() > 6 && text::EqualsNoCase(std::string_view(name).substr(0, 3), "lib") && EndsWithNoCase(name, ".so"))
    name = name.substr(3, name.size() - 6);
  else if (EndsWithNoCase(name, ".ocx") || EndsWithNoCase(name, ".dll"))
    name.resize(name.size() - 4);
  if (name == "." || name == ".." || name.back() == ':') return {};
  return name;
}

RegsvrResult registerServer(std::string_view path) { return CallEntry(path, "DllRegisterServer"); }

RegsvrResult unregisterServer(std::string_view path) { return CallEntry(path, "DllUnregisterServer"); }

std::vector<std::string> RegsvrCommand(std::string_view path, bool unregister) {
  std::vector<std::string> argv{(fs::ProgramFolder() / kRegsvrProgram).string()};
  if (unregister) argv.push_back("/u");
  argv.push_back("/s");
  argv.emplace_back(path);
  return argv;
}

}  // namespace platform::com
