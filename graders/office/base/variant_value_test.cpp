/*
 * Checks how CVariantValue dumps, converts and compares values, and how OLE dates are written.
 * Most tests compare with literal results. The date test instead writes its inputs to a temporary
 * file, runs a Python script on them and compares the two outputs line by line, so it needs a
 * Python interpreter and the source directory. Its random dates come from a fixed seed, which lets
 * a failure be repeated with the same standard library.
 */
#include "graders/office/base/variant_value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/object.h"
#include "tests/testkit/temp_root.h"

namespace office {
namespace {

using platform::automation::DispatchObject;
using platform::automation::Variant;

// Makes the shared target that Variant::Reference and VariantReference take; a plain int32_t or
// double becomes a Variant on the way in.
std::shared_ptr<Variant> Held(Variant v) { return std::make_shared<Variant>(std::move(v)); }

// Every type a server may hand over, by value and by reference: the dump
// (type name and value text) and what ToText makes of it.
TEST(VariantValue, EveryTypeDumpsAndConvertsAsItShould) {
  auto object = std::make_shared<DispatchObject>("Range");
  struct Case {
    Variant value;
    std::string dump;
    std::string text;
    bool textError;
  };
  // Only 4-byte integers, 8-byte reals and texts expect a text without an error, whether held
  // directly or by reference. Currency counts ten-thousandths, so -123400 is -12.3400 and 5 is
  // 0.0005. The float nearest to 1.005 lies slightly below it and is therefore written 1.00, while
  // 2.125 is an exact tie and goes up to 2.13.
  const std::vector<Case> cases = {
      {Variant(), "Empty::", "", true},
      {Variant::Null(), "NULL::", "", true},
      {Variant::Int16(-5), "2-byte signed int::-5", "", true},
      {Variant(int32_t{3}), "4-byte signed int ::3", "3", false},
      {Variant::Float(2.5f), "4-byte real::2.50", "", true},
      {Variant(2.125), "8-byte real::2.13", "2.125000", false},
      {Variant::Currency(-123400), "Currency::-12.3400", "", true},
      {Variant::Date(36526.5), "Date::2000-01-01 12:00:00", "", true},
      {Variant::Date(36526), "Date::2000-01-01", "", true},
      {Variant("汉字"), "Binary_String::汉字", "汉字", false},
      {Variant(object), "Dispatch::", "", true},
      {Variant::Error(platform::automation::kErrorFail), "Error::", "", true},
      {Variant(true), "Boolean:: TRUE(-1)", "", true},
      {Variant(false), "Boolean:: FALSE(0)", "", true},
      {Variant::Unknown(object), "Unknown::", "", true},
      {Variant::Byte(65), "Unsigned char::A(65)", "", true},
      {Variant::Byte(0), "Unsigned char::", "", true},
      {Variant(std::vector<Variant>{1, 2}), "VARIANT::", "", true},
      {Variant::Reference(nullptr), "Not valid::", "", true},
      {Variant::Reference(Held(Variant())), "Not valid::", "", true},
      {Variant::Reference(Held(Variant::Null())), "Not valid::", "", true},
      {Variant::Reference(Held(Variant::Int16(-5))), "2-byte signed int *::-5", "", true},
      {Variant::Reference(Held(int32_t{7})), "4-byte signed int * ::7", "7", false},
      {Variant::Reference(Held(Variant::Float(1.005f))), "4-byte real *::1.00", "", true},
      {Variant::Reference(Held(-0.5)), "8-byte real *::-0.50", "-0.500000", false},
      {Variant::Reference(Held(Variant::Currency(5))), "Currency *::0.0005", "", true},
      {Variant::Reference(Held(Variant::Date(-1.25))), "Date *::1899-12-29 06:00:00", "", true},
      {Variant::Reference(Held(Variant("文本"))), "Binary_String * ::文本", "文本", false},
      {Variant::Reference(Held(Variant(object))), "Dispatch * ::", "", true},
      {Variant::Reference(Held(Variant::Error(1))), "Error *::", "", true},
      {Variant::Reference(Held(Variant(true))), "Boolean * ::TRUE(-1)", "", true},
      {Variant::Reference(Held(Variant(false))), "Boolean * ::FALSE(0)", "", true},
      {Variant::Reference(Held(Variant::Unknown(object))), "Unknown *::", "", true},
      {Variant::Reference(Held(Variant::Byte(66))), "Unsigned char * ::B(66)", "", true},
      {Variant::Reference(Held(Variant(std::vector<Variant>{}))), "VARIANT::", "", true},
      {Variant::VariantReference(Held(int32_t{7})), "VARIANT * ::", "", true},
  };
  for (const Case& c : cases) {
    // Names the failing case by its expected dump, since the checks in the loop are the same for
    // every row.
    SCOPED_TRACE(c.dump);
    CVariantValue value(c.value);
    EXPECT_EQ(value.Dump(false, "caption"), c.dump);
    // The old content shows that ToText empties its output even for a type it cannot convert.
    std::string text = "left over";
    EXPECT_TRUE(value.ToText(text));
    EXPECT_EQ(text, c.text);
    // The flag is read before GetText, which runs ToText again and would set it anew.
    EXPECT_EQ(value.m_bError != 0, c.textError);
    EXPECT_EQ(value.GetText(), c.text);
  }
}

TEST(VariantValue, LongTextsAreCutInTheDump) {
  CVariantValue ascii(Variant(std::string(100, 'x')));
  EXPECT_EQ(ascii.Dump(true), std::string(80, 'x') + " ===>More");
  // 79 bytes stay below the limit of 80, so no mark is added.
  CVariantValue short79(Variant(std::string(79, 'x')));
  EXPECT_EQ(short79.Dump(true), std::string(79, 'x'));
  // 1 + 2 × 40 bytes: the character that would straddle byte 80 is left out.
  std::string chinese = "a";
  for (int i = 0; i < 40; ++i) chinese += "汉";
  // The 41 UTF-16 characters become 81 bytes, one for the letter and two for each of the others.
  CVariantValue wide(Variant::FromUtf16(u"a" + std::u16string(40, u'汉')));
  EXPECT_EQ(wide.Dump(true), chinese.substr(0, 79) + " ===>More");
}

TEST(VariantValue, GettersWidenOnlyWhenAskedTo) {
  auto object = std::make_shared<DispatchObject>("Chart");
  CVariantValue v(Variant(int32_t{70000}));
  EXPECT_EQ(v.GetShort(false), -1);
  EXPECT_EQ(v.m_bError, 1);
  // Conversion widens but never narrows: a 4-byte integer is refused as a short even when convert
  // is true.
  EXPECT_EQ(v.GetShort(true), -1);
  EXPECT_EQ(v.GetLong(false), 70000);
  EXPECT_EQ(v.m_bError, 0);
  // An integer is not turned into a real either; convert only bridges the two real types here.
  EXPECT_EQ(v.GetDouble(true), 0);
  EXPECT_EQ(v.m_bError, 1);

  CVariantValue small(Variant::Int16(-5));
  EXPECT_EQ(small.GetLong(false), -1);
  EXPECT_EQ(small.GetLong(true), -5);
  CVariantValue byte(Variant::Byte(200));
  EXPECT_EQ(byte.GetLong(true), 200);
  // The byte is read as unsigned, so 200 does not turn into -56.
  EXPECT_EQ(byte.GetShort(true), 200);
  EXPECT_EQ(byte.GetShort(false), -1);
  EXPECT_EQ(byte.GetByte(), 200);

  CVariantValue real(Variant(2.75));
  EXPECT_EQ(real.GetFloat(false), 0);
  EXPECT_EQ(real.m_bError, 1);
  EXPECT_EQ(real.GetFloat(true), 2.75f);
  // GetDate takes the 8-byte real that GetFloat(false) refused, as it has no convert flag.
  EXPECT_EQ(real.GetDate(), 2.75);
  EXPECT_EQ(real.GetLong(true), -1);
  CVariantValue single(Variant::Float(1.5f));
  EXPECT_EQ(single.GetDouble(false), 0);
  EXPECT_EQ(single.GetDouble(true), 1.5);

  // The getters see through the reference and treat the date as if it were held directly.
  CVariantValue date(Variant::Reference(Held(Variant::Date(40000.25))));
  EXPECT_TRUE(date.IsDate());
  EXPECT_EQ(date.GetDate(), 40000.25);
  CVariantValue flag(Variant(true));
  EXPECT_TRUE(flag.GetBool());
  EXPECT_EQ(flag.GetDate(), 0.0);
  EXPECT_EQ(flag.m_bError, 1);
  CVariantValue text(Variant::FromUtf16(u"表格\u0E01"));  // Thai ko kai has no GBK form
  // The copy into a string makes this compare the characters; comparing the pointers would say
  // nothing about the text.
  EXPECT_EQ(std::u16string(text.GetBSTR()), u"表格?");
  EXPECT_EQ(text.GetBSTRText(), "表格?");
  EXPECT_EQ(CVariantValue(Variant(1)).GetBSTR(), nullptr);
  // The braces are needed: with round brackets this line would declare a function taking a Variant
  // parameter named object.
  CVariantValue dispatch{Variant(object)};
  EXPECT_EQ(dispatch.GetDispatch(), object);
  EXPECT_EQ(CVariantValue(Variant(1)).GetDispatch(), nullptr);

  EXPECT_TRUE(CVariantValue(Variant::Null()).IsNull());
  EXPECT_FALSE(CVariantValue(Variant::Reference(Held(Variant::Null()))).IsNull());
  EXPECT_TRUE(CVariantValue(Variant::Byte(1)).IsInteger());
  EXPECT_TRUE(CVariantValue(Variant::Float(1)).IsNumber());
  EXPECT_FALSE(CVariantValue(Variant("1")).IsNumber());
  // Both flag methods return 1, so their result says nothing about the flag and m_bError is
  // checked separately.
  EXPECT_EQ(v.SetError(), 1);
  EXPECT_EQ(v.m_bError, 1);
  EXPECT_EQ(v.ClearError(), 1);
  EXPECT_EQ(v.m_bError, 0);
}

TEST(VariantValue, EqualsComparesTheValueTexts) {
  EXPECT_TRUE(CVariantValue(Variant(int32_t{3})).Equals(CVariantValue(Variant("3"))));
  EXPECT_TRUE(CVariantValue(Variant(2.001)).Equals(CVariantValue(Variant(2.004))));
  // 2.006 is written 2.01 and 2.001 is written 2.00, so the texts differ.
  EXPECT_FALSE(CVariantValue(Variant(2.001)).Equals(CVariantValue(Variant(2.006))));
  // Neither type has a value text, and two empty texts are equal.
  EXPECT_TRUE(CVariantValue(Variant()).Equals(CVariantValue(Variant::Null())));
}

// Dates as the fixed text form against Python's datetime counted from the
// OLE epoch.
TEST(VariantValue, DatesAgreeWithPythonDatetime) {
  // The fixed dates sit on the edges: both ends of the accepted range and values just past them,
  // times that round up into the next day, half seconds around the epoch, negative fractions and
  // NaN.
  std::vector<double> dates = {0,          1,         2,         60,        61,         36526.5, -1.25,
                               -0.5,       -657434,   -657434.5, 2958465,   2958465.999988426,
                               2958465.9999999, 2958466, -657435, 1e300,     0.5 / 86400, 1.5 / 86400,
                               -1.99999999, 45000.999994213,  std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 random(10103);
  // The range runs past both limits, so that refused dates are drawn as well.
  std::uniform_real_distribution<double> any(-700000.0, 3000000.0);
  std::uniform_int_distribution<int> day(-657434, 2958465);
  std::uniform_int_distribution<int> second(0, 86399);
  for (int i = 0; i < 1500; ++i) dates.push_back(any(random));
  for (int i = 0; i < 1500; ++i) {
    int d = day(random);
    double fraction = (second(random) + 0.5) / 86400.0;  // halves of a second
    // The fraction must point away from zero because its magnitude is the time: a quarter of day
    // -2 is -2.25, while -1.75 would be a time on day -1.
    dates.push_back(d < 0 ? d - fraction : d + fraction);
  }

  std::string input, expected;
  for (double date : dates) {
    char buffer[64];
    // Without a format or precision to_chars writes the shortest text that reads back as the same
    // double, so no rounding enters through the file.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, date);
    input += std::string(buffer, end) + "\n";
    std::string text;
    // A refused date becomes a line with "-", which keeps exactly one line for each date.
    expected += (OleDateToText(date, text) ? text : "-") + "\n";
  }
  velmora::test::TempRoot temp;
  std::filesystem::path file = temp.root() / "dates.txt";
  velmora::test::WriteFile(file, input);
  std::string output;
  std::filesystem::path peer = velmora::test::SourceDir() / "graders/office/base/ole_date_peer.py";
  // A failed run ends the test here, before any output is compared.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer.string(), file.string()}, &output), 0);
  std::istringstream ours(expected), theirs(output);
  std::string a, b;
  // Line i belongs to dates[i], so the message can name the date that differs.
  for (size_t i = 0; std::getline(ours, a); ++i) {
    ASSERT_TRUE(std::getline(theirs, b));
    EXPECT_EQ(a, b) << "date " << dates[i];
  }
}

}  // namespace
}  // namespace office
