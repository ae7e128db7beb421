// The published LZHUF coder (Yoshizaki 1988, Okumura's translation 1989),
// kept step for step so that its streams come out byte for byte; only the
// file stretches, the block header and the decoder's bounds are this
// library's own.
#include "base/tirrel/lzhuf_codec.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/tirrel/archive_words.h"
#include "base/tirrel/qbx_ctrl_vc.h"
#include "base/tirrel/qbx_function.h"
#include "platform/ui/ui.h"

namespace {

// Upper 6 bits of a position: code lengths and codes (left-aligned in a
// byte) for coding.
constexpr std::array<uint8_t, 64> kPLen = {
    3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
    6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
// Each code is the one before plus 1 << (8 - its length): 0x00 has 3 bits, so the next is 0x20,
// and that has 4 bits, so the next is 0x30.
constexpr std::array<uint8_t, 64> kPCode = {
    0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90, 0x94, 0x98, 0x9C,
    0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2, 0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE,
    0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC, 0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// The decoding tables (d_code/d_len) are the same prefix code read from a
// whole byte: every byte that starts with code j decodes to j.
struct DecodeTables {
  std::array<uint8_t, 256> code{};
  std::array<uint8_t, 256> len{};
};
constexpr DecodeTables MakeDecodeTables() {
  DecodeTables t;
  for (int j = 0; j < 64; ++j) {
    // A code of n bits leaves 8 - n free bits. For j = 1 (0x20, 4 bits) the span is 16, so bytes
    // 0x20 to 0x2F decode to 1. The spans add up to 256, so no entry stays unset.
    int span = 1 << (8 - kPLen[j]);
    for (int k = 0; k < span; ++k) {
      t.code[kPCode[j] + k] = static_cast<uint8_t>(j);
      t.len[kPCode[j] + k] = kPLen[j];
    }
  }
  return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

// The result comes from new[], so even a single element must be released with delete[]. Only
// trivial types are zeroed, as memset would overwrite what a constructor has set up.
template <typename T>
T* Allocate(size_t count) {
  T* p = new (std::nothrow) T[count];
  if (p == nullptr) {
    platform::ui::MessageBox("Allocate memory failure!", "", platform::ui::MB_OK);
    std::exit(1);
  }
  if constexpr (std::is_trivial_v<T>) std::memset(p, 0, count * sizeof(T));
  return p;
}

}  // namespace

// m_Checksum is left out, so the sum can be recomputed from a header that was read and compared
// with it.
uint32_t CQbxLzhufCodec::SBlockHeader::Sum() const {
  return m_Magic + m_Method + m_OriginalSize + m_CodedSize + m_Reserved1 + m_Reserved2;
}

// The order of the words in the list is the file layout, and seven words of 4 bytes make up
// kHeaderSize. Writing them one by one keeps the format independent of the host's byte order.
void CQbxLzhufCodec::SBlockHeader::ToBytes(unsigned char out[kHeaderSize]) const {
  std::string bytes;
  for (uint32_t word : {m_Magic, m_Method, m_OriginalSize, m_CodedSize, m_Reserved1, m_Reserved2, m_Checksum})
    tirrel::AppendLe32(bytes, word);
  std::memcpy(out, bytes.data(), kHeaderSize);
}

void CQbxLzhufCodec::SBlockHeader::FromBytes(const unsigned char in[kHeaderSize]) {
  m_Magic = tirrel::ReadLe32(in);
  m_Method = tirrel::ReadLe32(in + 4);
  m_OriginalSize = tirrel::ReadLe32(in + 8);
  m_CodedSize = tirrel::ReadLe32(in + 12);
  m_Reserved1 = tirrel::ReadLe32(in + 16);
  m_Reserved2 = tirrel::ReadLe32(in + 20);
  m_Checksum = tirrel::ReadLe32(in + 24);
}

CQbxLzhufCodec::CQbxLzhufCodec()
    : m_Tree(Allocate<lzss::LzssMatchTree>(1)),
      m_Freq(Allocate<uint32_t>(T + 1)),
      m_Prnt(Allocate<int32_t>(T + N_CHAR)),
      m_Son(Allocate<int32_t>(T)),
      m_OutBuf(Allocate<unsigned char>(kOutBufSize)),
      m_InBuf(Allocate<unsigned char>(kInBufSize)) {
  m_Header.UpdateChecksum();
}

CQbxLzhufCodec::~CQbxLzhufCodec() {
  delete[] m_Tree;
  delete[] m_Freq;
  delete[] m_Prnt;
  delete[] m_Son;
  delete[] m_OutBuf;
  delete[] m_InBuf;
}

// Returns -1 so that callers can fail and leave in one statement. The error stays set until the
// next Encode or Decode starts.
int32_t CQbxLzhufCodec::Fail(const char* text) {
  m_Error = true;
  m_ErrorText = text;
  m_LastResult = -1;
  return -1;
}

void CQbxLzhufCodec::Step() {
  if (m_Progress != nullptr) m_Progress->CtrlStep(1);
}

// ---- adaptive Huffman tree ------------------------------------------------

void CQbxLzhufCodec::StartHuff() {
  // Nodes 0 to 313 start as leaves and 314 to 626 as inner nodes, with the root at R = 626. A son
  // of T or more marks a leaf for symbol son - T, and the upper part of m_Prnt leads from a symbol
  // to its leaf.
  for (int i = 0; i < N_CHAR; ++i) {
    m_Freq[i] = 1;
    m_Son[i] = i + T;
    m_Prnt[i + T] = i;
  }
  int i = 0;
  // Siblings always sit at an even number and the next one: node 314 joins 0 and 1, node 315 joins
  // 2 and 3, up to the root with weight 314.
  for (int j = N_CHAR; j <= R; ++j, i += 2) {
    m_Freq[j] = m_Freq[i] + m_Freq[i + 1];
    m_Son[j] = i;
    m_Prnt[i] = m_Prnt[i + 1] = j;
  }
  // The entry past the root is a sentinel that stops the neighbour scan in Update. Parent 0 ends
  // the climb there, which works because node 0 is never an inner node's parent link.
  m_Freq[T] = 0xFFFFFFFFu;
  m_Prnt[R] = 0;
}

// Halves all leaf weights and rebuilds the inner nodes. Encoder and decoder reach this at the same
// symbol, so any change here breaks existing streams.
void CQbxLzhufCodec::Reconst() {
  int j = 0;
  for (int i = 0; i < T; ++i) {
    if (m_Son[i] >= T) {
      // Rounding up keeps every weight above zero: 1 stays 1 and 5 becomes 3. j never passes i, so
      // the leaves can be packed in place, and their ascending order survives.
      m_Freq[j] = (m_Freq[i] + 1) / 2;
      m_Son[j] = m_Son[i];
      ++j;
    }
  }
  // Each new inner node takes the next pair and is inserted behind the last node that is not
  // heavier. The scan stops at i + 1 at the latest, because the sum is no smaller than either
  // child, so joined pairs are never moved.
  for (int i = 0, jj = N_CHAR; jj < T; i += 2, ++jj) {
    uint32_t f = m_Freq[jj] = m_Freq[i] + m_Freq[i + 1];
    int k;
    for (k = jj - 1; f < m_Freq[k]; --k) {
    }
    ++k;
    size_t moved = static_cast<size_t>(jj - k);
    std::memmove(&m_Freq[k + 1], &m_Freq[k], moved * sizeof(m_Freq[0]));
    m_Freq[k] = f;
    std::memmove(&m_Son[k + 1], &m_Son[k], moved * sizeof(m_Son[0]));
    m_Son[k] = i;
  }
  // Parents are set only now because the insertions above shifted node numbers.
  for (int i = 0; i < T; ++i) {
    int k = m_Son[i];
    if (k >= T)
      m_Prnt[k] = i;
    else
      m_Prnt[k] = m_Prnt[k + 1] = i;
  }
}

// Adds one to the symbol's leaf and to each node above it, keeping weights in ascending node
// order. That order is what keeps the tree a valid Huffman tree.
void CQbxLzhufCodec::Update(int c) {
  // The root gains one per symbol from 314, so the first rebuild comes after 32454 symbols.
  if (m_Freq[R] > 0x7FFF) Reconst();
  c = m_Prnt[c + T];
  do {
    uint32_t k = ++m_Freq[c];
    int l = c + 1;
    // A node that outgrew its neighbour changes places with the last lighter one. With weights 3,
    // 3, 3, 5 and the first raised to 4, l stops at the third, giving 3, 3, 4, 5.
    if (k > m_Freq[l]) {
      while (k > m_Freq[++l]) {
      }
      --l;
      m_Freq[c] = m_Freq[l];
      m_Freq[l] = k;

      // The subtrees move with the weights. An inner node has two children to re-link, a leaf only
      // its one symbol entry.
      int i = m_Son[c];
      m_Prnt[i] = l;
      if (i < T) m_Prnt[i + 1] = l;

      int j = m_Son[l];
      m_Son[l] = i;

      m_Prnt[j] = c;
      if (j < T) m_Prnt[j + 1] = c;
      m_Son[c] = j;

      c = l;
    }
  } while ((c = m_Prnt[c]) != 0);
}

// ---- bit output -----------------------------------------------------------

// Whole codes go into a 64-bit accumulator; full bytes collect in m_OutBuf
// and reach the file a block at a time.
bool CQbxLzhufCodec::PutBits(int count, uint32_t bits) {
  // At most 7 bits wait here between calls, so 32 more always fit. bits must be clear above count,
  // or it would corrupt the waiting ones. Bits already sent stay above m_PutLen and are dropped by
  // the cast.
  m_PutBuf = (m_PutBuf << count) | bits;
  m_PutLen += count;
  while (m_PutLen >= 8) {
    m_PutLen -= 8;
    m_OutBuf[m_OutLen++] = static_cast<unsigned char>(m_PutBuf >> m_PutLen);
    if (m_OutLen == kOutBufSize) WriteOut();
  }
  return !m_WriteFailed;
}

void CQbxLzhufCodec::WriteOut() {
  if (m_OutLen == 0) return;
  // After a failure the buffer is still emptied, so PutBits never runs past its end before Encode
  // notices.
  if (!m_WriteFailed && std::fwrite(m_OutBuf, 1, m_OutLen, m_Out) != m_OutLen) m_WriteFailed = true;
  m_CodeSize += static_cast<uint32_t>(m_OutLen);
  m_OutLen = 0;
}

bool CQbxLzhufCodec::FlushBits() {
  if (m_PutLen > 0) PutBits(8 - m_PutLen, 0);
  WriteOut();
  return !m_WriteFailed;
}

void CQbxLzhufCodec::EncodeChar(int c) {
  // The path from the leaf up to the root, sent from the root down: the
  // leaf's bit is the code's lowest. A Huffman tree whose root weighs at
  // most 0x8000 is less than 24 levels deep, so the code fits in one word.
  uint32_t code = 0;
  int depth = 0;
  int k = m_Prnt[c + T];
  do {
    // The low bit of a node number tells which sibling it is; DecodeChar adds that same bit to the
    // son's number.
    code |= static_cast<uint32_t>(k & 1) << depth;
    ++depth;
  } while ((k = m_Prnt[k]) != R && depth < 32);
  PutBits(depth, code);
  // The tree changes only after the code is out, since the decoder can update its own only once it
  // knows the symbol.
  Update(c);
}

void CQbxLzhufCodec::EncodePosition(unsigned c) {
  unsigned i = c >> 6;
  // For c = 100 the upper part is 1 with code 0010 and the lower part is 36, so the 10 bits
  // 0010100100 go out.
  PutBits(kPLen[i] + 6, (static_cast<uint32_t>(kPCode[i]) >> (8 - kPLen[i])) << 6 | (c & 0x3F));
}

// ---- bit input ------------------------------------------------------------

int CQbxLzhufCodec::FetchByte(bool fromBitReader) {
  if (fromBitReader) Step();
  // Padding bytes past the end are counted too. Readers get zeros and need no failure path, and
  // Overrun finds out from this count.
  uint32_t index = m_Fetched++;
  if (index >= m_StreamEnd) return 0;
  int c = std::getc(m_In);
  if (c == EOF) {
    m_StreamEnd = index;  // the block ends early: a truncated archive
    return 0;
  }
  return c;
}

int CQbxLzhufCodec::GetBit() {
  // The next bit is always bit 15. Refilling at 8 bits or fewer leaves at least 9, enough for one
  // GetBit or one GetByte.
  while (m_GetLen <= 8) {
    m_GetBuf |= static_cast<uint32_t>(FetchByte(true)) << (8 - m_GetLen);
    m_GetLen += 8;
  }
  uint32_t i = m_GetBuf & 0xFFFF;
  m_GetBuf = (m_GetBuf << 1) & 0xFFFF;
  --m_GetLen;
  return (i & 0x8000) != 0 ? 1 : 0;
}

int CQbxLzhufCodec::GetByte() {
  while (m_GetLen <= 8) {
    m_GetBuf |= static_cast<uint32_t>(FetchByte(false)) << (8 - m_GetLen);
    m_GetLen += 8;
  }
  uint32_t i = m_GetBuf & 0xFFFF;
  m_GetBuf = (m_GetBuf << 8) & 0xFFFF;
  m_GetLen -= 8;
  return static_cast<int>(i >> 8);
}

int CQbxLzhufCodec::DecodeChar() {
  // The root's son is the first of a pair, and adding the bit picks the sibling. The walk ends at
  // a value of T or more, which is a leaf.
  unsigned c = static_cast<unsigned>(m_Son[R]);
  while (c < static_cast<unsigned>(T)) {
    c += static_cast<unsigned>(GetBit());
    c = static_cast<unsigned>(m_Son[c]);
  }
  c -= T;
  Update(static_cast<int>(c));
  return static_cast<int>(c);
}

// One byte holds the whole prefix and the first low bits; len - 2 more bits complete the len + 6
// that were sent. For 0010100100 the byte is 0x29, giving upper part 1 and 2 more bits: 64 + 36 =
// 100.
int CQbxLzhufCodec::DecodePosition() {
  unsigned i = static_cast<unsigned>(GetByte());
  unsigned c = static_cast<unsigned>(kDecode.code[i]) << 6;
  int j = kDecode.len[i] - 2;
  while (j-- > 0) i = (i << 1) + static_cast<unsigned>(GetBit());
  return static_cast<int>(c | (i & 0x3F));
}

bool CQbxLzhufCodec::Overrun() const {
  // Bits read ahead but still unused do not count. With 10 stream bytes, 12 fetched and 16 bits
  // left, 80 bits are used, which is allowed; one bit more is an overrun.
  uint64_t consumed = static_cast<uint64_t>(m_Fetched) * 8 - static_cast<uint64_t>(m_GetLen);
  return consumed > static_cast<uint64_t>(m_StreamEnd) * 8;
}

// ---- whole blocks ---------------------------------------------------------

int32_t CQbxLzhufCodec::Encode(std::FILE* in, std::FILE* out, int32_t inOffset, int32_t outOffset,
                               int32_t length) {
  m_Error = false;
  m_ErrorText.clear();
  m_In = in;
  m_Out = out;
  m_TextSize = m_CodeSize = 0;
  m_PutBuf = 0;
  m_PutLen = 0;
  m_OutLen = 0;
  m_WriteFailed = false;
  if (in == nullptr || out == nullptr || inOffset < 0 || outOffset < 0) return Fail("Unable to read");

  if (std::fseek(out, outOffset, SEEK_SET) != 0 || !CQbxFunction::SetCurrentSize(out))
    return Fail("Unable to write");
  if (length == -1) {
    if (std::fseek(in, 0, SEEK_END) != 0) return Fail("Unable to read");
    long size = std::ftell(in);
    if (size < 0 || size - inOffset > INT32_MAX) return Fail("Unable to read");
    // An offset at or past the end of the input gives an empty block, not an error.
    length = static_cast<int32_t>(size > inOffset ? size - inOffset : 0);
  }
  if (length < 0) return Fail("Unable to read");

  // This first header only holds the place; the coded size is known at the end, when the header is
  // written again.
  m_Header = SBlockHeader();
  m_Header.m_Method = 1;
  m_Header.m_OriginalSize = static_cast<uint32_t>(length);
  m_Header.UpdateChecksum();
  unsigned char bytes[kHeaderSize];
  m_Header.ToBytes(bytes);
  if (std::fwrite(bytes, 1, kHeaderSize, out) != kHeaderSize) return Fail("Unable to write");

  if (length != 0) {
    if (std::fseek(in, inOffset, SEEK_SET) != 0) return Fail("Unable to read");
    m_InLeft = length;
    m_InPos = m_InEnd = 0;
    // The input is read a block at a time, never past the stretch.
    auto next = [this]() -> int {
      if (m_InPos == m_InEnd) {
        if (m_InLeft <= 0) return EOF;
        size_t want = m_InLeft < static_cast<int64_t>(kInBufSize) ? static_cast<size_t>(m_InLeft) : kInBufSize;
        m_InEnd = std::fread(m_InBuf, 1, want, m_In);
        m_InPos = 0;
        if (m_InEnd == 0) return EOF;
        m_InLeft -= static_cast<int64_t>(m_InEnd);
      }
      Step();
      return m_InBuf[m_InPos++];
    };

    StartHuff();
    m_Tree->Clear();
    m_Tree->Init();
    unsigned char* text = m_Tree->text();
    int s = 0;
    int r = N - F;
    // Early matches may point into these spaces, so Decode must fill its ring in the same way.
    for (int i = s; i < r; ++i) text[i] = ' ';
    int len = 0;
    int c;
    for (len = 0; len < F && (c = next()) != EOF; ++len) text[r + len] = static_cast<unsigned char>(c);
    m_TextSize = static_cast<uint32_t>(len);
    // The strings before r let the first bytes match the spaces. r goes in last because the loop
    // asks for the match found for it.
    for (int i = 1; i <= F; ++i) m_Tree->Insert(r - i);
    m_Tree->Insert(r);
    do {
      // Near the end of the input a match can run into stale ring bytes, so it is cut to the bytes
      // that remain.
      int matchLength = std::min(m_Tree->matchLength(), len);
      if (matchLength <= THRESHOLD) {
        matchLength = 1;
        EncodeChar(text[r]);
      } else {
        // Lengths share the alphabet with the literals: 3 becomes 256 and 60 becomes 313, the last
        // symbol.
        EncodeChar(255 - THRESHOLD + matchLength);
        EncodePosition(static_cast<unsigned>(m_Tree->matchDistance() - 1));
      }
      int i;
      for (i = 0; i < matchLength && (c = next()) != EOF; ++i) {
        // The old string at s must leave the tree before its byte is overwritten.
        m_Tree->Delete(s);
        text[s] = static_cast<unsigned char>(c);
        // The first F - 1 bytes are repeated behind the ring, so a string starting near its end
        // can be compared without wrapping.
        if (s < F - 1) text[s + N] = static_cast<unsigned char>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        m_Tree->Insert(r);
      }
      m_TextSize += static_cast<uint32_t>(i);
      // When the input ran out, i holds the bytes actually read. The window still moves on for the
      // rest of the match while len shrinks, until nothing is left to code.
      while (i++ < matchLength) {
        m_Tree->Delete(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) m_Tree->Insert(r);
      }
      if (m_WriteFailed) return Fail("Unable to write");
    } while (len > 0);
    if (!FlushBits()) return Fail("Unable to write");
    // The input ended before the requested length, so the size in the header would not match the
    // stream.
    if (m_TextSize != static_cast<uint32_t>(length)) return Fail("Unable to read");
  }

  m_Header.m_CodedSize = m_CodeSize;
  m_Header.UpdateChecksum();
  m_Header.ToBytes(bytes);
  if (std::fseek(out, outOffset, SEEK_SET) != 0 || std::fwrite(bytes, 1, kHeaderSize, out) != kHeaderSize)
    return Fail("Unable to write");
  bool flushed = std::fflush(out) == 0;
  std::fflush(in);
  if (!flushed) return Fail("Unable to write");
  m_LastResult = static_cast<int32_t>(kHeaderSize + m_CodeSize);
  return m_LastResult;
}

int32_t CQbxLzhufCodec::Decode(std::FILE* in, std::FILE* out, int32_t inOffset, int32_t outOffset) {
  m_Error = false;
  m_ErrorText.clear();
  m_In = in;
  m_Out = out;
  m_TextSize = m_CodeSize = 0;
  m_GetBuf = 0;
  m_GetLen = 0;
  if (in == nullptr || out == nullptr || inOffset < 0 || outOffset < 0) return Fail("Unable to read");

  unsigned char bytes[kHeaderSize] = {};
  size_t got = 0;
  if (std::fseek(in, inOffset, SEEK_SET) == 0) got = std::fread(bytes, 1, kHeaderSize, in);
  m_Header.FromBytes(bytes);
  // bytes starts zeroed, so reading nothing at all passes this sum and is reported by the next
  // check as unreadable.
  if (m_Header.m_Checksum != m_Header.Sum()) return Fail("The data file is been detroied!");
  if (got != kHeaderSize) return Fail("Unable to read");
  if (m_Header.m_Magic != kMagic) return Fail("File format is not correct!");
  if (m_Header.m_Method != 1) return Fail("Not using Static Huffman compression!");
  if (m_Header.m_OriginalSize > static_cast<uint32_t>(INT32_MAX))
    return Fail("The compressed file data is not corret!");

  if (std::fseek(out, outOffset, SEEK_SET) != 0) return Fail("Unable to write");
  uint32_t size = m_Header.m_OriginalSize;
  if (size == 0) {
    m_LastResult = 0;
    return 0;
  }

  m_Fetched = 0;
  m_StreamEnd = m_Header.m_CodedSize;
  StartHuff();
  // Only the ring is used here. Decoding searches no matches, so the trees are not initialised.
  m_Tree->Clear();
  unsigned char* text = m_Tree->text();  // the ring
  for (int i = 0; i < N - F; ++i) text[i] = ' ';
  int r = N - F;
  uint32_t count = 0;
  // 0 stored, 1 past the uncompressed size, 2 the output failed.
  auto emit = [&](int c) -> int {
    // A match that would run past the declared size is refused, not shortened.
    if (count >= size) return 1;
    if (std::putc(c, out) == EOF) return 2;
    text[r++] = static_cast<unsigned char>(c);
    r &= (N - 1);
    ++count;
    return 0;
  };
  auto failOn = [this](int status) {
    return Fail(status == 2 ? "Unable to write" : "The compressed file data is not corret!");
  };
  while (count < size) {
    int c = DecodeChar();
    if (c < 256) {
      // The check comes before the output, so a symbol made from padding bits is never written.
      if (Overrun()) return failOn(1);
      if (int status = emit(c)) return failOn(status);
    } else {
      int i = (r - DecodePosition() - 1) & (N - 1);
      if (Overrun()) return failOn(1);
      int j = c - 255 + THRESHOLD;
      // Copying byte by byte lets a match overlap its own output: distance 1 with length 5 repeats
      // the last byte five times.
      for (int k = 0; k < j; ++k)
        if (int status = emit(text[(i + k) & (N - 1)])) return failOn(status);
    }
  }
  m_TextSize = count;
  // putc may only have filled the stream's buffer, so a write error can first appear here.
  if (std::fflush(out) != 0) return Fail("Unable to write");
  m_LastResult = static_cast<int32_t>(count);
  return m_LastResult;
}
