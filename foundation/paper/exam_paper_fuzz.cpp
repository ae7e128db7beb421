// Fuzz target: the paper files. The input is three parts (fuzz_kit.h): the
// paper key (its first byte; none: no key), SysMenu.tts and KSSJ.TTS. Every
// getter of CExamPaper is called for every category and question the files
// state (the first 8 of each, and one past the end), as the client and the
// dispatcher do. Every getter opens and looks up its files again, so the
// limits keep an input at a few hundred file opens.
#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/paper/exam_paper.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace foundation;
  const auto parts = velmora::fuzz::SplitParts(data, size, 3);
  const auto folder = velmora::fuzz::Drive('D') / "PAPER";
  velmora::fuzz::WriteFile(folder / "SysMenu.tts", parts[1]);
  velmora::fuzz::WriteFile(folder / "KSSJ.TTS", parts[2]);
  CExamPaper paper;
  const int key = parts[0].empty() ? 0 : static_cast<uint8_t>(parts[0][0]);
  if (key != 0) {
    if (!paper.Open(key, "D:\\PAPER")) return 0;
  } else if (!paper.SetFolder("D:\\PAPER")) {
    return 0;
  }
  int categories = 0, total = 0;
  paper.GetSysmenuCount(&categories);
  paper.GetQuizTotalCount(&total);
  paper.GetCZTCount();
  KSHEAD head{};
  paper.GetKSHEAD(&head);
  std::string out;
  for (int c = -1; c <= std::min(categories, 8); ++c) {
    SysMenuRecord record{};
    paper.GetSysmenu(c, &record);
    int questions = 0;
    paper.GetQuestionCount(c, &questions);
    paper.GetObjectiveQuizDoneCount(c);
    for (int q = -1; q <= std::min(questions, 8); ++q) {
      int done = 0;
      paper.CheckQuestionHaveDone(c, q, &done);
      paper.GetQuestion_Rtf(c, q, &out);
      paper.GetQuestion_Info(c, q, &out);
      for (char section : {'A', 'D', 'G'}) paper.GetQuestion_Info(c, q, section, &out);
      out.clear();
      paper.GetChoiceQuizResult(c, q, &out);
      paper.GetChoiceQuizRMark(c, q, &out);
    }
  }
  return 0;
}
