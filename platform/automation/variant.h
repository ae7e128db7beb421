// The value that automation calls pass and return (a VARIANT).
//
// Kinds: empty (nothing set), null, bool, 32-bit integer, double, date (an
// OLE date: days since 1899-12-30 as a double), GBK text, object, array of
// variants and error (an HRESULT; kErrorParamNotFound marks an omitted
// optional argument). A Variant owns its value; objects are shared.
// Servers that report the narrower automation types also give 16-bit
// integers, 4-byte reals, unsigned bytes, currency (a 64-bit integer scaled
// by 10000), bare interfaces (kUnknown) and references: a typed reference
// has the type of the value it points to, a reference to a whole variant
// has the type kVariant; conversions read through both. A text that a
// server hands over as UTF-16 (FromUtf16) is kept as GBK like every other
// text, a character without a GBK form becoming "?".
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

enum class VariantType {
  kEmpty, kNull, kBool, kInt32, kDouble, kDate, kText, kObject, kArray, kError,
  kInt16, kFloat, kByte, kCurrency, kUnknown, kVariant,
};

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
  static Variant Int16(int16_t value);
  static Variant Float(float value);
  static Variant Byte(uint8_t value);
  // Currency: the amount times 10000.
  static Variant Currency(int64_t scaled);
  // An interface the server hands out without automation.
  static Variant Unknown(ObjectPtr object);
  // A reference to a value held elsewhere: of the target's type, or (a
  // reference to a whole variant) of the type kVariant.
  static Variant Reference(std::shared_ptr<Variant> target);
  static Variant VariantReference(std::shared_ptr<Variant> target);
  // A text as UTF-16, kept as GBK.
  static Variant FromUtf16(std::u16string_view utf16);

  bool IsByRef() const { return ref_kind_ != RefKind::kNone; }
  // The value a reference points to (null for a reference to nothing);
  // this value itself when it is no reference.
  const Variant* Target() const;

  // A typed reference reports its target's type (kEmpty for none).
  VariantType type() const;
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
  // The currency amount times 10000 (0 for other kinds).
  int64_t CurrencyValue() const;
  // The error code of an error variant (0 for other kinds).
  uint32_t ErrorCode() const { return type_ == VariantType::kError ? error_ : 0; }

  // Same kind and value (objects: the same object; doubles and dates by
  // value; arrays element by element).
  bool operator==(const Variant& other) const;

 private:
  enum class RefKind { kNone, kTyped, kVariant };

  VariantType type_ = VariantType::kEmpty;
  RefKind ref_kind_ = RefKind::kNone;
  std::shared_ptr<Variant> ref_;
  int64_t currency_ = 0;
  bool bool_ = false;
  int32_t int_ = 0;     // 32- and 16-bit integers, bytes
  double double_ = 0;  // doubles, 4-byte reals and dates
  uint32_t error_ = 0;
  std::string text_;
  ObjectPtr object_;
  std::vector<Variant> array_;
};

// A short description of the kind ("empty", "text", ...), for messages.
const char* VariantTypeName(VariantType type);

}  // namespace platform::automation
