// Kestrin: score texts enciphered into upper-case hexadecimal and back.
//
// The key is the first 16 bytes of the key text, zero-padded (K1 = bytes
// 1-8, K2 = bytes 9-16); every block of 8 bytes goes through two-key triple
// DES in the form of des_cipher.h, blocks independent.
//  mode 1: in is a plain text; out receives 2 x (its length rounded up to a
//          multiple of 8) upper-case hexadecimal digits and a zero. An empty
//          text gives an empty out.
//  other:  in is hexadecimal (either case, two digits per byte); out receives
//          the deciphered bytes of all blocks and a zero.
// REQUIRES: out holds 2 x padded length + 1 bytes (mode 1), or the padded
// byte count + 1 (deciphering). The result is true; a cipher text of odd
// length or with a character that is not a hexadecimal digit is refused:
// false with out set to the empty text.
#pragma once

#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) bool Kestrin(char* out, const char* in, const char* key,
                                                    int32_t mode);
}

using KestrinFunction = bool (*)(char* out, const char* in, const char* key, int32_t mode);
