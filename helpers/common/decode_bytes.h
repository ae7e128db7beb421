// The table scrambler shared by the grading dispatcher and Miradel (the
// environment rule file): every byte b is stored as T[b] XOR key, where T is
// one fixed permutation of the 256 byte values; reading applies the inverse.
// One copy for the whole system, so that every reader and writer of data
// scrambled this way agrees on the table.
#pragma once

namespace helpers {

// Every byte b of buffer[0..length) becomes T[b] XOR key. Returns length
// (0 for a null buffer or a length of 0 or less; nothing is touched then).
int EncodeBytes(void* buffer, int length, int key);
// The inverse: every byte b becomes T'[b XOR key]. Returns length as above.
int DecodeBytes(void* buffer, int length, int key);

}  // namespace helpers
