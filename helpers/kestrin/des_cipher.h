// The DES block cipher of the score texts, and two-key triple DES on it.
//
// The tables and the key schedule are those of FIPS 46-3. The score texts use
// a form that departs from the standard in three ways (DesForm): the bits of
// a byte are numbered from its least significant bit, an S-box's 4-bit output
// enters the round result least significant bit first, and the halves are not
// exchanged after the 16th round. DesForm::Standard() switches all three off,
// which gives the published DES. Blocks are 8 bytes, enciphered in place.
#pragma once

#include <cstdint>

namespace kestrin {

struct DesForm {
  bool lsbFirstBytes = true;  // bit 1 = least significant bit of byte 1
  bool lsbFirstSbox = true;   // S-box value enters its 4 bits LSB first
  bool finalSwap = false;     // exchange L16 and R16 before the final permutation

  static DesForm Standard() { return DesForm{false, false, true}; }
};

class CDesCipher {
 public:
  explicit CDesCipher(const DesForm& form = DesForm{}) : form_(form) {}

  // Builds the 16 subkeys from an 8-byte key (parity bits ignored).
  void SetKey(const uint8_t key[8]);
  void Encipher(uint8_t block[8]) const;
  void Decipher(uint8_t block[8]) const;

 private:
  void ToBits(const uint8_t bytes[8], bool bits[64]) const;
  void FromBits(const bool bits[64], uint8_t bytes[8]) const;
  void Feistel(const bool right[32], const bool subkey[48], bool out[32]) const;

  DesForm form_;
  bool subkeys_[16][48] = {};
};

// Two-key triple DES (EDE): encipher K1, decipher K2, encipher K1; the
// blocks are independent (no chaining).
class CTripleDes {
 public:
  CTripleDes(const uint8_t key[16], const DesForm& form = DesForm{});
  void Encipher(uint8_t block[8]) const;
  void Decipher(uint8_t block[8]) const;

 private:
  CDesCipher k1_, k2_;
};

}  // namespace kestrin
