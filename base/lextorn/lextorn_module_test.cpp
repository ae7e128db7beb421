#include "base/lextorn/lextorn_module.h"

#include <gtest/gtest.h>

#include "platform/module/module.h"
#include "tests/testkit/temp_root.h"

namespace {

// The entries are looked up in the loaded library, as an installer would.
TEST(LextornModuleTest, ServerEntriesRefuseClassesAndRegisterNothing) {
  velmora::test::TempRoot root;
  platform::module::Library lextorn("Lextorn.dll");
  ASSERT_TRUE(lextorn.IsLoaded()) << lextorn.error();
  auto getClassObject = lextorn.Function<int32_t (*)(const void*, const void*, void**)>("DllGetClassObject");
  auto canUnloadNow = lextorn.Function<int32_t (*)()>("DllCanUnloadNow");
  auto registerServer = lextorn.Function<int32_t (*)()>("DllRegisterServer");
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  ASSERT_NE(registerServer, nullptr);

  unsigned char classId[16] = {1, 2, 3}, interfaceId[16] = {};
  void* object = &root;
  EXPECT_EQ(getClassObject(classId, interfaceId, &object), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(getClassObject(nullptr, nullptr, nullptr), static_cast<int32_t>(0x80040111u));
  EXPECT_EQ(canUnloadNow(), 0);
  EXPECT_EQ(registerServer(), 0);
  EXPECT_EQ(DllRegisterServer(), 0);
}

}  // namespace
