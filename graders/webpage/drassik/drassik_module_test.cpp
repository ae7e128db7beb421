/*
 * Hands the module's Windows and Linux library names to the shared server-entry check.
 */
#include "graders/webpage/drassik/drassik_module.h"

#include <gtest/gtest.h>

#include "tests/testkit/server_entries.h"

namespace {

TEST(DrassikModuleTest, ServerEntriesRefuseClassesAndRegisterNothing) {
  velmora::test::ExpectServerEntriesRefuseClasses("Drassik.dll", "libDrassik.so");
}

}  // namespace
