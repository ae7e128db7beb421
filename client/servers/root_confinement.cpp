/*
 * Finds where a path really leads by resolving its existing part and appending the rest, then
 * compares the result with the root by components.
 */
#include "client/servers/root_confinement.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/fs/fs.h"

namespace velmora::servers {

namespace fsys = std::filesystem;

std::optional<fsys::path> RealPath(std::string_view text) {
  auto native = platform::fs::ToNative(text);
  if (!native || !native->is_absolute()) return std::nullopt;
  fsys::path existing = native->lexically_normal(), rest;
  struct stat st;
  // Moves missing components from the end into rest: with only /srv/web present,
  // /srv/web/new/a.txt leaves "new/a.txt" there.
  while (lstat(existing.c_str(), &st) != 0) {
    if (!existing.has_relative_path()) return std::nullopt;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  std::unique_ptr<char, decltype(&std::free)> real(realpath(existing.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return (fsys::path(real.get()) / rest).lexically_normal();
}

bool ResolvesInside(const fsys::path& realRoot, std::string_view text) {
  if (realRoot.empty()) return false;
  auto real = RealPath(text);
  if (!real) return false;
  // Equal paths give ".", which counts as inside. /srv/website against /srv/web gives
  // "../website", which a comparison of text prefixes would let through.
  auto rel = real->lexically_relative(realRoot);
  return !rel.empty() && *rel.begin() != "..";
}

}  // namespace velmora::servers
