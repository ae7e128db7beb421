/*
 * Changes the environment of the test's own process, which programs started later inherit, and
 * restores it in the destructor.
 */
#include "tests/crossing/person_home.h"

#include <cstdlib>

#include "tests/testkit/office_fixture.h"

namespace crossing {

PersonHome::PersonHome(const std::filesystem::path& home) {
  velmora::test::WriteLibreOfficeProfileWithoutTips(home / ".config");
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    // nullopt records that the variable was unset, which the destructor keeps apart from one set
    // to empty text.
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  setenv("HOME", home.c_str(), 1);
}

PersonHome::~PersonHome() {
  for (const auto& [name, value] : saved_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

}  // namespace crossing
