// Test support for the Windows-operation grader: a fresh system root with
// the candidate's answer folder, a fake clock, a recording message sink,
// files made with real tools, registry-store files written by the Python
// peer and a marker that keeps its line log after the end.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graders/office/hestlor/mark_windows.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace hestlor::test {

// The marker with its grader log left as the line logs wrote it.
class LineLogMarker : public CQbxMarkWindows {
 public:
  void CollectLog() override {}
};

class WindowsTest : public ::testing::Test {
 protected:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\WIN1";

  void SetUp() override {
    platform::time::SetClock(&clock_);
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    ASSERT_TRUE(platform::fs::CreateDirectories(kAnswerFolder));
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previousSink_);
    platform::time::SetClock(nullptr);
  }

  // The native path of a Windows path text (GBK).
  static std::string Native(const std::string& path) { return platform::fs::ToNative(path)->string(); }
  // The native path of a name in the answer folder.
  static std::string InAnswer(const std::string& name) { return Native(std::string(kAnswerFolder) + "\\" + name); }

  // Runs a real tool; fails the test when it does not exit with 0.
  static void Tool(const std::vector<std::string>& argv, std::string* output = nullptr) {
    ASSERT_EQ(velmora::test::Run(argv, output), 0) << argv.front() << " " << (argv.size() > 1 ? argv[1] : "");
  }
  static std::string Peer() { return (velmora::test::SourceDir() / "graders/office/hestlor/hestlor_peer.py").string(); }

  // Writes the registry store file of a root key from "key|type|name|value"
  // lines (UTF-8) with the Python peer, replacing what the store held.
  void WriteRegistry(const char* rootName, const std::vector<std::string>& lines) {
    std::string spec;
    for (const std::string& line : lines) spec += line + "\n";
    const auto specFile = root_.root() / "reg-spec.txt";
    velmora::test::WriteFile(specFile, Utf8(spec));
    const auto out = root_.root() / "registry" / (std::string(rootName) + ".reg");
    std::filesystem::create_directories(out.parent_path());
    Tool({velmora::test::Python(), Peer(), "reg", out.string(), rootName, specFile.string()});
    platform::registry::ResetForTests();
  }

  // The rule text graded by a fresh marker; its line logs in *log.
  double Grade(const std::string& rules, std::string* log = nullptr) {
    LineLogMarker marker;
    double r = marker.MarkRules(rules.c_str(), kAnswerFolder, nullptr);
    if (log) *log = marker.m_Log;
    return r;
  }

  static std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

}  // namespace hestlor::test
