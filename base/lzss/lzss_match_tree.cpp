#include "base/lzss/lzss_match_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace lzss {

namespace {

constexpr int N = LzssMatchTree::N;
constexpr int F = LzssMatchTree::F;
constexpr int NIL = LzssMatchTree::NIL;

inline uint64_t BigEndian(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(x);
  return x;
}

// The index of the first difference of a[from..F-1] and b[from..F-1] (F when
// there is none) and whether a is the greater there; compared eight bytes at
// a time, so both may be read up to 8 bytes past index F-1.
inline int FirstDifference(const uint8_t* a, const uint8_t* b, int from, int* greater) {
  for (int i = from; i < F; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        i += std::countr_zero(x ^ y) >> 3;
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      } else {
        i += std::countl_zero(x ^ y) >> 3;
      }
      if (i >= F) return F;
      *greater = x > y;  // the first differing byte is the most significant
      return i;
    }
  }
  return F;
}

}  // namespace

void LzssMatchTree::Clear() {
  std::memset(text_, 0, sizeof text_);
  std::memset(son_, 0, sizeof son_);
  std::memset(dad_, 0, sizeof dad_);
  matchLength_ = matchDistance_ = 0;
}

void LzssMatchTree::Init() {
  for (int i = N + 1; i <= N + 256; ++i) son_[i][1] = NIL;
  for (int i = 0; i < N; ++i) dad_[i] = NIL;
}

// The tree is ordered by the strings' bytes 1..F-1. Every node below the
// last node passed on the right and the last passed on the left lies
// between the two, so it shares with the key at least as many bytes as the
// smaller of their two shared prefixes: those bytes need no comparing.
void LzssMatchTree::Insert(int r) {
  const uint8_t* key = &text_[r];
  int p = N + 1 + key[0];
  son_[r][0] = son_[r][1] = NIL;
  const int nearness = ~r;  // (node + nearness) % N = N - 1 - distance
  // The first byte not known to match: `below` against the last node passed
  // on the right (smaller than the key), `above` against the last on the
  // left.
  int below = 1, above = 1;
  int greater = 1;
  // The best match so far as one number: the longer wins, then the nearer.
  int best = 0;
  uint64_t head;  // key bytes 1..8, the first the most significant
  std::memcpy(&head, key + 1, 8);
  head = BigEndian(head);
  for (;;) {
    // A branch on the side, not an index: runs of similar strings (pictures,
    // tables of counters) make paths of hundreds of nodes that keep to one
    // side, which the processor then predicts.
    int next;
    if (greater) {
      next = son_[p][1];
      if (next == NIL) {
        son_[p][1] = static_cast<uint16_t>(r);
        break;
      }
    } else {
      next = son_[p][0];
      if (next == NIL) {
        son_[p][0] = static_cast<uint16_t>(r);
        break;
      }
    }
    p = next;
    // Most strings differ from the key within bytes 1..8, and the known
    // equal bytes before `from` do not change where: one word decides.
    int i;
    const int from = std::min(below, above);
    uint64_t y;
    std::memcpy(&y, &text_[p + 1], 8);
    y = BigEndian(y);
    if (from <= 8 && y != head) {
      i = 1 + (std::countl_zero(y ^ head) >> 3);
      greater = head > y;
    } else {
      i = FirstDifference(key, &text_[p], from, &greater);
    }
    if (i >= F) {
      Replace(p, r);
      best = F << 12 | ((p + nearness) & (N - 1));
      p = -1;
      break;
    }
    best = std::max(best, i << 12 | ((p + nearness) & (N - 1)));
    if (greater)
      below = i;
    else
      above = i;
  }
  if (p >= 0) dad_[r] = static_cast<uint16_t>(p);
  matchLength_ = best >> 12;
  if (matchLength_ > THRESHOLD)
    matchDistance_ = N - 1 - (best & (N - 1));
  else
    matchLength_ = 0;
}

// A full match: r (the same string) takes p's place in the tree.
void LzssMatchTree::Replace(int p, int r) {
  dad_[r] = dad_[p];
  son_[r][0] = son_[p][0];
  son_[r][1] = son_[p][1];
  dad_[son_[p][0]] = static_cast<uint16_t>(r);
  dad_[son_[p][1]] = static_cast<uint16_t>(r);
  uint16_t* parent = son_[dad_[p]];
  parent[parent[1] == p ? 1 : 0] = static_cast<uint16_t>(r);
  dad_[p] = NIL;
}

void LzssMatchTree::Delete(int p) {
  if (dad_[p] == NIL) return;
  int q;
  if (son_[p][1] == NIL) {
    q = son_[p][0];
  } else if (son_[p][0] == NIL) {
    q = son_[p][1];
  } else {
    q = son_[p][0];
    if (son_[q][1] != NIL) {
      do q = son_[q][1];
      while (son_[q][1] != NIL);
      son_[dad_[q]][1] = son_[q][0];
      dad_[son_[q][0]] = dad_[q];
      son_[q][0] = son_[p][0];
      dad_[son_[p][0]] = static_cast<uint16_t>(q);
    }
    son_[q][1] = son_[p][1];
    dad_[son_[p][1]] = static_cast<uint16_t>(q);
  }
  dad_[q] = dad_[p];
  uint16_t* parent = son_[dad_[p]];
  parent[parent[1] == p ? 1 : 0] = static_cast<uint16_t>(q);
  dad_[p] = NIL;
}

}  // namespace lzss
