/*
 * Swaps the program folder that platform::fs reports for a test's own during the object's life:
 * the constructor remembers the folder in force, and the destructor puts that one back.
 */
#include "tests/testkit/program_folder.h"

#include "platform/fs/fs.h"

namespace velmora::test {

namespace fsys = std::filesystem;

OwnProgramFolder::OwnProgramFolder(const fsys::path& folder, const std::set<std::string>& written)
    : shared_(platform::fs::ProgramFolder()), folder_(folder) {
  fsys::create_directories(folder_);
  for (const fsys::directory_entry& entry : fsys::directory_iterator(shared_)) {
    const fsys::path name = entry.path().filename();
    if (!written.count(name.string()))
      fsys::create_symlink(entry.path(), folder_ / name);
    else if (entry.is_regular_file())
      fsys::copy_file(entry.path(), folder_ / name);
  }
  // Switched only once the folder is filled, so an exception from the loop leaves the program
  // folder as it was.
  platform::fs::SetProgramFolder(folder_);
}

OwnProgramFolder::~OwnProgramFolder() { platform::fs::SetProgramFolder(shared_); }

}  // namespace velmora::test
