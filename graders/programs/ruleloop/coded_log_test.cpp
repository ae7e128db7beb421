// The coded-log reader against the servers' own writer and a Python coder.
#include "graders/programs/ruleloop/coded_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace ruleloop {
namespace {

TEST(CodedLog, DecodesWhatPythonCoded) {
  velmora::test::TempRoot root;
  platform::fs::CreateDirectories("D:\\KS");
  const std::string native = platform::fs::ToNative("D:\\KS\\log")->string();
  // Python codes the bytes independently of our routine.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "import sys\n"
                                "t = 'USER:exam PASS:s:Logged In\\r\\nUSER:exam STOR:C:/a \\xb2\\xe2.txt\\r\\n'.encode('latin-1')\n"
                                "open(sys.argv[1], 'wb').write(bytes(((b << 4) | (b >> 4)) & 0xFF for b in t))\n",
                                native}),
            0);
  chmod(native.c_str(), 0444);  // a read-only log is read all the same
  std::string text = "old";
  ASSERT_TRUE(ReadCodedLog("D:\\KS\\log", text));
  EXPECT_EQ(text, "USER:exam PASS:s:Logged In\r\nUSER:exam STOR:C:/a \xb2\xe2.txt\r\n");

  text = "kept";
  EXPECT_FALSE(ReadCodedLog("D:\\KS\\missing", text));
  EXPECT_FALSE(ReadCodedLog("D:\\KS", text));
  EXPECT_FALSE(ReadCodedLog("", text));
  EXPECT_EQ(text, "kept");
}

TEST(CodedLog, AZeroByteEndsTheText) {
  const std::string coded = std::string("\x34\x54", 2) + '\0' + "\x34";  // "CE", zero, "C"
  EXPECT_EQ(DecodeLogBytes(coded), "CE");
  EXPECT_EQ(DecodeLogBytes(""), "");
}

}  // namespace
}  // namespace ruleloop
