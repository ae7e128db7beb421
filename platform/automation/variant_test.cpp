/*
 * Checks Variant from the outside: values are built through its constructors and factories, then
 * read back through type(), the To* conversions and operator==. Conversions that must fail run
 * inside a lambda given to ErrorOf, whose result is compared with the expected automation error
 * code. The tests share no state, so they can run in any order. Together they fix the rules
 * callers depend on: rounding, overflow against type mismatch, reading through references and the
 * GBK form of texts.
 */
#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include "platform/automation/automation_testkit.h"

#include <cmath>

#include "platform/automation/error.h"
#include "platform/automation/object.h"

namespace platform::automation {
namespace {

using test::ErrorOf;

TEST(Variant, KindsOfConstructedValues) {
  EXPECT_EQ(Variant().type(), VariantType::kEmpty);
  EXPECT_EQ(Variant::Null().type(), VariantType::kNull);
  EXPECT_EQ(Variant(true).type(), VariantType::kBool);
  EXPECT_EQ(Variant(int32_t{5}).type(), VariantType::kInt32);
  EXPECT_EQ(Variant(2.5).type(), VariantType::kDouble);
  EXPECT_EQ(Variant::Date(36526.5).type(), VariantType::kDate);
  // A string literal is text, not a bool (a plain const char* would convert to bool).
  EXPECT_EQ(Variant("宋体").type(), VariantType::kText);
  // The elements become Variants through the implicit constructors, so this array holds a 32-bit
  // integer and a double.
  EXPECT_EQ(Variant(std::vector<Variant>{1, 2.0}).type(), VariantType::kArray);
  // A null object pointer gives an empty variant rather than an object one, and ToObject on an
  // empty variant gives null back.
  EXPECT_EQ(Variant(ObjectPtr()).type(), VariantType::kEmpty);
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().ErrorCode(), kErrorParamNotFound);
  EXPECT_FALSE(Variant::Error(kErrorFail).IsMissing());
}

TEST(Variant, NumberConversionsFollowVariantChangeType) {
  // Each row holds one value and its four expected readings. The integer column rounds halves to
  // the even neighbour, so 2.5 gives 2 while 3.5 gives 4. A text converts with its blanks ignored,
  // yet ToText returns it with them.
  struct Case {
    Variant v;
    double asDouble;
    int32_t asInt;
    bool asBool;
    const char* asText;
  } cases[] = {
      {Variant(), 0, 0, false, ""},
      {Variant(true), -1, -1, true, "True"},
      {Variant(false), 0, 0, false, "False"},
      {Variant(int32_t{-7}), -7, -7, true, "-7"},
      {Variant(2.5), 2.5, 2, true, "2.5"},   // half to even
      {Variant(3.5), 3.5, 4, true, "3.5"},
      {Variant(" 12.25 "), 12.25, 12, true, " 12.25 "},
      {Variant("-3"), -3, -3, true, "-3"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(c.asText);
    EXPECT_DOUBLE_EQ(c.v.ToDouble(), c.asDouble);
    EXPECT_EQ(c.v.ToInt32(), c.asInt);
    EXPECT_EQ(c.v.ToBool(), c.asBool);
    EXPECT_EQ(c.v.ToText(), c.asText);
  }
  EXPECT_TRUE(Variant("True").ToBool());
  EXPECT_FALSE(Variant("false").ToBool());
}

TEST(Variant, ImpossibleConversionsRaiseTypeMismatch) {
  EXPECT_EQ(ErrorOf([] { Variant("12abc").ToDouble(); }), kErrorTypeMismatch);
  // An empty text is no number and fails, unlike an empty variant, which reads as 0.
  EXPECT_EQ(ErrorOf([] { Variant("").ToInt32(); }), kErrorTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToText(); }), kErrorTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(std::vector<Variant>{}).ToDouble(); }), kErrorTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1.0).ToObject(); }), kErrorTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1.0).Items(); }), kErrorTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant::Missing().ToDouble(); }), kErrorTypeMismatch);
  // A number that does not fit 32 bits is an overflow, not a mismatch: 1e12 lies far above
  // 2147483647. NaN is reported the same way.
  EXPECT_EQ(ErrorOf([] { Variant(1e12).ToInt32(); }), kErrorOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(std::nan("")).ToInt32(); }), kErrorOverflow);
  EXPECT_EQ(Variant().ToObject(), nullptr);
}

TEST(Variant, EqualityComparesKindAndValue) {
  EXPECT_EQ(Variant(int32_t{1}), Variant(int32_t{1}));
  // Equality does not convert: 1 as an integer and 1.0 as a double differ in kind.
  EXPECT_NE(Variant(int32_t{1}), Variant(1.0));
  EXPECT_EQ(Variant(std::vector<Variant>{1, "a"}), Variant(std::vector<Variant>{1, "a"}));
  EXPECT_NE(Variant(std::vector<Variant>{1, "a"}), Variant(std::vector<Variant>{1, "b"}));
  EXPECT_EQ(Variant::Null(), Variant::Null());
}

}  // namespace
}  // namespace platform::automation

namespace platform::automation {
namespace {

TEST(Variant, NarrowTypesCurrencyAndReferences) {
  EXPECT_EQ(Variant::Int16(-5).type(), VariantType::kInt16);
  EXPECT_EQ(Variant::Int16(-5).ToInt32(), -5);
  EXPECT_EQ(Variant::Byte(200).ToDouble(), 200);
  EXPECT_EQ(Variant::Float(2.5f).ToText(), "2.5");
  // Widened to double, 0.1f is about 0.10000000149, so the text has to be the shortest one for the
  // 4-byte value.
  EXPECT_EQ(Variant::Float(0.1f).ToText(), "0.1");
  // Currency text keeps four decimals: -123400 / 10000 is written -12.3400.
  EXPECT_EQ(Variant::Currency(-123400).ToText(), "-12.3400");
  EXPECT_EQ(Variant::Currency(5).ToText(), "0.0005");
  EXPECT_DOUBLE_EQ(Variant::Currency(25000).ToDouble(), 2.5);
  EXPECT_EQ(Variant::Currency(25000).CurrencyValue(), 25000);

  // The target is shared, so assigning through it later changes both the type and the value that
  // the reference reports.
  auto target = std::make_shared<Variant>(int32_t{7});
  Variant ref = Variant::Reference(target);
  EXPECT_TRUE(ref.IsByRef());
  EXPECT_EQ(ref.type(), VariantType::kInt32);
  EXPECT_EQ(ref.ToInt32(), 7);
  *target = Variant("八");
  EXPECT_EQ(ref.type(), VariantType::kText);  // the reference sees the value it points to
  EXPECT_EQ(ref.ToText(), "八");
  Variant whole = Variant::VariantReference(target);
  EXPECT_EQ(whole.type(), VariantType::kVariant);
  EXPECT_EQ(whole.ToText(), "八");
  EXPECT_EQ(whole.Target(), target.get());
  EXPECT_EQ(Variant::Reference(nullptr).type(), VariantType::kEmpty);
  EXPECT_EQ(Variant::Reference(nullptr).Target(), nullptr);
  EXPECT_EQ(ErrorOf([] { Variant::Reference(nullptr).ToText(); }), kErrorTypeMismatch);
  EXPECT_EQ(Variant::Reference(target), Variant::Reference(target));
  // Both point to the same target, but a typed reference and a reference to a whole variant are
  // different kinds.
  EXPECT_NE(Variant::Reference(target), Variant::VariantReference(target));
}

TEST(Variant, Utf16TextsBecomeGbk) {
  EXPECT_EQ(Variant::FromUtf16(u"汉字A1").ToText(), "汉字A1");
  // No GBK form: the character becomes "?", the rest stays.
  EXPECT_EQ(Variant::FromUtf16(u"a\U0001F600b\u20AC").ToText(), "a?b\x80");
  // Half a surrogate pair on its own also turns into one "?", just as the complete pair above
  // gives one and not two.
  EXPECT_EQ(Variant::FromUtf16(std::u16string(u"x") + char16_t(0xD800) + u"y").ToText(), "x?y");
}

}  // namespace
}  // namespace platform::automation
