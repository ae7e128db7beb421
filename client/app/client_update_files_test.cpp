// CurrVer.dll and the updater's digest, checked against files written here
// and sha256sum as the independent digest.
#include "client/app/client_update_files.h"

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace {

using namespace client;

// Tests write through the native path while the code under test uses the C: path; both must name
// the same folder.
class ClientUpdateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { native_ = root_.drive('C') / "Velmora"; std::filesystem::create_directories(native_); }
  velmora::test::TempRoot root_;
  std::filesystem::path native_;
  const std::string folder_ = "C:\\Velmora\\";
};

TEST_F(ClientUpdateFilesTest, VersionAtOffset100) {
  EXPECT_EQ(ReadCurrentVersion(folder_), "");  // missing
  // One byte below the minimum size: the version's own bytes 100 to 103 are present, yet the file
  // must be refused.
  velmora::test::WriteFile(native_ / "CurrVer.dll", std::string(199, ' '));
  EXPECT_EQ(ReadCurrentVersion(folder_), "");  // short
  std::string data(300, 'x');
  data.replace(100, 4, " 7a ");
  velmora::test::WriteFile(native_ / "CurrVer.dll", data);
  EXPECT_EQ(ReadCurrentVersion(folder_), "7A");
  ASSERT_TRUE(WriteCurrentVersion(folder_, "123"));
  std::string after = velmora::test::ReadFile(native_ / "CurrVer.dll");
  EXPECT_EQ(after.size(), 300u);
  // Only three bytes are replaced. The x on either side stays, and so does the blank at 103, left
  // from " 7a ", which the next read trims.
  EXPECT_EQ(after.substr(96, 10), "xxxx123 xx");
  EXPECT_EQ(ReadCurrentVersion(folder_), "123");
}

TEST_F(ClientUpdateFilesTest, MissingFileIsWrittenWholeSoTheUpdateDoesNotRepeat) {
  ASSERT_TRUE(WriteCurrentVersion(folder_, "12"));
  EXPECT_EQ(velmora::test::ReadFile(native_ / "CurrVer.dll").size(), 200u);
  EXPECT_EQ(ReadCurrentVersion(folder_), "12");
  // The version just recorded compares as equal to the site's, which ends the update cycle.
  EXPECT_FALSE(IsNewerVersion(ReadCurrentVersion(folder_), "12"));
}

TEST(ClientUpdateVersionTest, DecimalComparison) {
  EXPECT_TRUE(IsNewerVersion("", "1"));
  // Fails if the versions are compared as text, where "99" sorts after "100".
  EXPECT_TRUE(IsNewerVersion("99", "100"));
  EXPECT_FALSE(IsNewerVersion("100", "100"));
  EXPECT_FALSE(IsNewerVersion("101", "100"));
  // "abc" converts to 0, and 5 is not below 0.
  EXPECT_FALSE(IsNewerVersion("5", "abc"));
}

TEST_F(ClientUpdateFilesTest, UpdaterDigest) {
  velmora::test::WriteFile(native_ / "HLUPDATE.EXE", "#!/bin/sh\necho updated\n");
  std::string sum;
  ASSERT_EQ(velmora::test::Run({"sha256sum", (native_ / "HLUPDATE.EXE").string()}, &sum), 0);
  // sha256sum prints the 64 hex digits first, then the file name.
  std::string hex = sum.substr(0, 64);
  EXPECT_TRUE(DigestMatches(folder_ + "HLUPDATE.EXE", hex));
  for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(DigestMatches(folder_ + "HLUPDATE.EXE", hex));
  // Swaps the first digit for a different one that is still valid upper-case hex, so the mismatch
  // comes from the value and not from the form.
  hex[0] = hex[0] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(DigestMatches(folder_ + "HLUPDATE.EXE", hex));
  EXPECT_FALSE(DigestMatches(folder_ + "HLUPDATE.EXE", ""));
  EXPECT_FALSE(DigestMatches(folder_ + "MISSING.EXE", sum.substr(0, 64)));
}

}  // namespace
