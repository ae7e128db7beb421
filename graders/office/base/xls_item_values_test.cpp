/*
 * Checks the spreadsheet converters from the outside: a table of texts is read both as real
 * numbers and as integers, then whole items with and without an operator are compared. Message
 * boxes go to a recording sink, so the tests can count them and read their text instead of showing
 * them. The last test also sets the spreadsheet item beside the plain base class, which must stay
 * silent.
 */
#include "graders/office/base/xls_item_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/ui.h"

namespace office {
namespace {

class XlsItemValues : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetMessageSink(&sink_); }
  // The sink is a member and dies with the fixture, so the earlier sink has to be put back before
  // that.
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

TEST_F(XlsItemValues, ConvertersReadTheirVocabulary) {
  using Make = std::function<std::unique_ptr<grading::CQbxMarkRuleItemValue>()>;
  // The null pointer carries nothing but a type: T is deduced from it and it is never followed.
  // This lets one table hold factories for different converters.
  auto make = [](auto* tag) -> Make {
    using T = std::remove_pointer_t<decltype(tag)>;
    return [] { return std::make_unique<T>(); };
  };
  struct Case {
    const char* what;
    Make item;
    const char* text;
    double asDouble;
    int32_t asLong;
  } cases[] = {
      {"unit cm", make((CXlsUnitItemValue*)nullptr), "2cm", 56.7, 56},
      {"unit 厘米", make((CXlsUnitItemValue*)nullptr), "2厘米", 56.7, 56},
      {"unit 字符", make((CXlsUnitItemValue*)nullptr), "3字符", 31.578, 30},
      {"unit POINTS", make((CXlsUnitItemValue*)nullptr), "12POINTS", 12, 12},
      {"unit 磅", make((CXlsUnitItemValue*)nullptr), "12磅", 12, 12},
      {"font 小四", make((CXlsFontItemValue*)nullptr), "小四", 12, 12},
      {"font 五号", make((CXlsFontItemValue*)nullptr), "五号", 10.5, 10},
      {"font MSOTRUE", make((CXlsFontItemValue*)nullptr), "MSOTRUE", -1, -1},
      {"page 横向", make((CXlsPageItemValue*)nullptr), "横向", 2, 2},
      {"page 真", make((CXlsPageItemValue*)nullptr), "真", 1, 1},
      {"chart msoTrue", make((CXlsChartItemValue*)nullptr), "msoTrue", -1, -1},
      {"chart true", make((CXlsChartItemValue*)nullptr), "true", 1, 1},
      {"chart xlBubble", make((CXlsChartItemValue*)nullptr), "xlBubble", 15, 15},
      {"chart xlPyramidCol", make((CXlsChartItemValue*)nullptr), "xlPyramidCol", 112, 112},
      {"align 居中", make((CXlsAlignItemValue*)nullptr), "居中", -4108, -4108},
      {"colour 深红", make((CXlsColorItemValue*)nullptr), "深红", 9, 9},
      {"colour xlMedium", make((CXlsColorItemValue*)nullptr), "xlMedium", -4138, -4138},
      {"fill 会计用双线", make((CXlsFillItemValue*)nullptr), "会计用双线", 5, 5},
      {"pattern 25%灰色", make((CXlsPatternItemValue*)nullptr), "25%灰色", -4124, -4124},
      {"pattern xlPatternUp", make((CXlsPatternItemValue*)nullptr), "xlPatternUp", -4162, -4162},
      {"number passes", make((CXlsPatternItemValue*)nullptr), "-4105", -4105, -4105},
      {"word reads 0", make((CXlsFontItemValue*)nullptr), "large", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto item = c.item();
    // The two readings can differ by more than a final rounding: 3字符 is 3 * 10.526 = 31.578 as a
    // real number but 3 * 10 = 30 as an integer, since the factor loses its fraction before the
    // multiplication.
    EXPECT_NEAR(item->TextToDouble(c.text), c.asDouble, 1e-9);
    EXPECT_EQ(item->TextToLong(c.text), c.asLong);
  }
}

TEST_F(XlsItemValues, ComparisonsWithOperators) {
  CXlsUnitItemValue margin;
  margin.SetItem("LeftMargin>=2cm");
  EXPECT_STREQ(margin.GetNameString(), "LeftMargin");
  // The bound is 2 * 28.35 = 56.7, so 57 meets it and 50 does not.
  EXPECT_TRUE(margin.Compare(57.0));
  EXPECT_FALSE(margin.Compare(50.0));
  CXlsFontItemValue size;
  size.SetItem("Size=\"小四\"");
  EXPECT_TRUE(size.Compare(12.0));
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(XlsItemValues, AnItemWithoutOperatorComplainsInTheRealComparison) {
  CXlsUnitItemValue item;
  item.SetItem("2cm");
  EXPECT_FALSE(item.Compare(56.7));
  EXPECT_TRUE(grading::CQbxMarkRuleItemValue::m_OperNotSupport);
  // An ASSERT, because the next lines read the first box and need it to exist.
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "unknow operater");
  EXPECT_EQ(sink_.boxes()[0].flags, platform::ui::MB_OK);

  // The other comparisons fail silently, and so does the graders' build.
  EXPECT_FALSE(item.Compare(int32_t{56}));
  EXPECT_FALSE(item.Compare("2cm"));
  grading::CQbxMarkRuleItemValue plain;
  plain.SetItem("2cm");
  EXPECT_FALSE(plain.Compare(56.7));
  EXPECT_TRUE(grading::CQbxMarkRuleItemValue::m_OperNotSupport);
  // Still the single box of the first comparison: the integer, text and base class comparisons
  // added none.
  EXPECT_EQ(sink_.boxes().size(), 1u);
}

}  // namespace
}  // namespace office
