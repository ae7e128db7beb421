// For tests: what the last candidate may leave in the exam folder, one table
// for every path that clears the folder before a candidate starts (a new
// candidate's admission, a moved candidate's photo request), so that both
// follow one rule.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/testkit/small_disk.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/unremovable.h"

namespace client::test {

struct ExamFolderCase {
  const char* label;
  // Leaves the things in the exam folder; what it returns keeps them in
  // place until it goes. nullptr with why when this machine cannot make it.
  std::function<std::shared_ptr<void>(const std::filesystem::path& exam, std::string* why)> leave;
  // Nothing of the last candidate's stays: a candidate may start there.
  bool cleared;
};

inline const std::vector<ExamFolderCase>& ExamFolderCases() {
  namespace sfs = std::filesystem;
  static const std::vector<ExamFolderCase> cases = {
      {"a tree 300 folders deep",
       [](const sfs::path& exam, std::string*) {
         sfs::path deepest = exam / "deep";
         for (int level = 0; level < 300; ++level) deepest /= "d";
         velmora::test::WriteFile(deepest / "left.txt", "the last candidate's");
         return std::make_shared<int>(0);
       },
       true},
      {"an empty folder that cannot itself be removed",
       [](const sfs::path& exam, std::string* why) -> std::shared_ptr<void> {
         sfs::create_directories(exam);
         auto hold = std::make_shared<velmora::test::Unremovable>(exam);
         if (!hold->ok()) return *why = "the folder cannot be held", nullptr;
         return hold;
       },
       true},
      {"a mount point holding the last candidate's files",
       [](const sfs::path& exam, std::string* why) -> std::shared_ptr<void> {
         auto disk = std::make_shared<velmora::test::SmallDisk>();
         if (!disk->Mount(exam, 1 << 20, why)) return nullptr;
         velmora::test::WriteFile(exam / "old" / "KSSJ.TTS", "x");
         return disk;
       },
       true},
      {"a file that cannot be removed",
       [](const sfs::path& exam, std::string* why) -> std::shared_ptr<void> {
         velmora::test::WriteFile(exam / "old" / "KSSJ.TTS", "x");
         auto hold = std::make_shared<velmora::test::Unremovable>(exam / "old" / "KSSJ.TTS");
         if (!hold->ok()) return *why = "the file cannot be held", nullptr;
         return hold;
       },
       false},
      {"a file at the folder's name that cannot be removed",
       [](const sfs::path& exam, std::string* why) -> std::shared_ptr<void> {
         velmora::test::WriteFile(exam, "x");
         auto hold = std::make_shared<velmora::test::Unremovable>(exam);
         if (!hold->ok()) return *why = "the file cannot be held", nullptr;
         return hold;
       },
       false},
  };
  return cases;
}

}  // namespace client::test
