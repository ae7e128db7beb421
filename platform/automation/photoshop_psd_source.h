// The bytes of a PSD file by offset, so that the reader takes the pieces it
// needs (headers, layer records, one row of a channel at a time) and never
// holds a large file whole: bytes already in memory, or an open file.
// No piece is larger than kMaxRead: a read of more is refused, so that no
// size a file declares makes the reader allocate beyond that.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"

namespace platform::automation::photoshop {

class PsdSource {
 public:
  static constexpr size_t kMaxRead = size_t{16} << 20;

  virtual ~PsdSource() = default;
  virtual uint64_t Size() const = 0;
  // The n bytes at offset into out; false (out empty) when the source ends
  // before them, n is above kMaxRead or a read fails.
  virtual bool Read(uint64_t offset, size_t n, std::string& out) = 0;
  // The first offset at or after offset that may hold a non-zero byte
  // (Size() when none): a hole of a sparse file reads as zeros.
  virtual uint64_t DataFrom(uint64_t offset) { return offset; }
};

class PsdMemorySource : public PsdSource {
 public:
  explicit PsdMemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t n, std::string& out) override;

 private:
  std::string_view bytes_;
};

// Small reads (records, row counts, short rows) come from a window of the
// file read ahead, so that walking many small records costs few calls.
class PsdFileSource : public PsdSource {
 public:
  // Opens the file for reading (others may read and write it meanwhile).
  bool Open(std::string_view path);
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, size_t n, std::string& out) override;
  uint64_t DataFrom(uint64_t offset) override;

 private:
  static constexpr size_t kWindow = 64 << 10;
  bool ReadAt(uint64_t offset, char* data, size_t n);

  fs::File file_;
  uint64_t size_ = 0;
  std::string window_;
  uint64_t windowStart_ = 0;
};

}  // namespace platform::automation::photoshop
