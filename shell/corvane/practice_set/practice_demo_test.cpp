// The practice edition end to end, as scripts/demo.sh runs it unattended:
// the bundled set installed by velmora-make-practice, Corvane's practice
// start on paper 1 of 计算机基础, Velmora's exam screen in practice mode
// with the scripted candidate samples/practice/candidate-基础01.txt
// answering through the answer sheet and the candidate folder, the hand-in,
// and the result that Quillon's marking gave. The expected marks come from
// the paper's keys and rules, not from a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "tests/testkit/temp_root.h"

namespace corvane {
namespace {

// Paper 基础01 (samples/practice/计算机基础/基础01.txt) as the script works it.
const std::map<std::string, double> kExpected = {
    {"HZ0001", 0},   // the typing question is left undone
    {"TK0001", 0},   // the fill-in question: the exam screen has no entry for its blanks
    {"DX0001", 2},   // B, the key
    {"DX0002", 2},   // C, the key
    {"DX0003", 0},   // A; the key is D
    {"DD0001", 4},   // A, B and D: every key letter and no other
    {"PD0001", 2},   // A (正确), the key
    {"PD0002", 2},   // B (错误), the key
    {"WIN1", 10},    // both rules done: FileCopy into 备份 and FileMove to 新名.txt
};
constexpr double kExpectedTotal = 22;

// Arguments, paths and the programs' output are UTF-8; plain literals here
// are the system's GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The rows of the result table: tag → score (the last column).
std::map<std::string, double> ResultRows(const std::string& output, double* total) {
  std::map<std::string, double> rows;
  std::istringstream in(output);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("Total: ", 0) == 0) *total = std::atof(line.c_str() + 7);
    if (line.rfind("No.", 0) == 0) {
      table = true;
      continue;
    }
    if (!table) continue;
    std::istringstream fields(line);
    std::string number, category, tag, kind, full, score, extra;
    if (!(fields >> number >> category >> tag >> kind >> full >> score) || (fields >> extra)) {
      table = false;  // the table ends at the first other line
      continue;
    }
    rows[tag] = std::atof(score.c_str());
  }
  return rows;
}

TEST(PracticeDemo, CorvaneVelmoraTheScriptedCandidateAndQuillonGiveTheExpectedMarks) {
  velmora::test::TempRoot root;
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string script = (velmora::test::SourceDir() / u8"samples/practice/candidate-基础01.txt").string();
  setenv("VELMORA_SCRIPTED_CANDIDATE", script.c_str(), 1);
  const auto shell = root.drive('C') / "Program Files" / u8"Velmora练习盘";
  ASSERT_EQ(velmora::test::Run({(velmora::test::BinDir() / "velmora-make-practice").string(),
                                (velmora::test::SourceDir() / "samples/practice").string(), shell.string()}),
            0);

  std::string output;
  ASSERT_EQ(velmora::test::Run({(velmora::test::BinDir() / "Corvane").string(), "--practice", U8(u8"计算机基础"), "1"}, &output),
            0);
  // The candidate worked through the screen, and the hand-in's confirmations were answered.
  EXPECT_NE(output.find("[candidate] answers DX0001 with B on the answer sheet"), std::string::npos) << output;
  EXPECT_NE(output.find(U8(u8"[candidate] confirms the message \"最终确认!")), std::string::npos) << output;
  EXPECT_EQ(output.find("not done"), std::string::npos) << output;

  double total = -1;
  const std::map<std::string, double> rows = ResultRows(output, &total);
  EXPECT_EQ(rows, kExpected) << output;
  EXPECT_DOUBLE_EQ(total, kExpectedTotal) << output;
  EXPECT_NE(output.find("Marking log:"), std::string::npos) << output;
  // The practice's close removes the candidate folder.
  EXPECT_FALSE(std::filesystem::exists(root.drive('D') / "KS" / "EXAM" / "WIN1")) << output;
}

}  // namespace
}  // namespace corvane
