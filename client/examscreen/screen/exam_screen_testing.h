// Test base of the exam screen's suites: one system root per suite with the
// controls the screen hosts (Feltran, the answer sheet, the typing control)
// registered into it.
#pragma once

#include <gtest/gtest.h>

#include "platform/controlhost/register_server.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

class ExamScreenSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempRoot();
    for (const char* file : {"Feltran.ocx", "HLHL.OCX", "Tarnwick.ocx"})
      ASSERT_TRUE(platform::com::registerServer(file).ok()) << file;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  inline static TempRoot* root_ = nullptr;
};

}  // namespace velmora::test
