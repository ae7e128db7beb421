/*
 * Implements DES on blocks of eight bytes with one bool per bit, and two-key triple DES on top of
 * it. SetKey must run before a block is processed, because it fills the sixteen subkeys that the
 * rounds read. A block is unpacked to bits, permuted, sent through the rounds, permuted back and
 * packed in place. The flags in form_ choose the bit order and the final exchange, so both
 * directions must use the same form.
 */
#include "helpers/kestrin/des_cipher.h"

#include <cstring>

namespace kestrin {
namespace {

// FIPS 46-3 tables, 1-based bit numbers.
constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Inverse of the initial permutation: that one moves bit 58 to place 1, and entry 58 here is 1.
constexpr uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 bits to eight groups of six. Each group is four bits with a neighbour on either side,
// the first being 32, 1, 2, 3, 4, 5, so adjacent groups overlap.
constexpr uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits; numbers 8, 16, up to 64 do not occur, so those key bits have no
// effect. Which bit of a byte that is depends on lsbFirstBytes.
constexpr uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so each key half is back at its starting position after the last round.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// The table's length sets the number of output bits, so one function can widen, narrow or reorder.
// The arrays must not overlap, because later entries read input places that were already passed.
template <size_t N>
void Permute(const bool* in, const uint8_t (&table)[N], bool* out) {
  for (size_t i = 0; i < N; ++i) out[i] = in[table[i] - 1];
}

// Rotates one 28-bit key half. The ranges overlap, which is why memmove is used.
void RotateLeft(bool* half, int count) {
  for (int c = 0; c < count; ++c) {
    bool first = half[0];
    std::memmove(half, half + 1, 27 * sizeof(bool));
    half[27] = first;
  }
}

}  // namespace

// Byte 0x01 sets bits[0] when lsbFirstBytes is on and bits[7] when it is off.
void CDesCipher::ToBits(const uint8_t bytes[8], bool bits[64]) const {
  for (int i = 0; i < 64; ++i) {
    int shift = form_.lsbFirstBytes ? i % 8 : 7 - i % 8;
    bits[i] = (bytes[i / 8] >> shift) & 1;
  }
}

void CDesCipher::FromBits(const bool bits[64], uint8_t bytes[8]) const {
  // The loop only sets bits, so the bytes must start at zero.
  std::memset(bytes, 0, 8);
  for (int i = 0; i < 64; ++i) {
    int shift = form_.lsbFirstBytes ? i % 8 : 7 - i % 8;
    if (bits[i]) bytes[i / 8] |= static_cast<uint8_t>(1u << shift);
  }
}

void CDesCipher::SetKey(const uint8_t key[8]) {
  bool keyBits[64];
  ToBits(key, keyBits);
  bool cd[56];
  Permute(keyBits, kPermutedChoice1, cd);
  for (int round = 0; round < 16; ++round) {
    // The halves rotate separately and keep their position between rounds, so the shifts
    // accumulate: the third subkey is taken after 1 + 1 + 2 = 4 places.
    RotateLeft(cd, kShifts[round]);
    RotateLeft(cd + 28, kShifts[round]);
    Permute(cd, kPermutedChoice2, subkeys_[round]);
  }
}

void CDesCipher::Feistel(const bool right[32], const bool subkey[48], bool out[32]) const {
  bool x[48];
  Permute(right, kExpansion, x);
  // For bool values, != is XOR.
  for (int i = 0; i < 48; ++i) x[i] = x[i] != subkey[i];
  bool s[32];
  for (int box = 0; box < 8; ++box) {
    const bool* b = x + 6 * box;
    // The outer two bits choose the row and the middle four the column. In the first box, 011011
    // gives row 1 and column 13, where the value is 5.
    int row = b[0] * 2 + b[5];
    int column = b[1] * 8 + b[2] * 4 + b[3] * 2 + b[4];
    int value = kSBoxes[box][row][column];
    for (int k = 0; k < 4; ++k) {
      // The value 5 is written as 0, 1, 0, 1 in the usual order and as 1, 0, 1, 0 with
      // lsbFirstSbox.
      int shift = form_.lsbFirstSbox ? k : 3 - k;
      s[4 * box + k] = (value >> shift) & 1;
    }
  }
  Permute(s, kPermutation, out);
}

void CDesCipher::Encipher(uint8_t block[8]) const {
  bool bits[64], lr[64];
  ToBits(block, bits);
  Permute(bits, kInitialPermutation, lr);
  bool* left = lr;
  bool* right = lr + 32;
  bool f[32];
  for (int round = 0; round < 16; ++round) {
    Feistel(right, subkeys_[round], f);
    for (int i = 0; i < 32; ++i) {
      // The old right half is saved before it is overwritten, since it becomes the next left half.
      bool kept = right[i];
      right[i] = left[i] != f[i];
      left[i] = kept;
    }
  }
  bool pre[64];
  if (form_.finalSwap) {
    // The halves are exchanged once more after the last round, which lets deciphering run the same
    // rounds with the subkeys reversed.
    std::memcpy(pre, right, 32 * sizeof(bool));
    std::memcpy(pre + 32, left, 32 * sizeof(bool));
  } else {
    std::memcpy(pre, lr, 64 * sizeof(bool));
  }
  Permute(pre, kFinalPermutation, bits);
  FromBits(bits, block);
}

void CDesCipher::Decipher(uint8_t block[8]) const {
  bool bits[64], lr[64];
  ToBits(block, bits);
  Permute(bits, kInitialPermutation, lr);
  bool* left = lr;
  bool* right = lr + 32;
  bool f[32];
  bool pre[64];
  if (form_.finalSwap) {
    // The standard form: the enciphering rounds with the subkeys reversed.
    for (int round = 15; round >= 0; --round) {
      Feistel(right, subkeys_[round], f);
      for (int i = 0; i < 32; ++i) {
        bool kept = right[i];
        right[i] = left[i] != f[i];
        left[i] = kept;
      }
    }
    std::memcpy(pre, right, 32 * sizeof(bool));
    std::memcpy(pre + 32, left, 32 * sizeof(bool));
  } else {
    // Without the final exchange the rounds run on the mirrored halves.
    for (int round = 15; round >= 0; --round) {
      // After an enciphering round the left half holds the old right half, which was the input of
      // Feistel. The same value can therefore be computed again and XORed out of the right half.
      Feistel(left, subkeys_[round], f);
      for (int i = 0; i < 32; ++i) {
        bool kept = left[i];
        left[i] = f[i] != right[i];
        right[i] = kept;
      }
    }
    std::memcpy(pre, lr, 64 * sizeof(bool));
  }
  Permute(pre, kFinalPermutation, bits);
  FromBits(bits, block);
}

// Bytes 0 to 7 form the first key and bytes 8 to 15 the second. If both are equal, the middle step
// undoes the first and the result is single DES.
CTripleDes::CTripleDes(const uint8_t key[16], const DesForm& form) : k1_(form), k2_(form) {
  k1_.SetKey(key);
  k2_.SetKey(key + 8);
}

void CTripleDes::Encipher(uint8_t block[8]) const {
  k1_.Encipher(block);
  k2_.Decipher(block);
  k1_.Encipher(block);
}

// Undoes the three steps in reverse order, each with its opposite: the outer ones decipher with
// the first key, the middle one enciphers with the second.
void CTripleDes::Decipher(uint8_t block[8]) const {
  k1_.Decipher(block);
  k2_.Encipher(block);
  k1_.Decipher(block);
}

}  // namespace kestrin
