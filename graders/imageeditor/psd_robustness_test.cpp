// Damaged and random records through every check: each gives a score in
// range and a report line. (The log reader itself is fuzzed:
// psd_history_log_fuzz.cpp.)
#include <gtest/gtest.h>

#include <random>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

// Joins random pieces of record text: level TABs, line ends, step titles, parameter names and lone
// high bytes. The empty piece adds nothing, so a text may hold fewer pieces than asked for.
std::string RandomText(std::mt19937& random, int pieces) {
  static const char* const kPieces[] = {
      "\t", "\t\t", "\t\t\t", "\r\n", "\n", " ", ":", "文件 答案.psd 已打开", "文件 答案.psd 已关闭", "文件 b.psd 已打开",
      "Photoshop 已启动", "Photoshop 退出", "还原", "重做", "选择 上一个 历史记录状态", "选择 历史记录状态 -3",
      "选择 上次 历史记录状态", "删除 当前历史记录状态", "选择 快照", "选择 图层 “标题”", "选择 背景", "新图层",
      "存储", "存储:是", "已存储", "设置 前景色", "设置 背景色", "交换 色板", "红色: 9", "设置 图层样式", "投影",
      "描边", "颜色:", "自:", " 像素", ", ", "位置:", "设置 选区", "顶:", "羽化", "文字蒙版工具", "粘贴", "剪切",
      "色相/饱和度", "色阶", "输入:", "渐变", "油漆桶", "多边形", "居中:", "打开", "关闭", "在: ", "为: ", "文件",
      "\x81", "\xfe", "\\", "\"", "",
  };
  std::string text;
  for (int i = 0; i < pieces; ++i) {
    // About one piece in eight is a single random byte of any value, NUL included, which can split
    // a double-byte character or a line.
    if (random() % 8 == 0)
      text += static_cast<char>(random());
    else
      text += kPieces[random() % std::size(kPieces)];
  }
  return text;
}

// Grades one fixed rule against 60 different records. Nothing is said about which score is right,
// just that it stays in range and that no line drops out of the report.
TEST(Robustness, RandomRecordsThroughEveryCheck) {
  Exam exam;
  const char* const commands[] = {
      "RANGE::Record->HueAndSaturation(色相=20, 着色=true)",
      "RANGE::Record->BrightAndContrast(亮度=1)",
      "RANGE::Record->Colororder(输入=\"0,255\", 输出=1)",
      "RANGE::Record->Polygon(居中=\"1,2\", 边数=5)",
      "RANGE::Record->KeyWord(KeyWord1=色阶, NoKeyWord1=还原, KeyWord2=存储)",
      "RANGE::Record->logForeGroundColor(颜色类型=RGB,R=9)",
      "RANGE::Record->logBackGroundColor(颜色类型=RGB,R=9)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->LayerStyle(图层样式=投影,颜色R=9,角度=1)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->LayerMask(画笔工具=true)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->Gradient(容错=1,起始=\"1,2\",类型=a)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->Brush(起始=\"1,2\")",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->Stamp(位置=\"1,2\")",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->FontMask(内容=a,粘贴=true)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->Feather(容差=1,顶=1,左=1,底=1,右=1,羽化半径=1,选择反选=true,模糊=true)",
      "RANGE::Document->RANGE::ArtLayer(name=标题)->LayerKeyWord(Operation=色阶,输入=1)",
  };
  std::string rule = "OpenFile 答案.psd\r\n";
  for (const char* c : commands) rule += std::string("&1 ") + c + "\r\n";
  // OpenFile refuses a missing answer file, so the answer is set up once before the rounds; the
  // record alone changes between them.
  exam.EnsureAnswer();
  // The fixed seed gives the same records on each run, so a failing round can be repeated.
  std::mt19937 random(31);
  for (int round = 0; round < 60; ++round) {
    // Records grow from 40 pieces in round 0 to 276 in round 59.
    exam.WriteRecord(RandomText(random, 40 + round * 4));
    double result = exam.Grade(rule);
    // A NaN fails both comparisons, so it cannot slip through as a score.
    EXPECT_GE(result, 0.0);
    EXPECT_LE(result, 1.0);
    // The 15 commands and the OpenFile line make 16 report lines.
    EXPECT_EQ(exam.Lines().size(), std::size(commands) + 1);
  }
}

}  // namespace
}  // namespace lumbrel
