// NTP time stamps: the Julian day arithmetic against Python's datetime
// (an independent calendar), the epoch boundaries and the fraction table.
#include "client/link/ntp_timestamp.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/testkit/temp_root.h"

namespace client {
namespace {

using platform::time::LocalTime;

LocalTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  LocalTime t;
  t.year = y, t.month = mo, t.day = d, t.hour = h, t.minute = mi, t.second = s, t.milliseconds = ms;
  return t;
}

TEST(NtpTimestamp, EpochBoundaries) {
  EXPECT_EQ(CNtpTimestamp::FromSystemTime(At(1900, 1, 1)), CNtpTimestamp(0, 0));
  EXPECT_EQ(CNtpTimestamp::FromSystemTime(At(1900, 1, 2, 0, 0, 0, 500)), CNtpTimestamp(86400, 2147483648u));
  EXPECT_EQ(CNtpTimestamp::JulianDay(1900, 1, 1), 2415021);
  // The last second of era 0 and its wrap into era 1 (2036-02-07 06:28:16).
  EXPECT_EQ(CNtpTimestamp::FromSystemTime(At(2036, 2, 7, 6, 28, 15)).Seconds(), 0xFFFFFFFFu);
  EXPECT_EQ(CNtpTimestamp::FromSystemTime(At(2036, 2, 7, 6, 28, 16)).Seconds(), 0u);
  // The Unix epoch.
  EXPECT_EQ(CNtpTimestamp::FromSystemTime(At(1970, 1, 1)).Seconds(), 2208988800u);
}

TEST(NtpTimestamp, DaysAgreeWithPythonsCalendar) {
  // Python counts days from 1900-01-01 for a spread of dates, leap days and
  // century years included.
  const char* script =
      "import datetime\n"
      "base = datetime.date(1900, 1, 1)\n"
      "for y in list(range(1900, 2101, 7)) + [2000, 2100, 1904, 2024]:\n"
      "  for m, d in ((1, 1), (2, 28), (3, 1), (12, 31)) + (((2, 29),) if (y % 4 == 0 and (y % 100 or y % 400 == 0)) else ()):\n"
      "    print(y, m, d, (datetime.date(y, m, d) - base).days)\n";
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", script}, &out), 0);
  std::istringstream lines(out);
  int y, m, d;
  long days;
  int count = 0;
  while (lines >> y >> m >> d >> days) {
    CNtpTimestamp t = CNtpTimestamp::FromSystemTime(At(y, m, d, 23, 59, 59, 999));
    EXPECT_EQ(t.Seconds(), static_cast<uint32_t>(days * 86400 + 86399)) << y << "-" << m << "-" << d;
    ++count;
  }
  EXPECT_GT(count, 100);
}

TEST(NtpTimestamp, FractionsAndDifferences) {
  EXPECT_EQ(CNtpTimestamp::MillisecondFraction(0), 0u);
  EXPECT_EQ(CNtpTimestamp::MillisecondFraction(1), 4294967u);    // 4294967.296
  EXPECT_EQ(CNtpTimestamp::MillisecondFraction(999), 4290672329u);  // 4290672328.704
  CNtpTimestamp a(100, 0x80000000u), b(98, 0);
  EXPECT_NEAR(a.DifferenceSeconds(b), 2.5, 1e-9);
  EXPECT_NEAR(b.DifferenceSeconds(a), -2.5, 1e-9);
  uint8_t bytes[8];
  CNtpTimestamp(0x01020304, 0xA0B0C0D0).ToNetwork(bytes);
  const uint8_t want[8] = {1, 2, 3, 4, 0xA0, 0xB0, 0xC0, 0xD0};
  EXPECT_EQ(0, memcmp(bytes, want, 8));
  EXPECT_EQ(CNtpTimestamp::FromNetwork(bytes), CNtpTimestamp(0x01020304, 0xA0B0C0D0));
}

}  // namespace
}  // namespace client
