#include "platform/automation/variant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/object.h"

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
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string NumberText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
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
  }
  return "unknown";
}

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

bool Variant::IsMissing() const { return type_ == VariantType::kError && error_ == kErrorParamNotFound; }

double Variant::ToDouble() const {
  switch (type_) {
    case VariantType::kEmpty: return 0;
    case VariantType::kBool: return bool_ ? -1 : 0;
    case VariantType::kInt32: return int_;
    case VariantType::kDouble:
    case VariantType::kDate: return double_;
    case VariantType::kText: {
      double value = 0;
      if (!TextNumber(text_, value)) Mismatch(type_, "double");
      return value;
    }
    default: Mismatch(type_, "double");
  }
}

int32_t Variant::ToInt32() const {
  if (type_ == VariantType::kInt32) return int_;
  double value = ToDouble();
  // Rounded half to even, as VariantChangeType does.
  double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
    throw automation::Error(kErrorOverflow, "overflow: number out of the int32 range");
  return static_cast<int32_t>(rounded);
}

bool Variant::ToBool() const {
  if (type_ == VariantType::kBool) return bool_;
  if (type_ == VariantType::kText) {
    std::string_view t = text_;
    if (t == "True" || t == "true" || t == "TRUE") return true;
    if (t == "False" || t == "false" || t == "FALSE") return false;
  }
  return ToDouble() != 0;
}

std::string Variant::ToText() const {
  switch (type_) {
    case VariantType::kEmpty: return {};
    case VariantType::kText: return text_;
    case VariantType::kBool: return bool_ ? "True" : "False";
    case VariantType::kInt32: return std::to_string(int_);
    case VariantType::kDouble:
    case VariantType::kDate: return NumberText(double_);
    default: Mismatch(type_, "text");
  }
}

ObjectPtr Variant::ToObject() const {
  if (type_ == VariantType::kEmpty) return nullptr;
  if (type_ != VariantType::kObject) Mismatch(type_, "object");
  return object_;
}

const std::vector<Variant>& Variant::Items() const {
  if (type_ != VariantType::kArray) Mismatch(type_, "array");
  return array_;
}

bool Variant::operator==(const Variant& other) const {
  if (type_ != other.type_) return false;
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
  }
  return false;
}

}  // namespace platform::automation
