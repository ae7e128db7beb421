// Big-endian reading of PSD data with every read bounds-checked: a read
// past the end sets the reader's failed flag and gives zeros, so parsing
// code checks ok() once at the points where it matters.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::automation::photoshop {

class PsdBytes {
 public:
  explicit PsdBytes(std::string_view data) : data_(data) {}

  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  bool AtEnd() const { return !ok_ || pos_ >= data_.size(); }
  void Fail() { ok_ = false; }

  std::string_view Take(size_t n) {
    if (!ok_ || n > data_.size() - pos_) {
      ok_ = false;
      return {};
    }
    std::string_view part = data_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  void Skip(size_t n) { Take(n); }
  uint8_t U8() { return static_cast<uint8_t>(Number(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Number(2)); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Number(8); }
  double F64() {
    uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A sub-reader over the next n bytes; this reader moves past them.
  PsdBytes Sub(size_t n) {
    std::string_view part = Take(n);
    PsdBytes sub(part);
    if (!ok_) sub.ok_ = false;
    return sub;
  }

 private:
  uint64_t Number(size_t n) {
    std::string_view b = Take(n);
    uint64_t value = 0;
    for (char c : b) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  }

  std::string_view data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace platform::automation::photoshop
