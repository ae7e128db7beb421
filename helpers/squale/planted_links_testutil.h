// For tests of every unpacking entry: what a candidate plants where a pack's
// member "m.txt" lands (a link to a file outside, a hard link of it, a link
// to nothing, the landing folder itself a link to a folder outside), and
// whether anything outside changed. The outside files are writable by
// everyone, so that a write through a link would show as root and as nobody.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "helpers/squale/folder_tree_testutil.h"
#include "tests/testkit/temp_root.h"

namespace helpers {

inline constexpr char kMemberBytes[] = "the member's bytes";

struct PlantedLink {
  const char* label;
  // Plants into landing (the folder m.txt lands in) what points at outside.
  std::function<void(const std::filesystem::path& landing, const std::filesystem::path& outside)> plant;
  // The member is then in place (the link replaced); else the unpack is
  // refused and nothing is written.
  bool replaced;
};

inline const std::vector<PlantedLink>& PlantedLinks() {
  namespace sfs = std::filesystem;
  static const std::vector<PlantedLink> cases = {
      {"file link at the member's name",
       [](const sfs::path& landing, const sfs::path& outside) {
         sfs::create_directories(landing);
         sfs::create_symlink(outside / "o.txt", landing / "m.txt");
       },
       true},
      {"hard link at the member's name",
       [](const sfs::path& landing, const sfs::path& outside) {
         sfs::create_directories(landing);
         sfs::create_hard_link(outside / "o.txt", landing / "m.txt");
       },
       true},
      {"link to nothing at the member's name",
       [](const sfs::path& landing, const sfs::path& outside) {
         sfs::create_directories(landing);
         sfs::create_symlink(outside / "new.txt", landing / "m.txt");
       },
       true},
      {"folder link where the member lands",
       [](const sfs::path& landing, const sfs::path& outside) {
         sfs::create_directories(landing.parent_path());
         sfs::create_directory_symlink(outside / "tree", landing);
       },
       false},
  };
  return cases;
}

// The outside folder as the cases expect it before an unpack.
inline void MakeOutside(const std::filesystem::path& outside) {
  velmora::test::WriteFile(outside / "o.txt", "outside");
  velmora::test::WriteFile(outside / "tree" / "t.txt", "tree");
  for (const auto& e : std::filesystem::recursive_directory_iterator(outside))
    std::filesystem::permissions(e.path(), std::filesystem::perms::all);
  std::filesystem::permissions(outside, std::filesystem::perms::all);
}

// "" when the outside folder is as MakeOutside left it and the member is
// where the case expects it, else what is not.
inline std::string CheckPlanted(const PlantedLink& c, const std::filesystem::path& landing,
                                const std::filesystem::path& outside, bool unpacked) {
  namespace sfs = std::filesystem;
  std::string why;
  const std::map<std::string, std::string> kOutside = {{"o.txt", "outside"}, {"tree", "/"}, {"tree/t.txt", "tree"}};
  if (FolderTree(outside) != kOutside) why += "something outside changed; ";
  if (unpacked != c.replaced) why += c.replaced ? "the unpack failed; " : "the unpack passed; ";
  if (c.replaced) {
    const sfs::path member = landing / "m.txt";
    if (sfs::is_symlink(member) || !sfs::is_regular_file(member) || velmora::test::ReadFile(member) != kMemberBytes)
      why += "the member is not in place; ";
    else if (sfs::hard_link_count(member) != 1)
      why += "the member shares its file; ";
  }
  return why;
}

}  // namespace helpers
