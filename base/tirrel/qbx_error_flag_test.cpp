// Error flags: the three states and copies.
#include "base/tirrel/qbx_error_flag.h"

#include <gtest/gtest.h>

namespace {

// One flag goes through the states in turn, so each step also shows that leftovers of the step
// before do not leak through.
TEST(QbxErrorFlagTest, States) {
  CQbxErrorFlag flag;
  EXPECT_FALSE(flag.IsError());
  EXPECT_EQ(flag.GetErrorString(), nullptr);
  EXPECT_EQ(flag.GetErrorNum(), 0);

  flag.SetError(5);
  EXPECT_TRUE(flag.IsError());
  EXPECT_EQ(flag.GetErrorNum(), 5);
  EXPECT_STREQ(flag.GetErrorString(), "ErrorCode=5");
  EXPECT_EQ(flag.GetErrorNum(), 5);  // reading the text keeps the number state

  flag.SetError("网络错误");
  EXPECT_TRUE(flag.IsError());
  EXPECT_EQ(flag.GetErrorNum(), -1);
  EXPECT_STREQ(flag.GetErrorString(), "网络错误");

  // The number's text replaces the earlier message in the text object that both kinds share.
  flag.SetError(-7);
  EXPECT_STREQ(flag.GetErrorString(), "ErrorCode=-7");

  flag.ClearError();
  EXPECT_FALSE(flag.IsError());
  EXPECT_EQ(flag.GetErrorString(), nullptr);
  EXPECT_EQ(flag.GetErrorNum(), 0);

  // A null text is still an error: the string is empty, where state 0 gives a null pointer.
  flag.SetError(static_cast<const char*>(nullptr));
  EXPECT_STREQ(flag.GetErrorString(), "");
}

TEST(QbxErrorFlagTest, AssignmentCopiesTheText) {
  CQbxErrorFlag a, b;
  a.SetError("first");
  b = a;
  a.SetError("second");
  EXPECT_STREQ(b.GetErrorString(), "first");
  // Equal pointers would mean a shared text object, which both destructors would delete.
  EXPECT_NE(a.GetErrorString(), b.GetErrorString());
  CQbxErrorFlag c(a);
  EXPECT_STREQ(c.GetErrorString(), "second");
  CQbxErrorFlag clean;
  c = clean;
  EXPECT_FALSE(c.IsError());
  c = c;
  EXPECT_EQ(c.GetErrorNum(), 0);
}

TEST(QbxErrorFlagTest, LibraryWideFlag) {
  CQbxErrorFlag* flag = CQbxErrorFlag::GetStaticObject();
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag, CQbxErrorFlag::GetStaticObject());
  flag->SetError("Connection made!");
  EXPECT_STREQ(CQbxErrorFlag::GetStaticObject()->GetErrorString(), "Connection made!");
  // The flag outlives this test, so an error left set would reach later tests in the same process.
  flag->ClearError();
}

}  // namespace
