// LzssMatchTree: the match finder of the published 1988/89 LZSS coders
// (LZHUF and LZARI): a ring of N = 4096 bytes and one binary search tree
// per first byte over the strings of F = 60 bytes that start in the ring.
// Insert(r) adds the string at r and reports the longest earlier match of
// more than THRESHOLD = 2 bytes (the nearest of equal length among the nodes
// passed); a match of F bytes replaces the older node. The trees, and so
// every match and every coded byte, are the published programs'.
//
// Like the published globals, everything starts as zero bytes: match
// comparisons may read ring bytes the input has not filled yet.
#pragma once

#include <cstdint>

namespace lzss {

class LzssMatchTree {
 public:
  static constexpr int N = 4096;
  static constexpr int F = 60;
  static constexpr int THRESHOLD = 2;
  static constexpr int NIL = N;

  // Everything to zero bytes (as the published globals start).
  void Clear();
  // Empty trees (the published InitTree).
  void Init();
  // The ring: N + F - 1 bytes; bytes N..N+F-2 mirror 0..F-2 for comparing
  // across the wrap. 8 spare bytes follow that never decide a match.
  uint8_t* text() { return text_; }

  // Inserts the string at r. matchLength() is 0 without a match longer
  // than THRESHOLD; matchDistance() (1..N-1) is then left as it was.
  void Insert(int r);
  // Removes the string at p (nothing when it is not in a tree).
  void Delete(int p);
  int matchLength() const { return matchLength_; }
  int matchDistance() const { return matchDistance_; }

 private:
  void Replace(int p, int r);

  uint8_t text_[N + F - 1 + 8];
  // son_[node][0] is the left child, [1] the right one; nodes N+1..N+256
  // are the roots of the trees per first byte. 16 bits keep the trees in
  // the first-level cache.
  uint16_t son_[N + 257][2];
  uint16_t dad_[N + 1];
  int matchLength_ = 0;
  int matchDistance_ = 0;
};

}  // namespace lzss
