// Feather (a selection and what was done with it), LayerKeyWord and KeyWord.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

const char kSelection[] =
    "\t\t选择 图层 “标题”\n"
    "\t矩形选框\n\t\t设置 选区\n\t\t\t顶: 10 像素\n\t\t\t左: 20 像素\n\t\t\t底: 110 像素\n\t\t\t右: 220 像素\n"
    "\t羽化\n\t\t\t半径: 5 像素\n"
    "\t选择反选\n"
    "\t清除\n";

constexpr const char* kAll = "容差=0.5, 顶=10, 左=20, 底=110, 右=220, 羽化半径=5, 选择反选=true, 模糊=true";

TEST(Feather, TheFourItems) {
  Exam exam;
  exam.WriteSession(kSelection);
  EXPECT_EQ(exam.LayerCheck("标题", std::string("Feather(") + kAll + ")"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(容差=0.5, 顶=10, 左=20, 底=110, 右=221, 羽化半径=5, 选择反选=true, 模糊=true)"),
            0.75);
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(容差=0.5, 顶=10, 左=20, 底=110, 右=220, 羽化半径=5, 选择反选=True, 模糊=true)"),
            0.75);
  // Without 容差 the sides may differ by 0.1.
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(顶=10.1, 左=20, 底=110, 右=220, 羽化半径=5, 选择反选=true, 模糊=true, x=1)"),
            1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(顶=10.2, 左=20, 底=110, 右=220, 羽化半径=5, 选择反选=true, 模糊=true, x=1)"),
            0.75);
  // A rule naming fewer items is scored over the items it names.
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(羽化半径=5)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(羽化半径=6, 选择反选=true)"), 0.5);
  EXPECT_EQ(exam.LayerCheck("标题", "Feather(容差=1)"), 1.0);
  // The selection was made while another layer was selected.
  EXPECT_EQ(exam.LayerCheck("\"图层 1\"", std::string("Feather(") + kAll + ")"), 0);
}

TEST(Feather, ARunBrokenByAnUnrelatedStep) {
  Exam exam;
  exam.WriteSession(
      "\t\t选择 图层 “标题”\n"
      "\t矩形选框\n\t\t设置 选区\n\t\t\t顶: 10 像素\n\t\t\t左: 20 像素\n\t\t\t底: 110 像素\n\t\t\t右: 220 像素\n"
      "\t画笔工具\n"
      "\t羽化\n\t\t\t半径: 5 像素\n\t选择反选\n\t清除\n");
  EXPECT_EQ(exam.LayerCheck("标题", std::string("Feather(") + kAll + ")"), 0.25);
}

TEST(Feather, AnUnreadableCopyMarksTheLine) {
  Exam exam;
  exam.WriteSession(kSelection);
  platform::fs::CreateDirectories("D:\\KS\\0001\\PS1\\COPY_R.txt");
  EXPECT_EQ(exam.LayerCheck("标题", std::string("Feather(") + kAll + ")"), 0);
  EXPECT_EQ(exam.Lines().back().code, kCodeNoRecordCopy);
  EXPECT_EQ(exam.RecordCheck("KeyWord(KeyWord1=a)"), 0);
  EXPECT_EQ(exam.Lines().back().code, kCodeNoRecordCopy);
  EXPECT_EQ(exam.LayerCheck("标题", "LayerKeyWord(Operation=a)"), 0);
  EXPECT_EQ(exam.Lines().back().code, 0);
}

TEST(LayerKeyWord, OperationsAndTheirLines) {
  Exam exam;
  exam.WriteSession("\t\t选择 图层 “标题”\n\tB\n\t色相/饱和度\n\t\t\t色相: 20\n\t\t\t饱和度: 5\n\tA\n");
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"LayerKeyWord(Operation=色相/饱和度, 色相=\" 20\")", 1.0},
      {"LayerKeyWord(Operation=色相/饱和度, 色相=20)", 0.5},  // the blank after the colon belongs to the value
      {"LayerKeyWord(色相=\" 20\")", 0.0},                     // no operation found before it
      {"LayerKeyWord(Operation=A, Operation=B)", 0.5},         // B comes before A
      {"LayerKeyWord(Operation=B, Operation=A)", 1.0},
      {"LayerKeyWord(Operation=色相, Property=饱和度)", 1.0},
      {"LayerKeyWord(Operation=没有)", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.LayerCheck("标题", c.command), c.fraction) << c.command;
}

TEST(KeyWord, OrderAndExclusions) {
  Exam exam;
  exam.WriteRecord("文件 答案.psd 已打开\nABC 色相/饱和度\n还原\nDEF 存储\n");
  exam.PutAnswer("答案.psd");
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"KeyWord(KeyWord1=文字蒙版工具, KeyWord2=ABC)", 0.0},
      {"KeyWord(KeyWord1=abc)", 0.0},                 // the first word keeps its case
      {"KeyWord(KeyWord1=ABC, KeyWord2=def)", 1.0},   // the others do not
      {"KeyWord(KeyWord1=ABC, KeyWord2=.def)", 0.5},  // unless they begin with "."
      {"KeyWord(KeyWord2=ABC, KeyWord1=DEF)", 0.5},   // KeyWord2 at position 1 is no keyword
      {"KeyWord(KeyWord1=色相/饱和度, NoKeyWord1=还原, KeyWord2=存储)", 2.0 / 3},
      {"KeyWord(KeyWord1=色相/饱和度, NoKeyWord1=重做, KeyWord2=存储)", 1.0},
      {"KeyWord(KeyWord1=还原, NoKeyWord1=ABC)", 1.0},  // ABC only before
      {"KeyWord(KeyWord1=ABC, NoKeyWord1=DEF)", 0.5},
      {"KeyWord(KeyWord1=ABC, KeyWord11=DEF)", 0.5},   // numbers above 10 are ignored
      {"KeyWord", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(exam.RecordCheck(c.command), c.fraction, 1e-6) << c.command;
}

}  // namespace
}  // namespace lumbrel
