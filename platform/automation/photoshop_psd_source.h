// The bytes of a PSD file by offset, so that the reader takes the pieces it
// needs (headers, layer records, one row of a channel at a time) and never
// holds a large file whole: bytes already in memory, or an open file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fs/fs.h"

namespace platform::automation::photoshop {

class PsdSource {
 public:
  virtual ~PsdSource() = default;
  virtual uint64_t Size() const = 0;
  // The n bytes at offset into out; false (out empty) when the source ends
  // before them or a read fails.
  virtual bool Read(uint64_t offset, size_t n, std::string& out) = 0;
};

class PsdMemorySource : public PsdSource {
 public:
  explicit PsdMemorySource(std::string_view bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t n, std::string& out) override;

 private:
  std::string_view bytes_;
};

class PsdFileSource : public PsdSource {
 public:
  // Opens the file for reading (others may read and write it meanwhile).
  bool Open(std::string_view path);
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, size_t n, std::string& out) override;

 private:
  fs::File file_;
  uint64_t size_ = 0;
};

}  // namespace platform::automation::photoshop
