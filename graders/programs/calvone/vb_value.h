// The script interpreter's values: VBScript's Variant with its subtypes
// (Empty, Null, Boolean, Byte, Integer, Long, Single, Double, Currency,
// Date, String, arrays and the few objects a script reaches), the
// conversions between them, the operators with VBScript's result types
// (Integer overflowing to Long, Long to Double) and its run-time errors.
//
// Texts and arrays are charged to the run's MemoryBudget while they live,
// with what each takes beside its bytes or elements; a charge past the
// budget is run-time error 7, "Out of memory", raised before the memory is
// taken. Making a text or an array and reading a text count as work against
// the run's deadline (vb_deadline.h). Conversions and operators throw
// VbError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calvone::vbs {

// A VBScript run-time error: its number (Err.Number).
struct VbError {
  int number;
  std::string description = {};  // Err.Raise's own text; empty: ErrorText(number)
  std::string source = {};       // Err.Raise's own source; empty: the runtime's
};
// The text VBScript gives a run-time error (Err.Description).
std::string ErrorText(int number);

namespace err {
constexpr int kInvalidCall = 5, kOverflow = 6, kOutOfMemory = 7, kSubscript = 9, kFixedArray = 10,
              kDivisionByZero = 11, kTypeMismatch = 13, kOutOfStringSpace = 14, kOutOfStack = 28,
              kInvalidNull = 94, kObjectRequired = 424, kNoSuchMember = 438, kArgumentNotOptional = 449,
              kArgumentCount = 450,
              kNotCollection = 451, kUndefinedVariable = 500, kIllegalAssignment = 501;
}

// The bytes a run holds at once: its parsed program, variables, texts,
// array slots and output.
class MemoryBudget {
 public:
  explicit MemoryBudget(size_t cap) : m_Cap(cap) {}
  // Throws error 7 when n more bytes would pass the cap.
  void Room(size_t n) const;
  void Charge(size_t n);
  void Release(size_t n) { m_Used -= n; }
  size_t Used() const { return m_Used; }

 private:
  size_t m_Cap;
  size_t m_Used = 0;
};

// Makes budget the one new texts and arrays of this thread are charged to
// while it lives.
class BudgetScope {
 public:
  explicit BudgetScope(MemoryBudget* budget);
  ~BudgetScope();
  BudgetScope(const BudgetScope&) = delete;
  BudgetScope& operator=(const BudgetScope&) = delete;

 private:
  MemoryBudget* m_Previous;
};
MemoryBudget* CurrentBudget();

// n bytes charged to the current budget (if any) while the object lives:
// what a routine holds for a while outside texts and arrays. Error 7 when
// they do not fit.
class BudgetCharge {
 public:
  BudgetCharge() : m_Budget(CurrentBudget()) {}
  explicit BudgetCharge(size_t n) : BudgetCharge() { Add(n); }
  ~BudgetCharge() {
    if (m_Budget) m_Budget->Release(m_Charged);
  }
  BudgetCharge(const BudgetCharge&) = delete;
  BudgetCharge& operator=(const BudgetCharge&) = delete;
  void Add(size_t n) {
    if (m_Budget) m_Budget->Charge(n);
    m_Charged += n;
  }

 private:
  MemoryBudget* m_Budget;
  size_t m_Charged = 0;
};

// What a text or an array takes beside its bytes or element slots: the
// object, its shared count and the allocator's headers.
constexpr size_t kTextOverhead = 96;
constexpr size_t kArrayOverhead = 160;

// The longest single text (VBScript's "Out of string space" beyond it).
constexpr size_t kMaxTextBytes = size_t{4} << 20;

enum class VType : uint16_t {
  kEmpty = 0, kNull = 1, kInteger = 2, kLong = 3, kSingle = 4, kDouble = 5, kCurrency = 6,
  kDate = 7, kString = 8, kObject = 9, kError = 10, kBoolean = 11, kByte = 17,
};

// The objects a script can hold: Nothing, the host object and Err.
enum class VObject : uint8_t { kNothing, kHost, kErr };

struct Text;
struct Array;

struct Value {
  VType type = VType::kEmpty;
  double number = 0;  // numbers, Boolean (-1 or 0), Date (days since 30 Dec 1899)
  std::shared_ptr<const Text> text;
  std::shared_ptr<Array> array;  // set: the value is an array
  VObject object = VObject::kNothing;

  static Value Null() { return Make(VType::kNull, 0); }
  // An argument left out between commas, as VBScript passes it to a
  // function (subtype Error): a function that has a default for it takes
  // the default; converting it to anything is error 449.
  static Value Missing() { return Make(VType::kError, 0); }
  static Value Make(VType type, double n) {
    Value v;
    v.type = type;
    v.number = n;
    return v;
  }
  static Value Boolean(bool b) { return Make(VType::kBoolean, b ? -1 : 0); }
  static Value Integer(double n) { return Make(VType::kInteger, n); }
  static Value Long(double n) { return Make(VType::kLong, n); }
  static Value Double(double n) { return Make(VType::kDouble, n); }
  // Throws error 14 past kMaxTextBytes, 7 past the budget.
  static Value String(std::string s);
  static Value Object(VObject o) {
    Value v;
    v.type = VType::kObject;
    v.object = o;
    return v;
  }
  static Value FromArray(std::shared_ptr<Array> a) {
    Value v;
    v.array = std::move(a);
    return v;
  }

  bool IsArray() const { return array != nullptr; }
  bool IsNull() const { return !array && type == VType::kNull; }
  bool IsEmpty() const { return !array && type == VType::kEmpty; }
  bool IsString() const { return !array && type == VType::kString; }
  bool IsMissing() const { return !array && type == VType::kError; }
  bool IsNumeric() const;  // a number subtype, Boolean or Date
  const std::string& Str() const;  // the text of a String
};

struct Text {
  explicit Text(std::string s);
  ~Text();
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  std::string bytes;
  MemoryBudget* budget;
};

// A VBScript array: upper bounds per dimension (lower bounds are 0), the
// elements with the first index varying fastest. No dimensions: a dynamic
// array not yet sized.
struct Array {
  Array() : budget(CurrentBudget()) {}
  ~Array();
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  // Sizes the array (elements kept by index in the last dimension when
  // preserve); throws 9 for a negative bound below -1, 7 past the budget.
  void Resize(const std::vector<int64_t>& uppers, bool preserve);
  // The element at the indexes, or error 9.
  Value& At(const std::vector<int64_t>& indexes);
  // Sets the element; an array nested deeper than kMaxArrayNesting is
  // error 28.
  void Put(const std::vector<int64_t>& indexes, Value v);
  // A copy sharing the elements (nested arrays are shared until written).
  std::shared_ptr<Array> Copy() const;

  std::vector<int64_t> upper;
  std::vector<Value> items;
  bool fixed = false;  // declared with its bounds (Dim a(3)): ReDim refuses it
  int nesting = 1;     // arrays inside arrays, at most
  size_t charged = 0;  // the element slots
  MemoryBudget* budget;
  BudgetCharge overhead{kArrayOverhead};
};

constexpr int kMaxArrayNesting = 100;

// A new 0-based array of the values.
Value MakeArray(std::vector<Value> items);
// The value as a variable stores it. Arrays are values in VBScript: a
// stored array is shared until either side writes to it (Writable), and a
// declared one's fixed size does not go with it.
Value Stored(const Value& v);
// The array of v, copied first when it is shared, so that writing to it
// changes v alone.
Array& Writable(Value& v);

// --- Conversions ------------------------------------------------------------

// A text as VBScript reads it as a number (blanks around, sign, digits,
// point, exponent, or &H/&O); nullopt when it is not one.
std::optional<double> TextNumber(std::string_view text);
// Days since 30 Dec 1899 of a date text ("2024-1-5", "2024/1/5 13:45:10",
// "13:45"); nullopt when it is not one.
std::optional<double> TextDate(std::string_view text);

double ToDouble(const Value& v);       // 13 for texts and arrays that are no number, 94 for Null
std::string ToText(const Value& v);     // CStr
bool ToBool(const Value& v);            // CBool
int32_t ToLong(const Value& v);         // CLng: rounded half to even, 6 out of range
int16_t ToInteger(const Value& v);      // CInt
uint8_t ToByte(const Value& v);         // CByte
double ToDate(const Value& v);          // CDate
// The value as a number subtype (Empty and Boolean as Integer, a text as
// Double), for the operators.
Value ToNumeric(const Value& v);
// A double's text as CStr writes a Double (15 significant digits).
std::string NumberText(double n, VType type = VType::kDouble);
// VBScript's rounding: half to even.
double RoundEven(double n);

// The subtype's name (TypeName) and number (VarType).
std::string TypeName(const Value& v);
int VarType(const Value& v);

// --- Operators --------------------------------------------------------------

enum class Op {
  kPower, kMul, kDiv, kIntDiv, kMod, kAdd, kSub, kConcat,
  kEq, kNe, kLt, kGt, kLe, kGe, kAnd, kOr, kXor, kEqv, kImp,
};
// a op b. Literal flags tell whether an operand was written as a literal,
// which changes how a number and a text compare.
Value Operate(Op op, const Value& a, const Value& b, bool aLiteral = false, bool bLiteral = false);
Value Negate(const Value& v);
Value Not(const Value& v);
// The order of a and b for comparisons and Select Case: -1, 0, 1, or
// nullopt when either is Null. textCompare compares ignoring case.
std::optional<int> Compare(const Value& a, const Value& b, bool aLiteral = false, bool bLiteral = false,
                           bool textCompare = false);

// The order of two texts: by UTF-16 code unit as VBScript holds them, or
// with textCompare ignoring the case of ASCII letters. -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b, bool textCompare);
// The UTF-16 code units of one GBK character; a byte no GBK character
// starts is the unit of its own value.
std::u16string UnitsOf(std::string_view character);

// Characters (a GBK pair is one) of a text, and the byte where character
// `chars` starts.
int64_t CharCount(std::string_view s);
size_t CharOffset(std::string_view s, int64_t chars);

}  // namespace calvone::vbs
