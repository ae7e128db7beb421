// The demo end to end, as scripts/demo.sh runs it: the bundled sample paper
// marked through the dispatcher's export, every kind of question it holds
// marked from the candidate's answers; the root it set up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/testkit/registry_dump.h"
#include "tests/testkit/temp_root.h"

namespace {

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }  // the demo prints UTF-8

TEST(VelmoraDemo, MarksTheSamplePaper) {
  velmora::test::TempRoot root;
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  std::string output;
  int rc = velmora::test::Run({(velmora::test::BinDir() / "velmora-demo").string(),
                               (velmora::test::SourceDir() / "samples/sample-paper.txt").string()},
                              &output);
  unsetenv("VELMORA_ROOT");
  ASSERT_EQ(rc, 0) << output;
  // The typed answer: 58 of 60 characters right.
  EXPECT_NE(output.find(U8(u8"汉字输入                 HZ0001            1   10.00    9.67\n")), std::string::npos)
      << output;
  EXPECT_NE(output.find(U8(u8"考生答案:\n计算机是一种")), std::string::npos) << output;
  EXPECT_EQ(output.find(U8(u8"错误码")), std::string::npos) << output;
  // Right and wrong answers of every objective kind.
  for (const char* line : {"DX0001            0    2.00    2.00\n", "DX0002            0    2.00    0.00\n",
                           "DD0002            0    4.00    2.00\n", "PD0002            0    2.00    2.00\n",
                           "TK0001            0    4.00    2.00\n"})
    EXPECT_NE(output.find(line), std::string::npos) << line;
  EXPECT_NE(output.find("Total: 23.67\n"), std::string::npos) << output;

  // The root is set up as the client sets it up: the simulated Office
  // applications' versions are registered, as the independent reader sees
  // the store's file.
  const std::string dump = velmora::test::RegistryDump(root.root(), "HKEY_CLASSES_ROOT");
  for (const char* line : {"HKEY_CLASSES_ROOT\\Word.Application\\CurVer | @=Word.Application.11\n",
                           "HKEY_CLASSES_ROOT\\Excel.Application\\CurVer | @=Excel.Application.11\n",
                           "HKEY_CLASSES_ROOT\\PowerPoint.Application\\CurVer | @=PowerPoint.Application.11\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
}

}  // namespace
