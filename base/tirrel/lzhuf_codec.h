// CQbxLzhufCodec: the LZHUF coder (LZSS over a 4096-byte ring with matches
// of 3..60 bytes, adaptive Huffman coding of 314 symbols, positions with
// the classic 3..8-bit prefix code for their upper 6 bits), writing and
// reading one archive block:
//   offset 0   "QBFB" (51 42 46 42)   offset 4   method, 1
//   offset 8   uncompressed size       offset 12  coded size
//   offset 16  0                       offset 20  0
//   offset 24  sum of the six words above, modulo 2^32
//   offset 28  the coded stream, bits most significant first, the last
//              byte filled with zero bits; nothing for an empty input.
// All words little-endian. The stream is the published program's output
// without its 4-byte size prefix.
//
// Input and output are stretches of files at given offsets. The decoder
// never writes past the uncompressed size and refuses a stream that needs
// more bits than the block holds (a truncated or garbled block), so a
// damaged archive cannot make it write without bound.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/lzss/lzss_match_tree.h"
#include "base/tirrel/tirrel_export.h"

class CQbxCtrlVC;

class CQbxLzhufCodec {
 public:
  enum : int32_t {
    N = lzss::LzssMatchTree::N,
    F = lzss::LzssMatchTree::F,
    THRESHOLD = lzss::LzssMatchTree::THRESHOLD,
    NIL = N,
    N_CHAR = 256 - THRESHOLD + F,
    T = N_CHAR * 2 - 1,
    R = T - 1,
    MAX_FREQ = 0x8000,
    kHeaderSize = 28,
  };
  static constexpr uint32_t kMagic = 0x42464251u;  // "QBFB" in file order

  struct SBlockHeader {
    uint32_t m_Magic = kMagic;
    uint32_t m_Method = 1;
    uint32_t m_OriginalSize = 0;
    uint32_t m_CodedSize = 0;
    uint32_t m_Reserved1 = 0;
    uint32_t m_Reserved2 = 0;
    uint32_t m_Checksum = 0;

    uint32_t Sum() const;
    void UpdateChecksum() { m_Checksum = Sum(); }
    void ToBytes(unsigned char out[kHeaderSize]) const;
    void FromBytes(const unsigned char in[kHeaderSize]);
  };

  // Allocates the arrays; on shortage shows "Allocate memory failure!" and
  // ends the process (exit code 1).
  CQbxLzhufCodec();
  ~CQbxLzhufCodec();
  CQbxLzhufCodec(const CQbxLzhufCodec&) = delete;
  CQbxLzhufCodec& operator=(const CQbxLzhufCodec&) = delete;

  // Codes `length` bytes (-1: to the end) of in from inOffset into a block
  // at outOffset of out, cutting out there first. 28 + coded size, or -1.
  int32_t Encode(std::FILE* in, std::FILE* out, int32_t inOffset, int32_t outOffset, int32_t length);
  // Decodes the block at inOffset of in to outOffset of out: the
  // uncompressed size, or -1 ("The data file is been detroied!", "Unable to
  // read", "File format is not correct!", "Not using Static Huffman
  // compression!", "The compressed file data is not corret!").
  int32_t Decode(std::FILE* in, std::FILE* out, int32_t inOffset, int32_t outOffset);

  // The driver advanced by one per input byte (none: null).
  void SetProgress(CQbxCtrlVC* progress) { m_Progress = progress; }
  bool IsError() const { return m_Error; }
  const char* GetError() const { return m_ErrorText.c_str(); }
  const SBlockHeader& GetHeader() const { return m_Header; }
  int32_t GetLastResult() const { return m_LastResult; }

 private:
  int32_t Fail(const char* text);
  void Step();

  void StartHuff();
  void Reconst();
  void Update(int c);

  bool PutBits(int count, uint32_t bits);  // low `count` (<= 32) bits, first the highest
  void WriteOut();
  bool FlushBits();
  void EncodeChar(int c);
  void EncodePosition(unsigned c);

  int FetchByte(bool fromBitReader);
  int GetBit();
  int GetByte();
  int DecodeChar();
  int DecodePosition();
  bool Overrun() const;

  SBlockHeader m_Header;
  std::FILE* m_In = nullptr;
  std::FILE* m_Out = nullptr;
  uint32_t m_TextSize = 0;
  uint32_t m_CodeSize = 0;

  lzss::LzssMatchTree* m_Tree;  // the ring and the match trees
  uint32_t* m_Freq;       // T + 1
  int32_t* m_Prnt;        // T + N_CHAR
  int32_t* m_Son;         // T

  uint32_t m_GetBuf = 0;  // 16 bits used
  int m_GetLen = 0;
  uint64_t m_PutBuf = 0;  // the low m_PutLen bits wait to form a byte
  int m_PutLen = 0;
  static constexpr size_t kOutBufSize = 64 * 1024;
  unsigned char* m_OutBuf;  // coded bytes not yet written
  size_t m_OutLen = 0;
  bool m_WriteFailed = false;

  int64_t m_InLeft = 0;          // input bytes of the stretch not yet read
  static constexpr size_t kInBufSize = 64 * 1024;
  unsigned char* m_InBuf;        // input read ahead
  size_t m_InPos = 0, m_InEnd = 0;
  uint32_t m_Fetched = 0;        // stream bytes fetched by the decoder
  uint32_t m_StreamEnd = 0;      // first fetched byte that was padding
  int32_t m_LastResult = 0;

  bool m_Error = false;
  std::string m_ErrorText;
  CQbxCtrlVC* m_Progress = nullptr;
};
