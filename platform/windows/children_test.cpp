// Child windows on the fake desktop: order, texts, the WM_GETTEXT answer,
// and that children stay out of the top-level list and go with their parent.
#include <gtest/gtest.h>

#include "platform/windows/windows.h"
#include "tests/testkit/fake_desktop.h"

namespace win = platform::windows;

namespace {

using FakeChildren = velmora::test::FakeDesktopTest;

// The tree has three levels (top holds label and edit, edit holds inner), so a query for direct
// children, a copied pid and a removal that goes all the way down each give a different result.
TEST_F(FakeChildren, WalksChildrenAndReadsTheirTexts) {
  win::WindowId top = win::Fake().Add("下载", "#32770", 42);
  win::WindowId label = win::Fake().AddChild(top, "保存到:", "Static");
  win::WindowId edit = win::Fake().AddChild(top, "", "Edit", "D:\\KS\\0001");
  win::WindowId inner = win::Fake().AddChild(edit, "x", "Button");

  ASSERT_EQ(win::List().size(), 1u);
  EXPECT_EQ(win::Children(top), (std::vector<win::WindowId>{label, edit}));
  EXPECT_EQ(win::Children(edit), (std::vector<win::WindowId>{inner}));
  // A parent of 0 marks top-level rows, so asking for the children of 0 must not hand back top.
  EXPECT_TRUE(win::Children(0).empty());

  EXPECT_EQ(win::Text(label), "保存到:");
  EXPECT_EQ(win::Text(edit), "");
  // The edit's title is empty but its stored answer is not; the label has no stored answer and
  // falls back to its title.
  EXPECT_EQ(win::RequestText(edit, 260), "D:\\KS\\0001");
  EXPECT_EQ(win::RequestText(edit, 2), "D:");
  EXPECT_EQ(win::RequestText(label, 260), "保存到:");
  auto info = win::Describe(edit);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->className, "Edit");
  // 42 was given to top alone; AddChild copied it.
  EXPECT_EQ(info->pid, 42);
  EXPECT_FALSE(win::Describe(0x7FFFFFFF).has_value());

  // Inner is a grandchild of top, so its removal shows that closing follows the whole tree.
  ASSERT_TRUE(win::Close(top));
  EXPECT_FALSE(win::Describe(label).has_value());
  EXPECT_FALSE(win::Describe(inner).has_value());
}

}  // namespace
