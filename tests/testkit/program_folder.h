// A program folder of a test's own: the build's program folder seen through
// links, with copies of the files the test's code writes there, so that no
// other test sees them changed. The shared folder is restored at the end.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace velmora::test {

class OwnProgramFolder {
 public:
  // Makes `folder` (created) the program folder; every file of the shared
  // one is linked, each name in `written` copied (or left out where the
  // shared folder has none).
  OwnProgramFolder(const std::filesystem::path& folder, const std::set<std::string>& written);
  ~OwnProgramFolder();
  OwnProgramFolder(const OwnProgramFolder&) = delete;
  OwnProgramFolder& operator=(const OwnProgramFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path shared_;
  std::filesystem::path folder_;
};

}  // namespace velmora::test
