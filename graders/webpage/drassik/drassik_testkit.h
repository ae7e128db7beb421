// Test support for the web-page grader: a fresh system root with the
// candidate's answer folder, a fake clock (the engine's fixed waits pass at
// once), a recording message sink, and pages written into the folder.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace drassik::test {

class WebPageTest : public ::testing::Test {
 protected:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\WEB1";

  void SetUp() override {
    platform::time::SetClock(&clock_);
    previousSink_ = platform::ui::SetMessageSink(&boxes_);
    ASSERT_TRUE(platform::fs::CreateDirectories(kAnswerFolder));
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previousSink_);
    platform::time::SetClock(nullptr);
  }

  // A file of the answer folder (GBK bytes as given).
  static void Put(const std::string& name, std::string_view bytes) {
    std::string path = std::string(kAnswerFolder) + "\\" + name;
    size_t cut = path.rfind('\\');
    platform::fs::CreateDirectories(path.substr(0, cut));
    ASSERT_TRUE(platform::fs::WriteFileAtomic(path, bytes)) << path;
  }
  // The rule text graded by a fresh engine.
  double Grade(const std::string& rules, std::string* log = nullptr) {
    CWebPageMarker engine;
    double r = engine.MarkRules(rules.c_str(), kAnswerFolder, "");
    if (log) *log = engine.GetLog();
    return r;
  }
  std::vector<platform::ui::RecordingSink::Box> Boxes() const { return boxes_.boxes(); }

  velmora::test::TempRoot root_;
  platform::time::FakeClock clock_;
  platform::ui::RecordingSink boxes_;
  platform::ui::MessageSink* previousSink_ = nullptr;
};

// One row of a check's table of cases: range, function arguments and the
// expected completion.
struct CheckCase {
  const char* range;
  const char* args;
  double completion;
};

// A page opened in one engine's browser and named checks run on it
// directly.
class CheckTest : public WebPageTest {
 protected:
  template <size_t N>
  void Expect(CWebPageMarker::Check check, const CheckCase (&cases)[N]) {
    for (const CheckCase& c : cases)
      EXPECT_NEAR(Completion(check, c.range, c.args), c.completion, 1e-12) << c.range << " | " << c.args;
  }
  // Opens the page (written into the answer folder) in a fresh browser.
  void Open(const std::string& page, const std::string& name = "page.htm") {
    Put(name, page);
    ASSERT_TRUE(platform::fs::SetCurrentDirectory(kAnswerFolder));
    ASSERT_TRUE(engine_.StartBrowser());
    ASSERT_EQ(engine_.MarkLine(("打开(" + name + ")").c_str(), nullptr), 1.0);
  }
  CQbxMarkCollect Run(CWebPageMarker::Check check, const char* range, const char* args) {
    CQbxStringLinkQueue list;
    CQbxMarkRuleTextLine::SpliteArgument(list, args);
    return (engine_.*check)(range, list);
  }
  // "percent%:ok/total/lost" of the check.
  std::string Counts(CWebPageMarker::Check check, const char* range, const char* args) {
    CQbxMarkCollect c = Run(check, range, args);
    return std::to_string(c.GetCompletePercent()) + "%:" + std::string(c.Dump(false));
  }
  // "percent%:OK=ok Total=total Lost=lost".
  std::string ShortCounts(CWebPageMarker::Check check, const char* range, const char* args) {
    std::string c = Counts(check, range, args);
    return c.substr(0, c.find(" CompletePercent"));
  }
  double Completion(CWebPageMarker::Check check, const char* range, const char* args) {
    return Run(check, range, args).GetCompleted();
  }

  CWebPageMarker engine_;
};

// A page of tests/fixtures/html (UTF-8 there, checked against Chromium by
// the browser's test) in the GBK bytes the old editors saved.
inline std::string FixturePage(const char* name) {
  std::ifstream in(velmora::test::SourceDir() / "tests/fixtures/html" / name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::text::Utf8ToGbk(utf8).value_or(std::string());
}

}  // namespace drassik::test
