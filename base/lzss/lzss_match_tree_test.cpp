#include "base/lzss/lzss_match_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace lzss {
namespace {

constexpr int N = LzssMatchTree::N, F = LzssMatchTree::F, NIL = N;

// The match finder as the 1989 programs describe it: a byte-by-byte
// comparison at every node, written here from that description and kept
// plain, so that the tree under test must find the very same matches.
struct PlainTree {
  unsigned char text[N + F - 1] = {};
  int lson[N + 1] = {}, rson[N + 257] = {}, dad[N + 1] = {};
  int length = 0, distance = 0;

  void Init() {
    for (int i = N + 1; i <= N + 256; ++i) rson[i] = NIL;
    for (int i = 0; i < N; ++i) dad[i] = NIL;
  }
  void Insert(int r) {
    int cmp = 1, p = N + 1 + text[r];
    rson[r] = lson[r] = NIL;
    length = 0;
    for (;;) {
      int* child = cmp >= 0 ? &rson[p] : &lson[p];
      if (*child == NIL) {
        *child = r;
        dad[r] = p;
        return;
      }
      p = *child;
      int i = 1;
      while (i < F && (cmp = text[r + i] - text[p + i]) == 0) ++i;
      if (i > 2) {
        int d = (r - p) & (N - 1);
        if (i > length) {
          distance = d;
          if ((length = i) >= F) break;
        } else if (i == length && d < distance) {
          distance = d;
        }
      }
    }
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    (rson[dad[p]] == p ? rson : lson)[dad[p]] = r;
    dad[p] = NIL;
  }
  void Delete(int p) {
    if (dad[p] == NIL) return;
    int q;
    if (rson[p] == NIL) {
      q = lson[p];
    } else if (lson[p] == NIL) {
      q = rson[p];
    } else {
      q = lson[p];
      if (rson[q] != NIL) {
        while (rson[q] != NIL) q = rson[q];
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    (rson[dad[p]] == p ? rson : lson)[dad[p]] = q;
    dad[p] = NIL;
  }
};

// Slides both finders over the data as the coders do (a blank-filled ring,
// the look-ahead inserted first, one byte in and one node out per step,
// and the tail inserted with stale ring bytes) and compares every match.
void ExpectSameMatches(const std::string& data, const char* what) {
  SCOPED_TRACE(what);
  auto plain = std::make_unique<PlainTree>();
  auto tree = std::make_unique<LzssMatchTree>();
  tree->Clear();
  tree->Init();
  plain->Init();
  uint8_t* text = tree->text();
  int s = 0, r = N - F;
  for (int i = 0; i < r; ++i) text[i] = plain->text[i] = ' ';
  size_t next = 0;
  int len = 0;
  for (; len < F && next < data.size(); ++len) text[r + len] = plain->text[r + len] = data[next++];
  for (int i = 1; i <= F; ++i) {
    tree->Insert(r - i);
    plain->Insert(r - i);
  }
  long step = 0;
  auto insert = [&] {
    tree->Insert(r);
    plain->Insert(r);
    int expected = plain->length > 2 ? plain->length : 0;
    ASSERT_EQ(tree->matchLength(), expected) << "step " << step;
    if (expected) {
      ASSERT_EQ(tree->matchDistance(), plain->distance) << "step " << step;
    }
    ++step;
  };
  insert();
  while (len > 0) {
    tree->Delete(s);
    plain->Delete(s);
    if (next < data.size()) {
      uint8_t c = static_cast<uint8_t>(data[next++]);
      text[s] = plain->text[s] = c;
      if (s < F - 1) text[s + N] = plain->text[s + N] = c;
    } else {
      --len;
    }
    s = (s + 1) & (N - 1);
    r = (r + 1) & (N - 1);
    if (len > 0) insert();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(LzssMatchTree, FindsTheMatchesOfThePlainSearch) {
  std::mt19937 rng(2024);
  auto make = [&](size_t size, auto byte) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(byte(i));
    return s;
  };
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"short", "abcabcabc"},
      {"random bytes", make(30000, [&](size_t) { return rng(); })},
      {"few letters", make(30000, [&](size_t) { return 'a' + rng() % 3; })},
      {"zero runs", make(30000, [&](size_t i) { return (i / 700) % 2 ? rng() % 4 : 0; })},
      // Rising strings make paths of hundreds of nodes down one side.
      {"counters", make(40000, [&](size_t i) { return i % 8 < 2 ? (i / 8 * 3 + rng() % 4) >> (8 * (i % 8)) : i % 8 == 4 ? 1 : 0; })},
      {"gradient picture", make(40000, [&](size_t i) { return i % 3 == 0 ? (i / 3 % 800) / 4 + rng() % 3 : i % 3 == 1 ? i / 2400 : (i / 3 % 800 + i / 2400) / 8; })},
      {"long repeats", make(30000, [&](size_t i) { return "the quick brown fox jumps over the lazy dog; "[i % 45] + (i % 997 == 0); })},
      {"period of the ring", make(20000, [&](size_t i) { return (i % 4096) * 7 % 251; })},
  };
  for (const Case& c : cases) {
    ExpectSameMatches(c.data, c.what);
    if (HasFatalFailure()) return;
  }
}

TEST(LzssMatchTree, ReportsLengthAndDistance) {
  auto tree = std::make_unique<LzssMatchTree>();
  tree->Clear();
  tree->Init();
  std::memcpy(tree->text(), "abcdXabcY", 9);
  tree->Insert(0);
  EXPECT_EQ(tree->matchLength(), 0);
  tree->Insert(5);  // "abcY" shares three bytes with "abcd"
  EXPECT_EQ(tree->matchLength(), 3);
  EXPECT_EQ(tree->matchDistance(), 5);
}

}  // namespace
}  // namespace lzss
