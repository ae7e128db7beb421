// Whether an operation survives the undo, redo and history-state steps
// after it: the recognised steps, and random sequences against an independent
// model of the history panel (tests/peers/imageeditor/history_model.py).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "graders/imageeditor/psd_history_log.h"

namespace lumbrel {
namespace {

const std::map<std::string, std::string>& Titles() {
  static const std::map<std::string, std::string> titles = {
      {"op", "色阶"},
      {"inv", "选择反选"},
      {"sel", "选择 图层 “标题”"},
      {"save", "存储"},
      {"close", "10:05 文件 a.psd 已关闭"},
      {"undo", "还原"},
      {"redo", "重做"},
      {"next", "选择 下一个 历史记录状态"},
      {"prev", "选择 上一个 历史记录状态"},
      {"last", "选择 上次 历史记录状态"},
      {"cur", "选择 当前历史记录状态"},
      {"del", "删除 当前历史记录状态"},
  };
  return titles;
}

std::string LevelledLog(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    std::string title = w.rfind("hs", 0) == 0 ? "选择 历史记录状态 " + w.substr(2) : Titles().at(w);
    text += "\t" + title + "\n\t\t" + title + "\n";
  }
  return text;
}

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool InEffect(const std::string& sequence, int k) {
  CPsdHistoryLog log;
  log.SetText(LevelledLog(Split(sequence)));
  return log.IsEntryInEffect(k);
}

TEST(IsEntryInEffect, TheRecognisedSteps) {
  struct Case {
    const char* sequence;  // entry 1 is the operation asked about
    bool inEffect;
  } cases[] = {
      {"op", true},
      {"op op op", true},
      {"op undo", true},               // undone but not replaced: the walk ends first
      {"op undo op", false},           // undone and replaced
      {"op undo save", false},         // a save after the undo settles the moves too
      {"op undo redo op", true},
      {"op undo undo redo redo op", true},
      {"op op undo undo op", false},
      {"op op undo op", true},         // only the later step was undone
      {"op prev op", false},
      {"op prev next op", true},
      {"op op hs-2 op", false},
      {"op op hs-1 op", true},
      {"op op hs-2 last op", true},    // back to where the selections began
      {"op last op", false},           // "上次" without a selection before it
      {"op prev undo op", true},       // an undo takes the selection back
      {"op prev last undo op", true},  // an undo right after "上次" moves nothing
      {"op del op", false},
      {"op del undo op", true},
      {"op cur op", true},
      {"op sel op", true},
      {"op undo sel", false},          // a layer selection after the undo: not a new state, still lost
      {"op undo close", false},
      {"op close undo op", true},      // the document closed with the step in it
      {"op undo redo close", true},
  };
  for (const Case& c : cases) EXPECT_EQ(InEffect(c.sequence, 1), c.inEffect) << c.sequence;
}

TEST(IsEntryInEffect, MessagesGoToTheHook) {
  test::Exam exam;
  EXPECT_FALSE(InEffect("op last", 1));
  EXPECT_FALSE(InEffect("op undo op", 1));
  EXPECT_EQ(exam.Hooked(), (std::vector<std::string>{"maybe occure the unknowned matter!", "无效"}));
}

TEST(IsEntryInEffect, AgreesWithAnIndependentModelOnRandomSequences) {
  const char* words[] = {"op", "op", "op", "inv", "sel", "save", "close", "undo", "undo", "redo",
                         "next", "prev", "last", "cur", "del", "hs-2", "hs-1", "hs1", "hs2", "hs-3"};
  std::mt19937 random(8);
  std::vector<std::string> sequences;
  std::string input;
  for (int i = 0; i < 400; ++i) {
    std::string s = "op";
    int length = 1 + static_cast<int>(random() % 12);
    for (int j = 0; j < length; ++j) s += std::string(" ") + words[random() % std::size(words)];
    sequences.push_back(s);
    input += s + "\n";
  }
  velmora::test::TempRoot root;
  velmora::test::WriteFile(root.root() / "sequences.txt", input);
  std::string output;
  std::string script = (velmora::test::SourceDir() / "tests/peers/imageeditor/history_model.py").string();
  ASSERT_EQ(velmora::test::Run({"/bin/sh", "-c", "exec \"$0\" \"$1\" < \"$2\"", velmora::test::Python(), script,
                                (root.root() / "sequences.txt").string()},
                               &output),
            0);
  std::istringstream lines(output);
  int compared = 0;
  for (const std::string& s : sequences) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    std::vector<std::string> split = Split(s);
    ASSERT_EQ(expected.size(), split.size());
    for (size_t k = 0; k < split.size(); ++k) {
      EXPECT_EQ(InEffect(s, static_cast<int>(k) + 1), expected[k] == '1') << s << " entry " << k + 1;
      ++compared;
    }
  }
  EXPECT_GT(compared, 2000);
}

}  // namespace
}  // namespace lumbrel
