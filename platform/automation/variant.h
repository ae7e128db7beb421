// The value that automation calls pass and return (a VARIANT).
//
// Kinds: empty (nothing set), null, bool, 32-bit integer, double, date (an
// OLE date: days since 1899-12-30 as a double), GBK text, object, array of
// variants and error (an HRESULT; kErrorParamNotFound marks an omitted
// optional argument). A Variant owns its value; objects are shared.
//
// The To* conversions follow VariantChangeType where callers rely on it:
// empty reads as 0, "" or false; numbers and bools convert into each other
// (true is -1 as a number, any non-zero number is true); a text converts to
// a number when it is one as a whole (blanks around it allowed) and a
// number to its shortest text. Anything else (null, objects, arrays, errors,
// a text that is no number, an integer out of range) throws Error with
// kErrorTypeMismatch or kErrorOverflow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

enum class VariantType { kEmpty, kNull, kBool, kInt32, kDouble, kDate, kText, kObject, kArray, kError };

class Variant {
 public:
  Variant() = default;
  Variant(bool value) : type_(VariantType::kBool), bool_(value) {}
  Variant(int32_t value) : type_(VariantType::kInt32), int_(value) {}
  Variant(double value) : type_(VariantType::kDouble), double_(value) {}
  Variant(const char* gbk) : type_(VariantType::kText), text_(gbk ? gbk : "") {}
  Variant(std::string gbk) : type_(VariantType::kText), text_(std::move(gbk)) {}
  Variant(std::string_view gbk) : type_(VariantType::kText), text_(gbk) {}
  Variant(ObjectPtr object);
  Variant(std::vector<Variant> items) : type_(VariantType::kArray), array_(std::move(items)) {}

  static Variant Null();
  static Variant Date(double oleDate);
  static Variant Error(uint32_t code);
  // An omitted optional argument.
  static Variant Missing();

  VariantType type() const { return type_; }
  bool IsEmpty() const { return type_ == VariantType::kEmpty; }
  bool IsNull() const { return type_ == VariantType::kNull; }
  bool IsObject() const { return type_ == VariantType::kObject; }
  bool IsArray() const { return type_ == VariantType::kArray; }
  bool IsMissing() const;

  bool ToBool() const;
  int32_t ToInt32() const;
  double ToDouble() const;
  std::string ToText() const;
  // The object; null for an empty variant, kErrorTypeMismatch for any other
  // kind that is not an object.
  ObjectPtr ToObject() const;
  // The elements; kErrorTypeMismatch when this is no array.
  const std::vector<Variant>& Items() const;
  // The error code of an error variant (0 for other kinds).
  uint32_t ErrorCode() const { return type_ == VariantType::kError ? error_ : 0; }

  // Same kind and value (objects: the same object; doubles and dates by
  // value; arrays element by element).
  bool operator==(const Variant& other) const;

 private:
  VariantType type_ = VariantType::kEmpty;
  bool bool_ = false;
  int32_t int_ = 0;
  double double_ = 0;  // doubles and dates
  uint32_t error_ = 0;
  std::string text_;
  ObjectPtr object_;
  std::vector<Variant> array_;
};

// A short description of the kind ("empty", "text", ...), for messages.
const char* VariantTypeName(VariantType type);

}  // namespace platform::automation
