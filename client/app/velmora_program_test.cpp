// The Velmora program itself, started from a shell as the exam room does
// (each test in a system root of its own, where one copy may run):
// a second copy exits 0 and hands the first WM_CLIENT_OPEN_LOGIN with
// wParam 1; a refused practice start ends with 0 at once; a start
// registers the simulated Office versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/process.h"
#include "tests/testkit/registry_dump.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::BinDir;
using velmora::test::WaitFor;

class VelmoraProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = root_.root() / "messages.log";
    env_ = {"VELMORA_ROOT=" + root_.root().string(), "QT_QPA_PLATFORM=offscreen",
            "VELMORA_MESSAGE_LOG=" + log_.string()};
    for (const std::string& e : env_) putenv(const_cast<char*>(e.c_str()));
  }
  std::string Log() {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  velmora::test::TempRoot root_;
  fs::path log_;
  std::vector<std::string> env_;
};

TEST_F(VelmoraProgramTest, ASecondCopyHandsOverAndExitsZero) {
  const std::string velmora = (BinDir() / "Velmora").string();
  auto first = platform::process::Start({velmora});
  ASSERT_TRUE(first);
  const fs::path window = root_.root() / "run" / "VelmoraV5.0.window";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(window); })) << "the first copy never opened its window";
  std::string out;
  ASSERT_EQ(velmora::test::Run({"/bin/sh", "-c", "\"$0\"; echo \"rc=$?\"", velmora}, &out), 0);
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  // The first copy answers once its start-up is over, and that registers
  // six controls by twelve runs of the registration tool.
  EXPECT_TRUE(WaitFor([&] { return Log().find("0x4ca 1 0\n") != std::string::npos; }, 4 * velmora::test::kEventWaitMs))
      << Log();
  EXPECT_EQ(first->Wait(0), platform::process::kWaitTimeout) << "the first copy must keep running";
  first->Terminate();
  first->Wait(60000);
}

TEST_F(VelmoraProgramTest, ARefusedPracticeStartEndsWithZero) {
  std::string out;
  const std::string velmora = (BinDir() / "Velmora").string();
  EXPECT_EQ(velmora::test::Run({velmora, "[HLX]1,D:\\KS,1,2[HLY]"}, &out), 0);
  EXPECT_EQ(Log(), "") << "no message reached a refused start";
}

// Every start sets the system root up: the simulated Office applications'
// versions that the grading dispatcher reads, as the independent reader
// sees the store's file.
TEST_F(VelmoraProgramTest, AStartRegistersTheSimulatedOfficeVersions) {
  EXPECT_EQ(velmora::test::RegistryDump(root_.root(), "HKEY_CLASSES_ROOT").find("CurVer"), std::string::npos);
  EXPECT_EQ(velmora::test::Run({(BinDir() / "Velmora").string(), "[HLX]1,D:\\KS,1,2[HLY]"}), 0);
  const std::string dump = velmora::test::RegistryDump(root_.root(), "HKEY_CLASSES_ROOT");
  for (const char* line : {"HKEY_CLASSES_ROOT\\Word.Application\\CurVer | @=Word.Application.11\n",
                           "HKEY_CLASSES_ROOT\\Excel.Application\\CurVer | @=Excel.Application.11\n",
                           "HKEY_CLASSES_ROOT\\PowerPoint.Application\\CurVer | @=PowerPoint.Application.11\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
}

}  // namespace
