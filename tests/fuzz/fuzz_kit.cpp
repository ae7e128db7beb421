#include "tests/fuzz/fuzz_kit.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace velmora::fuzz {

namespace fsys = std::filesystem;

namespace {

fsys::path& RootPath() {
  static fsys::path root;
  return root;
}

// The drives handed out since the root was made.
std::string& UsedDrives() {
  static std::string used;
  return used;
}

pid_t& Owner() {
  static pid_t owner = 0;
  return owner;
}

void RemoveRoot() {
  // Only the process that made the root removes it (a forked child that
  // inherits the handler leaves it to its parent).
  if (RootPath().empty() || Owner() != getpid()) return;
  std::error_code ec;
  for (auto it = fsys::recursive_directory_iterator(RootPath(), ec); !ec && it != fsys::recursive_directory_iterator();
       it.increment(ec))
    fsys::permissions(it->path(), fsys::perms::owner_all, fsys::perm_options::add, ec);
  fsys::remove_all(RootPath(), ec);
}

// Answers every message box as if no one pressed a key, and keeps none: the
// process's recording default would grow from input to input, and its
// growing (a vector's reallocations) would make the same input take
// different paths.
class AnsweringSink : public platform::ui::MessageSink {
 public:
  int Show(std::string_view, std::string_view, uint32_t flags) override { return platform::ui::DefaultAnswer(flags); }
};

}  // namespace

const fsys::path& Root() {
  fsys::path& root = RootPath();
  if (root.empty()) {
    if (const char* given = std::getenv("VELMORA_FUZZ_ROOT"); given != nullptr && *given != '\0') {
      // A campaign's runs share one root that outlives them (made once,
      // removed by the campaign), so no run pays for making and removing it.
      root = given;
      std::error_code ec;
      fsys::create_directories(root, ec);
    } else {
      std::string tmpl = (fsys::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
      if (!mkdtemp(tmpl.data())) std::abort();
      root = tmpl;
      Owner() = getpid();
      std::atexit(RemoveRoot);
    }
    platform::fs::SetSystemRoot(root);
    platform::fs::EnsureSystemLayout();
    platform::registry::ResetForTests();
  }
  return root;
}

fsys::path Drive(char letter) {
  std::string d = "drive_";
  d += static_cast<char>(letter | 0x20);
  fsys::path folder = Root() / d;
  if (UsedDrives().find(d.back()) == std::string::npos) UsedDrives() += d.back();
  std::error_code ec;
  fsys::create_directories(folder, ec);
  return folder;
}

namespace {

void EmptyDrives() {
  if (UsedDrives().empty()) return;
  for (char letter : UsedDrives()) {
    const fsys::path folder = Root() / (std::string("drive_") + letter);
    std::error_code ec;
    std::vector<fsys::path> entries;
    for (const auto& entry : fsys::directory_iterator(folder, ec)) entries.push_back(entry.path());
    for (const auto& entry : entries) RemoveFile(entry);
  }
  platform::fs::EnsureSystemLayout();
}

}  // namespace

void BeginInput() {
  static AnsweringSink answering;
  platform::ui::SetMessageSink(&answering);
  EmptyDrives();
}

void EndInput() { EmptyDrives(); }

void WriteFile(const fsys::path& path, std::string_view bytes) {
  std::error_code ec;
  fsys::create_directories(path.parent_path(), ec);
  // A file a previous input left read-only must not stop this one.
  fsys::permissions(path, fsys::perms::owner_read | fsys::perms::owner_write, fsys::perm_options::add, ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemoveFile(const fsys::path& path) {
  std::error_code ec;
  fsys::permissions(path, fsys::perms::owner_all, fsys::perm_options::add, ec);
  fsys::remove_all(path, ec);
}

std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::string_view rest = AsText(data, size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += kPartSeparator;
    joined += parts[i];
  }
  return joined;
}

}  // namespace velmora::fuzz
