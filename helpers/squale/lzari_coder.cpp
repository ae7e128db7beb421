#include "helpers/squale/lzari_coder.h"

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
  std::memset(text_, 0, sizeof text_);
  std::memset(lson_, 0, sizeof lson_);
  std::memset(rson_, 0, sizeof rson_);
  std::memset(dad_, 0, sizeof dad_);
  matchPosition_ = matchLength_ = 0;
  low_ = 0;
  high_ = kQ4;
  value_ = 0;
  shifts_ = 0;
  putBuffer_ = 0;
  putMask_ = 128;
  getBuffer_ = 0;
  getMask_ = 0;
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

// --- Match tree ---------------------------------------------------------------

void CLzariCoder::InitTree() {
  for (int i = kN + 1; i <= kN + 256; ++i) rson_[i] = kNil;
  for (int i = 0; i < kN; ++i) dad_[i] = kNil;
}

void CLzariCoder::InsertNode(int r) {
  int cmp = 1;
  const uint8_t* key = &text_[r];
  int p = kN + 1 + key[0];
  rson_[r] = lson_[r] = kNil;
  matchLength_ = 0;
  for (;;) {
    if (cmp >= 0) {
      if (rson_[p] != kNil) {
        p = rson_[p];
      } else {
        rson_[p] = r;
        dad_[r] = p;
        return;
      }
    } else {
      if (lson_[p] != kNil) {
        p = lson_[p];
      } else {
        lson_[p] = r;
        dad_[r] = p;
        return;
      }
    }
    int i = 1;
    for (; i < kF; ++i) {
      cmp = key[i] - text_[p + i];
      if (cmp != 0) break;
    }
    if (i > kThreshold) {
      int distance = (r - p) & (kN - 1);
      if (i > matchLength_) {
        matchPosition_ = distance;
        if ((matchLength_ = i) >= kF) break;
      } else if (i == matchLength_ && distance < matchPosition_) {
        matchPosition_ = distance;
      }
    }
  }
  // Full match: r takes p's place in the tree.
  dad_[r] = dad_[p];
  lson_[r] = lson_[p];
  rson_[r] = rson_[p];
  dad_[lson_[p]] = r;
  dad_[rson_[p]] = r;
  if (rson_[dad_[p]] == p)
    rson_[dad_[p]] = r;
  else
    lson_[dad_[p]] = r;
  dad_[p] = kNil;
}

void CLzariCoder::DeleteNode(int p) {
  if (dad_[p] == kNil) return;
  int q;
  if (rson_[p] == kNil) {
    q = lson_[p];
  } else if (lson_[p] == kNil) {
    q = rson_[p];
  } else {
    q = lson_[p];
    if (rson_[q] != kNil) {
      do q = rson_[q];
      while (rson_[q] != kNil);
      rson_[dad_[q]] = lson_[q];
      dad_[lson_[q]] = dad_[q];
      lson_[q] = lson_[p];
      dad_[lson_[p]] = q;
    }
    rson_[q] = rson_[p];
    dad_[rson_[p]] = q;
  }
  dad_[q] = dad_[p];
  if (rson_[dad_[p]] == p)
    rson_[dad_[p]] = q;
  else
    lson_[dad_[p]] = q;
  dad_[p] = kNil;
}

// --- Encoding -------------------------------------------------------------------

void CLzariCoder::PutBit(int bit) {
  if (bit) putBuffer_ |= putMask_;
  if ((putMask_ >>= 1) == 0) {
    out_->Put(static_cast<uint8_t>(putBuffer_));
    putBuffer_ = 0;
    putMask_ = 128;
  }
}

void CLzariCoder::Output(int bit) {
  PutBit(bit);
  for (; shifts_ > 0; --shifts_) PutBit(!bit);
}

// Narrows [low, high) to the interval of entry index of a cumulative table
// (cum[index] is its top, cum[index + 1] its bottom) and sends settled bits.
void CLzariCoder::Narrow(const unsigned* cum, int index) {
  uint64_t range = high_ - low_;
  high_ = low_ + (range * cum[index]) / cum[0];
  low_ += (range * cum[index + 1]) / cum[0];
  for (;;) {
    if (high_ <= kQ2) {
      Output(0);
    } else if (low_ >= kQ2) {
      Output(1);
      low_ -= kQ2;
      high_ -= kQ2;
    } else if (low_ >= kQ1 && high_ <= kQ3) {
      ++shifts_;
      low_ -= kQ1;
      high_ -= kQ1;
    } else {
      break;
    }
    low_ += low_;
    high_ += high_;
  }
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
  for (int i = 0; i < 7; ++i) PutBit(0);
}

bool CLzariCoder::Encode(Reader& in, Writer& out) {
  in_ = &in;
  out_ = &out;
  StartModel();
  InitTree();
  int s = 0, r = kN - kF;
  for (int i = s; i < r; ++i) text_[i] = ' ';
  int len = 0, c;
  for (; len < kF && (c = in.Get()) != -1; ++len) text_[r + len] = static_cast<uint8_t>(c);
  for (int i = 1; i <= kF; ++i) InsertNode(r - i);
  InsertNode(r);
  do {
    if (matchLength_ > len) matchLength_ = len;
    if (matchLength_ <= kThreshold) {
      matchLength_ = 1;
      EncodeChar(text_[r]);
    } else {
      EncodeChar(255 - kThreshold + matchLength_);
      EncodePosition(matchPosition_ - 1);
    }
    int lastMatchLength = matchLength_;
    int i = 0;
    for (; i < lastMatchLength && (c = in.Get()) != -1; ++i) {
      DeleteNode(s);
      text_[s] = static_cast<uint8_t>(c);
      if (s < kF - 1) text_[s + kN] = static_cast<uint8_t>(c);
      s = (s + 1) & (kN - 1);
      r = (r + 1) & (kN - 1);
      InsertNode(r);
    }
    while (i++ < lastMatchLength) {
      DeleteNode(s);
      s = (s + 1) & (kN - 1);
      r = (r + 1) & (kN - 1);
      if (--len) InsertNode(r);
    }
    if (out.failed() || in.failed()) break;
  } while (len > 0);
  EncodeEnd();
  return !out.failed() && !in.failed();
}

// --- Decoding -------------------------------------------------------------------

int CLzariCoder::GetBit() {
  if ((getMask_ >>= 1) == 0) {
    getBuffer_ = static_cast<unsigned>(in_->Get());  // the end gives all ones
    getMask_ = 128;
  }
  return (getBuffer_ & getMask_) != 0;
}

int CLzariCoder::BinarySearchSym(unsigned x) const {
  int i = 1, j = kChars;
  while (i < j) {
    int k = (i + j) / 2;
    if (symCum_[k] > x)
      i = k + 1;
    else
      j = k;
  }
  return i;
}

int CLzariCoder::BinarySearchPos(unsigned x) const {
  int i = 1, j = kN;
  while (i < j) {
    int k = (i + j) / 2;
    if (positionCum_[k] > x)
      i = k + 1;
    else
      j = k;
  }
  return i - 1;
}

void CLzariCoder::Widen(const unsigned* cum, int index) {
  uint64_t range = high_ - low_;
  high_ = low_ + (range * cum[index]) / cum[0];
  low_ += (range * cum[index + 1]) / cum[0];
  for (;;) {
    if (low_ >= kQ2) {
      value_ -= kQ2;
      low_ -= kQ2;
      high_ -= kQ2;
    } else if (low_ >= kQ1 && high_ <= kQ3) {
      value_ -= kQ1;
      low_ -= kQ1;
      high_ -= kQ1;
    } else if (high_ > kQ2) {
      break;
    }
    low_ += low_;
    high_ += high_;
    value_ = 2 * value_ + GetBit();
  }
}

int CLzariCoder::DecodeChar() {
  uint64_t range = high_ - low_;
  int sym = BinarySearchSym(static_cast<unsigned>(((value_ - low_ + 1) * symCum_[0] - 1) / range));
  Widen(symCum_, sym - 1);
  int ch = symToChar_[sym];
  UpdateModel(sym);
  return ch;
}

int CLzariCoder::DecodePosition() {
  uint64_t range = high_ - low_;
  int position = BinarySearchPos(static_cast<unsigned>(((value_ - low_ + 1) * positionCum_[0] - 1) / range));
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
  for (int i = 0; i < 17; ++i) value_ = 2 * value_ + GetBit();
  StartModel();
  for (int i = 0; i < kN - kF; ++i) text_[i] = ' ';
  int r = kN - kF;
  for (uint32_t count = 0; count < size;) {
    int c = DecodeChar();
    if (c < 256) {
      out.Put(static_cast<uint8_t>(c));
      text_[r++] = static_cast<uint8_t>(c);
      r &= kN - 1;
      ++count;
    } else {
      int i = (r - DecodePosition() - 1) & (kN - 1);
      int j = c - 255 + kThreshold;
      for (int k = 0; k < j && count < size; ++k) {
        c = text_[(i + k) & (kN - 1)];
        out.Put(static_cast<uint8_t>(c));
        text_[r++] = static_cast<uint8_t>(c);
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
  fs::File in, out;
  if (!in.Open(input, fs::kAccessRead, fs::kShareRead, fs::kOpenExisting)) return Fail(Error::kOpenInput);
  // The length is taken at the end of the input, as the published program does.
  int64_t size = in.Seek(0, 2);
  if (size < 0 || in.Seek(0, 0) != 0) return Fail(Error::kRead);
  if (size > static_cast<int64_t>(UINT32_MAX)) return Fail(Error::kTooLarge);
  if (!out.Open(output, fs::kAccessWrite, fs::kShareNone, fs::kCreateAlways)) return Fail(Error::kCreateOutput);
  Reader reader(in);
  Writer writer(out);
  uint32_t length = static_cast<uint32_t>(size);
  for (int i = 0; i < 4; ++i) writer.Put(static_cast<uint8_t>(length >> (8 * i)));
  bool ok = length == 0 || Encode(reader, writer);
  if (reader.failed()) return Fail(Error::kRead);
  if (!writer.Flush() || !ok) return Fail(Error::kWrite);
  return true;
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
