// placeholder replaced below
#include <gtest/gtest.h>
TEST(TabrelThroughQuillon, Placeholder) {}
