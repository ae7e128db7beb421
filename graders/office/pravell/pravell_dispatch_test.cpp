// End to end: a paper with a presentation question (kind 5) marked by the
// dispatcher, which loads Quillon.dll from the program folder; Quillon
// grades the question with the linked Pravell on the presentation that
// LibreOffice wrote (and on its legacy .ppt, which keeps no shape names, so
// the rules find the ellipse by index).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graders/office/pravell/pravell_testkit.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace pravell::test {
namespace {

class PravellThroughQuillon : public PresentationTest {
 protected:
  void SetUp() override {
    PresentationTest::SetUp();
    namespace reg = platform::registry;
    reg::HKEY handle = 0;
    ASSERT_EQ(reg::CreateKey(reg::HKEY_CLASSES_ROOT, "PowerPoint.Application\\CurVer", 0, reg::KEY_WRITE, &handle), 0);
    reg::SetString(handle, "", "PowerPoint.Application.11");
    reg::CloseKey(handle);
  }

  // Marks a paper of one presentation question worth 10 with the rules;
  // the total, and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr) {
    velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
        {{"PowerPoint操作题", 5, "PPT1", velmora::test::PracticalText("按要求修改演示文稿。", rules, "PPT1")}});
    EXPECT_TRUE(m.marked) << m.error;
    if (log) *log = m.log;
    return m.total;
  }
};

TEST_F(PravellThroughQuillon, PresentationAndLegacyCopyMarkedAsTheRulesAsk) {
  PutFixture("answer.pptx", "answer.pptx");
  PutFixture("answer.ppt", "answer.ppt");
  for (const char* file : {"answer.pptx", "answer.ppt"}) {
    const std::string open = std::string("OPENFILE ") + file + "\r\n";
    std::string log;
    EXPECT_DOUBLE_EQ(Mark(open + "&6 RANGE::Slide(SlideIndex=2)->RANGE::Shape(index=1)->ShapeFill(ForeColor=蓝色)\r\n"
                                 "&4 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=慢速)\r\n",
                          &log),
                     10.0)
        << file << "\n" << platform::text::GbkToUtf8Lossy(log);
    EXPECT_EQ(log.find("PowerPoint判分模块缺失"), std::string::npos);
    EXPECT_DOUBLE_EQ(Mark(open + "&6 RANGE::Slide(SlideIndex=2)->RANGE::Shape(index=1)->ShapeFill(ForeColor=红色)\r\n"
                                 "&4 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=慢速)\r\n"),
                     4.0)
        << file;
  }
}

TEST_F(PravellThroughQuillon, ShapeTableTextAndAnimationLinesMarked) {
  PutFixture("answer.pptx", "answer.pptx");
  const std::string open = "OPENFILE answer.pptx\r\n";
  const std::string rect = "RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->";
  const std::string table = "RANGE::Slide(SlideIndex=2)->RANGE::Shape(HasTable=True)->RANGE::Table->";
  const std::string ellipse = "RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->";
  std::string log;
  EXPECT_DOUBLE_EQ(Mark(open + "&3 " + rect + "Shape(Height>=2CM Zorder=TOP)\r\n" +
                        "&3 " + table + "TableText(A1=甲 B2=丁)\r\n" +
                        "&2 " + rect + "RANGE::TextRange->TextRange(FontBold=True Alignment=右对齐)\r\n" +
                        "&2 " + ellipse + "ShapeAnimationSettings(EntryEffect=从左侧飞入)\r\n",
                        &log),
                   10.0)
      << platform::text::GbkToUtf8Lossy(log);
  EXPECT_DOUBLE_EQ(Mark(open + "&3 " + rect + "Shape(Height>=3CM Zorder=TOP)\r\n" +
                        "&3 " + table + "TableText(A1=乙 B2=丁)\r\n" +
                        "&2 " + rect + "RANGE::TextRange->TextRange(FontBold=True Alignment=右对齐)\r\n" +
                        "&2 " + ellipse + "ShapeAnimationSettings(EntryEffect=从右侧飞入)\r\n"),
                   5.0);
}

}  // namespace
}  // namespace pravell::test
