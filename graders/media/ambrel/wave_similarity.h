// Similarity of sample runs, as the wave checks measure it.
//
// Similarity(a, aFrom, b, bFrom, n): Σ a·b / sqrt(Σ a² · Σ b²) over n
// samples of each run (no mean removed); 0 when a run would reach outside
// its array, when n < 1 or when a run is all zeros.
// SlidingSimilarityAbove(a, aFrom, positions, b, bFrom, n, threshold):
// whether the largest |Similarity| of a shifted by 0 … positions − 1 against
// the same run of b is above threshold; the search ends at the first shift
// that is. Shifts whose run would reach past the end of a are left out.
#pragma once

#include "graders/media/ambrel/wave_file.h"

namespace ambrel {

double Similarity(const WaveSamples& a, long long aFrom, const WaveSamples& b, long long bFrom, long long n);
bool SlidingSimilarityAbove(const WaveSamples& a, long long aFrom, long long positions, const WaveSamples& b,
                            long long bFrom, long long n, double threshold);

// True when bytes [aFrom, aFrom + n) of a equal bytes [bFrom, bFrom + n) of
// b; false when either run reaches outside its array or n < 1.
bool SameBytes(const WaveChannelBytes& a, long long aFrom, const WaveChannelBytes& b, long long bFrom, long long n);

}  // namespace ambrel
