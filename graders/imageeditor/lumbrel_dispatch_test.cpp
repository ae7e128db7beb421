// End to end: a paper with an image-editor question (kind 9 without section
// E) marked by the dispatcher, which loads Quillon.dll and, through it,
// Lumbrel.dll from the program folder.
#include <gtest/gtest.h>

#include <cstring>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "platform/module/module.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"
#include "tests/fixtures/paper/paper_fixture.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace psm = test::psm;

using QuillonExport = bool (*)(void*, unsigned, double*, char*, int, int, char*, const char*, int, int, int,
                               const char*, int, int, char*);

constexpr int kSectionSize = 52;
constexpr int kItemSize = 100;

int32_t Int32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}
float FloatAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t bits = static_cast<uint32_t>(Int32At(b, at));
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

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

  velmora::test::PaperDescription paper;
  paper.candidateId = "0001";
  paper.examFlag = "0123456789012345678";
  paper.paperNumber = 1;
  velmora::test::PaperCategory category;
  category.name = "PhotoShop操作题";
  category.type = 4;
  category.kind = 9;
  velmora::test::PaperQuestion question;
  question.score = "10";
  question.tag = "PS1";
  question.text =
      "按要求处理图像。\r\n&&D&&\r\n"
      "OpenFile 答案.psd\r\n"
      "BEGINCOMMENT[文字图层][4]\r\n"
      "&4 RANGE::Document->RANGE::ArtLayer(name=标题)->LayerText(Font=黑体)\r\n"
      "ENDCOMMENT\r\n"
      "BEGINCOMMENT[色彩调整][6]\r\n"
      "&3 RANGE::Record->HueAndSaturation(色相=20)\r\n"
      "&3 RANGE::Record->HueAndSaturation(色相=45)\r\n"
      "ENDCOMMENT\r\n"
      "&&Z&&\r\nPS1\r\n";
  category.questions.push_back(question);
  paper.categories.push_back(category);
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(paper, 0x5A, *platform::fs::ToNative("D:\\KS\\0001"), &error)) << error;

  platform::module::Library quillon("Quillon.dll");
  ASSERT_TRUE(quillon.IsLoaded()) << quillon.error();
  auto mark = quillon.Function<QuillonExport>("Quillon");
  ASSERT_NE(mark, nullptr);
  std::vector<uint8_t> results(kSectionSize + kItemSize, 0);
  std::vector<char> log(65536, 0);
  double total = -1;
  char ticket[] = "0001";
  char speed[33] = {};
  ASSERT_TRUE(mark(results.data(), static_cast<unsigned>(results.size()), &total, log.data(), 0, 0, ticket, "考生", 0,
                   0, 0x5A, "D:\\KS\\0001", 0, 0, speed));
  platform::time::SetClock(nullptr);
  std::string text = log.data();
  // The report text the dispatcher logged, for the record of this run.
  std::cout << platform::text::GbkToUtf8Lossy(text) << std::endl;
  RecordProperty("log", platform::text::GbkToUtf8Lossy(text));

  EXPECT_EQ(Int32At(results, 0), 4);                        // one practical category
  EXPECT_EQ(Int32At(results, 48), 1);                       // one item
  EXPECT_EQ(Int32At(results, kSectionSize + 36), 9);        // its kind code
  EXPECT_FLOAT_EQ(FloatAt(results, kSectionSize + 92), 10.0f);  // full marks
  EXPECT_FLOAT_EQ(FloatAt(results, kSectionSize + 96), 7.0f);   // 4 + 3 of 10
  EXPECT_DOUBLE_EQ(total, 7.0);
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
