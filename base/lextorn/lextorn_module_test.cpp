/*
 * Checks that the library's server entries hand out no class and that registration reports
 * success.
 */
#include "base/lextorn/lextorn_module.h"

#include <gtest/gtest.h>

#include "tests/testkit/server_entries.h"

namespace {

TEST(LextornModuleTest, ServerEntriesRefuseClassesAndRegisterNothing) {
  velmora::test::ExpectServerEntriesRefuseClasses("Lextorn.dll", "libLextorn.so");
  EXPECT_EQ(DllRegisterServer(), 0);
}

}  // namespace
