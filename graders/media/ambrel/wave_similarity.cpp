/*
 * Compares two runs of wave data, either by normalised correlation of their samples, at one
 * position or over a range of shifts, or byte for byte. Every comparison first passes the same
 * bounds test, so a run outside its array is never read.
 */
#include "graders/media/ambrel/wave_similarity.h"

#include <cmath>
#include <cstring>

namespace ambrel {
namespace {

template <class Run>
bool Within(const Run& v, long long from, long long n) {
  // n is compared with what remains after from, which avoids the overflow from + n could have.
  // With 10 elements and from = 8, n = 2 passes and n = 3 fails.
  return n >= 1 && from >= 0 && static_cast<unsigned long long>(from) <= v.size() &&
         static_cast<unsigned long long>(n) <= v.size() - static_cast<size_t>(from);
}

}  // namespace

double Similarity(const WaveSamples& a, long long aFrom, const WaveSamples& b, long long bFrom, long long n) {
  if (!Within(a, aFrom, n) || !Within(b, bFrom, n)) return 0.0;
  double ab = 0, aa = 0, bb = 0;
  for (long long k = 0; k < n; ++k) {
    const double x = a[static_cast<size_t>(aFrom + k)], y = b[static_cast<size_t>(bFrom + k)];
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  const double norm = std::sqrt(aa * bb);
  return norm > 0 ? ab / norm : 0.0;
}

bool SlidingSimilarityAbove(const WaveSamples& a, long long aFrom, long long positions, const WaveSamples& b,
                            long long bFrom, long long n, double threshold) {
  for (long long shift = 0; shift < positions; ++shift) {
    // Later shifts reach further still, so the first one that does not fit ends the search.
    if (!Within(a, aFrom + shift, n)) break;
    // The absolute value lets an inverted copy, whose similarity is −1, count as a match.
    if (std::fabs(Similarity(a, aFrom + shift, b, bFrom, n)) > threshold) return true;
  }
  return false;
}

bool SameBytes(const WaveChannelBytes& a, long long aFrom, const WaveChannelBytes& b, long long bFrom, long long n) {
  if (!Within(a, aFrom, n) || !Within(b, bFrom, n)) return false;
  // memcmp needs both runs in one block; otherwise the bytes are compared through the index
  // operator.
  if (a.Contiguous() && b.Contiguous())
    return std::memcmp(a.Contiguous() + aFrom, b.Contiguous() + bFrom, static_cast<size_t>(n)) == 0;
  for (long long k = 0; k < n; ++k)
    if (a[static_cast<size_t>(aFrom + k)] != b[static_cast<size_t>(bFrom + k)]) return false;
  return true;
}

}  // namespace ambrel
