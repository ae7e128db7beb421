// LZARI: LZ77 over a 4096-byte ring with adaptive arithmetic coding of the
// symbols, as the published 1989 program codes it, file to file.
//
// Coded file: the input's length as uint32 little-endian, then the code
// (absent for an empty input). The position model is fixed at start-up (the
// weight of position i is 10000 / (i + 200)); only the symbol model adapts.
// Reading past the end of the code yields set bits, as in the published
// program; a code that runs out by more than a few bytes is a read error.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/lzss/lzss_match_tree.h"

namespace platform::fs {
class File;
}

namespace squale {

class CLzariCoder {
 public:
  enum class Error { kNone, kOpenInput, kCreateOutput, kRead, kWrite, kTooLarge };

  // Each opens the input for reading, creates the output, codes and closes
  // both; false on any error (error() says which). One use per call.
  // EncodeFile replaces its output atomically (platform::fs::WriteFileAtomic):
  // it codes into a file beside it and renames that over it once whole.
  bool EncodeFile(std::string_view input, std::string_view output);
  bool DecodeFile(std::string_view input, std::string_view output);
  Error error() const { return error_; }

 private:
  static constexpr int kN = lzss::LzssMatchTree::N;                  // ring size
  static constexpr int kF = lzss::LzssMatchTree::F;                  // longest match
  static constexpr int kThreshold = lzss::LzssMatchTree::THRESHOLD;  // longest match sent as literals
  static constexpr int kChars = 256 - kThreshold + kF;  // 314 symbols
  static constexpr uint32_t kQ1 = 1u << 15, kQ2 = 2 * kQ1, kQ3 = 3 * kQ1, kQ4 = 4 * kQ1;
  static constexpr unsigned kMaxCum = kQ1 - 1;

  class Reader;
  class Writer;

  void Reset();
  bool Fail(Error error);
  void StartModel();
  void UpdateModel(int sym);

  void PutBits(uint32_t bits, int count);
  void Output(int bit);
  void Narrow(const unsigned* cum, int index);
  void EncodeChar(int ch);
  void EncodePosition(int position);
  void EncodeEnd();
  bool Encode(Reader& in, Writer& out);

  uint32_t TakeBits(int count);
  int SearchSym(uint32_t target, uint32_t range) const;
  int SearchPos(uint32_t target, uint32_t range) const;
  void Widen(const unsigned* cum, int index);
  int DecodeChar();
  int DecodePosition();
  bool Decode(Reader& in, Writer& out);

  // Ring and match tree (the decoder uses the ring alone).
  lzss::LzssMatchTree tree_;
  // Models.
  int charToSym_[kChars], symToChar_[kChars + 1];
  unsigned symFreq_[kChars + 1], symCum_[kChars + 1], positionCum_[kN + 1];
  // Arithmetic coder: every product range * frequency fits in 32 bits
  // (range <= 2^17, totals < 2^15). The decoder keeps value - low.
  uint32_t low_, high_, offset_;
  int shifts_;
  // Bit buffers: the low `count` bits are waiting.
  uint64_t putBits_, getBits_;
  int putCount_, getCount_;
  Reader* in_ = nullptr;
  Writer* out_ = nullptr;
  Error error_ = Error::kNone;
};

}  // namespace squale
