// Numeric comparisons against expectations that Python computes on its own
// (rule_item_oracle.py), many of them on the edge of the tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/lextorn/mark_rule_item_value.h"
#include "tests/testkit/temp_root.h"

namespace {

TEST(RuleItemOracleTest, NumbersAgreeWithPython) {
  std::string out;
  // Beside this file, wherever the tests run from.
  std::string script = (std::filesystem::path(__FILE__).parent_path() / "rule_item_oracle.py").string();
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), script, "7"}, &out), 0);
  std::istringstream lines(out);
  std::string kind, op, actual, value;
  int expected = 0, cases = 0;
  while (lines >> kind >> op >> actual >> value >> expected) {
    CQbxMarkRuleItemValue item;
    item.SetItem(("x" + op + value).c_str());
    bool result = kind == "real" ? item.Compare(std::strtod(actual.c_str(), nullptr))
                                 : item.Compare(static_cast<int32_t>(std::strtoll(actual.c_str(), nullptr, 10)));
    EXPECT_EQ(result, expected == 1) << kind << " " << actual << " " << op << " " << value;
    EXPECT_FALSE(CQbxMarkRuleItemValue::m_OperNotSupport);
    ++cases;
  }
  EXPECT_EQ(cases, 49000);
}

}  // namespace
