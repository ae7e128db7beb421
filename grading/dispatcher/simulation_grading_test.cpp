// Picture-simulation questions (kind 141) graded through the real Pontrax:
// the network-settings fixture of the simulation tests with a log written
// by the independent Python writer, through the grader call and end to end
// through a whole paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "grading/dispatcher/dispatcher_testutil.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/text/text.h"
#include "tests/testkit/hex_text.h"

namespace quillon {
namespace {

using namespace quillon::test;
namespace fsys = std::filesystem;

using velmora::test::Hex;

class SimulationGradingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pontrax and the libraries it needs beside it, as they are installed.
    for (const char* name : {"Pontrax", "Tamsor", "velmora_qt"}) env_.CopyLibrary(name, name);
    folder_ = env_.exam() / "NET";
    fsys::create_directories(folder_);
    const std::string rule = platform::text::Utf8ToGbkLossy(
        velmora::test::ReadFile(velmora::test::SourceDir() / "simulation/picture/testdata/network_settings.rule.txt"));
    velmora::test::WriteFile(folder_ / "SimRule.DAT", rule);
  }
  // Writes the log with records {question tag, text} (GBK literals).
  void WriteLog(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string list = "[";
    for (const auto& [id, text] : records)
      list += (list.size() > 1 ? "," : "") + std::string("[\"") + Hex(id) + "\",\"" +
              Hex(text + std::string(1, '\0')) + "\"]";
    list += "]";
    const std::string peer = (velmora::test::SourceDir() / "simulation/picture/sim_log_peer.py").string();
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), peer, "write", (folder_ / "SimRun.DAT").string(), list}), 0);
  }
  DispatcherEnv env_;
  fsys::path folder_;
};

// What the simulation window writes for: open the properties, type the
// host name (with its two box records); and one record of another question.
const std::vector<std::pair<std::string, std::string>> kRecords = {
    {"网络设置", "打开属性"},
    {"网络设置", "输入主机名"},
    {"网络设置", "输入主机名_文本框01_HOST-a"},
    {"网络设置", "输入主机名_IP地址框01_192.168.0.1"},
    {"其他题", "确定"},
};

TEST_F(SimulationGradingTest, GraderCallMarksThroughPontrax) {
  WriteLog(kRecords);
  CMarkDispatcher d;
  d.m_ExamFolder = kExamFolder;
  d.m_AnswerFolder = "D:\\KS\\0001\\NET\\";
  d.m_pLogText.reset(new char[CMarkDispatcher::kLogTextSize]());
  EXPECT_DOUBLE_EQ(d.GradeNetworkSettings(), 40.0 / 60.0);
  EXPECT_STREQ(d.m_pLogText.get(), "");
}

TEST_F(SimulationGradingTest, PaperMarkedEndToEnd) {
  WriteLog(kRecords);
  auto paper = Paper({Practical("网络设置操作题", 141, "设置主机名\r\n&&Z&&\r\nNET\r\n&&D&&\r\nx\r\n", "15", "NET0001")});
  env_.WritePaper(paper, 0x5A);
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  const auto items = Items(m.buffer);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].KindCode, 141);
  EXPECT_FLOAT_EQ(items[0].Score, 10.0f);  // 40 of 60 of 15 marks
  EXPECT_DOUBLE_EQ(m.total, 10.0);
  EXPECT_EQ(m.log.find("判分模块缺失"), std::string::npos) << m.log;
}

TEST_F(SimulationGradingTest, MissingOrDamagedLogScoresNothing) {
  auto paper = Paper({Practical("网络设置操作题", 141, "&&Z&&\r\nNET\r\n&&D&&\r\nx\r\n", "15", "NET0001")});
  env_.WritePaper(paper, 0x5A);
  velmora::test::WriteFile(folder_ / "SimRun.DAT", "HLLX not a log");
  Marking m = Mark(paper);
  ASSERT_TRUE(m.result);
  EXPECT_EQ(Items(m.buffer)[0].Score, 0.0f);
}

}  // namespace
}  // namespace quillon
