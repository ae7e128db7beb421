// Test base of the word-processor graders' marking suites: one folder per
// suite holding "answer.docx" written by python-docx (tests/peers/office/
// docx_writer.py, whose values are the tests' expectations), and per test
// no running word processor and the message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/automation/word_model.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

class DocxAnswerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempRoot();
    folder_ = root_->root().string();
    ASSERT_NO_FATAL_FAILURE(WriteDocx("answer.docx"));
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    platform::automation::word::ResetRunningWordProcessors();
    previous_ = platform::ui::SetMessageSink(&sink_);
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previous_);
    platform::automation::word::ResetRunningWordProcessors();
  }

  // The writer's document (its further arguments after the path) as a file
  // of the folder.
  static void WriteDocx(const std::string& name, const std::vector<std::string>& args = {}) {
    std::vector<std::string> command = {Python(), (SourceDir() / "tests/peers/office/docx_writer.py").string(),
                                        folder_ + "/" + name};
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    ASSERT_EQ(velmora::test::Run(command, &output), 0) << output;
  }

  inline static TempRoot* root_ = nullptr;
  inline static std::string folder_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

}  // namespace velmora::test
