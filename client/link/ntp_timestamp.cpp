/*
 * Builds 64-bit time stamps from calendar time or network bytes and measures the gap between two.
 * FromSystemTime gets whole days from JulianDay, adds the time of day and looks the milliseconds
 * up in a table. Seconds are cut to 32 bits, so they wrap to 0 in 2036.
 */
#include "client/link/ntp_timestamp.h"

#include <array>

namespace client {

namespace {
constexpr int64_t kJulianDay1900 = 2415021;

const std::array<uint32_t, 1000>& FractionTable() {
  static const std::array<uint32_t, 1000> table = [] {
    std::array<uint32_t, 1000> t{};
    // Adding 500 rounds to the nearest value: for m = 1, 4294967796 / 1000 gives 4294967.
    for (uint64_t m = 0; m < 1000; ++m) t[m] = static_cast<uint32_t>(((m << 32) + 500) / 1000);
    return t;
  }();
  return table;
}
}  // namespace

uint32_t CNtpTimestamp::MillisecondFraction(int milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  if (milliseconds > 999) milliseconds = 999;
  return FractionTable()[static_cast<size_t>(milliseconds)];
}

int64_t CNtpTimestamp::JulianDay(int year, int month, int day) {
  int64_t y = year, m = month;
  // Years are counted from March, which puts the leap day last. 1900-01-01 becomes month 10 of
  // 1899, and the sum below gives 2415021.
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  int64_t c = y / 100;
  int64_t ya = y - 100 * c;
  return (146097 * c) / 4 + (1461 * ya) / 4 + (153 * m + 2) / 5 + day + 1721119;
}

CNtpTimestamp CNtpTimestamp::FromNetwork(const uint8_t b[8]) {
  auto word = [](const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  };
  return {word(b), word(b + 4)};
}

void CNtpTimestamp::ToNetwork(uint8_t b[8]) const {
  for (int i = 0; i < 4; ++i) {
    b[i] = static_cast<uint8_t>(seconds_ >> (24 - 8 * i));
    b[4 + i] = static_cast<uint8_t>(fraction_ >> (24 - 8 * i));
  }
}

CNtpTimestamp CNtpTimestamp::FromSystemTime(const platform::time::LocalTime& t) {
  int64_t days = JulianDay(t.year, t.month, t.day) - kJulianDay1900;
  int64_t seconds = ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
  return {static_cast<uint32_t>(seconds), MillisecondFraction(t.milliseconds)};
}

CNtpTimestamp CNtpTimestamp::Now() { return FromSystemTime(platform::time::Now()); }

double CNtpTimestamp::DifferenceSeconds(const CNtpTimestamp& other) const {
  // Converting before subtracting lets an earlier stamp give a negative result instead of an
  // unsigned wrap.
  double whole = static_cast<double>(seconds_) - static_cast<double>(other.seconds_);
  double fraction = (static_cast<double>(fraction_) - static_cast<double>(other.fraction_)) / 4294967295.0;
  return whole + fraction;
}

}  // namespace client
