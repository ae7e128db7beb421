/*
 * Shares named memory blocks between processes through POSIX shared memory. PosixName turns a GBK
 * name into an object name that includes a hash of the system root, so processes meet only when
 * they use the same root. Block maps such an object either writable, creating it if needed, or
 * read-only, and releases the mapping when destroyed. ReadText builds on the read-only form.
 */
#include "platform/shm/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::shm {

namespace {

// FNV-1a over the root's path text: stable across processes and runs.
std::string RootTag() {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : fs::SystemRoot().lexically_normal().string()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // 16 hex digits and the NUL.
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(hash));
  return tag;
}

}  // namespace

// Returns "" for a name it cannot use, which callers treat as failure. With the 26 bytes put in
// front, the limit of 220 keeps the result at 246 bytes or less, within the 255 that Linux allows
// for a file name.
std::string PosixName(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return {};
  std::optional<std::string> utf8 = text::GbkToUtf8(name);
  if (!utf8 || utf8->size() > 220) return {};
  return "/velmora." + RootTag() + "." + *utf8;
}

// Only the block that created the object removes its name. Mappings other processes already have
// stay valid after that, but the name can no longer be opened.
Block::~Block() {
  if (addr_) munmap(addr_, size_);
  if (owner_) shm_unlink(name_.c_str());
}

Block::Block(Block&& other) noexcept
    : addr_(std::exchange(other.addr_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      writable_(std::exchange(other.writable_, false)),
      owner_(std::exchange(other.owner_, false)),
      name_(std::move(other.name_)) {}

Block& Block::operator=(Block&& other) noexcept {
  if (this != &other) {
    // Takes over the current mapping and releases it on leaving this scope, after the new one is
    // in place.
    Block old(std::move(*this));
    addr_ = std::exchange(other.addr_, nullptr);
    size_ = std::exchange(other.size_, 0);
    writable_ = std::exchange(other.writable_, false);
    owner_ = std::exchange(other.owner_, false);
    name_ = std::move(other.name_);
  }
  return *this;
}

std::optional<Block> Block::Create(std::string_view name, size_t size) {
  std::string posix = PosixName(name);
  if (posix.empty() || size == 0) return std::nullopt;
  bool created = true;
  // O_EXCL makes creation and the check for an existing object one step, so exactly one process
  // becomes the owner.
  int fd = shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(posix.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) return std::nullopt;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  // Grows an object that is too small but never shrinks one, since others may have the larger size
  // mapped.
  if (ok && static_cast<uint64_t>(st.st_size) < size) ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
  void* addr = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  // The mapping stays valid without the descriptor.
  close(fd);
  if (addr == MAP_FAILED) {
    // An object that existed before belongs to someone else and is left alone.
    if (created) shm_unlink(posix.c_str());
    return std::nullopt;
  }
  Block block;
  block.addr_ = addr;
  block.size_ = size;
  block.writable_ = true;
  block.owner_ = created;
  block.name_ = std::move(posix);
  return block;
}

std::optional<Block> Block::OpenReadOnly(std::string_view name) {
  std::string posix = PosixName(name);
  if (posix.empty()) return std::nullopt;
  int fd = shm_open(posix.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct stat st;
  void* addr = MAP_FAILED;
  // An object has size 0 between its creation and ftruncate; an empty mapping is impossible, so
  // this counts as not available.
  if (fstat(fd, &st) == 0 && st.st_size > 0)
    addr = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (addr == MAP_FAILED) return std::nullopt;
  Block block;
  block.addr_ = addr;
  block.size_ = static_cast<size_t>(st.st_size);
  block.name_ = std::move(posix);
  return block;
}

char* Block::writable() { return writable_ ? static_cast<char*>(addr_) : nullptr; }

std::optional<std::string> ReadText(std::string_view name) {
  std::optional<Block> block = Block::OpenReadOnly(name);
  if (!block) return std::nullopt;
  const char* data = block->data();
  // The length is bounded by the block, so text that fills it without a NUL is not read past its
  // end.
  return std::string(data, strnlen(data, block->size()));
}

}  // namespace platform::shm
