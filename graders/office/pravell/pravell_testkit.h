// Test support for the presentation grader: one system root for the test
// program, in which LibreOffice writes the presentations of
// tests/peers/office/pptx_writer.py once (answer.pptx, answer.ppt, the fill
// shapes' fills.pptx and the sound's media*.pptx; the conversions are slow); each test copies what it needs into the answer
// folder, runs under a fake clock (the marker's fixed waits pass at once)
// and records message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "graders/office/pravell/mark_mso_ppt.h"
#include "platform/automation/powerpoint_model.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace pravell::test {

class PresentationTest : public ::testing::Test {
 protected:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\PPT1";
  static constexpr const char* kFixtureFolder = "D:\\FIXTURES";

  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    ASSERT_TRUE(platform::fs::CreateDirectories(kFixtureFolder));
    const std::pair<const char*, const char*> fixtures[] = {{"answer.pptx", ""},
                                                            {"answer.ppt", ""},
                                                            {"fills.pptx", "fills"},
                                                            {"media.pptx", "media"},
                                                            {"media-timing.pptx", "media-timing"}};
    for (const auto& [name, kind] : fixtures) WriteFixture(name, kind);
  }
  // Writes the fixture folder's file name of the writer's kind (or of a
  // flat-ODF description given by its path).
  static void WriteFixture(const char* name, const std::string& kind) {
    std::string output;
    auto target = platform::fs::ToNative(std::string(kFixtureFolder) + "\\" + name);
    ASSERT_TRUE(target);
    std::vector<std::string> command = {velmora::test::Python(),
                                        (velmora::test::SourceDir() / "tests/peers/office/pptx_writer.py").string(),
                                        target->string()};
    if (!kind.empty()) command.push_back(kind);
    ASSERT_EQ(velmora::test::Run(command, &output), 0) << output;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    platform::time::SetClock(&clock_);
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    platform::automation::powerpoint::ResetRunningPresentationApp();
    platform::fs::RemoveTree(kAnswerFolder);
    ASSERT_TRUE(platform::fs::CreateDirectories(kAnswerFolder));
  }
  void TearDown() override {
    platform::automation::powerpoint::ResetRunningPresentationApp();
    platform::ui::SetMessageSink(previousSink_);
    platform::time::SetClock(nullptr);
  }

  // A fixture presentation copied into the answer folder under name.
  static void PutFixture(const char* fixture, const std::string& name) {
    ASSERT_TRUE(platform::fs::CopyFile(std::string(kFixtureFolder) + "\\" + fixture,
                                       std::string(kAnswerFolder) + "\\" + name, false));
  }
  static void Put(const std::string& name, std::string_view bytes) {
    ASSERT_TRUE(platform::fs::WriteFileAtomic(std::string(kAnswerFolder) + "\\" + name, bytes));
  }
  // The rule text marked by the exported class; its log in *log.
  double Grade(const std::string& rules, std::string* log = nullptr, bool verbose = false) {
    CQbxMarkMsoPPT grader;
    grader.m_bVerbose = verbose ? 1 : 0;
    double r = grader.Mark(rules.c_str(), kAnswerFolder, nullptr);
    if (log) *log = std::string(grader.m_pLogText->data(), grader.m_LogLength);
    return r;
  }
  std::vector<platform::ui::RecordingSink::Box> Boxes() const { return boxes_.boxes(); }

  static velmora::test::TempRoot* root_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

inline velmora::test::TempRoot* PresentationTest::root_ = nullptr;

}  // namespace pravell::test
