// The practice edition end to end, as scripts/demo.sh runs it unattended:
// the bundled set installed by velmora-make-practice, Corvane's practice
// start on paper 1 of 计算机基础, Velmora's exam screen in practice mode
// with the scripted candidate samples/practice/candidate-基础01.txt
// answering through the answer sheet, the typing and fill-in boxes and the
// candidate folder, the hand-in, and the result that Quillon's marking
// gave. The expected marks come from
// the paper's keys and rules, not from a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "tests/testkit/program_folder.h"
#include "tests/testkit/temp_root.h"

namespace corvane {
namespace {

// Paper 基础01 (samples/practice/计算机基础/基础01.txt) as the script works it.
const std::map<std::string, double> kExpected = {
    {"HZ0001", 10},  // the whole text typed without a fault
    {"TK0001", 6},   // blank 1 CPU (6), blank 2 硬盘 where the key is 内存 (0)
    {"DX0001", 2},   // B, the key
    {"DX0002", 2},   // C, the key
    {"DX0003", 0},   // A; the key is D
    {"DD0001", 4},   // A, B and D: every key letter and no other
    {"PD0001", 2},   // A (正确), the key
    {"PD0002", 2},   // B (错误), the key
    {"WIN1", 10},    // both rules done: FileCopy into 备份 and FileMove to 新名.txt
    // 2 each: the folder 练习 on the desktop, 通知.txt read-only and hidden,
    // 资料.zip holding 资料's files, the shortcut Y.lnk on the desktop and
    // 说明.txt holding 计算机基础练习 (saved in UTF-8).
    {"WIN2", 10},
};
constexpr double kExpectedTotal = 48;  // the full 56 less the planted wrong answers (2 and 6)
constexpr double kFullMarks = 56;

// Arguments, paths and the programs' output are UTF-8; plain literals here
// are the system's GBK.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The rows of the result table: tag → score (the last column).
std::map<std::string, double> ResultRows(const std::string& output, double* total, double* full) {
  std::map<std::string, double> rows;
  std::istringstream in(output);
  std::string line;
  bool table = false;
  while (std::getline(in, line)) {
    if (line.rfind("Total: ", 0) == 0) {
      *total = std::atof(line.c_str() + 7);
      const size_t of = line.find(" of ");
      *full = of == std::string::npos ? -1 : std::atof(line.c_str() + of + 4);
    }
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

// Installs the bundled set into the root and runs Corvane's practice on
// paper 1 of the group, worked by the scripted candidate; Corvane's output.
void Practice(const velmora::test::TempRoot& root, const char8_t* script, const char8_t* group, std::string* output) {
  setenv("VELMORA_ROOT", root.root().c_str(), 1);
  // The person's desktop and Start menu are made in a home of the test's own.
  setenv("HOME", (root.root() / "home").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string path = (velmora::test::SourceDir() / "samples/practice" / script).string();
  setenv("VELMORA_SCRIPTED_CANDIDATE", path.c_str(), 1);
  const auto shell = root.drive('C') / "Program Files" / u8"Velmora练习盘";
  ASSERT_EQ(velmora::test::Run({(velmora::test::BinDir() / "velmora-make-practice").string(),
                                (velmora::test::SourceDir() / "samples/practice").string(), shell.string()}),
            0);
  // The shell ends every Velmora of its installation as it opens: this
  // one's is its own, so that other tests' clients run on.
  const velmora::test::OwnProgramFolder program(root.root() / "program", {"Corvane", "Velmora"});
  ASSERT_EQ(velmora::test::Run({(program.folder() / "Corvane").string(), "--practice", U8(group), "1"}, output), 0);
}

TEST(PracticeDemo, CorvaneVelmoraTheScriptedCandidateAndQuillonGiveTheExpectedMarks) {
  velmora::test::TempRoot root;
  std::string output;
  ASSERT_NO_FATAL_FAILURE(Practice(root, u8"candidate-基础01.txt", u8"计算机基础", &output));
  // The candidate worked through the screen, and the hand-in's confirmations were answered.
  EXPECT_NE(output.find("[candidate] answers DX0001 with B on the answer sheet"), std::string::npos) << output;
  EXPECT_NE(output.find(U8(u8"[candidate] confirms the message \"最终确认!")), std::string::npos) << output;
  EXPECT_EQ(output.find("not done"), std::string::npos) << output;

  // The typing text and both blanks went in through their boxes.
  EXPECT_NE(output.find("[candidate] types the text of HZ0001 into the typing box"), std::string::npos) << output;
  EXPECT_NE(output.find(U8(u8"[candidate] fills blank 2 of TK0001 with \"硬盘\"")), std::string::npos) << output;

  double total = -1, full = -1;
  const std::map<std::string, double> rows = ResultRows(output, &total, &full);
  EXPECT_EQ(rows, kExpected) << output;
  EXPECT_DOUBLE_EQ(total, kExpectedTotal) << output;
  EXPECT_DOUBLE_EQ(full, kFullMarks) << output;
  EXPECT_NE(output.find("DX0003 is left at 0 marks on purpose"), std::string::npos) << output;
  EXPECT_NE(output.find("the low byte of its practice result"), std::string::npos) << output;
  EXPECT_NE(output.find("Marking log:"), std::string::npos) << output;
  // The desktop items are where the file manager shows the desktop.
  EXPECT_TRUE(std::filesystem::is_directory(root.root() / "home" / "Desktop" / U8(u8"练习"))) << output;
  // The practice's close removes the candidate folder.
  EXPECT_FALSE(std::filesystem::exists(root.drive('D') / "KS" / "EXAM" / "WIN1")) << output;
}

// Paper 办公01: the web page written in its folder, the workbook and the
// document saved as files that openpyxl and python-docx made
// (tests/peers/office/practice_answers.py), each as its rules ask.
TEST(PracticeDemo, OfficeAnswersMadeByOfficeLibrariesAreMarkedFromTheirFiles) {
  velmora::test::TempRoot root;
  const auto files = root.root() / "candidate-files";
  std::filesystem::create_directories(files);
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), (velmora::test::SourceDir() / "tests/peers/office/practice_answers.py").string(),
                                (files / "answer.xlsx").string(), (files / "answer.docx").string()}),
            0);
  setenv("VELMORA_CANDIDATE_FILES", files.c_str(), 1);
  std::string output;
  Practice(root, u8"candidate-办公01.txt", u8"办公软件", &output);
  unsetenv("VELMORA_CANDIDATE_FILES");
  if (HasFatalFailure()) return;
  EXPECT_EQ(output.find("not done"), std::string::npos) << output;
  double total = -1, full = -1;
  const std::map<std::string, double> rows = ResultRows(output, &total, &full);
  const std::map<std::string, double> expected = {{"WEB1", 10}, {"XLS1", 10}, {"DOC1", 10}};
  EXPECT_EQ(rows, expected) << output;
  EXPECT_DOUBLE_EQ(total, 30) << output;
  EXPECT_DOUBLE_EQ(full, 30) << output;
}

}  // namespace
}  // namespace corvane
