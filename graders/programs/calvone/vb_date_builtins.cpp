// The built-in date and time functions.
#include <chrono>
#include <cmath>
#include <ctime>

#include "graders/programs/calvone/vb_builtins.h"
#include "graders/programs/calvone/vb_dates.h"
#include "platform/text/text.h"

namespace calvone::vbs {

namespace {

using Args = std::vector<Value>;

// Implements the script's date and time functions on serials, whose whole part is the day and
// whose fraction is the time. Arguments are converted first, then split into calendar parts or
// turned into whole seconds, and computed serials pass through DateValue, which enforces the date
// range. Below zero the fraction still counts forward within its day, so -1.25 is day -1 at 6:00;
// that is why the code truncates and takes absolute fractions instead of using floor. Errors leave
// as a thrown VbError through Raise, and the kDates table ties script names to functions.
[[noreturn]] void Raise(int number) { throw VbError{number}; }

Value DateValue(double serial) {
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  if (!(serial >= kMinDateSerial && serial <= kMaxDateSerial)) Raise(err::kOverflow);
  return Value::Make(VType::kDate, serial);
}

// The date argument's parts; Null gives nullopt (the function gives Null).
std::optional<DateParts> Parts(const Value& v) {
  if (v.IsNull()) return std::nullopt;
  return SplitDate(ToDate(v));
}

int64_t Whole(const Value& v) { return ToLong(v); }

// The first day of the week argument: 0 (the system's, Sunday) or 1…7.
int FirstDay(const Args& a, size_t i) {
  // A missing argument means Sunday, the same as 0 or 1.
  if (!Given(a, i)) return 1;
  const int64_t first = Whole(a[i]);
  if (first < 0 || first > 7) Raise(err::kInvalidCall);
  return first == 0 ? 1 : static_cast<int>(first);
}

Value Now(BuiltinState&, Args&) { return Value::Make(VType::kDate, NowSerial()); }
Value Today(BuiltinState&, Args&) { return Value::Make(VType::kDate, std::floor(NowSerial())); }
Value TimeNow(BuiltinState&, Args&) {
  const double now = NowSerial();
  return Value::Make(VType::kDate, now - std::floor(now));
}
Value Timer(BuiltinState&, Args&) {
  const double now = NowSerial();
  // The fraction of a day is not exact in binary, so the seconds are rounded back to the whole
  // number NowSerial put in. Up to 86399 fits a float without loss.
  return Value::Make(VType::kSingle, static_cast<float>(std::round((now - std::floor(now)) * 86400.0)));
}

// The field is a template argument, so one body yields a separate plain function per date part for
// the table.
template <int DateParts::*field>
Value Part(BuiltinState&, Args& a) {
  const std::optional<DateParts> p = Parts(a[0]);
  return p ? Value::Integer((*p).*field) : Value::Null();
}

Value Weekday(BuiltinState&, Args& a) {
  const std::optional<DateParts> p = Parts(a[0]);
  if (!p) return Value::Null();
  // Counts from the chosen first day: with Monday (2) first, Sunday (1) gives (1 - 2 + 7) % 7 + 1
  // = 7. Adding 7 keeps the remainder from going negative.
  return Value::Integer((p->weekday - FirstDay(a, 1) + 7) % 7 + 1);
}

Value DateSerial(BuiltinState&, Args& a) {
  int64_t year = Whole(a[0]);
  // Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930. Months and days out of range
  // carry over in DateSerialDays.
  if (year >= 0 && year < 100) year += year < 30 ? 2000 : 1900;
  return DateValue(DateSerialDays(year, Whole(a[1]), Whole(a[2])));
}

Value TimeSerial(BuiltinState&, Args& a) {
  // Hours past 23 run into the date: 25 hours give 90000 / 86400, which is day 1 at 1:00.
  return DateValue(TimeFraction(Whole(a[0]), Whole(a[1]), Whole(a[2])));
}

Value DateOnly(BuiltinState&, Args& a) {
  const double d = ToDate(a[0]);
  // Truncation keeps the day of a negative serial: -1.25 gives -1, where floor would give -2.
  return DateValue(std::trunc(d));
}
Value TimeOnly(BuiltinState&, Args& a) {
  const double d = ToDate(a[0]);
  return DateValue(std::fabs(d - std::trunc(d)));
}

// An interval name of DateAdd, DateDiff and DatePart.
enum class Interval { kYear, kQuarter, kMonth, kDayOfYear, kDay, kWeekday, kWeek, kHour, kMinute, kSecond };
// Letter case does not matter, but the letters are easily confused: m is the month and n the
// minute, y the day of the year and yyyy the year. An unknown name raises an error.
Interval IntervalOf(const Value& v) {
  const std::string name = platform::text::LowerAscii(ToText(v));
  if (name == "yyyy") return Interval::kYear;
  if (name == "q") return Interval::kQuarter;
  if (name == "m") return Interval::kMonth;
  if (name == "y") return Interval::kDayOfYear;
  if (name == "d") return Interval::kDay;
  if (name == "w") return Interval::kWeekday;
  if (name == "ww") return Interval::kWeek;
  if (name == "h") return Interval::kHour;
  if (name == "n") return Interval::kMinute;
  if (name == "s") return Interval::kSecond;
  Raise(err::kInvalidCall);
}

// Moves by calendar months and keeps the time of day. The sum is held as months since year 0, so
// carrying into other years is one division.
double AddMonths(double serial, int64_t months) {
  const DateParts p = SplitDate(serial);
  const int64_t total = p.year * 12 + (p.month - 1) + months;
  const int64_t year = total / 12;
  const int month = static_cast<int>(total % 12) + 1;
  // Checked before DaysInMonth, because a negative total would give a month below 1.
  if (year < 100 || year > 9999) Raise(err::kInvalidCall);
  // A day the target month lacks becomes its last: 31 January 2023 plus one month is 28 February.
  const int day = std::min(p.day, DaysInMonth(year, month));
  const double time = std::fabs(serial - std::trunc(serial));
  const double date = DateSerialDays(year, month, day);
  // The time takes the sign of the new date, since a move can cross day 0 and the fraction must
  // point away from zero on either side.
  return date + (date < 0 ? -time : time);
}

Value DateAdd(BuiltinState&, Args& a) {
  const Interval interval = IntervalOf(a[0]);
  // A fractional count is cut toward zero, so 1.9 months moves by one.
  const double n = std::trunc(ToDouble(a[1]));
  const double d = ToDate(a[2]);
  switch (interval) {
    case Interval::kYear: return DateValue(AddMonths(d, static_cast<int64_t>(n) * 12));
    case Interval::kQuarter: return DateValue(AddMonths(d, static_cast<int64_t>(n) * 3));
    case Interval::kMonth: return DateValue(AddMonths(d, static_cast<int64_t>(n)));
    case Interval::kWeek: return DateValue(d + n * 7);
    case Interval::kHour: return DateValue(d + n / 24);
    case Interval::kMinute: return DateValue(d + n / 1440);
    case Interval::kSecond: return DateValue(d + n / 86400);
    // Days, weekdays and days of the year all move by whole days.
    default: return DateValue(d + n);
  }
}

// Whole seconds since the epoch of the serial (times before 1899 count
// forward within their day).
int64_t Seconds(double serial) {
  const double day = std::trunc(serial);
  return static_cast<int64_t>(day) * 86400 + std::llround(std::fabs(serial - day) * 86400.0);
}

// Division rounding down, where C++ rounds toward zero: -1 second belongs to day -1, not day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

Value DateDiff(BuiltinState&, Args& a) {
  const Interval interval = IntervalOf(a[0]);
  // The interval name has already been read, so a wrong one raises an error even when a date is
  // Null.
  if (a[1].IsNull() || a[2].IsNull()) return Value::Null();
  const double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
  const DateParts p = SplitDate(d1), q = SplitDate(d2);
  const int64_t s1 = Seconds(d1), s2 = Seconds(d2);
  // Counts midnights crossed, not elapsed time: 23:59 to 0:01 on the next day is one day. Hours
  // and minutes below count their boundaries in the same way.
  const int64_t days = FloorDiv(s2, 86400) - FloorDiv(s1, 86400);
  switch (interval) {
    case Interval::kYear: return Value::Long(q.year - p.year);
    // Quarters are numbered 0 to 3 by integer division: November to the next January is 4 + 0 - 3
    // = 1.
    case Interval::kQuarter: return Value::Long((q.year - p.year) * 4 + (q.month - 1) / 3 - (p.month - 1) / 3);
    case Interval::kMonth: return Value::Long((q.year - p.year) * 12 + q.month - p.month);
    // Whole spans of seven days, whatever weekday they begin on; ten days give 1.
    case Interval::kWeekday: return Value::Long(static_cast<double>(days / 7));
    case Interval::kWeek: {
      // Week starts between the dates: days since a first day of the week.
      const int first = FirstDay(a, 3);
      // Moves each date back to the start of its week, so the difference divides evenly by 7. With
      // Sunday first, Saturday on day 0 goes to -6 and Sunday on day 1 stays at 1, which gives one
      // week.
      const int64_t base1 = FloorDiv(s1, 86400) - ((p.weekday - first + 7) % 7);
      const int64_t base2 = FloorDiv(s2, 86400) - ((q.weekday - first + 7) % 7);
      return Value::Long(static_cast<double>((base2 - base1) / 7));
    }
    case Interval::kHour: return Value::Long(static_cast<double>(FloorDiv(s2, 3600) - FloorDiv(s1, 3600)));
    case Interval::kMinute: return Value::Long(static_cast<double>(FloorDiv(s2, 60) - FloorDiv(s1, 60)));
    case Interval::kSecond: return Value::Long(static_cast<double>(s2 - s1));
    default: return Value::Long(static_cast<double>(days));
  }
}

Value DatePart(BuiltinState&, Args& a) {
  const Interval interval = IntervalOf(a[0]);
  const std::optional<DateParts> p = Parts(a[1]);
  if (!p) return Value::Null();
  // Read for whichever interval was asked, so a first day out of range raises an error even for
  // the year.
  const int first = FirstDay(a, 2);
  const double d = ToDate(a[1]);
  const int dayOfYear = static_cast<int>(std::trunc(d) - DateSerialDays(p->year, 1, 1)) + 1;
  switch (interval) {
    case Interval::kYear: return Value::Integer(p->year);
    case Interval::kQuarter: return Value::Integer((p->month - 1) / 3 + 1);
    case Interval::kMonth: return Value::Integer(p->month);
    case Interval::kDayOfYear: return Value::Integer(dayOfYear);
    case Interval::kWeekday: return Value::Integer((p->weekday - first + 7) % 7 + 1);
    case Interval::kWeek: {
      // How far 1 January lies into its week. Week 1 is the one that holds it: if it is a Saturday
      // with Sunday first, the offset is 6, so day 1 gives 6 / 7 + 1 = 1 and day 2 gives 7 / 7 + 1
      // = 2.
      const int jan1 = (SplitDate(DateSerialDays(p->year, 1, 1)).weekday - first + 7) % 7;
      return Value::Integer((dayOfYear - 1 + jan1) / 7 + 1);
    }
    case Interval::kHour: return Value::Integer(p->hour);
    case Interval::kMinute: return Value::Integer(p->minute);
    case Interval::kSecond: return Value::Integer(p->second);
    default: return Value::Integer(p->day);
  }
}

// Names as a Chinese system gives them (the literals are GBK already).
Value MonthName(BuiltinState&, Args& a) {
  static const char* const kNames[] = {"一月", "二月", "三月", "四月",  "五月",   "六月",
                                       "七月", "八月", "九月", "十月", "十一月", "十二月"};
  const int64_t m = Whole(a[0]);
  if (m < 1 || m > 12) Raise(err::kInvalidCall);
  return Value::String(kNames[m - 1]);
}

Value WeekdayName(BuiltinState&, Args& a) {
  static const char* const kLong[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  static const char* const kShort[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  const int64_t w = Whole(a[0]);
  if (w < 1 || w > 7) Raise(err::kInvalidCall);
  const bool abbreviate = Given(a, 1) && ToBool(a[1]);
  const int first = FirstDay(a, 2);
  // Turns a position in the week into a Sunday-based index: day 1 of a week starting on Monday (2)
  // gives index 1.
  const int index = static_cast<int>((w - 1 + first - 1) % 7);
  return Value::String(abbreviate ? kShort[index] : kLong[index]);
}

// The numbers are the least and most arguments. The functions index their required arguments
// without looking at the count, so a row must agree with what its function reads.
const Builtin kDates[] = {
    {"DATE", 0, 0, Today},
    {"DATEADD", 3, 3, DateAdd},
    {"DATEDIFF", 3, 5, DateDiff},
    {"DATEPART", 2, 4, DatePart},
    {"DATESERIAL", 3, 3, DateSerial},
    {"DATEVALUE", 1, 1, DateOnly},
    {"DAY", 1, 1, Part<&DateParts::day>},
    {"HOUR", 1, 1, Part<&DateParts::hour>},
    {"MINUTE", 1, 1, Part<&DateParts::minute>},
    {"MONTH", 1, 1, Part<&DateParts::month>},
    {"MONTHNAME", 1, 2, MonthName},
    {"NOW", 0, 0, Now},
    {"SECOND", 1, 1, Part<&DateParts::second>},
    {"TIME", 0, 0, TimeNow},
    {"TIMER", 0, 0, Timer},
    {"TIMESERIAL", 3, 3, TimeSerial},
    {"TIMEVALUE", 1, 1, TimeOnly},
    {"WEEKDAY", 1, 2, Weekday},
    {"WEEKDAYNAME", 1, 3, WeekdayName},
    {"YEAR", 1, 1, Part<&DateParts::year>},
};

}  // namespace

std::span<const Builtin> DateBuiltins() { return kDates; }

}  // namespace calvone::vbs
