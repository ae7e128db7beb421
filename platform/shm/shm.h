// Named shared memory: POSIX shm_open("/<name>") + mmap.
//
// Windows drops a named mapping when its last handle closes; POSIX cannot
// count handles, so the creator removes the name when its Block is
// destroyed. Readers open read-only and change nothing. Names are GBK texts
// without "/" (stored as UTF-8 like file names); blocks are readable and
// writable by this user only.
//
// A name lives inside its system root, as a Windows name lives inside its
// session: the POSIX name carries a hash of the root, so two installations,
// or two test runs with roots of their own, never meet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::shm {

class Block {
 public:
  Block() = default;
  ~Block();
  Block(Block&& other) noexcept;
  Block& operator=(Block&& other) noexcept;
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // Creates (or opens for writing, when it exists) a block of size bytes,
  // zero-filled when new; an existing smaller block grows to size. Only a
  // block this call created is removed by the destructor. nullopt for size
  // 0 or a bad name.
  static std::optional<Block> Create(std::string_view name, size_t size);
  // Opens an existing block read-only; nullopt when it does not exist.
  static std::optional<Block> OpenReadOnly(std::string_view name);

  const char* data() const { return static_cast<const char*>(addr_); }
  char* writable();  // nullptr for a read-only block
  size_t size() const { return size_; }

 private:
  void* addr_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
  bool owner_ = false;
  std::string name_;
};

// "/velmora.<root hash>.<name>" as shm_open takes it, or "" for a name it
// cannot take (empty, holding "/" or NUL, not GBK, too long).
std::string PosixName(std::string_view name);

// The NUL-terminated text at the start of the block (bounded by its size);
// nullopt when the block does not exist.
std::optional<std::string> ReadText(std::string_view name);

}  // namespace platform::shm
