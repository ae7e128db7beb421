// The launch record written from envrule.dat (made by the independent
// Python writer) and control.dat, read back from the shared-memory file by
// the independent Python reader tests/peers/corvane/launch_block_peer.py.
#include "shell/corvane/launch_share.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/qt/qt_text.h"
#include "shell/corvane/corvane_testutil.h"
#include "shell/corvane/launch_record.h"

namespace corvane::test {
namespace {

class LaunchShareTest : public PracticeInstall {
 protected:
  // What the Python reader finds in the block.
  QJsonObject ReadBlock() {
    std::string name = platform::shm::PosixName(kLaunchShareName);
    std::string script = (velmora::test::SourceDir() / "tests/peers/corvane/launch_block_peer.py").string();
    std::string out;
    EXPECT_EQ(velmora::test::Run({velmora::test::Python(), script, "/dev/shm" + name}, &out), 0);
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
  }
  // The fields as GBK texts, as the system keeps them.
  static std::vector<std::string> Fields(const QJsonObject& block) {
    std::vector<std::string> fields;
    for (const QJsonValue& v : block["fields"].toArray()) fields.push_back(platform::ui::ToGbk(v.toString()));
    return fields;
  }
  LaunchState state_;
};

TEST_F(LaunchShareTest, ThePythonReaderFindsEveryField) {
  WriteEnvRule("D:\\KS\\EXAM");
  velmora::test::WriteFile(shell_ / "control.dat", "x <testsets>0101</testsets> y");
  ASSERT_TRUE(WriteLaunchRecord("D:\\Practice\\", state_));
  EXPECT_EQ(state_.examFolder, "D:\\KS\\EXAM");
  EXPECT_EQ(state_.launchText, kLaunchToken);
  QJsonObject block = ReadBlock();
  EXPECT_TRUE(block["check_ok"].toBool());
  EXPECT_EQ(Fields(block), (std::vector<std::string>{"D:\\KS\\EXAM", "2010010001", "0101", "2010010001", "考生", "CC0101",
                                        "08:05", "11:30", "练习标题", "127.0.0.1", "MyPC", "45", "90", "7"}));
  // Exactly the scrambled text and one zero byte.
  EXPECT_EQ(block["zero_at"].toInt() + 1, block["size"].toInt());
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(LaunchShareTest, ASecondStartReplacesTheBlock) {
  WriteEnvRule("D:\\KS\\A\\EXAM");
  ASSERT_TRUE(WriteLaunchRecord("D:\\Practice\\", state_));
  const int firstSize = ReadBlock()["size"].toInt();
  state_.Release();
  WriteEnvRule("D:\\KS\\Longer\\Folder\\EXAM");
  ASSERT_TRUE(WriteLaunchRecord("D:\\Practice\\", state_));
  QJsonObject block = ReadBlock();
  EXPECT_EQ(Fields(block).at(0), "D:\\KS\\Longer\\Folder\\EXAM");
  EXPECT_EQ(Fields(block).at(2), kDefaultTestSets);
  EXPECT_EQ(block["zero_at"].toInt() + 1, block["size"].toInt());
  EXPECT_GT(block["size"].toInt(), firstSize);
  // Releasing removes the name, as the last handle closing does on Windows.
  state_.Release();
  EXPECT_FALSE(platform::shm::ReadText(kLaunchShareName));
}

TEST_F(LaunchShareTest, BadInstallationsWriteNothing) {
  // No envrule.dat: no record and no message.
  EXPECT_FALSE(WriteLaunchRecord("D:\\Practice\\", state_));
  EXPECT_TRUE(state_.examFolder.empty());
  EXPECT_TRUE(BoxTexts().empty());
  // A comma in the exam folder would shift every field: refused.
  WriteEnvRule("D:\\KS,1\\EXAM");
  EXPECT_FALSE(WriteLaunchRecord("D:\\Practice\\", state_));
  EXPECT_TRUE(state_.examFolder.empty());
  EXPECT_FALSE(platform::shm::ReadText(kLaunchShareName));
  // No Miradel beside the program: the reinstall message.
  WriteEnvRule("D:\\KS\\EXAM");
  fsys::remove(programs_ / "libMiradel.so");
  EXPECT_FALSE(WriteLaunchRecord("D:\\Practice\\", state_));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kReinstallMessage});
  EXPECT_TRUE(state_.examFolder.empty());
}

}  // namespace
}  // namespace corvane::test
