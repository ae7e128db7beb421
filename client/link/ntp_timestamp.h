// CNtpTimestamp: the 64-bit NTP time stamp (seconds since 1900-01-01
// 00:00:00 in the high word, a fraction of 2^-32 s in the low word), with
// the conversions the SNTP query needs.
#pragma once

#include <cstdint>

#include "platform/time/clock.h"

namespace client {

class CNtpTimestamp {
 public:
  CNtpTimestamp() = default;
  CNtpTimestamp(uint32_t seconds, uint32_t fraction) : seconds_(seconds), fraction_(fraction) {}

  static CNtpTimestamp FromNetwork(const uint8_t bytes[8]);
  void ToNetwork(uint8_t bytes[8]) const;
  // Julian day number by the Gregorian algorithm (ACM Algorithm 199) minus
  // that of 1900-01-01; the milliseconds through the fraction table.
  static CNtpTimestamp FromSystemTime(const platform::time::LocalTime& t);
  // The local clock reading (local time, not universal time).
  static CNtpTimestamp Now();
  // this − other in seconds: whole seconds plus fraction / (2^32 − 1).
  double DifferenceSeconds(const CNtpTimestamp& other) const;

  uint32_t Seconds() const { return seconds_; }
  uint32_t Fraction() const { return fraction_; }
  bool operator==(const CNtpTimestamp&) const = default;

  // Entry m of the table: m × 2^32 / 1000, rounded.
  static uint32_t MillisecondFraction(int milliseconds);
  static int64_t JulianDay(int year, int month, int day);

 private:
  uint32_t seconds_ = 0;
  uint32_t fraction_ = 0;
};

}  // namespace client
