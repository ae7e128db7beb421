#include "platform/automation/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "platform/text/text.h"

namespace platform::automation {

namespace {

[[noreturn]] void Mismatch(VariantType from, const char* to) {
  throw automation::Error(kErrorTypeMismatch,
                          std::string("type mismatch: ") + VariantTypeName(from) + " as " + to);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A text that is a number as a whole, blanks around it allowed.
bool TextNumber(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading minus but no plus. A lone "+" becomes empty here and is refused
  // on the next line.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses "12abc", where parsing stops after 12. "1e999" fails with a range error,
  // and "inf" and "nan", which from_chars does parse, are dropped by isfinite.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// to_chars gives the shortest text that reads back as the same Real, so the type matters: 0.1 held
// as a float prints "0.1", but the same value widened to double would print "0.10000000149011612".
template <class Real>
std::string NumberText(Real value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

// "-12.3400": the scaled amount with its four decimals.
std::string CurrencyText(int64_t scaled) {
  // Negated as unsigned because the smallest int64 has no positive counterpart. For 10005 the
  // whole part is 1 and the fraction "5" is padded to "0005", giving "1.0005"; the separate sign
  // keeps -5000 as "-0.5000".
  uint64_t magnitude = scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
  std::string fraction = std::to_string(magnitude % 10000);
  return (scaled < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." + std::string(4 - fraction.size(), '0') +
         fraction;
}

// UTF-16 to GBK, "?" for each character (or lone surrogate) without a GBK
// form.
std::string Utf16ToGbkReplacing(std::u16string_view utf16) {
  if (auto whole = platform::text::Utf16ToGbk(utf16)) return *whole;
  std::string out;
  for (size_t i = 0; i < utf16.size();) {
    // A high surrogate followed by a low one is taken as a unit, so a character outside GBK gives
    // one "?" and not two.
    size_t n = (utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                utf16[i + 1] <= 0xDFFF)
                   ? 2
                   : 1;
    auto one = platform::text::Utf16ToGbk(utf16.substr(i, n));
    out += one ? *one : std::string("?");
    i += n;
  }
  return out;
}

}  // namespace

const char* VariantTypeName(VariantType type) {
  switch (type) {
    case VariantType::kEmpty: return "empty";
    case VariantType::kNull: return "null";
    case VariantType::kBool: return "bool";
    case VariantType::kInt32: return "int32";
    case VariantType::kDouble: return "double";
    case VariantType::kDate: return "date";
    case VariantType::kText: return "text";
    case VariantType::kObject: return "object";
    case VariantType::kArray: return "array";
    case VariantType::kError: return "error";
    case VariantType::kInt16: return "int16";
    case VariantType::kFloat: return "float";
    case VariantType::kByte: return "byte";
    case VariantType::kCurrency: return "currency";
    case VariantType::kUnknown: return "unknown";
    case VariantType::kVariant: return "variant";
  }
  return "unknown";
}

// A null object makes an empty variant, which ToObject turns back into null. type_ must be
// declared before object_, because members are initialised in declaration order and the test has
// to see object before it is moved from.
Variant::Variant(ObjectPtr object) : type_(object ? VariantType::kObject : VariantType::kEmpty), object_(std::move(object)) {}

Variant Variant::Null() {
  Variant v;
  v.type_ = VariantType::kNull;
  return v;
}

Variant Variant::Date(double oleDate) {
  Variant v;
  v.type_ = VariantType::kDate;
  v.double_ = oleDate;
  return v;
}

Variant Variant::Error(uint32_t code) {
  Variant v;
  v.type_ = VariantType::kError;
  v.error_ = code;
  return v;
}

Variant Variant::Missing() { return Error(kErrorParamNotFound); }

Variant Variant::Int16(int16_t value) {
  Variant v;
  v.type_ = VariantType::kInt16;
  v.int_ = value;
  return v;
}

Variant Variant::Float(float value) {
  Variant v;
  v.type_ = VariantType::kFloat;
  v.double_ = value;
  return v;
}

Variant Variant::Byte(uint8_t value) {
  Variant v;
  v.type_ = VariantType::kByte;
  v.int_ = value;
  return v;
}

Variant Variant::Currency(int64_t scaled) {
  Variant v;
  v.type_ = VariantType::kCurrency;
  v.currency_ = scaled;
  return v;
}

Variant Variant::Unknown(ObjectPtr object) {
  Variant v;
  if (!object) return v;
  v.type_ = VariantType::kUnknown;
  v.object_ = std::move(object);
  return v;
}

// Both kinds of reference carry kVariant in type_ and differ in what type() reports. For a target
// holding an int32, a typed reference reports kInt32 and a variant reference kVariant. The target
// is shared, so later changes to it show through.
Variant Variant::Reference(std::shared_ptr<Variant> target) {
  Variant v;
  v.type_ = VariantType::kVariant;
  v.ref_kind_ = RefKind::kTyped;
  v.ref_ = std::move(target);
  return v;
}

Variant Variant::VariantReference(std::shared_ptr<Variant> target) {
  Variant v = Reference(std::move(target));
  v.ref_kind_ = RefKind::kVariant;
  return v;
}

Variant Variant::FromUtf16(std::u16string_view utf16) { return Variant(Utf16ToGbkReplacing(utf16)); }

VariantType Variant::type() const {
  if (ref_kind_ == RefKind::kTyped) return ref_ ? ref_->type() : VariantType::kEmpty;
  return type_;
}

// Follows a chain of references to the value at its end; null means that a link in the chain has
// no target.
const Variant* Variant::Target() const {
  if (ref_kind_ == RefKind::kNone) return this;
  return ref_ ? ref_->Target() : nullptr;
}

int64_t Variant::CurrencyValue() const {
  const Variant* v = Target();
  return v && v->type_ == VariantType::kCurrency ? v->currency_ : 0;
}

// Looks at this variant alone, so a reference to a missing argument does not count as missing.
bool Variant::IsMissing() const { return type_ == VariantType::kError && error_ == kErrorParamNotFound; }

double Variant::ToDouble() const {
  if (IsByRef()) {
    if (!Target()) Mismatch(type_, "double");
    return Target()->ToDouble();
  }
  switch (type_) {
    case VariantType::kEmpty: return 0;
    // True is -1, the automation convention, and ToInt32 gives the same through this function.
    case VariantType::kBool: return bool_ ? -1 : 0;
    case VariantType::kInt32: return int_;
    case VariantType::kDouble:
    case VariantType::kDate:
    case VariantType::kFloat: return double_;
    case VariantType::kInt16:
    case VariantType::kByte: return int_;
    case VariantType::kCurrency: return static_cast<double>(currency_) / 10000.0;
    case VariantType::kText: {
      double value = 0;
      if (!TextNumber(text_, value)) Mismatch(type_, "double");
      return value;
    }
    default: Mismatch(type_, "double");
  }
}

int32_t Variant::ToInt32() const {
  if (IsByRef() && Target()) return Target()->ToInt32();
  if (type_ == VariantType::kInt32 || type_ == VariantType::kInt16 || type_ == VariantType::kByte) return int_;
  double value = ToDouble();
  // Rounded half to even, as VariantChangeType does.
  double rounded = std::nearbyint(value);
  // Written as a negated range test so that NaN, for which both comparisons are false, also
  // overflows. Rounding comes first: 2147483647.4 becomes 2147483647 and passes, while
  // 2147483647.5 becomes 2147483648 and throws.
  if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
    throw automation::Error(kErrorOverflow, "overflow: number out of the int32 range");
  return static_cast<int32_t>(rounded);
}

bool Variant::ToBool() const {
  if (IsByRef() && Target()) return Target()->ToBool();
  if (type_ == VariantType::kBool) return bool_;
  if (type_ == VariantType::kText) {
    // Other texts are read as numbers: "0" is false, "2" is true, and "yes" throws a type
    // mismatch.
    std::string_view t = text_;
    if (t == "True" || t == "true" || t == "TRUE") return true;
    if (t == "False" || t == "false" || t == "FALSE") return false;
  }
  return ToDouble() != 0;
}

std::string Variant::ToText() const {
  if (IsByRef()) {
    if (!Target()) Mismatch(type_, "text");
    return Target()->ToText();
  }
  switch (type_) {
    case VariantType::kEmpty: return {};
    case VariantType::kText: return text_;
    case VariantType::kBool: return bool_ ? "True" : "False";
    case VariantType::kInt32: return std::to_string(int_);
    case VariantType::kDouble:
    // A date comes out as its day number, such as "45000.5", not as a calendar date.
    case VariantType::kDate: return NumberText(double_);
    case VariantType::kInt16:
    case VariantType::kByte: return std::to_string(int_);
    case VariantType::kFloat: return NumberText(static_cast<float>(double_));
    case VariantType::kCurrency: return CurrencyText(currency_);
    default: Mismatch(type_, "text");
  }
}

ObjectPtr Variant::ToObject() const {
  if (IsByRef() && Target()) return Target()->ToObject();
  if (type_ == VariantType::kEmpty) return nullptr;
  if (type_ != VariantType::kObject && type_ != VariantType::kUnknown) Mismatch(type_, "object");
  return object_;
}

// Does not follow references, so a reference to an array throws. The result points into this
// variant and is valid only while the variant lives unchanged.
const std::vector<Variant>& Variant::Items() const {
  if (type_ != VariantType::kArray) Mismatch(type_, "array");
  return array_;
}

// Nothing is converted: an int16 1 and an int32 1 differ. References are equal when they share one
// target, whatever it holds, and objects when they are the same object; arrays compare item by
// item through this operator.
bool Variant::operator==(const Variant& other) const {
  if (type_ != other.type_ || ref_kind_ != other.ref_kind_) return false;
  if (IsByRef()) return ref_ == other.ref_;
  switch (type_) {
    case VariantType::kEmpty:
    case VariantType::kNull: return true;
    case VariantType::kBool: return bool_ == other.bool_;
    case VariantType::kInt32: return int_ == other.int_;
    case VariantType::kDouble:
    case VariantType::kDate: return double_ == other.double_;
    case VariantType::kText: return text_ == other.text_;
    case VariantType::kObject: return object_ == other.object_;
    case VariantType::kArray: return array_ == other.array_;
    case VariantType::kError: return error_ == other.error_;
    case VariantType::kInt16:
    case VariantType::kByte: return int_ == other.int_;
    case VariantType::kFloat: return double_ == other.double_;
    case VariantType::kCurrency: return currency_ == other.currency_;
    case VariantType::kUnknown: return object_ == other.object_;
    case VariantType::kVariant: return true;
  }
  return false;
}

}  // namespace platform::automation
