// Test support for the Authorware grader: an answer folder on a fresh
// system root with a piece export written by the Python peer
// (tests/peers/authorware), and grading with the export step replaced by
// "the export ran" (the export file is already there).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/media/nuvrek/aw_grader.h"
#include "grading/support/caller_key.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace nuvrek::test {

inline std::string PeerScript() {
  return (velmora::test::SourceDir() / "tests/peers/authorware/authorware_peer.py").string();
}

class AuthwareExam {
 public:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\AW1";

  AuthwareExam() { platform::fs::CreateDirectories(kAnswerFolder); }

  static std::string InAnswer(const std::string& name) { return std::string(kAnswerFolder) + "\\" + name; }
  static std::filesystem::path Native(const std::string& path) { return *platform::fs::ToNative(path); }

  // The peer's piece export aw.xml and its media, passing or failing.
  void WritePiece(bool good) {
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), PeerScript(), "piece", Native(kAnswerFolder).string(),
                                  "aw", good ? "good" : "bad"}),
              0);
  }

  // The fraction of the marks for section D after "OpenFile aw.a7p".
  double Grade(const std::string& section, bool exportRuns = true, const std::string& open = "OpenFile aw.a7p\r\n") {
    CAuthwareGrader grader;
    grader.SetExportRunner([exportRuns](const std::string&, const std::string&) { return exportRuns; });
    const std::string rule = "&&D&&\r\n" + open + section;
    return grader.Score(rule.c_str(), kAnswerFolder, grading::CallerKey());
  }
  double Points(const std::string& line) { return Grade("&10 " + line + "\r\n"); }

 private:
  velmora::test::TempRoot root_;
};

}  // namespace nuvrek::test
