/*
 * Scores edited wave files by comparing the result with the source: a deleted part, an inserted
 * clip, a fade or echo, and a changed format. Each check first has ReadArguments turn its rule
 * line into values and opened files, then rejects unusable input with 0.0, and only then measures.
 * The deletion, insertion and effect checks work on the left channel and need an 8-bit source; the
 * format check looks only at the result's header values. Location and effect names go through
 * Selects, where an empty choice picks every variant and the points of the variants add up.
 * Nothing is kept between calls.
 */
#include "graders/media/ambrel/wave_checks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "foundation/text/number_format.h"
#include "graders/media/ambrel/wave_file.h"
#include "graders/media/ambrel/wave_similarity.h"
#include "platform/fs/fs.h"

namespace ambrel {
namespace {

using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

constexpr double kSame = 0.95;       // deletion: a run counts as kept
constexpr double kInserted = 0.98;   // insertion: the clip is found
constexpr int kInsertSlide = 100;    // insertion: positions tried
constexpr int kClipTrim = 10;        // insertion: clip samples left out at each end
constexpr int kEchoHead = 800;       // echo: samples that must stay unchanged

// What a check read from its argument list.
struct Arguments {
  // Counts the arguments as written, unknown names included; the checks compare it with the number
  // they require.
  int count = 0;
  bool unreadable = false;  // a named file could not be opened
  // Unset means the argument was not named or its file did not open. A set record may still have
  // loaded false, so use Loaded before touching samples.
  std::optional<WaveRecord> src, add, desc;
  // Set as soon as SrcFile is named, even if opening it failed, so it has to be read together with
  // unreadable.
  bool srcOpened = false;
  std::optional<std::string> location, effectName;
  std::optional<double> waveCnt, remove;
  std::optional<int> paraBg, paraEd, channel, bits, rate;
};

// Opens a file argument; with read false the file is only opened.
bool OpenWave(std::string_view folder, const std::string& name, bool read, std::optional<WaveRecord>& record) {
  std::string bytes;
  if (!platform::fs::ReadWholeFile(std::string(folder) + "\\" + name, bytes)) return false;
  // The record exists once the bytes could be read. A file that is no usable wave is not reported
  // here; it shows later through loaded.
  record.emplace();
  if (read) ReadWaveFile(*record, std::move(bytes));
  return true;
}

Arguments ReadArguments(const CRuleScriptLine& line, std::string_view folder, bool readSource = true) {
  Arguments a;
  const CRuleScriptToken* word = line.GetItem(0);
  a.count = line.GetArgumentCount(word);
  // The first file that cannot be opened ends the reading, so later arguments stay unset; callers
  // must test unreadable before they use the rest.
  for (int n = 1; n <= a.count && !a.unreadable; ++n) {
    const CRuleScriptToken* arg = line.GetArgument(word, n);
    if (!arg) break;
    const std::string& v = arg->GetValue();
    if (arg->IsNameOneOf("SrcFile")) {
      a.unreadable = !OpenWave(folder, v, readSource, a.src);
      a.srcOpened = true;
    } else if (arg->IsNameOneOf("AddSrcFile")) {
      a.unreadable = !OpenWave(folder, v, true, a.add);
    } else if (arg->IsNameOneOf("DescFile")) {
      a.unreadable = !OpenWave(folder, v, true, a.desc);
    } else if (arg->IsNameOneOf("Location")) {
      a.location = v;
    } else if (arg->IsNameOneOf("EffectName")) {
      a.effectName = v;
    } else if (arg->IsNameOneOf("WaveCnt")) {
      a.waveCnt = foundation::ParseDouble(v);
    } else if (arg->IsNameOneOf("Delete")) {
      a.remove = foundation::ParseDouble(v);
    } else if (arg->IsNameOneOf("ParaBg")) {
      a.paraBg = foundation::ParseLong(v);
    } else if (arg->IsNameOneOf("ParaEd")) {
      a.paraEd = foundation::ParseLong(v);
    } else if (arg->IsNameOneOf("Channel")) {
      a.channel = foundation::ParseLong(v);
    } else if (arg->IsNameOneOf("BitNumPerSample")) {
      a.bits = foundation::ParseLong(v);
    } else if (arg->IsNameOneOf("SamplesPerSec")) {
      a.rate = foundation::ParseLong(v);
    }
    // "Mode" and unknown names are passed over.
  }
  return a;
}

bool Loaded(const std::optional<WaveRecord>& r) { return r && r->loaded; }

// A source the sample checks can use: read, and 8 bits per sample.
bool EightBitSource(const Arguments& a) { return Loaded(a.src) && a.src->bitsPerSample == 8; }

// A missing argument becomes an empty view, which Selects takes as every word. The view points
// into the optional's string and must not outlive the Arguments.
std::string_view Selection(const std::optional<std::string>& value) {
  return value ? std::string_view(*value) : std::string_view();
}

template <class Run>
long long Size(const Run& v) {
  // Signed sizes let expressions such as size - h go below zero without wrapping.
  return static_cast<long long>(v.size());
}

}  // namespace

// True when value is a beginning of word: "Le" selects "Left", an empty value selects everything,
// and "Left" does not select "BLeftRight". Case matters.
bool Selects(std::string_view value, std::string_view word) {
  return value.size() <= word.size() && word.compare(0, value.size(), value) == 0;
}

double CheckWaveDelete(const CRuleScriptLine& line, std::string_view folder) {
  Arguments a = ReadArguments(line, folder);
  if (a.count != 5 || a.unreadable || !EightBitSource(a) || !Loaded(a.desc)) return 0.0;
  const WaveRecord& s = *a.src;
  const WaveRecord& r = *a.desc;
  // With Delete=2 and WaveCnt=8 the share is 0.25, so 8000 frames should leave 6000. A missing or
  // zero WaveCnt divides by zero; the isfinite test below catches the infinity or NaN.
  const double g = a.remove.value_or(0.0) / a.waveCnt.value_or(0.0);  // the deleted share
  const double expected = (1.0 - g) * s.frames;
  // A result length that cannot be reached (or nothing left) scores nothing.
  if (!std::isfinite(expected) || expected < 1.0 || expected > std::numeric_limits<int32_t>::max()) return 0.0;
  // t is the expected length, o the actual one and n what both can supply. The test above
  // guarantees t of at least 1, so withinLength can divide by it.
  const long long fs = s.frames, t = static_cast<long long>(expected), o = r.frames, n = std::min(t, o);
  // For 6000 expected frames, a limit of 0.5 admits 3000 to 9000.
  auto withinLength = [&](double limit) { return std::fabs(static_cast<double>(t - o)) / t <= limit; };
  const std::string_view where = Selection(a.location);

  double points = 0;
  if (Selects(where, "Left") && withinLength(0.5)) {
    // A cut on the left keeps the end of the source, so both are aligned at their ends. With 8000
    // source frames, 6000 expected and 6100 in the result, the result is read from 100 and the
    // source from 2000.
    const long long u = o >= t ? o - t : 0;
    if (SameBytes(r.leftBytes, u, s.leftBytes, fs - n, n) || Similarity(s.left, fs - n, r.left, u, n) > kSame)
      points += 1;
  }
  if (Selects(where, "Right") && withinLength(0.5)) {
    if (SameBytes(r.leftBytes, 0, s.leftBytes, 0, n) || Similarity(s.left, 0, r.left, 0, n) > kSame) points += 1;
  }
  if (Selects(where, "Middle") && withinLength(0.5)) {
    // A cut in the middle keeps both ends, each worth half a point and each compared over half of
    // the common length.
    const long long h = n / 2;
    if (SameBytes(r.leftBytes, 0, s.leftBytes, 0, h) || Similarity(s.left, 0, r.left, 0, h) > kSame) points += 0.5;
    if (SameBytes(r.leftBytes, Size(r.leftBytes) - h, s.leftBytes, Size(s.leftBytes) - h, h) ||
        Similarity(s.left, Size(s.left) - h, r.left, Size(r.left) - h, h) > kSame)
      points += 0.5;
  }
  if (Selects(where, "BLeftRight") && withinLength(0.3)) {
    // Equal cuts at both ends leave the centre: for 8000 and 6000 frames the kept part starts at
    // 1000.
    if (SameBytes(r.leftBytes, 0, s.leftBytes, (fs - n) / 2, n)) {
      points += 1;
    } else {
      const long long p = static_cast<long long>(0.8 * expected);
      if (SlidingSimilarityAbove(s.left, p, n, r.left, 0, n, kSame)) points += 1;
    }
  }
  return points;
}

double CheckWaveAdd(const CRuleScriptLine& line, std::string_view folder) {
  Arguments a = ReadArguments(line, folder);
  if (a.count != 5 || a.unreadable || !EightBitSource(a) || !Loaded(a.add) || !Loaded(a.desc)) return 0.0;
  const long long fs = a.src->frames, fa = a.add->frames, fr = a.desc->frames;
  // The result must be as long as source and clip together, within 1% of its own length: 8000 +
  // 2000 frames allow 9901 to 10101. The test for fr comes first because fr is the divisor.
  if (fr <= 0 || std::fabs(static_cast<double>(fa + fs - fr)) / fr > 0.01) return 0.0;
  const long long clip = fa - 2 * kClipTrim;  // fewer than one sample: nothing to find
  const std::string_view where = Selection(a.location);
  const WaveSamples& r = a.desc->left;
  const WaveSamples& c = a.add->left;
  double points = 0;
  if (Selects(where, "Left") && SlidingSimilarityAbove(r, 0, kInsertSlide, c, kClipTrim, clip, kInserted)) points += 1;
  // A clip appended exactly has its trimmed part at fs + 10. The search starts 20 positions before
  // that, at 7990 for 8000 source frames, which leaves room for a small shift either way.
  if (Selects(where, "Right") && SlidingSimilarityAbove(r, fs - kClipTrim, kInsertSlide, c, kClipTrim, clip, kInserted))
    points += 1;
  return points;
}

// Returns the share of steps in which the gain moves the right way; matched separately reports how
// many of the given levels fit. The early returns after the level tests leave matched as counted
// so far.
double FadeScore(const WaveSamples& s, const WaveSamples& r, unsigned rate, bool fadeIn,
                 const FadeLevels& levels, int& matched) {
  matched = 0;
  const long long fs = Size(s);
  if (fs < 2 || Size(r) < fs || rate == 0) return 0.0;  // a shorter result cannot be measured
  // Differences and ratios are worked out where they are needed: arrays of
  // them would cost 16 bytes a sample.
  const auto d = [&](long long k) { return s[static_cast<size_t>(k)] - r[static_cast<size_t>(k)]; };
  // The share of its amplitude a sample has lost. From 100 to 50 gives (50 - 1) / 100 = 0.49, from
  // -100 to -50 gives 0.5.
  const auto ratio = [&](long long k) {
    const double dk = d(k), sk = s[static_cast<size_t>(k)];
    if (dk == 0) return 0.0;
    const double num = sk < 0 ? dk : dk - 1;
    // A zero source sample gives an infinite ratio, as the division would.
    return sk != 0 ? num / sk
                   : (num > 0 ? std::numeric_limits<double>::infinity()
                              : num < 0 ? -std::numeric_limits<double>::infinity() : 0.0);
  };
  // The first change after the first sample, and the last change.
  long long first = 1, last = fs - 1;
  while (first < fs && d(first) == 0) ++first;
  // A result unchanged from the second sample on is no fade. This return also guarantees that the
  // backward search below finds a changed sample and stops.
  if (first == fs) return 0.0;
  while (d(last) == 0) --last;
  auto largest = [&](long long from, long long to) {  // of 0 and ratio[from..to], clipped to the array
    double best = 0;
    for (long long k = std::max(from, 0LL); k <= std::min(to, fs - 1); ++k) best = std::fmax(best, ratio(k));
    return best;
  };
  // The largest loss is looked for in the 50 samples from the first change on and in the 50 up to
  // the last.
  const double head = largest(first, first + 49), tail = largest(last - 49, last);
  if (levels.begin) {
    const double p = *levels.begin + 100.0 * head;
    if (fadeIn ? p <= 100 : (p >= 91 && p <= 100)) ++matched;
  }
  if (levels.end) {
    // The level left and the percentage lost should make up about 100: an end level of 0 with a
    // loss of 0.95 gives 95 and fits, a level of 20 with a loss of 0.6 gives 80 and does not.
    const double q = *levels.end + 100.0 * tail;
    if (q >= 91 && q <= 100) ++matched;
  }

  // The fade region: from the middle outwards to the first change.
  long long from = 0, to = fs;
  long long m = fs / 2 - 1;
  const long long seconds3 = 3LL * rate;
  if (fadeIn) {
    while (m > 0 && d(m) == 0) --m;
    // The division drops the fraction, so the cut to three seconds starts at four full ones. At a
    // rate of 22050, m = 88200 gives to = 66150, while m = 88199 is used as it is.
    if (m > 0) to = (m / rate > 3) ? seconds3 : m;
  } else {
    while (m < fs && d(m) == 0) ++m;
    if (m < fs) {
      if ((fs - m) / rate > 3) {
        // This cannot fall below zero, since at least four seconds lie between m and the end.
        from = fs - seconds3;
      } else {
        from = m;
      }
    }
  }
  if (from < 0 || to > fs || from >= to) return 0.0;

  std::vector<double> gains;
  for (long long k = from; k < to; ++k) {
    const size_t i = static_cast<size_t>(k);
    // Zero samples are left out: a zero source has no gain, and a zero result would pull its
    // bucket down.
    if (s[i] != 0 && r[i] != 0) gains.push_back(r[i] / s[i]);
  }
  const long long a = static_cast<long long>(gains.size()) - 1;
  // 101 gains give a = 100 and ten buckets of 10. With 25 gains the step is 2, so only the first
  // 20 are used. Equal bucket sizes are what make the sums comparable.
  const long long step = a / 10;
  if (step <= 0) return 0.0;  // fewer than 11 gains
  double buckets[10] = {};
  // Gains that would fall past the tenth bucket are left out.
  for (long long j = 0; j < a - (a % step) && j / step < 10; ++j) buckets[j / step] += gains[static_cast<size_t>(j)];
  int rises = 0;
  for (int j = 0; j < 9; ++j)
    if (buckets[j] < buckets[j + 1]) ++rises;
  // Ten buckets make nine comparisons. The caller asks for more than 0.8, so eight of nine pass
  // and seven do not; equal neighbours count as a fall.
  return fadeIn ? rises / 9.0 : (9 - rises) / 9.0;
}

double CheckWaveEffect(const CRuleScriptLine& line, std::string_view folder) {
  Arguments a = ReadArguments(line, folder);
  if (a.count < 6 || a.unreadable || !EightBitSource(a) || !Loaded(a.desc)) return 0.0;
  const int given = (a.paraBg ? 1 : 0) + (a.paraEd ? 1 : 0);
  const WaveRecord& s = *a.src;
  const WaveRecord& r = *a.desc;
  // The levels point into a's optionals, so a must outlive them.
  FadeLevels levels{a.paraBg ? &*a.paraBg : nullptr, a.paraEd ? &*a.paraEd : nullptr};
  const std::string_view which = Selection(a.effectName);
  double points = 0;
  for (bool fadeIn : {true, false}) {
    if (!Selects(which, fadeIn ? "FadeIn" : "FadeOut")) continue;
    int matched = 0;
    // FadeScore has to run before matched is read. A rule without levels earns nothing for a fade,
    // and one fitting level of two earns half a point.
    if (FadeScore(s.left, r.left, s.samplesPerSec, fadeIn, levels, matched) > 0.8 && given > 0)
      points += static_cast<double>(matched) / given;
  }
  if (Selects(which, "Echo") && s.frames == r.frames && !s.left.empty() && r.left.size() == s.left.size()) {
    // A file of 800 samples or fewer lies wholly in the head, so it must equal the source there
    // and then fails the likeness limit below.
    const size_t head = std::min<size_t>(kEchoHead, s.left.size());
    bool headKept = true;
    for (size_t i = 0; i < head && headKept; ++i) headKept = s.left[i] == r.left[i];
    const double likeness = Similarity(s.left, 0, r.left, 0, Size(s.left));
    // A result equal to the source measures 1 up to rounding: no echo.
    if (headKept && likeness > 0.91 && likeness < 1.0 - 1e-9) points += 1;
  }
  return points;
}

double CheckWaveFormat(const CRuleScriptLine& line, std::string_view folder) {
  // The source is only opened, not read, so its format is free and its samples cost nothing.
  Arguments a = ReadArguments(line, folder, false);
  if (a.count < 4 || a.unreadable || !a.srcOpened || !Loaded(a.desc)) return 0.0;
  const int given = (a.channel ? 1 : 0) + (a.bits ? 1 : 0) + (a.rate ? 1 : 0);
  if (given == 0) return 0.0;
  const WaveRecord& r = *a.desc;
  int matched = 0;
  if (a.channel && *a.channel == static_cast<int>(r.channels)) ++matched;
  if (a.bits && *a.bits == static_cast<int>(r.bitsPerSample)) ++matched;
  // Both sides are widened to long long, so neither value can wrap before the comparison.
  if (a.rate && static_cast<long long>(*a.rate) == static_cast<long long>(r.samplesPerSec)) ++matched;
  // Only the settings the rule names count: a right rate with wrong bits gives 0.5.
  return static_cast<double>(matched) / given;
}

}  // namespace ambrel
