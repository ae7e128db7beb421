// End to end: a paper with a Word question (kind 2) or a WPS question
// (kind 21) marked by the dispatcher, which loads Quillon.dll from the
// program folder; Quillon grades Word through the linked Orvel, which
// forwards to Grivel, and WPS through the linked Kelvane. The answer is a
// docx written by python-docx and the same document saved as .doc by
// LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graders/wordproc/orvel/mark_office2k.h"
#include "platform/automation/word_model.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "tests/fixtures/paper/quillon_marking.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"

namespace {

namespace fsys = std::filesystem;

constexpr const char* kAnswerFolder = "D:\\KS\\0001\\W1";

class OrvelThroughQuillon : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::automation::word::ResetRunningWordProcessors();
    previous_ = platform::ui::SetMessageSink(&sink_);
    ASSERT_TRUE(platform::fs::CreateDirectories(kAnswerFolder));
    folder_ = *platform::fs::ToNative(kAnswerFolder);
    std::string output;
    fsys::path writer = velmora::test::SourceDir() / "tests/peers/office/docx_writer.py";
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), writer.string(), (folder_ / "answer.docx").string()}, &output),
              0)
        << output;
    platform::registry::HKEY key = 0;
    ASSERT_EQ(platform::registry::CreateKey(platform::registry::HKEY_CLASSES_ROOT, "Word.Application\\CurVer", 0,
                                            platform::registry::KEY_WRITE, &key),
              0);
    platform::registry::SetString(key, "", "Word.Application.11");
    platform::registry::CloseKey(key);
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previous_);
    platform::automation::word::ResetRunningWordProcessors();
  }

  // Marks a paper of one Word question worth 10 with the rules: the total,
  // and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr, int kind = 2) {
    const velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
        {{kind == 2 ? "Word操作题" : "WPS操作题", kind, "W1",
          velmora::test::PracticalText("按要求排版文档。", rules, "W1")}});
    EXPECT_TRUE(m.marked) << m.error;
    if (log) *log = m.log;
    return m.total;
  }

  velmora::test::TempRoot root_;
  fsys::path folder_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

// Weights 3 + 4 + 3: title font, body paragraph and the table's text.
constexpr const char* kRules =
    "&0 OPENFILE %s\r\n"
    "&3 RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体, FontSize=三号, FontBold=真)\r\n"
    "&4 RANGE::TextRange(SegMent,1)->SETPARAGRAPH(Alignment=wdAlignParagraphRight, FirstLineIndent=21)\r\n"
    "&3 RANGE::Table(Index=1)->TableText(A1=格11, C2=%s)\r\n";

std::string Rules(const char* file, const char* lastCell) {
  char text[1024];
  std::snprintf(text, sizeof text, kRules, file, lastCell);
  return text;
}

TEST_F(OrvelThroughQuillon, DocxAndLegacyDocMarkedAsTheRulesAsk) {
  std::string log;
  EXPECT_DOUBLE_EQ(Mark(Rules("answer.docx", "格23"), &log), 10.0);
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_DOUBLE_EQ(Mark(Rules("answer.docx", "错")), 10.0 - 1.5);

  // LibreOffice writes the .doc from the python-docx file.
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(folder_ / "answer.docx", "doc", folder_, &output), 0)
      << output;
  const std::string before = velmora::test::ReadFile(folder_ / "answer.doc");
  EXPECT_DOUBLE_EQ(Mark(Rules("answer.doc", "格23")), 10.0);
  EXPECT_DOUBLE_EQ(Mark(Rules("answer.doc", "错")), 10.0 - 1.5);
  EXPECT_EQ(velmora::test::ReadFile(folder_ / "answer.doc"), before);
  // Plain text or nothing under the legacy name is no document: not even
  // a page setup that any opened document would have.
  const std::string anyDocument = "&0 OPENFILE answer.doc\r\n&10 PageSetup(Orientation=纵向)\r\n";
  velmora::test::WriteFile(folder_ / "answer.doc", "");
  EXPECT_DOUBLE_EQ(Mark(anyDocument), 0.0);
  velmora::test::WriteFile(folder_ / "answer.doc", "标题一\n格11 格23\n");
  EXPECT_DOUBLE_EQ(Mark(anyDocument), 0.0);
  EXPECT_DOUBLE_EQ(Mark(Rules("answer.doc", "格23")), 0.0);
}

TEST_F(OrvelThroughQuillon, AMissingDocumentScoresNothing) {
  EXPECT_DOUBLE_EQ(Mark(Rules("absent.docx", "格23")), 0.0);
  EXPECT_TRUE(sink_.boxes().empty());  // quiet: the dispatcher never shows rule errors
}

TEST_F(OrvelThroughQuillon, WpsQuestionThroughKelvane) {
  const std::string rules =
      "&0 OPENFILE answer.docx\r\n"
      "&4 RANGE::TextRange(SegMent,0)->RangeSetting(FontName=黑体, 字号=三号)\r\n"
      "&3 RANGE::Table->InsertTable(Number=1, RowsCount=2)\r\n"
      "&3 RANGE::Table->RANGE::TableCell(Addr=C2)->TableCell(Text=格23)\r\n";
  std::string log;
  EXPECT_DOUBLE_EQ(Mark(rules, &log, 21), 10.0);
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos) << platform::text::GbkToUtf8Lossy(log);
  EXPECT_DOUBLE_EQ(Mark("&0 OPENFILE answer.docx\r\n&10 RANGE::Table->InsertTable(Number=2)\r\n", nullptr, 21), 0.0);
}

// The front alone on the python-docx answer: Grivel's fraction for lines
// that hold and for lines that fail, the log always empty, boxes only when
// verbose.
TEST_F(OrvelThroughQuillon, FrontForwardsTheRulesOnTheFile) {
  struct Case {
    const char* rules;
    bool verbose;
    double fraction;
  } cases[] = {
      {"&0 OPENFILE answer.docx\r\n&10 RANGE::Table(Index=1)->TableText(A1=格11, C2=格23)", false, 1.0},
      {"&0 OPENFILE answer.docx\r\n&10 RANGE::Table(Index=1)->TableText(A1=格23, C2=格11)", false, 0.0},
      {"&0 OPENFILE answer.docx\r\n&10 RANGE::TextRange(SegMent,0)->SetFont(FontName=黑体, FontSize=三号)", true, 1.0},
      {"&0 OPENFILE answer.docx\r\n&10 RANGE::TextRange(SegMent,0)->SetFont(FontName=宋体, FontSize=五号)", true, 0.0},
  };
  for (const Case& c : cases) {
    sink_.Clear();
    CQbxMarkOffice2K front;
    front.m_bVerbose = c.verbose;
    EXPECT_DOUBLE_EQ(front.MarkWord(c.rules, kAnswerFolder, nullptr), c.fraction) << c.rules;
    EXPECT_EQ(front.m_LogLength, 0);
    EXPECT_TRUE(front.m_pLogText->empty());
    EXPECT_EQ(sink_.boxes().empty(), !c.verbose) << c.rules;
  }
}

TEST(Office2KFront, ForwardsWithAnEmptyLog) {
  velmora::test::TempRoot root;
  platform::automation::word::ResetRunningWordProcessors();
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* previous = platform::ui::SetMessageSink(&sink);
  {
    CQbxMarkOffice2K front;
    ASSERT_NE(front.m_pLogText, nullptr);
    EXPECT_EQ(front.MarkWord("&15 NotExist", "", nullptr), 1.5);  // no cap
    EXPECT_EQ(front.m_LogLength, 0);
    EXPECT_TRUE(front.m_pLogText->empty());
    EXPECT_TRUE(sink.boxes().empty());
    front.m_bVerbose = true;
    EXPECT_EQ(front.MarkWord("&10 BeginAnd", "", nullptr), 0.0);
    EXPECT_FALSE(sink.boxes().empty());
  }
  platform::ui::SetMessageSink(previous);
  platform::automation::word::ResetRunningWordProcessors();
}

}  // namespace
