#include "helpers/squale/lzari_coder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/fs/fs.h"

namespace squale {

namespace {
constexpr size_t kStreamBuffer = 64 * 1024;
// The decoder looks 17 bits ahead and the coder drops a last partial byte,
// so a complete code is read at most two bytes past its end; more reads
// mean the code was cut short.
constexpr int kReadsPastEnd = 4;

// After narrowing, [low, high) is widened again by doublings: first while
// low and high - 1 agree in their top bit (that bit is settled), then while
// the interval straddles the middle half (the next bit is not known yet).
// The number of each follows from the bits of low and high - 1 directly.
struct Doublings {
  int settled;    // leading bits that low and high - 1 share; `bits` holds them
  int straddled;  // further doublings around the middle
  uint32_t bits;
};
// low < high <= 2^17.
inline Doublings Renormalize(uint32_t& low, uint32_t& high) {
  uint32_t l = low, h = high - 1;
  int settled = std::min(std::countl_zero((l ^ h) << 15), 17);
  uint32_t bits = settled ? l >> (17 - settled) : 0;
  l = (l << settled) & 0x1FFFF;
  h = ((h << settled) | ((1u << settled) - 1)) & 0x1FFFF;
  // Now l's top bit is 0 and h's is 1; each straddling step drops the bit
  // below, while it is 1 in l and 0 in h.
  int straddled = std::countl_one((l & ~h) << 16);
  if (straddled) {
    l = (l << straddled) & 0xFFFF;
    h = (((h << straddled) | ((1u << straddled) - 1)) & 0xFFFF) | 0x10000;
  }
  low = l;
  high = h + 1;
  return {settled, straddled, bits};
}
}  // namespace

// Buffered byte input over an open file; Get() gives -1 at the end.
class CLzariCoder::Reader {
 public:
  explicit Reader(platform::fs::File& file) : file_(file), buffer_(kStreamBuffer) {}
  int Get() {
    if (pos_ == end_) {
      if (failed_ || atEnd_) return Past();
      int64_t n = file_.Read(buffer_.data(), buffer_.size());
      if (n < 0) failed_ = true;
      if (n <= 0) {
        atEnd_ = true;
        return Past();
      }
      pos_ = 0;
      end_ = static_cast<size_t>(n);
    }
    return buffer_[pos_++];
  }
  bool failed() const { return failed_; }
  int pastEnd() const { return pastEnd_; }

 private:
  int Past() {
    ++pastEnd_;
    return -1;
  }
  platform::fs::File& file_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
  bool atEnd_ = false, failed_ = false;
  int pastEnd_ = 0;
};

// Buffered byte output; a failed write is remembered and later bytes dropped.
class CLzariCoder::Writer {
 public:
  explicit Writer(platform::fs::File& file) : file_(file) { buffer_.reserve(kStreamBuffer); }
  void Put(uint8_t byte) {
    buffer_.push_back(byte);
    if (buffer_.size() == kStreamBuffer) Flush();
  }
  bool Flush() {
    if (!failed_ && !buffer_.empty()) {
      int64_t n = file_.Write(buffer_.data(), buffer_.size());
      if (n != static_cast<int64_t>(buffer_.size())) failed_ = true;
    }
    buffer_.clear();
    return !failed_;
  }
  bool failed() const { return failed_; }

 private:
  platform::fs::File& file_;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

void CLzariCoder::Reset() {
  // The published program keeps these in zero-initialised globals; match
  // comparisons may read ring bytes that were never filled.
  tree_.Clear();
  low_ = 0;
  high_ = kQ4;
  offset_ = 0;
  shifts_ = 0;
  putBits_ = getBits_ = 0;
  putCount_ = getCount_ = 0;
  error_ = Error::kNone;
}

// --- Models -----------------------------------------------------------------

void CLzariCoder::StartModel() {
  symCum_[kChars] = 0;
  for (int sym = kChars; sym >= 1; --sym) {
    int ch = sym - 1;
    charToSym_[ch] = sym;
    symToChar_[sym] = ch;
    symFreq_[sym] = 1;
    symCum_[sym - 1] = symCum_[sym] + symFreq_[sym];
  }
  symFreq_[0] = 0;  // sentinel: never equal to a real frequency
  symToChar_[0] = 0;
  positionCum_[kN] = 0;
  for (int i = kN; i >= 1; --i) positionCum_[i - 1] = positionCum_[i] + 10000 / (i + 200);
}

void CLzariCoder::UpdateModel(int sym) {
  if (symCum_[0] >= kMaxCum) {
    unsigned c = 0;
    for (int i = kChars; i > 0; --i) {
      symCum_[i] = c;
      c += (symFreq_[i] = (symFreq_[i] + 1) >> 1);
    }
    symCum_[0] = c;
  }
  int i = sym;
  while (symFreq_[i] == symFreq_[i - 1]) --i;
  if (i < sym) {
    int chI = symToChar_[i], chSym = symToChar_[sym];
    symToChar_[i] = chSym;
    symToChar_[sym] = chI;
    charToSym_[chI] = sym;
    charToSym_[chSym] = i;
  }
  ++symFreq_[i];
  while (--i >= 0) ++symCum_[i];
}

// --- Encoding -------------------------------------------------------------------

// Appends the low `count` (at most 32) bits, the highest first; whole bytes
// go out.
void CLzariCoder::PutBits(uint32_t bits, int count) {
  putBits_ = (putBits_ << count) | bits;
  putCount_ += count;
  while (putCount_ >= 8) {
    putCount_ -= 8;
    out_->Put(static_cast<uint8_t>(putBits_ >> putCount_));
  }
}

// The bit, then as many opposite bits as were deferred.
void CLzariCoder::Output(int bit) {
  const uint32_t opposite = bit ? 0u : ~0u;
  PutBits(static_cast<uint32_t>(bit), 1);
  for (; shifts_ > 0; shifts_ -= 24) {
    int n = shifts_ < 24 ? shifts_ : 24;
    PutBits(opposite & ((1u << n) - 1), n);
  }
  shifts_ = 0;
}

// Narrows [low, high) to the interval of entry index of a cumulative table
// (cum[index] is its top, cum[index + 1] its bottom) and sends settled bits.
void CLzariCoder::Narrow(const unsigned* cum, int index) {
  const uint32_t range = high_ - low_, total = cum[0];
  high_ = low_ + range * cum[index] / total;
  low_ += range * cum[index + 1] / total;
  const Doublings d = Renormalize(low_, high_);
  if (d.settled) {
    Output(static_cast<int>(d.bits >> (d.settled - 1)));
    PutBits(d.bits & ((1u << (d.settled - 1)) - 1), d.settled - 1);
  }
  shifts_ += d.straddled;
}

void CLzariCoder::EncodeChar(int ch) {
  int sym = charToSym_[ch];
  Narrow(symCum_, sym - 1);
  UpdateModel(sym);
}

void CLzariCoder::EncodePosition(int position) { Narrow(positionCum_, position); }

void CLzariCoder::EncodeEnd() {
  ++shifts_;
  Output(low_ < kQ1 ? 0 : 1);
  PutBits(0, 7);  // a last partial byte is dropped
}

bool CLzariCoder::Encode(Reader& in, Writer& out) {
  in_ = &in;
  out_ = &out;
  StartModel();
  tree_.Init();
  uint8_t* text = tree_.text();
  int s = 0, r = kN - kF;
  for (int i = s; i < r; ++i) text[i] = ' ';
  int len = 0, c;
  for (; len < kF && (c = in.Get()) != -1; ++len) text[r + len] = static_cast<uint8_t>(c);
  for (int i = 1; i <= kF; ++i) tree_.Insert(r - i);
  tree_.Insert(r);
  do {
    int matchLength = std::min(tree_.matchLength(), len);
    if (matchLength <= kThreshold) {
      matchLength = 1;
      EncodeChar(text[r]);
    } else {
      EncodeChar(255 - kThreshold + matchLength);
      EncodePosition(tree_.matchDistance() - 1);
    }
    int i = 0;
    for (; i < matchLength && (c = in.Get()) != -1; ++i) {
      tree_.Delete(s);
      text[s] = static_cast<uint8_t>(c);
      if (s < kF - 1) text[s + kN] = static_cast<uint8_t>(c);
      s = (s + 1) & (kN - 1);
      r = (r + 1) & (kN - 1);
      tree_.Insert(r);
    }
    while (i++ < matchLength) {
      tree_.Delete(s);
      s = (s + 1) & (kN - 1);
      r = (r + 1) & (kN - 1);
      if (--len) tree_.Insert(r);
    }
    if (out.failed() || in.failed()) break;
  } while (len > 0);
  EncodeEnd();
  return !out.failed() && !in.failed();
}

// --- Decoding -------------------------------------------------------------------

// The next `count` bits of the code; bytes are fetched only when needed, and
// past the end of the code they are all ones.
uint32_t CLzariCoder::TakeBits(int count) {
  uint32_t bits = 0;
  while (count > 0) {
    int n = count < 24 ? count : 24;
    while (getCount_ < n) {
      getBits_ = (getBits_ << 8) | static_cast<uint8_t>(in_->Get());
      getCount_ += 8;
    }
    getCount_ -= n;
    bits = (bits << n) | (static_cast<uint32_t>(getBits_ >> getCount_) & ((1u << n) - 1));
    count -= n;
  }
  return bits;
}

// The symbol whose interval holds the code: the first sym >= 1 with
// symCum_[sym] <= x, where x = ((value - low + 1) * total - 1) / range.
// For whole numbers c <= y / range exactly when c * range <= y, so no
// division is needed. Frequent symbols come first, so a scan from the start
// is short; symCum_[kChars] is 0 and ends it.
int CLzariCoder::SearchSym(uint32_t target, uint32_t range) const {
  int sym = 1;
  while (symCum_[sym] * range > target) ++sym;
  return sym;
}

// The same for positions: one less than the first i >= 1 with
// positionCum_[i] <= x (positionCum_[kN] is 0), by a binary search without
// branches.
int CLzariCoder::SearchPos(uint32_t target, uint32_t range) const {
  const unsigned* first = positionCum_ + 1;
  int length = kN;
  while (length > 1) {
    int half = length / 2;
    first = first[half - 1] * range > target ? first + half : first;
    length -= half;
  }
  int i = static_cast<int>(first - positionCum_) + (*first * range > target ? 1 : 0);
  return i - 1;
}

void CLzariCoder::Widen(const unsigned* cum, int index) {
  const uint32_t range = high_ - low_, total = cum[0];
  const uint32_t bottom = range * cum[index + 1] / total;
  high_ = low_ + range * cum[index] / total;
  low_ += bottom;
  offset_ -= bottom;
  // value - low only doubles with low, taking in the next code bit.
  const Doublings d = Renormalize(low_, high_);
  if (int n = d.settled + d.straddled) offset_ = (offset_ << n) | TakeBits(n);
}

// low <= value < high always holds, so offset_ + 1 <= range and every
// product below fits in 32 bits.
int CLzariCoder::DecodeChar() {
  const uint32_t range = high_ - low_;
  int sym = SearchSym((offset_ + 1) * symCum_[0] - 1, range);
  Widen(symCum_, sym - 1);
  int ch = symToChar_[sym];
  UpdateModel(sym);
  return ch;
}

int CLzariCoder::DecodePosition() {
  const uint32_t range = high_ - low_;
  int position = SearchPos((offset_ + 1) * positionCum_[0] - 1, range);
  Widen(positionCum_, position);
  return position;
}

bool CLzariCoder::Decode(Reader& in, Writer& out) {
  in_ = &in;
  out_ = &out;
  uint8_t header[4];
  for (auto& b : header) {
    int c = in.Get();
    if (c == -1) return Fail(Error::kRead);
    b = static_cast<uint8_t>(c);
  }
  uint32_t size = header[0] | header[1] << 8 | header[2] << 16 | static_cast<uint32_t>(header[3]) << 24;
  if (size == 0) return true;
  offset_ = TakeBits(17);  // low is 0
  StartModel();
  uint8_t* text = tree_.text();  // the ring
  for (int i = 0; i < kN - kF; ++i) text[i] = ' ';
  int r = kN - kF;
  for (uint32_t count = 0; count < size;) {
    int c = DecodeChar();
    if (c < 256) {
      out.Put(static_cast<uint8_t>(c));
      text[r++] = static_cast<uint8_t>(c);
      r &= kN - 1;
      ++count;
    } else {
      int i = (r - DecodePosition() - 1) & (kN - 1);
      int j = c - 255 + kThreshold;
      for (int k = 0; k < j && count < size; ++k) {
        c = text[(i + k) & (kN - 1)];
        out.Put(static_cast<uint8_t>(c));
        text[r++] = static_cast<uint8_t>(c);
        r &= kN - 1;
        ++count;
      }
    }
    if (in.failed() || in.pastEnd() > kReadsPastEnd) return Fail(Error::kRead);
    if (out.failed()) return Fail(Error::kWrite);
  }
  return true;
}

// --- Files ------------------------------------------------------------------------

bool CLzariCoder::Fail(Error error) {
  error_ = error;
  return false;
}

bool CLzariCoder::EncodeFile(std::string_view input, std::string_view output) {
  namespace fs = platform::fs;
  Reset();
  fs::File in;
  if (!in.Open(input, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return Fail(Error::kOpenInput);
  // The length is taken at the end of the input, as the published program does.
  int64_t size = in.Seek(0, 2);
  if (size < 0 || in.Seek(0, 0) != 0) return Fail(Error::kRead);
  if (size > static_cast<int64_t>(UINT32_MAX)) return Fail(Error::kTooLarge);
  // Coded beside the output and renamed over it once whole: a process
  // killed while coding never leaves a cut file under the output's name.
  Error failure = Error::kCreateOutput;
  const bool written = fs::WriteFileAtomic(output, [&](fs::File& out) {
    Reader reader(in);
    Writer writer(out);
    uint32_t length = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) writer.Put(static_cast<uint8_t>(length >> (8 * i)));
    bool ok = length == 0 || Encode(reader, writer);
    failure = reader.failed() ? Error::kRead : Error::kWrite;
    return !reader.failed() && writer.Flush() && ok;
  });
  return written || Fail(failure);
}

bool CLzariCoder::DecodeFile(std::string_view input, std::string_view output) {
  namespace fs = platform::fs;
  Reset();
  fs::File in, out;
  if (!in.Open(input, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return Fail(Error::kOpenInput);
  if (!out.Open(output, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return Fail(Error::kCreateOutput);
  Reader reader(in);
  Writer writer(out);
  if (!Decode(reader, writer)) return false;
  if (!writer.Flush()) return Fail(Error::kWrite);
  return true;
}

}  // namespace squale
