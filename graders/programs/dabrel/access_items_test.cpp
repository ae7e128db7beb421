// Property values as text and the item comparisons of the Access checks.
// Expected texts follow C's printf formats ("%d", "%f") as Python's "%"
// operator gives them; the date numbers are Python's datetime differences
// from 30 December 1899 in days.
#include "graders/programs/dabrel/access_items.h"

#include <gtest/gtest.h>

#include <memory>

namespace dabrel {
namespace {

TEST(AccessItems, PropertyValuesAsText) {
  const struct {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant::Int16(-12), "-12"},
      {Variant(int32_t{16777215}), "16777215"},
      {Variant::Byte(255), "255"},
      {Variant::Float(1.1f), "1.100000"},
      {Variant(3.5), "3.500000"},
      {Variant::Currency(12345678), "1234.567800"},
      {Variant::Date(39707.34), "2008-9-16 8:9:36"},
      {Variant::Date(-18201.5), "1850-3-1 12:0:0"},  // before 1900: the day back, the time forward
      {Variant::Date(2958465.0), "9999-12-31 0:0:0"},
      {Variant(true), "-1"},
      {Variant(false), "0"},
      {Variant("宋体"), "宋体"},
      {Variant(std::make_shared<platform::automation::DispatchObject>("Form")), "VT_DISPATCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VariantToText(c.value, "before"), c.text);
  }
  // Nothing to show: the caller's text of its previous reading stays.
  EXPECT_EQ(VariantToText(Variant(), "before"), "before");
  EXPECT_EQ(VariantToText(Variant::Null(), "before"), "before");
  EXPECT_EQ(VariantToText(Variant::Date(1e12), "before"), "before");
  // A double 3.5 reads 3.500000, which is not the item value 3.5 as text.
  EXPECT_FALSE(CompareText(VariantToText(Variant(3.5), ""), "x=3.5"));
}

TEST(AccessItems, NumbersThroughValueNamesAndUnits) {
  const struct {
    const char* actual;
    const char* item;
    bool passes;
  } centimetres[] = {
      {"2835", "宽度=5厘米", true},
      {"1134", "宽度=2.5厘米", true},  // the number is read as 2
      {"1417", "宽度=2.5厘米", false},
      {"5670", "宽度=5670", true},
      {"5670", "宽度>5厘米", true},
  };
  for (const auto& c : centimetres) {
    SCOPED_TRACE(c.item);
    CCentimetreItemValue v;
    EXPECT_EQ(CompareNumber(c.actual, v, c.item), c.passes);
  }
  CFontSizeItemValue size;
  EXPECT_TRUE(CompareNumber("11", size, "字号=五号"));
  EXPECT_TRUE(CompareNumber("11", size, "字号=11"));
  EXPECT_FALSE(CompareNumber("12", size, "字号=五号"));
  CTrueFalseItemValue yes;
  EXPECT_TRUE(CompareNumber("-1", yes, "斜体=是"));
  EXPECT_FALSE(CompareNumber("0", yes, "斜体=是"));
  CPrimaryKeyItemValue key;
  EXPECT_TRUE(CompareNumber("1", key, "主键=是"));
  CColorItemValue colour;
  EXPECT_TRUE(CompareNumber("255", colour, "前景颜色=红色"));
  CDatasheetColorItemValue datasheet;
  EXPECT_TRUE(CompareNumber("33554432", datasheet, "颜色=黑色"));
  EXPECT_FALSE(CompareNumber("4194304", datasheet, "颜色=黑色"));
  CFieldSizeItemValue fieldSize;
  EXPECT_FALSE(CompareNumber("4", fieldSize, "字段大小=长整型"));  // no such name: read as 0
  EXPECT_TRUE(CompareNumber("4", fieldSize, "字段大小=单精度型"));
  CDecimalPlacesItemValue places;
  EXPECT_TRUE(CompareNumber("255", places, "小数位数=自动"));
  // Text without digits reads 0.
  EXPECT_EQ(LeadingInteger("abc"), 0);
  EXPECT_EQ(LeadingInteger("-1"), -1);
  EXPECT_EQ(LeadingInteger("99999999999"), INT32_MAX);
}

TEST(AccessItems, TextAndExactComparisons) {
  // Text: blanks removed and case ignored; the operator applies.
  EXPECT_TRUE(CompareText("Times New Roman", "字体=timesnewroman"));
  EXPECT_TRUE(CompareText("学生", "记录源<>学生表"));
  // Record values compare as texts: "25" >= "20", and "39" >= "100".
  EXPECT_TRUE(CompareText("25", "年龄>=20"));
  EXPECT_TRUE(CompareText("39", "库存>=100"));
  // Exact: byte for byte, the operator not used.
  EXPECT_TRUE(CompareExact("姓名", "姓名"));
  EXPECT_FALSE(CompareExact("姓名 ", "姓名"));
}

}  // namespace
}  // namespace dabrel
