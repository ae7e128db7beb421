// The question list over papers written by the paper fixture.
#include "client/examscreen/screen/question_list.h"

#include <gtest/gtest.h>

#include "platform/text/text.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace velmora::examscreen {
namespace {

using velmora::test::PaperCategory;
using velmora::test::PaperDescription;
using velmora::test::PaperQuestion;

constexpr int kKey = 0x37;
const std::string kFolder = "D:\\KS";

// Literals are compiled as GBK text.
std::string G(std::string_view gbk) { return std::string(gbk); }

PaperQuestion Q(std::string_view text, std::string tag, std::string standard = "", std::string given = "") {
  PaperQuestion q;
  q.text = G(text);
  q.tag = std::move(tag);
  q.score = "2";
  q.standard = std::move(standard);
  q.candidate = std::move(given);
  return q;
}

PaperCategory Category(std::string_view name, int type, int kind, std::vector<PaperQuestion> questions) {
  PaperCategory c;
  c.name = G(name);
  c.type = type;
  c.kind = kind;
  c.score = "2";
  c.questions = std::move(questions);
  return c;
}

class QuestionListTest : public ::testing::Test {
 protected:
  void Write(const PaperDescription& paper) {
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(paper, kKey, root_.drive('D') / "KS", &error)) << error;
    ASSERT_TRUE(paper_.Open(kKey, kFolder));
  }
  bool Build(QuestionListHooks hooks = {}) {
    hooks.paperFolder = kFolder;
    hooks.show = [this](const std::string& text, int) { shown_.push_back(text); };
    return BuildQuestionList(paper_, hooks, &list_);
  }

  velmora::test::TempRoot root_;
  foundation::CExamPaper paper_;
  std::vector<ExamQuestionItem> list_;
  std::vector<std::string> shown_;
};

TEST_F(QuestionListTest, ListsAndOperationsFormGroups) {
  PaperDescription p;
  p.candidateId = "0001";
  p.categories = {
      Category("单选A", 0, 0, {Q("a1", "A1", "A", "A"), Q("a2", "A2", "B"), Q("a3", "A3", "C", "C")}),
      Category("判断B", 3, 0, {Q("b1", "B1", "Y"), Q("b2", "B2", "N", "N")}),
      Category("Word操作", 4, 2, {Q("w&&Z&&\r\n  Word => W1 \r\n", "OP1")}),
      Category("打字", 4, 1, {Q("typing&&Z&&\r\nHZ", "OP2")}),
  };
  Write(p);
  ASSERT_TRUE(Build());
  ASSERT_EQ(list_.size(), 7u);
  const int groups[] = {0, 0, 0, 1, 1, 2, 2};
  const int indexes[] = {0, 1, 2, 0, 1, 0, 1};
  const int answered[] = {1, 0, 1, 0, 1, 0, 0};
  for (size_t n = 0; n < list_.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(list_[n].groupIndex, groups[n]);
    EXPECT_EQ(list_[n].indexInGroup, indexes[n]);
    EXPECT_EQ(list_[n].groupCount, 3);
    EXPECT_EQ(list_[n].answered, answered[n]);
  }
  EXPECT_EQ(list_[0].groupSize, 3);
  EXPECT_EQ(list_[3].groupSize, 2);
  EXPECT_EQ(list_[5].groupSize, 2);
  EXPECT_STREQ(list_[5].folderName, "W1");
  EXPECT_STREQ(list_[6].folderName, "HZ");
  EXPECT_EQ(std::string(list_[5].categoryName), "操作题");
  EXPECT_EQ(list_[5].kind, 2);
  EXPECT_EQ(list_[5].categoryIndex, 2);
  EXPECT_EQ(list_[6].categoryIndex, 3);
  EXPECT_STREQ(list_[1].QuizID, "A2");
  EXPECT_EQ(std::string(list_[1].displayText), "   第  2 题        2分");
  EXPECT_EQ(std::string(list_[5].displayText), std::string("Word操作") + std::string(12, ' ') + "2分");
}

// Operation questions share the last group wherever they stand in the
// paper, so no list shares its group with them; a list without questions
// has no group; fill-in lists are listed like the others.
TEST_F(QuestionListTest, OperationsShareTheLastGroupWhereverTheyStand) {
  PaperDescription p;
  PaperQuestion fill = Q("gap ____", "TK1");
  fill.blanks = {velmora::test::PaperBlank{"[HL]x[/HL]", ""}};
  p.categories = {Category("甲", 0, 0, {Q("x", "X1", "A")}),     Category("操作", 4, 2, {Q("w", "W")}),
                  Category("空", 0, 0, {}),                     Category("乙", 0, 0, {Q("y", "Y1", "A")}),
                  Category("填空", 5, 0, {fill}),              Category("打字", 4, 1, {Q("t", "T")})};
  Write(p);
  ASSERT_TRUE(Build());
  ASSERT_EQ(list_.size(), 5u);
  struct Expected {
    const char* tag;
    int category, group, index, size;
  } expected[] = {{"X1", 0, 0, 0, 1}, {"W", 1, 3, 0, 2}, {"Y1", 3, 1, 0, 1}, {"TK1", 4, 2, 0, 1}, {"T", 5, 3, 1, 2}};
  for (size_t n = 0; n < list_.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_STREQ(list_[n].QuizID, expected[n].tag);
    EXPECT_EQ(list_[n].categoryIndex, expected[n].category);
    EXPECT_EQ(list_[n].groupIndex, expected[n].group);
    EXPECT_EQ(list_[n].indexInGroup, expected[n].index);
    EXPECT_EQ(list_[n].groupSize, expected[n].size);
    EXPECT_EQ(list_[n].groupCount, 4);
  }
  EXPECT_EQ(list_[3].categoryType, 5);
  EXPECT_EQ(std::string(list_[3].displayText), "   第  1 题     2.00分");
  EXPECT_EQ(FindQuestion(list_, 0, 1), &list_[2]);  // not the operation question
}

TEST_F(QuestionListTest, LongTextsAreCutInsideTheirFields) {
  PaperDescription p;
  std::string longFolder(400, 'f');
  PaperQuestion q = Q("w&&Z&&\r\n" + longFolder + "&&Y&&\r\ndoc.txt", "OP");
  q.score = "123456.789";
  p.categories = {Category("很长的操作题名称很长的操作题名", 4, 31, {q})};
  Write(p);
  QuestionListHooks hooks;
  hooks.startMode = '2';
  ASSERT_TRUE(Build(hooks));
  ASSERT_EQ(list_.size(), 1u);
  EXPECT_EQ(std::string(list_[0].folderName), std::string(259, 'f'));
  EXPECT_EQ(list_[0].launchable, 1);
  // 30 + 1 + 10 bytes and the two of "分" would need 43: the last character goes whole.
  EXPECT_EQ(std::string(list_[0].displayText), std::string("很长的操作题名称很长的操作题名 123456.789"));
  EXPECT_TRUE(platform::text::GbkToUtf16(list_[0].displayText).has_value());  // no half character
  EXPECT_EQ(std::string(list_[0].documentPath).size(), 259u);
}

TEST_F(QuestionListTest, StartModeTwoAsksForThePrograms) {
  PaperDescription p;
  p.categories = {Category("操作", 4, 2, {Q("w&&Y&&\r\na.doc&&Z&&\r\nW", "OP1")}),
                  Category("打字", 4, 1, {Q("t", "OP2")}), Category("其他", 4, 5, {Q("o", "OP3")})};
  Write(p);
  QuestionListHooks hooks;
  hooks.startMode = '2';
  std::vector<int> asked;
  hooks.programForKind = [&](int kind, std::string* program) {
    asked.push_back(kind);
    if (kind == 2) *program = "C:\\Office\\WINWORD.EXE";
    return kind == 2;
  };
  ASSERT_TRUE(Build(hooks));
  EXPECT_EQ(asked, std::vector<int>({2, 5}));  // never for typing
  EXPECT_EQ(list_[0].launchable, 1);
  EXPECT_STREQ(list_[0].programPath, "C:\\Office\\WINWORD.EXE");
  EXPECT_STREQ(list_[0].documentPath, "D:\\KS\\W\\a.doc");
  EXPECT_EQ(list_[1].launchable, 0);
  EXPECT_EQ(list_[2].launchable, 0);
}

TEST_F(QuestionListTest, PreparationFailures) {
  PaperDescription p;
  p.categories = {Category("网页", 4, 7, {Q("w", "OP1")}), Category("图像", 4, 9, {Q("i", "OP2")})};
  Write(p);
  QuestionListHooks hooks;
  hooks.prepareWeb = [](const ExamQuestionItem&, const std::string&) { return false; };
  hooks.prepareImageEditor = [](const ExamQuestionItem&, const std::string&) { return false; };
  EXPECT_FALSE(Build(hooks));
  EXPECT_EQ(shown_, std::vector<std::string>({kMessageFavorites, kMessageImageEditor}));
}

TEST_F(QuestionListTest, UnreadablePaperShowsItsErrorAndFails) {
  foundation::CExamPaper empty;
  ASSERT_TRUE(empty.Open(kKey, "D:\\NOPE"));
  QuestionListHooks hooks;
  hooks.show = [this](const std::string& text, int seconds) {
    shown_.push_back(text);
    EXPECT_EQ(seconds, 10);
  };
  EXPECT_FALSE(BuildQuestionList(empty, hooks, &list_));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_FALSE(shown_[0].empty());
}

TEST(QuestionTexts, WorkFolderAndOptionCount) {
  struct {
    const char* z;
    const char* folder;
  } folders[] = {{"  Word  ", "Word"}, {"C:\\old => New ", "New"}, {"=>", ""}, {"a=>b=>c", "b=>c"}};
  for (auto& f : folders) EXPECT_EQ(WorkFolderOf(f.z), f.folder) << f.z;
  struct {
    const char* h;
    int count;
  } options[] = {{"", 0}, {"A\r\nB\r\nC", 3}, {"A\r\nB\r\nC\r\n", 3}, {"only", 1}, {"\r\n", 1}};
  for (auto& o : options) EXPECT_EQ(OptionCount(o.h), o.count) << o.h;
}

}  // namespace
}  // namespace velmora::examscreen
