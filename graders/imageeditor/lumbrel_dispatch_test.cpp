// End to end: a paper with an image-editor question (kind 9 without section
// E) marked by the dispatcher, which loads Quillon.dll and, through it,
// Lumbrel.dll from the program folder.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace psm = test::psm;

TEST(LumbrelThroughQuillon, APaperWithAnImageEditorQuestion) {
  Exam exam;  // exam folder D:\KS\0001, answer folder D:\KS\0001\PS1
  platform::time::FakeClock clock;
  platform::time::SetClock(&clock);
  // The candidate's answer: 标题 is a text layer in 黑体; the record shows a
  // saved hue/saturation step.
  auto doc = exam.PutAnswer("答案.psd");
  auto title = psm::AddLayer(*doc, "标题", psm::kTextLayer);
  title->text->font = "SimHei";
  exam.WriteSession("\t色相/饱和度\n\t\t色相/饱和度\n\t\t\t色相: 20\n");

  const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
      {{"PhotoShop操作题", 9, "PS1",
        velmora::test::PracticalText("按要求处理图像。",
                                     "OpenFile 答案.psd\r\n"
                                     "BEGINCOMMENT[文字图层][4]\r\n"
                                     "&4 RANGE::Document->RANGE::ArtLayer(name=标题)->LayerText(Font=黑体)\r\n"
                                     "ENDCOMMENT\r\n"
                                     "BEGINCOMMENT[色彩调整][6]\r\n"
                                     "&3 RANGE::Record->HueAndSaturation(色相=20)\r\n"
                                     "&3 RANGE::Record->HueAndSaturation(色相=45)\r\n"
                                     "ENDCOMMENT\r\n",
                                     "PS1")}});
  platform::time::SetClock(nullptr);
  ASSERT_TRUE(m.marked) << m.error;
  const std::string& text = m.log;
  constexpr size_t kItem = velmora::test::kQuillonSectionSize;
  // The report text the dispatcher logged, for the record of this run.
  std::cout << platform::text::GbkToUtf8Lossy(text) << std::endl;
  RecordProperty("log", platform::text::GbkToUtf8Lossy(text));

  EXPECT_EQ(velmora::test::QuillonInt32At(m.results, 0), 4);                // one practical category
  EXPECT_EQ(velmora::test::QuillonInt32At(m.results, 48), 1);               // one item
  EXPECT_EQ(velmora::test::QuillonInt32At(m.results, kItem + 36), 9);       // its kind code
  EXPECT_FLOAT_EQ(velmora::test::QuillonFloatAt(m.results, kItem + 92), 10.0f);  // full marks
  EXPECT_FLOAT_EQ(velmora::test::QuillonFloatAt(m.results, kItem + 96), 7.0f);   // 4 + 3 of 10
  EXPECT_DOUBLE_EQ(m.total, 7.0);
  // The question was graded twice (the first result was not 1.0), and each
  // grading handed its knowledge-point report to the log.
  const std::string report =
      "\r\n文字图层\t知识点完成度：100.00% 知识点占总分比例：40.00%\r\n"
      "色彩调整\t知识点完成度：50.00% 知识点占总分比例：60.00%\r\n";
  size_t first = text.find(report);
  ASSERT_NE(first, std::string::npos) << platform::text::GbkToUtf8Lossy(text);
  EXPECT_NE(text.find(report, first + 1), std::string::npos);
  // Each grading appended its per-rule report to pto.txt.
  const std::string pto = Exam::Read("D:\\KS\\0001\\PS1\\pto.txt");
  EXPECT_EQ(pto.substr(0, pto.size() / 2), pto.substr(pto.size() / 2));
  EXPECT_NE(pto.find("2\t4.000000\t0\n"), std::string::npos);
  EXPECT_EQ(psm::RunningEditor().quitCount, 2);
}

}  // namespace
}  // namespace lumbrel
