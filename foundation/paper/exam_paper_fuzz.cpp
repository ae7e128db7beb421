// Fuzz target: the paper files. The input is three parts (fuzz_kit.h): the
// paper key (its first byte; none: no key), SysMenu.tts and KSSJ.TTS. Every
// getter of CExamPaper is called for the categories and questions the files
// state, as the client and the dispatcher do: the edges of each range (-1,
// 0, 1, the last, one and two past the end). Every getter opens and looks up
// its files again (about 2 ms under the sanitizers), so an input costs a few
// hundred file opens at most; the middle of a range adds nothing the edges
// do not reach.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "foundation/paper/exam_paper.h"
#include "tests/fuzz/fuzz_kit.h"

namespace {

// The indexes tried for a range of count: its edges, in order.
std::set<int> Edges(int count) {
  count = std::clamp(count, 0, 1 << 24);
  return {-1, 0, 1, count - 1, count, count + 1};
}

}  // namespace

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
  for (int c : Edges(categories)) {
    SysMenuRecord record{};
    paper.GetSysmenu(c, &record);
    int questions = 0;
    paper.GetQuestionCount(c, &questions);
    paper.GetObjectiveQuizDoneCount(c);
    for (int q : Edges(questions)) {
      int done = 0;
      paper.CheckQuestionHaveDone(c, q, &done);
      paper.GetQuestion_Rtf(c, q, &out);
      paper.GetQuestion_Info(c, q, &out);
      for (char section : {'A', 'D', 'G'}) paper.GetQuestion_Info(c, q, section, &out);
      out.clear();
      paper.GetChoiceQuizResult(c, q, &out);
      paper.GetChoiceQuizRMark(c, q, &out);
      paper.GetFillInQuizRMark(c, q, &out);
    }
  }
  return 0;
}
