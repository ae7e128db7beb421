// Values, conversions and operators of the script interpreter.
#include "graders/programs/calvone/vb_value.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graders/programs/calvone/vb_dates.h"
#include "graders/programs/calvone/vb_deadline.h"
#include "platform/text/text.h"

namespace calvone::vbs {

namespace {

// The budget that new texts charge on this thread. It is thread-local and starts null, so work
// handed to RunOnOwnStack does not see a budget set by the calling thread; a BudgetScope has to be
// opened inside that work.
thread_local MemoryBudget* t_Budget = nullptr;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Being noreturn lets a switch case end in Raise with no return after it; the conversions below
// depend on that.
[[noreturn]] void Raise(int number) { throw VbError{number}; }

}  // namespace

// A number without a case here gets the generic text, so a newly added error number needs its own
// line.
std::string ErrorText(int number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 10: return "This array is fixed or temporarily locked";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 28: return "Out of stack space";
    case 35: return "Sub or Function not defined";
    case 51: return "Internal error";
    case 92: return "For loop not initialized";
    case 94: return "Invalid use of Null";
    case 429: return "ActiveX component can't create object";
    case 424: return "Object required";
    case 438: return "Object doesn't support this property or method";
    case 449: return "Argument not optional";
    case 450: return "Wrong number of arguments or invalid property assignment";
    case 451: return "Object not a collection";
    case 500: return "Variable is undefined";
    case 501: return "Illegal assignment";
    default: return "Unknown runtime error";
  }
}

// Tests n against the cap first, so that m_Cap - n cannot wrap below zero. With a cap of 100 and
// 70 used, n = 30 passes and n = 31 raises.
void MemoryBudget::Room(size_t n) const {
  if (n > m_Cap || m_Used > m_Cap - n) Raise(err::kOutOfMemory);
}

// Room throws before m_Used changes, so a refused charge leaves the count as it was.
void MemoryBudget::Charge(size_t n) {
  Room(n);
  m_Used += n;
}

// Scopes nest: each one remembers the budget it replaced and its destructor puts that back, so
// they must end in the reverse order of their creation, as locals do.
BudgetScope::BudgetScope(MemoryBudget* budget) : m_Previous(t_Budget) { t_Budget = budget; }
BudgetScope::~BudgetScope() { t_Budget = m_Previous; }
MemoryBudget* CurrentBudget() { return t_Budget; }

// Keeps the budget that was current at creation, because the text may die under another scope and
// must give its bytes back to the one it charged. That budget must outlive the text. If Charge
// throws, the destructor does not run, so nothing is released that was not charged. The size of
// bytes must not change afterwards, or the two amounts would differ.
Text::Text(std::string s) : bytes(std::move(s)), budget(t_Budget) {
  Work(bytes.size());
  if (budget) budget->Charge(bytes.size() + kTextOverhead);
}
Text::~Text() {
  if (budget) budget->Release(bytes.size() + kTextOverhead);
}

// The size limit is checked before the shared Text is made, so a text that is too long raises
// error 14 rather than the budget's error 7.
Value Value::String(std::string s) {
  if (s.size() > kMaxTextBytes) Raise(err::kOutOfStringSpace);
  Value v;
  v.type = VType::kString;
  v.text = std::make_shared<const Text>(std::move(s));
  return v;
}

// A value without a text reads as an empty one. Each call reports the full length to Work, so a
// loop should keep the returned reference instead of calling Str again for every character.
const std::string& Value::Str() const {
  static const std::string kNone;
  if (!text) return kNone;
  // Whoever reads a text may go through all of it.
  Work(text->bytes.size());
  return text->bytes;
}

bool Value::IsNumeric() const {
  if (array) return false;
  switch (type) {
    case VType::kInteger: case VType::kLong: case VType::kSingle: case VType::kDouble:
    case VType::kCurrency: case VType::kDate: case VType::kBoolean: case VType::kByte: return true;
    default: return false;
  }
}

// --- Arrays -------------------------------------------------------------------

Array::~Array() {
  if (budget) budget->Release(charged);
}

// Each upper bound is inclusive, so {2, 3} makes 3 * 4 = 12 elements and a bound of -1 makes none.
// The product is kept as a double because an integer could wrap; it is turned into a size only
// after the limits below have passed.
void Array::Resize(const std::vector<int64_t>& uppers, bool preserve) {
  double count = 1;
  for (int64_t u : uppers) {
    if (u < -1) Raise(err::kSubscript);
    count *= static_cast<double>(u + 1);
  }
  const double bytes = count * sizeof(Value);
  if (budget) {
    if (bytes > 1e15) Raise(err::kOutOfMemory);
    // The old elements live until the new ones are made.
    budget->Room(static_cast<size_t>(bytes));
  } else if (bytes > 1e12) {
    Raise(err::kOutOfMemory);
  }
  const size_t n = static_cast<size_t>(count);
  Work(n);
  std::vector<Value> fresh(n);
  // At lets the first index vary fastest, so changing only the last bound adds or cuts elements at
  // the end. Going from {2, 3} to {2, 4} keeps the 12 old elements at their offsets and adds 3
  // empty ones.
  if (preserve && !upper.empty()) {
    // Only the last dimension may change; the rest of the layout stays.
    size_t keep = std::min(items.size(), n);
    for (size_t i = 0; i < keep; ++i) fresh[i] = std::move(items[i]);
  }
  items = std::move(fresh);
  upper = uppers;
  const size_t now = n * sizeof(Value);
  // Room has already accepted the new size with the old charge still counted, so charging after
  // the release stays under the cap.
  if (budget) {
    budget->Release(charged);
    budget->Charge(now);
  }
  charged = now;
}

// Turns the indexes into an offset with the first one varying fastest: for bounds {2, 3}, indexes
// {1, 2} give 1 + 2 * 3 = 7. An array that has no bounds yet raises the subscript error too. The
// reference is good until the next Resize.
Value& Array::At(const std::vector<int64_t>& indexes) {
  if (indexes.size() != upper.size() || upper.empty()) Raise(err::kSubscript);
  size_t at = 0, stride = 1;
  for (size_t k = 0; k < indexes.size(); ++k) {
    if (indexes[k] < 0 || indexes[k] > upper[k]) Raise(err::kSubscript);
    at += static_cast<size_t>(indexes[k]) * stride;
    stride *= static_cast<size_t>(upper[k] + 1);
  }
  return items[at];
}

// Elements that may be arrays go in through here so that nesting stays at least one more than that
// of any array put in. The limit is tested before nesting or the slot changes. Overwriting an
// inner array does not lower nesting again.
void Array::Put(const std::vector<int64_t>& indexes, Value v) {
  Value& slot = At(indexes);
  if (v.array && v.array->nesting + 1 > nesting) {
    if (v.array->nesting + 1 > kMaxArrayNesting) Raise(err::kOutOfStack);
    nesting = v.array->nesting + 1;
  }
  slot = std::move(v);
}

std::shared_ptr<Array> Array::Copy() const {
  auto copy = std::make_shared<Array>();
  // Skipped for an array without bounds: Resize starts its count at 1, so an empty bound list
  // would make one element.
  if (!upper.empty()) copy->Resize(upper, false);
  Work(items.size());
  for (size_t i = 0; i < items.size(); ++i) copy->items[i] = items[i];
  copy->nesting = nesting;
  return copy;
}

Value MakeArray(std::vector<Value> items) {
  auto a = std::make_shared<Array>();
  // An empty list gives the upper bound -1 and so an array of no elements.
  a->Resize({static_cast<int64_t>(items.size()) - 1}, false);
  for (size_t i = 0; i < items.size(); ++i) a->Put({static_cast<int64_t>(i)}, std::move(items[i]));
  return Value::FromArray(std::move(a));
}

// A fixed array is copied, and Copy does not carry the fixed mark over. Any other array is handed
// on as it is and may be shared until Writable separates it.
Value Stored(const Value& v) {
  if (!v.array || !v.array->fixed) return v;
  return Value::FromArray(v.array->Copy());
}

// Copies on write: while another value shares the array, v first gets its own copy, so the change
// does not show through the other one. v must hold an array. Call this before At, since a
// reference taken earlier points into the shared array. The fixed mark is set again because Copy
// leaves it out.
Array& Writable(Value& v) {
  if (v.array.use_count() > 1) {
    const bool fixed = v.array->fixed;
    v.array = v.array->Copy();
    v.array->fixed = fixed;
  }
  return *v.array;
}

// --- Conversions --------------------------------------------------------------

std::optional<double> TextNumber(std::string_view t) {
  const size_t first = t.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  t = t.substr(first, t.find_last_not_of(" \t") - first + 1);
  // Hexadecimal and octal texts wrap to signed numbers as VBScript's literals do. Up to FFFF
  // without a closing "&" the value is read as 16 bits: "&HFFFF" is -1, while "&HFFFF&" is 65535.
  // Larger values are read as 32 bits, so "&HFFFFFFFF" is -1 as well.
  if (t.size() > 2 && t[0] == '&' && ((t[1] | 0x20) == 'h' || (t[1] | 0x20) == 'o')) {
    const int radix = (t[1] | 0x20) == 'h' ? 16 : 8;
    uint64_t value = 0;
    size_t i = 2;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (radix == 16 ? !IsHexDigit(c) : !(c >= '0' && c <= '7')) break;
      value = value * radix + (IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      // Tested after each digit, so a long run of digits is refused before the 64-bit value can
      // wrap.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    if (i < t.size() && t[i] == '&') ++i;
    if (i != t.size() || i == 2) return std::nullopt;
    if (value <= 0xFFFF && t.back() != '&') return static_cast<double>(static_cast<int16_t>(value));
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  // The number is checked by hand and rebuilt in plain, since strtod alone would also take "inf",
  // "nan" and C's hexadecimal form, and would stop quietly at trailing characters. A "d" exponent
  // becomes "E": "1d3" is read as 1E3, that is 1000. Both ".5" and "5." pass, but "." has no digit
  // and fails.
  std::string plain;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
  size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) plain += t[i++], ++digits;
  if (i < t.size() && t[i] == '.') {
    plain += t[i++];
    while (i < t.size() && IsDigit(t[i])) plain += t[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    plain += 'E';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    if (i >= t.size() || !IsDigit(t[i])) return std::nullopt;
    while (i < t.size() && IsDigit(t[i])) plain += t[i++];
  }
  if (i != t.size()) return std::nullopt;
  const double n = std::strtod(plain.c_str(), nullptr);
  // A number too large for a double, such as "1E999", comes back from strtod as infinity and
  // counts as no number.
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

// Reads an optional date, then an optional time, and accepts the text only if at least one is
// there and nothing is left over. Each attempt that fails puts i back to where it began, so in
// "12:30" the 12 first tried as a date part is read again as the hour.
std::optional<double> TextDate(std::string_view t) {
  int part[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  size_t i = 0;
  auto blanks = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  auto number = [&](int& out) {
    size_t start = i;
    int64_t n = 0;
    while (i < t.size() && IsDigit(t[i]) && i - start < 6) n = n * 10 + (t[i++] - '0');
    out = static_cast<int>(n);
    return i > start;
  };
  blanks();
  bool hasDate = false, hasTime = false;
  // A date part: y-m-d or y/m/d (or m/d/y when the last part is the year).
  size_t save = i;
  int a = 0, b = 0, c = 0;
  if (number(a) && i < t.size() && (t[i] == '-' || t[i] == '/')) {
    const char sep = t[i++];
    if (number(b) && i < t.size() && t[i] == sep && (++i, number(c))) {
      // A first number above 31 can be neither month nor day, so it is the year: "2024-3-5" is
      // y-m-d and "3/5/2024" is m/d/y. "24-3-5" is therefore read as month 24 and refused below.
      if (a > 31) {
        part[0] = a, part[1] = b, part[2] = c;
      } else {
        part[0] = c, part[1] = a, part[2] = b;
      }
      hasDate = true;
      count = 3;
    }
  }
  if (!hasDate) i = save;
  blanks();
  save = i;
  int h = 0, m = 0, s = 0;
  if (number(h) && i < t.size() && t[i] == ':' && (++i, number(m))) {
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!number(s)) return std::nullopt;
    }
    blanks();
    if (i + 1 < t.size() && (t[i] | 0x20) == 'p' && (t[i + 1] | 0x20) == 'm') {
      // 12 is the odd hour out: "12:05 pm" stays 12 and "12:05 am" becomes 0, while "1:05 pm"
      // becomes 13.
      if (h < 12) h += 12;
      i += 2;
    } else if (i + 1 < t.size() && (t[i] | 0x20) == 'a' && (t[i + 1] | 0x20) == 'm') {
      if (h == 12) h = 0;
      i += 2;
    }
    hasTime = true;
  } else {
    i = save;
  }
  blanks();
  if (i != t.size() || (!hasDate && !hasTime) || count == 1) return std::nullopt;
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  double serial = 0;
  if (hasDate) {
    int year = part[0];
    // Two-digit years split at 30: 29 becomes 2029 and 30 becomes 1930.
    if (year < 100) year += year < 30 ? 2000 : 1900;
    if (part[1] < 1 || part[1] > 12 || part[2] < 1 || part[2] > DaysInMonth(year, part[1])) return std::nullopt;
    serial = DateSerialDays(year, part[1], part[2]);
  }
  // In a negative serial the time counts away from zero, so 6:00 on day -2 is -2.25 and not -1.75.
  return serial + TimeFraction(h, m, s) * (serial < 0 ? -1 : 1);
}

namespace {

// The strict reading as a number that the other conversions build on. Empty is 0 and a text must
// be a number as a whole; Null, arrays and objects raise instead of giving a default. The array
// test comes first because an array is marked by its pointer and not by the type.
double CheckedDouble(const Value& v) {
  if (v.array) Raise(err::kTypeMismatch);
  switch (v.type) {
    case VType::kEmpty: return 0;
    case VType::kNull: Raise(err::kInvalidNull);
    case VType::kString: {
      const std::optional<double> n = TextNumber(v.Str());
      if (!n) Raise(err::kTypeMismatch);
      return *n;
    }
    case VType::kObject: Raise(err::kTypeMismatch);
    case VType::kError: Raise(err::kArgumentNotOptional);
    default: return v.number;
  }
}

}  // namespace

double ToDouble(const Value& v) { return CheckedDouble(v); }

// Halves go to the even neighbour: 2.5 gives 2 * round(1.25) = 2 and 3.5 gives 2 * round(1.75) =
// 4. It holds below zero too, as -2.5 gives -2.
double RoundEven(double n) {
  if (n - std::floor(n) == 0.5) return 2 * std::round(n / 2);
  return std::round(n);
}

// Zero is answered first, so that negative zero does not print as "-0". Whole numbers below 1e15
// print without an exponent; the rest get 15 significant digits, which shows 0.1 + 0.2 as 0.3. A
// Single gets 7.
std::string NumberText(double n, VType type) {
  if (n == 0) return "0";
  char buffer[64];
  if (type == VType::kSingle) {
    std::snprintf(buffer, sizeof buffer, "%.7G", n);
  } else if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", n);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.15G", n);
  }
  return buffer;
}

std::string ToText(const Value& v) {
  if (v.array) Raise(err::kTypeMismatch);
  switch (v.type) {
    case VType::kEmpty: return "";
    case VType::kNull: Raise(err::kInvalidNull);
    case VType::kString: return v.Str();
    case VType::kBoolean: return v.number != 0 ? "True" : "False";
    case VType::kDate: return DateText(v.number);
    case VType::kObject: Raise(err::kTypeMismatch);
    case VType::kError: Raise(err::kArgumentNotOptional);
    default: return NumberText(v.number, v.type);
  }
}

// Only the words for true and false are special, in any case. Other texts must be numbers: "0" is
// False and "yes" raises a type mismatch.
bool ToBool(const Value& v) {
  if (v.IsString()) {
    const std::string upper = platform::text::UpperAscii(v.Str());
    if (upper == "TRUE" || upper == "#TRUE#") return true;
    if (upper == "FALSE" || upper == "#FALSE#") return false;
  }
  return CheckedDouble(v) != 0;
}

namespace {

// Rounds before testing the range: for a Byte, 255.4 becomes 255 and passes, while 255.5 becomes
// 256 and overflows. The test is written as a negation so that NaN fails it too. The casts in the
// callers rely on this range.
double Whole(const Value& v, double low, double high) {
  const double n = RoundEven(CheckedDouble(v));
  if (!(n >= low && n <= high)) Raise(err::kOverflow);
  return n;
}

}  // namespace

int32_t ToLong(const Value& v) { return static_cast<int32_t>(Whole(v, INT32_MIN, INT32_MAX)); }
int16_t ToInteger(const Value& v) { return static_cast<int16_t>(Whole(v, INT16_MIN, INT16_MAX)); }
uint8_t ToByte(const Value& v) { return static_cast<uint8_t>(Whole(v, 0, 255)); }

double ToDate(const Value& v) {
  if (v.IsString()) {
    // A text that is no date can still be a number of days, so "2.5" goes on to the numeric
    // reading below.
    if (const std::optional<double> d = TextDate(v.Str())) return *d;
  }
  const double n = CheckedDouble(v);
  if (!(n >= kMinDateSerial && n <= kMaxDateSerial)) Raise(err::kOverflow);
  return n;
}

// Gives an operand its subtype for arithmetic: Empty and Boolean count as Integer, and a text
// always becomes Double, even "1". Null passes through, so callers must deal with it before they
// use number.
Value ToNumeric(const Value& v) {
  if (v.array) Raise(err::kTypeMismatch);
  switch (v.type) {
    case VType::kEmpty: return Value::Integer(0);
    case VType::kBoolean: return Value::Integer(v.number);
    case VType::kString: return Value::Double(CheckedDouble(v));
    case VType::kNull: return v;
    case VType::kObject: Raise(err::kTypeMismatch);
    case VType::kError: Raise(err::kArgumentNotOptional);
    default: return v;
  }
}

std::string TypeName(const Value& v) {
  if (v.array) return "Variant()";
  switch (v.type) {
    case VType::kEmpty: return "Empty";
    case VType::kNull: return "Null";
    case VType::kInteger: return "Integer";
    case VType::kLong: return "Long";
    case VType::kSingle: return "Single";
    case VType::kDouble: return "Double";
    case VType::kCurrency: return "Currency";
    case VType::kDate: return "Date";
    case VType::kString: return "String";
    case VType::kBoolean: return "Boolean";
    case VType::kByte: return "Byte";
    case VType::kObject: return v.object == VObject::kNothing ? "Nothing" : "Object";
    case VType::kError: return "Error";
  }
  return "Unknown";
}

// Values other than arrays return the number of their VType, so renumbering that enum would change
// this result.
int VarType(const Value& v) { return v.array ? 8204 : static_cast<int>(v.type); }

// --- Operators ----------------------------------------------------------------

namespace {

// The rank of a numeric subtype for + - * (higher wins).
int Rank(VType t) {
  switch (t) {
    case VType::kByte: return 1;
    case VType::kInteger: return 2;
    case VType::kLong: return 3;
    case VType::kSingle: return 4;
    case VType::kDouble: return 5;
    case VType::kCurrency: return 6;
    case VType::kDate: return 7;
    default: return 5;
  }
}

// n as the subtype, overflowing upward: Byte to Integer to Long to Double.
Value Fit(double n, VType type) {
  // The integer cases fall through to the next wider type: Byte 200 + 100 gives Integer 300, and
  // Integer 30000 + 10000 gives Long 40000. Past Long the result is a Double. Currency and Date do
  // not widen but raise an overflow.
  if (!std::isfinite(n)) Raise(err::kOverflow);
  switch (type) {
    case VType::kByte:
      if (n >= 0 && n <= 255) return Value::Make(VType::kByte, n);
      [[fallthrough]];
    case VType::kInteger:
      if (n >= INT16_MIN && n <= INT16_MAX) return Value::Integer(n);
      [[fallthrough]];
    case VType::kLong:
      if (n >= INT32_MIN && n <= INT32_MAX) return Value::Long(n);
      return Value::Double(n);
    case VType::kSingle:
      if (std::fabs(n) <= FLT_MAX) return Value::Make(VType::kSingle, static_cast<float>(n));
      return Value::Double(n);
    case VType::kCurrency:
      if (std::fabs(n) > 922337203685477.0) Raise(err::kOverflow);
      return Value::Make(VType::kCurrency, std::round(n * 10000) / 10000);
    case VType::kDate:
      if (!(n >= kMinDateSerial && n <= kMaxDateSerial)) Raise(err::kOverflow);
      return Value::Make(VType::kDate, n);
    default: return Value::Double(n);
  }
}

// The rank decides except in mixed cases where the higher-ranked type would not do: Currency with
// a floating type gives Double, and so does Long with Single, whose 24 bits of precision cannot
// hold every Long. Date wins over everything.
VType Wider(VType a, VType b) {
  if (a == VType::kDate || b == VType::kDate) return VType::kDate;
  const bool floatA = a == VType::kSingle || a == VType::kDouble, floatB = b == VType::kSingle || b == VType::kDouble;
  if ((a == VType::kCurrency && floatB) || (b == VType::kCurrency && floatA)) return VType::kDouble;
  if ((a == VType::kLong && b == VType::kSingle) || (a == VType::kSingle && b == VType::kLong)) return VType::kDouble;
  return Rank(a) >= Rank(b) ? a : b;
}

// The integer subtype of \, Mod and the bit operators: Byte, Integer or
// Long; Boolean operands count as Integer.
VType WholeType(const Value& a, const Value& b) {
  // Null ends up in the last group, so in Bitwise a Null beside a number leads to Long.
  const auto kind = [](const Value& v) {
    if (v.type == VType::kByte) return 1;
    if (v.type == VType::kInteger || v.type == VType::kBoolean || v.type == VType::kEmpty) return 2;
    return 3;
  };
  const int k = std::max(kind(a), kind(b));
  return k == 1 ? VType::kByte : k == 2 ? VType::kInteger : VType::kLong;
}

// A logical operand: Boolean stays, texts "True"/"False" become Boolean,
// anything else a whole number.
Value Logical(const Value& v) {
  if (v.IsNull() || (!v.array && v.type == VType::kBoolean)) return v;
  if (v.IsString()) {
    const std::string upper = platform::text::UpperAscii(v.Str());
    if (upper == "TRUE" || upper == "FALSE") return Value::Boolean(upper == "TRUE");
    return Value::Long(ToLong(v));
  }
  const Value n = ToNumeric(v);
  return Value::Make(n.type == VType::kByte ? VType::kByte : n.type == VType::kInteger ? VType::kInteger : VType::kLong,
                     Whole(n, INT32_MIN, INT32_MAX));
}

Value Bitwise(Op op, const Value& x, const Value& y) {
  const Value a = Logical(x), b = Logical(y);
  // Null fits either kind, so the result is Boolean unless one operand is a number.
  const bool boolean = (a.IsNull() || a.type == VType::kBoolean) && (b.IsNull() || b.type == VType::kBoolean);
  // Null follows three-valued logic: a known operand can decide the result.
  if (a.IsNull() || b.IsNull()) {
    const Value& known = a.IsNull() ? b : a;
    const bool nullBoth = a.IsNull() && b.IsNull();
    const int64_t k = nullBoth ? 0 : static_cast<int64_t>(known.number);
    switch (op) {
      case Op::kAnd:
        // False And Null is False and 0 And Null is 0, because zero bits stay zero whatever the
        // other side is. Any other known value leaves the result Null.
        if (!nullBoth && k == 0) return boolean ? Value::Boolean(false) : Fit(0, WholeType(a, b));
        return Value::Null();
      case Op::kOr:
        if (!nullBoth && boolean && k != 0) return known;
        return Value::Null();
      case Op::kImp:
        // Null Imp True is True, as is False Imp Null on the next line: a true right side or a
        // false left side settles an implication.
        if (a.IsNull() && !b.IsNull() && k != 0) return b;
        if (b.IsNull() && !a.IsNull() && k == 0) return boolean ? Value::Boolean(true) : Value::Null();
        return Value::Null();
      default: return Value::Null();
    }
  }
  const int64_t p = static_cast<int64_t>(a.number), q = static_cast<int64_t>(b.number);
  int64_t r = 0;
  switch (op) {
    case Op::kAnd: r = p & q; break;
    case Op::kOr: r = p | q; break;
    case Op::kXor: r = p ^ q; break;
    case Op::kEqv: r = ~(p ^ q); break;
    default: r = ~p | q; break;  // Imp
  }
  // Relies on True being held as -1, with all bits set. Were it 1, True Eqv False would give ~(1 ^
  // 0) = -2, which is not zero and would read as True.
  if (boolean) return Value::Boolean(r != 0);
  const VType type = WholeType(a.type == VType::kBoolean ? Value::Integer(0) : a,
                               b.type == VType::kBoolean ? Value::Integer(0) : b);
  // Eqv and Imp set the high bits, so a Byte result is cut back to 8 bits: 5 Eqv 3 is ~6 = -7,
  // which becomes 249.
  if (type == VType::kByte) return Value::Make(VType::kByte, static_cast<double>(r & 0xFF));
  if (type == VType::kInteger) return Value::Integer(static_cast<int16_t>(r));
  return Value::Long(static_cast<int32_t>(r));
}

}  // namespace

// The character must not be empty. If it cannot be decoded, its first byte stands in as the unit,
// so comparisons still have something to order by.
std::u16string UnitsOf(std::string_view character) {
  if (std::optional<std::u16string> wide = platform::text::GbkToUtf16(character); wide && !wide->empty()) return *wide;
  return std::u16string(1, static_cast<unsigned char>(character[0]));
}

int CompareText(std::string_view a, std::string_view b, bool textCompare) {
  if (textCompare) {
    // Folds ASCII letters only and then compares bytes, so here hanzi follow GBK's order, unlike
    // in the loop below.
    const int c = platform::text::UpperAscii(a).compare(platform::text::UpperAscii(b));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  // VBScript holds texts in UTF-16 and orders them by code unit, which GBK's
  // byte order does not follow (GBK sorts hanzi by reading): compare the
  // first character that differs by its units; a text that is a prefix of
  // the other comes first.
  while (!a.empty() && !b.empty()) {
    const std::string_view x = a.substr(0, CharOffset(a, 1)), y = b.substr(0, CharOffset(b, 1));
    if (x != y) {
      const auto ux = static_cast<unsigned char>(x[0]), uy = static_cast<unsigned char>(y[0]);
      // ASCII bytes equal their UTF-16 units, so this common case needs no decoding.
      if (ux < 0x80 && uy < 0x80) return ux < uy ? -1 : 1;
      const std::u16string wx = UnitsOf(x), wy = UnitsOf(y);
      if (wx != wy) return wx < wy ? -1 : 1;
    }
    a.remove_prefix(x.size());
    b.remove_prefix(y.size());
  }
  return a.empty() ? (b.empty() ? 0 : -1) : 1;
}

// Returns -1, 0 or 1, or nothing when either side is Null, which Operate turns into Null. For a
// text against a number the literal flags decide: with s = "10" and n = 10 in variables, s = 10
// and n = "10" are both equal, but s = n is not, since the number is then the lesser.
std::optional<int> Compare(const Value& a, const Value& b, bool aLiteral, bool bLiteral, bool textCompare) {
  if (a.array || b.array) Raise(err::kTypeMismatch);
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  if (a.type == VType::kObject || b.type == VType::kObject) Raise(err::kTypeMismatch);
  const bool sa = a.IsString(), sb = b.IsString();
  if (sa && sb) return CompareText(a.Str(), b.Str(), textCompare);
  if (sa || sb) {
    const Value& other = sa ? b : a;
    const bool otherLiteral = sa ? bLiteral : aLiteral;
    const bool textLiteral = sa ? aLiteral : bLiteral;
    // Beside a text, Empty counts as "" whatever the flags say.
    if (other.IsEmpty()) return CompareText(a.IsEmpty() ? "" : a.Str(), b.IsEmpty() ? "" : b.Str(), textCompare);
    int order;
    if (otherLiteral) {
      // A number written as a literal reads the text as a number.
      const double x = ToDouble(a), y = ToDouble(b);
      order = x < y ? -1 : x > y ? 1 : 0;
    } else if (textLiteral) {
      // A text literal against a number compares the number's text.
      order = CompareText(ToText(a), ToText(b), textCompare);
    } else {
      // Otherwise a number is less than any text.
      order = sa ? 1 : -1;
    }
    return order;
  }
  const double x = ToDouble(a), y = ToDouble(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// Concatenation, comparison and the logical operators come first because each treats Null and
// mixed types in its own way; what is left is arithmetic, where either Null gives Null. The
// literal flags matter only to comparisons.
Value Operate(Op op, const Value& a, const Value& b, bool aLiteral, bool bLiteral) {
  switch (op) {
    case Op::kConcat: {
      if (a.IsNull() && b.IsNull()) return Value::Null();
      const std::string x = a.IsNull() ? std::string() : ToText(a);
      const std::string y = b.IsNull() ? std::string() : ToText(b);
      // Both limits are tested before x + y is built, so a script that keeps doubling a text is
      // stopped before the large allocation.
      if (x.size() + y.size() > kMaxTextBytes) Raise(err::kOutOfStringSpace);
      if (MemoryBudget* budget = CurrentBudget()) budget->Room(x.size() + y.size());
      return Value::String(x + y);
    }
    case Op::kEq: case Op::kNe: case Op::kLt: case Op::kGt: case Op::kLe: case Op::kGe: {
      const std::optional<int> order = Compare(a, b, aLiteral, bLiteral);
      if (!order) return Value::Null();
      const int o = *order;
      switch (op) {
        case Op::kEq: return Value::Boolean(o == 0);
        case Op::kNe: return Value::Boolean(o != 0);
        case Op::kLt: return Value::Boolean(o < 0);
        case Op::kGt: return Value::Boolean(o > 0);
        case Op::kLe: return Value::Boolean(o <= 0);
        default: return Value::Boolean(o >= 0);
      }
    }
    case Op::kAnd: case Op::kOr: case Op::kXor: case Op::kEqv: case Op::kImp: return Bitwise(op, a, b);
    default: break;
  }
  // "+" joins only when both sides are text or Empty and at least one is text: "1" + "2" is "12",
  // while "1" + 2 is 3 and Empty + Empty is 0.
  if (op == Op::kAdd && (a.IsString() || a.IsEmpty()) && (b.IsString() || b.IsEmpty()) &&
      (a.IsString() || b.IsString())) {
    return Operate(Op::kConcat, a, b);
  }
  if (a.array || b.array) Raise(err::kTypeMismatch);
  if (a.IsNull() || b.IsNull()) {
    ToNumeric(a.IsNull() ? b : a);  // a text that is no number is still a mismatch
    return Value::Null();
  }
  const Value x = ToNumeric(a), y = ToNumeric(b);
  const double p = x.number, q = y.number;
  switch (op) {
    case Op::kAdd: return Fit(p + q, Wider(x.type, y.type));
    case Op::kSub:
      // The difference of two dates is a number of days, not a date.
      if (x.type == VType::kDate && y.type == VType::kDate) return Value::Double(p - q);
      return Fit(p - q, Wider(x.type, y.type));
    case Op::kMul: {
      VType t = Wider(x.type, y.type);
      if (t == VType::kDate) t = VType::kDouble;
      return Fit(p * q, t);
    }
    case Op::kDiv:
      // 0 / 0 raises an overflow and 5 / 0 a division by zero.
      if (q == 0) Raise(p == 0 ? err::kOverflow : err::kDivisionByZero);
      return Fit(p / q, x.type == VType::kSingle && y.type == VType::kSingle ? VType::kSingle : VType::kDouble);
    case Op::kPower: {
      // pow would give NaN for a negative base with a fractional exponent, and infinity for 0 to a
      // negative power; both are refused as invalid calls.
      if (p < 0 && q != std::trunc(q)) Raise(err::kInvalidCall);
      if (p == 0 && q < 0) Raise(err::kInvalidCall);
      return Fit(std::pow(p, q), VType::kDouble);
    }
    case Op::kIntDiv: case Op::kMod: {
      const VType t = WholeType(x, y);
      const int64_t m = static_cast<int64_t>(Whole(x, INT32_MIN, INT32_MAX));
      const int64_t n = static_cast<int64_t>(Whole(y, INT32_MIN, INT32_MAX));
      if (n == 0) Raise(err::kDivisionByZero);
      return Fit(static_cast<double>(op == Op::kIntDiv ? m / n : m % n), t);
    }
    default: break;
  }
  Raise(err::kTypeMismatch);
}

// A Byte has no negative values, so it is negated as an Integer. Fit widens where needed: the
// negative of Integer -32768 is Long 32768.
Value Negate(const Value& v) {
  if (v.IsNull()) return v;
  const Value n = ToNumeric(v);
  return Fit(-n.number, n.type == VType::kByte ? VType::kInteger : n.type);
}

// A Boolean is flipped as a truth value, a number bit by bit in its own width: Not 5 is 250 for a
// Byte and -6 for an Integer.
Value Not(const Value& v) {
  const Value a = Logical(v);
  if (a.IsNull()) return a;
  if (a.type == VType::kBoolean) return Value::Boolean(a.number == 0);
  const int64_t r = ~static_cast<int64_t>(a.number);
  if (a.type == VType::kByte) return Value::Make(VType::kByte, static_cast<double>(r & 0xFF));
  if (a.type == VType::kInteger) return Value::Integer(static_cast<int16_t>(r));
  return Value::Long(static_cast<int32_t>(r));
}

// A GBK lead byte and the byte after it count as one character; a lead byte at the very end counts
// alone, so the step never passes the end. CharOffset must step in the same way, or positions and
// lengths would disagree.
int64_t CharCount(std::string_view s) {
  int64_t n = 0;
  for (size_t i = 0; i < s.size(); ++n)
    i += platform::text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
  return n;
}

// The byte offset after the given number of characters: 0 when chars is zero or negative, the full
// size when the text is shorter. For a text that is not empty, one character is at least one byte,
// which keeps the loop in CompareText moving.
size_t CharOffset(std::string_view s, int64_t chars) {
  size_t i = 0;
  for (; i < s.size() && chars > 0; --chars)
    i += platform::text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
  return i;
}

}  // namespace calvone::vbs
