// The history record as sessions and steps: undo, redo, history states,
// snapshots, saves and layer stretches.
#include "graders/imageeditor/psd_history_steps.h"

#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Crlf;

std::vector<std::string> TitlesOf(const CPsdStepList& list) {
  std::vector<std::string> titles;
  for (const PsdStep& s : list) titles.push_back(s.title);
  return titles;
}

CPsdStepList Replay(std::string_view session) {
  CPsdStepList list;
  ReplayHistory(Crlf(session), list);
  return list;
}

TEST(SplitFileSessions, SessionsOfTheOpenedFile) {
  const std::string record = Crlf(
      "10:00 Photoshop 已启动\n"
      "10:00 文件 答案.PSD 已打开\n"          // letter case does not matter
      "\t色阶\n\t\t输入: 0,255\n"
      "10:04 文件 答案.psd 已关闭\n"
      "\t\t存储:是\n"
      "10:05 文件 其他.psd 已打开\n"
      "\t曲线\n"
      "10:06 文件 答案.psd 已打开\n"
      "\t亮度/对比度\n"
      "10:07 Photoshop 已启动\n"               // the editor restarted
      "10:08 文件 答案.psd 已打开\n"
      "\t色相/饱和度\n"
      "\t\t文件 图.jpg 已打开\n"               // another file: renames, does not end
      "\t反相\n");
  CPsdStepList sessions;
  std::string name = "答案.psd";
  SplitFileSessions(record, sessions, name);
  ASSERT_EQ(sessions.Count(), 3);
  // The session runs up to the close mark (the time before it on its line
  // included); the save after the close is marked.
  EXPECT_EQ(sessions.At(0).text, "\r\n\t色阶\r\n\t\t输入: 0,255\r\n10:04 \r\n存储:是");
  EXPECT_EQ(sessions.At(1).text, "\r\n\t亮度/对比度\r\n");
  EXPECT_EQ(sessions.At(2).text, "\r\n\t色相/饱和度\r\n\t\t文件 图.jpg 已打开\r\n\t反相\r\n");
  EXPECT_EQ(name, "图.jpg");
}

TEST(SplitFileSessions, AnotherPsdEndsTheSessionAndIsFollowed) {
  const std::string record = Crlf(
      "文件 a.psd 已打开\n\t色阶\n"
      "文件 b.psd 已打开\n\t曲线\n"
      "文件 b.psd 已关闭\n");
  CPsdStepList sessions;
  std::string name = "a.psd";
  SplitFileSessions(record, sessions, name);
  ASSERT_EQ(sessions.Count(), 2);
  EXPECT_EQ(sessions.At(0).text, "\r\n\t色阶\r\n");
  EXPECT_EQ(sessions.At(1).text, "\r\n\t曲线\r\n");
  EXPECT_EQ(name, "b.psd");
}

TEST(SplitFileSessions, NothingWithoutTheOpenMark) {
  CPsdStepList sessions;
  std::string name = "a.psd";
  SplitFileSessions(Crlf("\t色阶\n文件 b.psd 已打开\n"), sessions, name);
  SplitFileSessions("", sessions, name);
  EXPECT_EQ(sessions.Count(), 0);
}

TEST(SplitSteps, TitleLinesHaveOneTab) {
  CPsdStepList steps;
  SplitSteps(Crlf("\t不是标题\n\t色阶\n\t\t输入: 0,255\n\t\t\t深\n\t曲线\n"), steps);
  ASSERT_EQ(steps.Count(), 2);
  EXPECT_EQ(steps.At(0).title, "色阶");
  EXPECT_EQ(steps.At(0).text, "\t\t输入: 0,255\r\n\t\t\t深\r\n");
  EXPECT_EQ(steps.At(1).title, "曲线");
  EXPECT_EQ(steps.At(1).text, "");
}

TEST(ReplayHistory, UndoRedoAndHistoryStates) {
  struct Case {
    const char* what;
    const char* session;
    std::vector<std::string> titles;
  } cases[] = {
      {"nothing undone", "\n\tA\n\tB\n", {"A", "B"}},
      {"one undo", "\n\tA\n\tB\n\t还原\n\tC\n", {"A", "C"}},
      {"undo, redo", "\n\tA\n\tB\n\t还原\n\t重做\n\tC\n", {"A", "B", "C"}},
      {"two undos", "\n\tA\n\tB\n\t还原\n\t还原\n\tC\n", {"C"}},
      {"more undos than steps", "\n\tA\n\t还原\n\t还原\n\t还原\n", {}},
      {"a history state back", "\n\tA\n\tB\n\t\t选择 上一个 历史记录状态\n\tC\n", {"A", "C"}},
      {"two states back", "\n\tA\n\tB\n\t\t选择 历史记录状态 -2\n\tC\n", {"C"}},
      {"back and forward", "\n\tA\n\tB\n\t\t选择 上一个 历史记录状态\n\t\t选择 下一个 历史记录状态\n\tC\n",
       {"A", "B", "C"}},
      {"back, then previous state", "\n\tA\n\tB\n\t\t选择 上一个 历史记录状态\n\t\t选择 上次 历史记录状态\n",
       {"A", "B"}},
      {"snapshot", "\n\tA\n\tB\n\t\t选择 快照 1\n\tC\n", {"C"}},
      {"state back, then an undo into it", "\n\tA\n\tB\n\tC\n\t\t选择 上一个 历史记录状态\n\t还原\n\tD\n", {"A", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TitlesOf(Replay(c.session)), c.titles);
  }
}

TEST(ReplayHistory, SelectionsAndSavesMadeWithAHistoryMoveStay) {
  // The layer selection written with the history move survives the step it
  // was written in.
  CPsdStepList list = Replay("\n\tA\n\tB\n\t\t选择 上一个 历史记录状态\n\t\t选择 图层 “标题”\n\tC\n");
  ASSERT_EQ(TitlesOf(list), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(list.At(0).text, "\t\t选择 图层 “标题”\r\n");
  // With nothing before, it becomes a first step.
  list = Replay("\n\tA\n\t\t选择 快照 1\n\t\t选择 背景\n\tC\n");
  ASSERT_EQ(TitlesOf(list), (std::vector<std::string>{"", "C"}));
  EXPECT_EQ(list.At(0).text, "\t\t选择 背景\r\n");
  // A layer selected before the first step opens the list.
  list = Replay("\n\t\t选择 图层 “标题”\n\tA\n");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0).text, "\r\n\t\t选择 图层 “标题”\r\n");
  // "已存储" and "存储:否" are not saves.
  list = Replay("\n\tA\n\t\t已存储\n\t\t存储:否\n");
  EXPECT_EQ(list.At(0).text, "\t\t\r\n\t\t\r\n");
  // A session without steps counts as a whole when it saved.
  EXPECT_EQ(Replay("\n\t\t存储\n").Count(), 1);
  EXPECT_EQ(Replay("\n\t\t已存储\n").Count(), 0);
}

TEST(KeepStepsUntilLastSave, StepsAfterTheLastSaveAreDropped) {
  CPsdStepList steps = Replay("\n\tA\n\tB\n\t\t存储\n\tC\n\t\t存储:否\n\tD\n");
  CPsdStepList kept;
  KeepStepsUntilLastSave(steps, kept);
  EXPECT_EQ(TitlesOf(kept), (std::vector<std::string>{"A", "B"}));
  CPsdStepList none;
  KeepStepsUntilLastSave(Replay("\n\tA\n\t\t已存储\n"), none);
  EXPECT_EQ(none.Count(), 0);
  // A session closed with a save keeps everything.
  CPsdStepList all;
  KeepStepsUntilLastSave(Replay("\n\tA\n\tB\n\r\n存储:是"), all);
  EXPECT_EQ(TitlesOf(all), (std::vector<std::string>{"A", "B"}));
}

TEST(MarkLayerSteps, StretchesOfTheLayer) {
  CPsdStepList steps;
  steps.Append("\t\t选择 图层 “标题”\r\n", "", "");  // a layer selected before the steps
  steps.Append("\t\t大小: 5\r\n", "A", "");
  steps.Append("\t\t前\r\n\t\t选择 图层 “图层 1”\r\n\t\t后\r\n", "B", "");  // leaves the layer
  steps.Append("", "C", "");
  steps.Append("\t\t选择 图层 “标题”\r\n", "D", "");  // D is done on 图层 1, then 标题 is selected
  steps.Append("", "E", "");
  steps.Append("", "新图层", "");
  steps.Append("", "F", "");
  CPsdStepList marked;
  MarkLayerSteps(steps, "标题", marked);
  EXPECT_EQ(TitlesOf(marked), (std::vector<std::string>{"A", "B", "E"}));
  EXPECT_EQ(marked.At(1).text, "\t\t前\r\n");
  for (const PsdStep& s : marked) EXPECT_EQ(s.layer, "标题");

  CPsdStepList background;
  MarkLayerSteps(steps, "图层 1", background);
  EXPECT_EQ(TitlesOf(background), (std::vector<std::string>{"C", "D"}));
  CPsdStepList nothing;
  MarkLayerSteps(steps, "", nothing);
  EXPECT_EQ(nothing.Count(), 0);
}

TEST(CPsdStepList, InsertAt) {
  CPsdStepList list;
  EXPECT_EQ(list.InsertAt(0, "t", "x", ""), -1);  // never into an empty list
  list.Append("a", "A", "");
  list.Append("b", "B", "");
  EXPECT_EQ(list.InsertAt(1, "m", "M", ""), 0);
  EXPECT_EQ(list.InsertAt(3, "z", "Z", ""), -1);
  EXPECT_EQ(list.InsertAt(-1, "z", "Z", ""), -1);
  EXPECT_EQ(TitlesOf(list), (std::vector<std::string>{"A", "M", "B"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(IsUndoRedone, RedoAfterTheUndo) {
  EXPECT_TRUE(IsUndoRedone("\t色阶\r\n"));
  EXPECT_FALSE(IsUndoRedone("\t还原\r\n"));
  EXPECT_TRUE(IsUndoRedone("\t还原\r\n\t重做\r\n"));
  EXPECT_FALSE(IsUndoRedone("\t重做\r\n\t还原\r\n"));
  EXPECT_TRUE(IsUndoRedone("还原了 重做"));  // no "还原" ends a line: "重做" anywhere
}

}  // namespace
}  // namespace lumbrel
