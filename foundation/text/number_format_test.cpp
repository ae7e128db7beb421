/*
 * Tests number formatting and parsing, and the GBK-aware path helpers. Formatting is checked
 * against fixed texts and against Python's decimal module, parsing against what atof would return,
 * and both again under a locale with a decimal comma.
 */
#include "foundation/text/number_format.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <sstream>

#include "foundation/text/path_text.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

namespace fsys = std::filesystem;

TEST(FormatFixed, RoundsTiesAwayFromZero) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {3.0, " 3.00"},
      {0.125, " 0.13"},
      {0.375, " 0.38"},
      {-0.125, "-0.13"},
      {2.675, " 2.67"},  // 2.675 is below the tie in binary
      {9.995, " 9.99"},
      {9.999, "10.00"},
      {99.995, "100.00"},
      {1234.5, "1234.50"},
      {-0.001, "-0.00"},
      {0.0, " 0.00"},
      {1e20, "100000000000000000000.00"},
  };
  // Width 5 pads short texts on the left and never cuts long ones. 9.999 carries through every
  // digit to "10.00", and -0.001 keeps its sign although it rounds to zero.
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, 5, 2), c.want) << c.value;
  EXPECT_EQ(FormatFixed(2.5, 0, 0), "3");
  EXPECT_EQ(FormatFixed(-2.5, 3, 0), " -3");
}

// Python's decimal module rounds the exact binary value half away from zero
// (ROUND_HALF_UP): an independent reference over ties and random values.
TEST(FormatFixed, AgreesWithPythonDecimal) {
  std::mt19937_64 random(11);
  std::vector<double> values;
  // Every odd i is a tie at two places, since its eighths end in .125, .375, .625 or .875; the
  // even ones are exact in two places or fewer.
  for (int i = -400; i <= 400; ++i) values.push_back(i / 8.0);  // many exact ties
  for (int i = 0; i < 300; ++i) values.push_back(std::uniform_real_distribution<double>(-1000, 1000)(random));
  std::string input;
  for (double v : values) {
    char buf[64];
    // "%a" writes the double in hexadecimal without loss, so Python rounds exactly the same value.
    std::snprintf(buf, sizeof buf, "%a\n", v);
    input += buf;
  }
  // The process id keeps test processes running at the same time from sharing a file.
  const fsys::path file = fsys::temp_directory_path() / ("format-" + std::to_string(getpid()) + ".txt");
  velmora::test::WriteFile(file, input);
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                               "import sys\n"
                               "from decimal import Decimal, ROUND_HALF_UP\n"
                               "for l in open(sys.argv[1]):\n"
                               "  d = Decimal(float.fromhex(l.strip())).quantize(Decimal('0.01'), ROUND_HALF_UP)\n"
                               "  print('%5s' % str(d))\n",
                               file.string()},
                              &out),
            0);
  fsys::remove(file);
  std::istringstream lines(out);
  for (double v : values) {
    std::string want;
    std::getline(lines, want);
    EXPECT_EQ(FormatFixed(v, 5, 2), want) << v;
  }
}

TEST(FormatFixed, IgnoresTheLocale) {
  // Where the machine lacks this decimal-comma locale, setlocale changes
  // nothing and the test holds trivially.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  EXPECT_EQ(FormatFixed(1.5, 5, 2), " 1.50");
  EXPECT_DOUBLE_EQ(ParseDouble("1.5"), 1.5);
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ParseDouble, ReadsLikeAtof) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"2", 2},     {" 1.5", 1.5}, {"-3.25x", -3.25}, {"+.5", 0.5}, {"abc", 0},    {"", 0},
      {"1e2", 100}, {"+-1", 0},    {"  \t7", 7},      {".", 0},     {"1e-400", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseDouble(c.text), c.want) << c.text;
  // Too large for a double, the number reads as HUGE_VAL and so passes any finite bound.
  EXPECT_TRUE(ParseDouble("1e400") > 1e300);
}

TEST(PathText, BackslashesAreFoundCharacterByCharacter) {
  // 0x95 0x5C is one double-byte character whose second byte is "\".
  const std::string trail = "D:\\KS\\\x95\x5C";
  // A scan byte by byte would take the trail byte 0x5C for a separator and leave out the one that
  // AppendBackslash must add below.
  EXPECT_FALSE(EndsWithBackslash(trail));
  EXPECT_TRUE(EndsWithBackslash("D:\\KS\\"));
  EXPECT_FALSE(EndsWithBackslash(""));
  std::string folder = trail;
  AppendBackslash(folder);
  EXPECT_EQ(folder, trail + "\\");
  std::string empty;
  AppendBackslash(empty);
  EXPECT_EQ(empty, "");
  // The separator after "KS" is at 5; the double-byte character fills 6 and 7.
  EXPECT_EQ(LastSeparator(trail), 5u);
  EXPECT_EQ(LastSeparator("a/b\\c"), 3u);
  EXPECT_EQ(LastSeparator("abc"), std::string::npos);
}

}  // namespace
}  // namespace foundation
