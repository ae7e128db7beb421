/*
 * Reads one automation value by type and writes it, or an OLE date, as text. A getter clears
 * m_bError, tests the held type and only then reads the value through Held, so the flag speaks for
 * the latest getter or ToText call alone. Dump reads the held value directly instead of using the
 * getters and leaves the flag as it was; Equals is built on it. Dates pass from Dump through
 * DateText to OleDateToText, which leaves the calendar arithmetic to CivilFromDays.
 */
#include "graders/office/base/variant_value.h"

#include <cmath>
#include <cstdio>

#include "foundation/text/number_format.h"
#include "platform/text/text.h"

namespace office {

using platform::automation::Variant;
using platform::automation::VariantType;

namespace {

constexpr double kOleDateMin = -657434.0;  // 100-01-01
constexpr double kOleDateEnd = 2958466.0;  // 10000-01-01
constexpr int64_t kOleEpochFromUnix = -25569;  // 1899-12-30 in days since 1970-01-01
constexpr size_t kDumpTextLimit = 80;

// Year, month and day of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // From here years begin on 1 March, which puts the leap day at the end of a year and lets one
  // formula give the month lengths.
  z += 719468;
  // Subtracting 146096 makes the division round down for negative counts, so that doe stays within
  // 0 to 146096: a z of -1 belongs to era -1, not 0.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. The last one matters on the
  // final day of an era: doe 146096 gives year 399, where without it the result would be 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February still carry the number of the year before. Day 10957 gives era 4, year
  // 1999, doy 306 and mp 10, so month 1 and day 1, and this step makes it 2000-01-01.
  if (m <= 2) ++y;
}

std::string Number(int64_t value) { return std::to_string(value); }

std::string Real2(double value) { return foundation::FormatFixed(value, 0, 2); }

// The first 80 bytes (never half a character) and " ===>More" for a long
// text.
std::string Shortened(const std::string& text) {
  if (text.size() < kDumpTextLimit) return text;
  size_t cut = 0;
  while (cut < text.size()) {
    size_t next = cut + (platform::text::IsLeadByte(static_cast<unsigned char>(text[cut])) ? 2 : 1);
    // With one single byte followed by two-byte characters cut runs 1, 3, 5 up to 79; the next
    // step would be 81, so 79 bytes are kept.
    if (next > kDumpTextLimit) break;
    cut = next;
  }
  return text.substr(0, cut) + " ===>More";
}

std::string DateText(double date) {
  std::string text;
  // The result can be dropped because a refused date leaves the text empty.
  OleDateToText(date, text);
  return text;
}

struct DumpRow {
  const char* byValue;
  const char* byRef;
};

// Names of the types, held directly and by reference.
DumpRow NamesOf(VariantType type) {
  // The blanks at the end of some names are part of the dump text, and the tests compare them
  // exactly.
  switch (type) {
    case VariantType::kEmpty: return {"Empty", "Not valid"};
    case VariantType::kNull: return {"NULL", "Not valid"};
    case VariantType::kInt16: return {"2-byte signed int", "2-byte signed int *"};
    case VariantType::kInt32: return {"4-byte signed int ", "4-byte signed int * "};
    case VariantType::kFloat: return {"4-byte real", "4-byte real *"};
    case VariantType::kDouble: return {"8-byte real", "8-byte real *"};
    case VariantType::kCurrency: return {"Currency", "Currency *"};
    case VariantType::kDate: return {"Date", "Date *"};
    case VariantType::kText: return {"Binary_String", "Binary_String * "};
    case VariantType::kObject: return {"Dispatch", "Dispatch * "};
    case VariantType::kError: return {"Error", "Error *"};
    case VariantType::kBool: return {"Boolean", "Boolean * "};
    case VariantType::kVariant: return {"VARIANT", "VARIANT * "};
    case VariantType::kUnknown: return {"Unknown", "Unknown *"};
    case VariantType::kByte: return {"Unsigned char", "Unsigned char * "};
    case VariantType::kArray: return {"VARIANT", "VARIANT"};
  }
  return {"????", "????"};
}

}  // namespace

bool OleDateToText(double date, std::string& text) {
  text.clear();
  // NaN compares false with both bounds, so it needs the isfinite test to be kept from the integer
  // conversion below.
  if (!std::isfinite(date) || date < kOleDateMin || date >= kOleDateEnd) return false;
  double whole = std::trunc(date);
  int64_t day = static_cast<int64_t>(whole);
  // The time counts forward from midnight even for negative dates: -1.25 is day -1 and a quarter,
  // 1899-12-29 06:00:00.
  int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds = 0;
    // A time that rounds up to 24:00:00 moves to the next whole number away from zero, so
    // -1.99999999 becomes day -2 at midnight.
    day += date < 0 ? -1 : 1;
  }
  int64_t year;
  unsigned month, dayOfMonth;
  CivilFromDays(day + kOleEpochFromUnix, year, month, dayOfMonth);
  // The carry can leave the range after the first test has passed: 2958465.9999999 rounds to the
  // first day of year 10000.
  if (year < 100 || year > 9999) return false;
  char buffer[48];
  if (seconds == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(year), month, dayOfMonth);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(year), month, dayOfMonth,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  }
  text = buffer;
  return true;
}

VariantType CVariantValue::HeldType() const { return m_Value.type(); }

bool CVariantValue::IsShort() const { return HeldType() == VariantType::kInt16; }
bool CVariantValue::IsLong() const { return HeldType() == VariantType::kInt32; }
bool CVariantValue::IsFloat() const { return HeldType() == VariantType::kFloat; }
bool CVariantValue::IsDouble() const { return HeldType() == VariantType::kDouble; }
bool CVariantValue::IsByte() const { return HeldType() == VariantType::kByte; }
bool CVariantValue::IsBSTR() const { return HeldType() == VariantType::kText; }
bool CVariantValue::IsBool() const { return HeldType() == VariantType::kBool; }
bool CVariantValue::IsDate() const { return HeldType() == VariantType::kDate; }
bool CVariantValue::IsDispatch() const { return HeldType() == VariantType::kObject; }
// The one type test that looks at the value itself, so a reference to a null value does not count
// as null.
bool CVariantValue::IsNull() const { return !m_Value.IsByRef() && m_Value.IsNull(); }

float CVariantValue::GetFloat(bool convert) {
  ClearError();
  if (IsFloat()) return static_cast<float>(Held()->ToDouble());
  if (convert && IsDouble()) return static_cast<float>(Held()->ToDouble());
  SetError();
  return 0;
}

double CVariantValue::GetDouble(bool convert) {
  ClearError();
  if (IsDouble() || (convert && IsFloat())) return Held()->ToDouble();
  SetError();
  return 0;
}

// -1 can also be a genuine value, so a caller has to look at m_bError to tell it from a failure;
// the same holds for GetLong.
int16_t CVariantValue::GetShort(bool convert) {
  ClearError();
  if (IsShort() || (convert && IsByte())) return static_cast<int16_t>(Held()->ToInt32());
  SetError();
  return -1;
}

int32_t CVariantValue::GetLong(bool convert) {
  ClearError();
  if (IsLong() || (convert && (IsShort() || IsByte()))) return Held()->ToInt32();
  SetError();
  return -1;
}

uint8_t CVariantValue::GetByte() {
  ClearError();
  if (IsByte()) return static_cast<uint8_t>(Held()->ToInt32());
  SetError();
  return 0;
}

const char16_t* CVariantValue::GetBSTR() {
  ClearError();
  if (!IsBSTR()) {
    SetError();
    return nullptr;
  }
  // Texts are held in GBK, converted from the server's UTF-16 on arrival.
  auto wide = platform::text::GbkToUtf16(Held()->ToText());
  // The member keeps the characters alive after the return, and the next call replaces them. A
  // text that cannot be converted gives an empty string, so null means only that no text is held.
  m_Wide = wide ? *wide : std::u16string();
  return m_Wide.c_str();
}

bool CVariantValue::GetBool() {
  ClearError();
  if (IsBool()) return Held()->ToBool();
  SetError();
  return false;
}

double CVariantValue::GetDate() {
  ClearError();
  // An 8-byte real is taken as a day count without a convert flag.
  if (IsDate() || IsDouble()) return Held()->ToDouble();
  SetError();
  return 0.0;
}

platform::automation::ObjectPtr CVariantValue::GetDispatch() {
  ClearError();
  if (IsDispatch()) return Held()->ToObject();
  SetError();
  return nullptr;
}

bool CVariantValue::ToText(std::string& text) {
  ClearError();
  text.clear();
  if (IsLong()) {
    // The getter clears the flag once more, which loses nothing because the type has already been
    // tested.
    text = Number(GetLong(true));
  } else if (IsDouble()) {
    text = foundation::FormatFixed(GetDouble(true), 0, 6);
  } else if (IsBSTR()) {
    text = Held()->ToText();
  } else {
    SetError();
  }
  return true;
}

std::string CVariantValue::GetText() {
  std::string text;
  ToText(text);
  return text;
}

std::string CVariantValue::GetBSTRText() {
  ClearError();
  if (IsBSTR()) return Held()->ToText();
  SetError();
  return {};
}

std::string CVariantValue::Dump(bool valueOnly, const char* caption) const {
  (void)caption;
  const bool byRef = m_Value.IsByRef();
  const Variant* held = Held();
  VariantType type = HeldType();
  std::string name, value;
  if (byRef && type == VariantType::kVariant) {
    name = NamesOf(VariantType::kVariant).byRef;
  } else {
    DumpRow names = NamesOf(type);
    name = byRef ? names.byRef : names.byValue;
    switch (type) {
      case VariantType::kInt16:
      case VariantType::kInt32: value = Number(held->ToInt32()); break;
      case VariantType::kFloat:
      case VariantType::kDouble: value = Real2(held->ToDouble()); break;
      case VariantType::kCurrency: value = held->ToText(); break;
      case VariantType::kDate: value = DateText(held->ToDouble()); break;
      case VariantType::kText: value = Shortened(held->ToText()); break;
      case VariantType::kBool: {
        bool truth = held->ToBool();
        value = std::string(byRef ? "" : " ") + (truth ? "TRUE(-1)" : "FALSE(0)");
        break;
      }
      case VariantType::kByte: {
        int code = held->ToInt32();
        // The character is written as the byte itself; a NUL ends the text.
        if (code != 0) value = std::string(1, static_cast<char>(code)) + "(" + Number(code) + ")";
        break;
      }
      // Empty and null values, objects, errors and arrays have a type name but no value text.
      default: break;
    }
  }
  return valueOnly ? value : name + "::" + value;
}

// Type names are left out, so the integer 3 equals the text "3", and 2.001 equals 2.004 because
// both are written 2.00. Values of types without a value text equal one another.
bool CVariantValue::Equals(const CVariantValue& other) const { return Dump(true) == other.Dump(true); }

}  // namespace office
