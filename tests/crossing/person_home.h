// The person's home for the programs a test starts on its screen: HOME is
// a folder of the test's own with LibreOffice's profile, its tips switched
// off so that no dialog of its own comes between the keys and the
// document, and the XDG folders are unset so that they follow HOME. The
// variables come back as they were when the object goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace crossing {

class PersonHome {
 public:
  explicit PersonHome(const std::filesystem::path& home);
  ~PersonHome();
  PersonHome(const PersonHome&) = delete;
  PersonHome& operator=(const PersonHome&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace crossing
