#include "platform/controlhost/module_cache.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform::com {

module::Library* LoadControlModule(std::string_view moduleName, std::string* error) {
  static std::mutex mutex;
  // Keyed by the resolved file, so that a test that moves the program folder
  // gets the module it names.
  static std::map<std::string, std::unique_ptr<module::Library>>* loaded =
      new std::map<std::string, std::unique_ptr<module::Library>>();  // never destroyed: modules stay
  std::optional<std::filesystem::path> file = module::Locate(moduleName);
  if (!file) {
    if (error) *error = "not loaded: " + std::string(moduleName) + " is not in the program folder";
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded->find(file->string());
  if (it != loaded->end()) return it->second.get();
  auto library = std::make_unique<module::Library>();
  if (!library->Load(moduleName)) {
    if (error) *error = library->error();
    return nullptr;
  }
  module::Library* result = library.get();
  loaded->emplace(file->string(), std::move(library));
  return result;
}

}  // namespace platform::com
