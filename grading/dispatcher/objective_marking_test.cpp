// Objective marking over one fixture paper: every category type, the
// multiple-choice modes, section G, the fill-in answers of the ID string
// file with their normalisation, elective counts and the log lines.
#include <gtest/gtest.h>

#include <map>

#include "foundation/paper/paper_records.h"
#include "grading/dispatcher/dispatcher_testutil.h"

namespace quillon {
namespace {

using namespace quillon::test;
using velmora::test::PaperBlank;
using velmora::test::PaperCategory;
using velmora::test::PaperQuestion;

// The fixture is scrambled with this key and the dispatchers get the same one; the two must agree
// for any answer to be readable.
constexpr uint8_t kKey = 0x5A;

// The tag is built from the standard answer, so the first question's "TB" shows that an item took
// its tag from the right record.
PaperQuestion Q(const std::string& score, const std::string& standard, const std::string& given,
                const std::string& text = "", int32_t elective = 0) {
  PaperQuestion q;
  q.score = score;
  q.tag = "T" + standard;
  q.standard = standard;
  q.candidate = given;
  q.text = text;
  q.elective = elective;
  q.subIndex = 7;
  return q;
}

// The first string of each blank holds the tagged standard alternatives, the second what the
// candidate typed. The score is per blank.
PaperQuestion Blanks(const std::string& score, std::vector<PaperBlank> blanks, const std::string& text = "",
                     int32_t elective = 0) {
  PaperQuestion q;
  q.score = score;
  q.tag = "F";
  q.blanks = std::move(blanks);
  q.text = text;
  q.elective = elective;
  return q;
}

PaperCategory Category(const std::string& name, int32_t type, std::vector<PaperQuestion> questions) {
  PaperCategory c;
  c.name = name;
  c.type = type;
  // The kind is derived from the type, so the expected KindCode can be computed for each row.
  c.kind = 100 + type;
  // Differs from the sum of the questions in each category, so a total taken from this text
  // instead of the questions would be noticed.
  c.score = "99";
  c.questions = std::move(questions);
  return c;
}

// Mixed case, blanks and line breaks check that the mode is cleaned up before it is read. The
// weights add up to 4.
const char* const kPower = "题干\r\n&&X&&\r\n Power: A=1, B=1, C=2 \r\n";

// The fixture paper: one category of each objective type.
velmora::test::PaperDescription FixturePaper() {
  // The position of a category here is its index in the results, and type 4 is absent, so index
  // and type part from the fifth category on. Adding or moving a question means adjusting the
  // rows, the totals and the log texts below.
  return Paper({
      Category("单项选择题", 0,
               {Q("2", "B", "B"), Q("2", "C", "c"), Q("3", "A", "A", "题\r\n&&G&&\r\n 0.5 \r\n", 1), Q("2", "D", "")}),
      Category("多项选择题", 1,
               {Q("4", "ABC", "CBA"), Q("4", "aC", "AC"), Q("4", "AB", "ABD"),
                Q("6", "ABC", "AC", "&&X&&\r\naverage"), Q("6", "ABC", "AD", "&&X&&\r\nAVERAGE"),
                Q("8", "ABC", "C", kPower), Q("8", "ABC", "ABC", kPower, 1),
                Q("6", "ABC", "AB", "&&X&&\r\nPOWER:A=1,C=2"), Q("8", "ABCD", "AB", "&&X&&\r\nAVERAGE", 1)}),
      Category("选择填空题", 2, {Q("2", "AB", "AC", "", 1)}),
      Category("判断题", 3, {Q("4", "Y", "Y", "&&G&&\r\n2"), Q("25", "N", "Y", "&&G&&\r\n4.4")}),
      Category("填空题", 5,
               {Blanks("2", {{"[HL]abc[/HL][HL]ABD[/HL]", "abd"}, {"[HL]abc[/HL][HL]ABD[/HL]", "xyz"}}),
                Blanks("1", {{"[HL](1)[/HL]", "（１）"}, {" [HL] a,b [/HL] junk [HL]c[/HL]", " a ， b "}}),
                Blanks("1", {{"[HL]等等......[/HL]", "等等。。。。。。"}, {"[HL][/HL]", ""}}, "", 1),
                Blanks("2.5", {{"[HL]中文[/HL]", "中文"}}, "&&G&&\r\n2")}),
      Category("编程题填空", 6, {Blanks("3", {{"[HL]printf[/HL]", "PRINTF"}})}),
      Category("网络应用题", 7, {Blanks("3", {{"[HL]ping[/HL]", "tracert"}})}),
  });
}

struct CategoryResult {
  double total = 0.0, elective = 0.0;
  MarkResultSection section;
  std::vector<MarkResultItem> items;
  std::string log;
};

class ObjectiveMarkingTest : public ::testing::Test {
 protected:
  // The paper is written anew for each test, so one test may delete a file without disturbing the
  // others.
  void SetUp() override { env_.WritePaper(FixturePaper(), kKey); }

  // Marks every category of the paper in the exam folder.
  std::vector<CategoryResult> MarkPaper(int logMode) {
    const std::string exam = kExamFolder;
    platform::fs::File menu, paper;
    EXPECT_TRUE(menu.Open(exam + "\\SYSMenu.TTS", platform::fs::kAccessRead, platform::fs::kShareRead,
                          platform::fs::kOpenExisting));
    EXPECT_TRUE(paper.Open(exam + "\\KSSJ.TTS", platform::fs::kAccessRead, platform::fs::kShareRead,
                           platform::fs::kOpenExisting));
    uint8_t count[4] = {};
    menu.Read(count, 4);
    std::vector<CategoryResult> results;
    for (int32_t i = 0; i < foundation::ReadInt32(count); ++i) {
      uint8_t raw[foundation::kSysMenuRecordSize];
      menu.Read(raw, sizeof raw);
      // Only the leading part of a menu record is scrambled, and it must be restored before the
      // record is decoded, because offset and type are taken from it.
      foundation::ScrambleBytes(raw, foundation::kSysMenuScrambledBytes, kKey);
      const foundation::SysMenuRecord record = foundation::DecodeSysMenuRecord(raw);

      // A new dispatcher for each category keeps its log text and results apart from those of the
      // others.
      CMarkDispatcher d;
      d.m_PaperKey = kKey;
      d.m_LogMode = logMode;
      d.m_ExamFolder = exam;
      d.m_ListFilePath = exam + "\\hllstbin.Dat";
      // No log file is opened, so the lines are read from this plain text buffer, which
      // make_unique fills with zeros.
      d.m_pLogText = std::make_unique<char[]>(CMarkDispatcher::kLogTextSize);
      CategoryResult r;
      // A value that no category can earn: the zeros expected for categories without elective
      // points prove that MarkObjective resets it.
      r.elective = -1.0;
      r.total = d.MarkObjective(record.offset, paper, record.type, &r.elective, record.name, record);
      r.log = d.m_pLogText.get();
      std::vector<uint8_t> block(d.m_Results.data(), d.m_Results.data() + d.m_Results.size());
      r.section = DecodeSection(block.data());
      r.items = Items(block);
      results.push_back(std::move(r));
    }
    return results;
  }

  DispatcherEnv env_;
};

TEST_F(ObjectiveMarkingTest, TableOfQuestions) {
  const std::vector<CategoryResult> results = MarkPaper(0);
  ASSERT_EQ(results.size(), 7u);
  struct Row {
    size_t category, question;
    float full, score;
    int32_t elective;
  };
  // The partial scores follow from the rules: row {1, 3} is 6 / 3 * 2 = 4, row {1, 5} is 8 * 2 / 4
  // = 4, and row {1, 7} is 6 * 1 / 3 = 2, because B has no weight of its own.
  const std::vector<Row> rows = {
      // single choice: raw bytes, section G 0.5 of 3
      {0, 0, 2, 2, 0}, {0, 1, 2, 0, 0}, {0, 2, 1.5f, 1.5f, 1}, {0, 3, 2, 0, 0},
      // multiple choice: exact (order and case free), AVERAGE, POWER
      {1, 0, 4, 4, 0}, {1, 1, 4, 4, 0}, {1, 2, 4, 0, 0}, {1, 3, 6, 4, 0}, {1, 4, 6, 0, 0},
      {1, 5, 8, 4, 0}, {1, 6, 8, 8, 1}, {1, 7, 6, 2, 0}, {1, 8, 8, 4, 1},
      // choice fill-in: per blank
      {2, 0, 4, 2, 1},
      // true/false with section G: 2 × 4, and 4.4 × 25 cut to nine characters
      {3, 0, 8, 8, 0}, {3, 1, 110, 0, 0},
      // fill-in through the ID string file
      {4, 0, 4, 2, 0}, {4, 1, 2, 1, 0}, {4, 2, 2, 1, 1}, {4, 3, 5, 5, 0},
      {5, 0, 3, 3, 0}, {6, 0, 3, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("category " + std::to_string(row.category) + " question " + std::to_string(row.question));
    const std::vector<MarkResultItem>& items = results[row.category].items;
    ASSERT_LT(row.question, items.size());
    const MarkResultItem& item = items[row.question];
    EXPECT_EQ(item.Sequence, static_cast<int32_t>(row.question));
    EXPECT_FLOAT_EQ(item.FullScore, row.full);
    EXPECT_FLOAT_EQ(item.Score, row.score);
    EXPECT_EQ(item.TopicIndex, row.elective);
    // The kind comes from the menu record, so this also shows that each category was marked with
    // its own entry.
    EXPECT_EQ(item.KindCode, 100 + results[row.category].section.CategoryType);
  }
  const MarkResultItem& first = results[0].items[0];
  EXPECT_STREQ(first.Tag, "TB");
  EXPECT_STREQ(first.CategoryName, "单项选择题");
  EXPECT_EQ(first.SubIndex, 7);

  // Category totals, elective scores, and the section records.
  const std::vector<std::tuple<double, double, int32_t>> totals = {
      {3.5, 1.5, 4}, {30, 12, 9}, {2, 2, 1}, {8, 0, 2}, {9, 1, 4}, {3, 0, 1}, {0, 0, 1}};
  // Each entry holds total, elective part and item count. For multiple choice the total is 4 + 4 +
  // 4 + 4 + 8 + 2 + 4 = 30, of which the two elective questions bring 8 + 4 = 12.
  for (size_t c = 0; c < totals.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_NEAR(results[c].total, std::get<0>(totals[c]), 1e-5);
    EXPECT_NEAR(results[c].elective, std::get<1>(totals[c]), 1e-5);
    EXPECT_EQ(results[c].section.ItemCount, std::get<2>(totals[c]));
    EXPECT_EQ(results[c].items.size(), static_cast<size_t>(std::get<2>(totals[c])));
  }
}

TEST_F(ObjectiveMarkingTest, LogLines) {
  const std::vector<CategoryResult> results = MarkPaper(0);
  // The fourth question has no answer, and its line shows two blanks after the equals sign: one is
  // the stored answer byte, the other belongs to the line's layout.
  EXPECT_EQ(results[0].log,
            "单项选择题----------------------------------------------\r\n"
            "第1题\t答案=B \t学生=B \t正确\t得分： 2.00\t本题分值： 2.00\r\n"
            "第2题\t答案=C \t学生=c \t错误\t得分： 0.00\t本题分值： 2.00\r\n"
            "第3题\t答案=A \t学生=A \t正确\t得分： 1.50\t本题分值： 1.50\r\n"
            "第4题\t答案=D \t学生=  \t错误\t得分： 0.00\t本题分值： 2.00\r\n"
            "【单项选择题】总结....\r\n"
            "总题数（总空数）=4  总正确数=2  总得分= 3.50  选修正确数=1  选修得分= 1.50\r\n\r\n");
  const std::string& multiple = results[1].log;
  EXPECT_NE(multiple.find("第4题\t得分： 4.00\t本题分值： 6.00\t标准答案：ABC\t考生答案：AC\r\n"), std::string::npos);
  EXPECT_NE(multiple.find("第2题\t得分： 4.00\t本题分值： 4.00\t标准答案：AC\t考生答案：AC\r\n"), std::string::npos);
  // Three questions are fully right. Two elective questions earn points, but only one of them
  // earns its full score, so the elective count is 1 while the elective score is 12.
  EXPECT_NE(multiple.find("总题数（总空数）=9  总正确数=3  总得分=30.00  选修正确数=1  选修得分=12.00\r\n\r\n"),
            std::string::npos);
  EXPECT_EQ(results[2].log,
            "选择填空题----------------------------------------------\r\n"
            "第1题 第1空\t答案=A \t学生=A \t正确\t本题分值： 2.00\r\n"
            "第1题 第2空\t答案=B \t学生=C \t错误\t本题分值： 2.00\r\n"
            "【选择填空题】总结....\r\n"
            "总题数（总空数）=1  总正确数=1  总得分= 2.00  选修正确数=1  选修得分= 2.00\r\n\r\n");
  const std::string& fill = results[4].log;
  EXPECT_NE(fill.find("第1题 第1空\t分值 =  2.00\t 正确! \t正确答案 = ABD\t学生答案 = ABD\r\n"), std::string::npos);
  // The alternatives appear as written in the file, lower case included, while the candidate's
  // answer appears normalised.
  EXPECT_NE(fill.find("第1题 第2空\t分值 =  2.00\t 错误! \t正确答案 = abc 或 ABD\t学生答案 = XYZ\r\n"),
            std::string::npos);
  // The full-width brackets are converted and the full-width digit is not, so this answer stays
  // wrong.
  EXPECT_NE(fill.find("第2题 第1空\t分值 =  1.00\t 错误! \t正确答案 = (1)\t学生答案 = (１)\r\n"), std::string::npos);
  // Loose text between two alternatives does not disturb the first one, and blanks and the
  // full-width comma in the answer are evened out.
  EXPECT_NE(fill.find("第2题 第2空\t分值 =  1.00\t 正确! \t正确答案 = A,B\t学生答案 = A,B\r\n"), std::string::npos);
  EXPECT_NE(fill.find("第3题 第1空\t分值 =  1.00\t 正确! \t正确答案 = 等等……\t学生答案 = 等等……\r\n"),
            std::string::npos);
  // An empty answer must not earn the point of an empty alternative, although the two strings are
  // equal.
  EXPECT_NE(fill.find("第3题 第2空\t分值 =  1.00\t 错误! \t正确答案 = \t学生答案 = \r\n"), std::string::npos);
  // The length is in bytes: ten for the name, 46 dashes and two for the line break make 58.
  EXPECT_EQ(results[5].log.substr(0, 58), "编程题填空----------------------------------------------\r\n");
  EXPECT_NE(results[6].log.find("【网络应用题】总结....\r\n"), std::string::npos);
}

TEST_F(ObjectiveMarkingTest, LogModeThreeLeavesOutTheChoiceDetails) {
  const std::vector<CategoryResult> results = MarkPaper(3);
  // Single choice and true/false lose their question lines in this mode, leaving the header and
  // the short total.
  EXPECT_EQ(results[0].log, "单项选择题----------------------------------------------\r\n总得分= 3.50\r\n\r\n");
  EXPECT_EQ(results[3].log, "判断题----------------------------------------------\r\n总得分= 8.00\r\n\r\n");
  // The other categories keep their lines; only the summary goes.
  EXPECT_NE(results[1].log.find("第1题\t得分： 4.00"), std::string::npos);
  EXPECT_EQ(results[1].log.find("总题数"), std::string::npos);
  EXPECT_NE(results[4].log.find("第1题 第1空\t分值"), std::string::npos);
  // The log mode changes what is written, not what is earned.
  EXPECT_NEAR(results[1].total, 30, 1e-5);
}

TEST_F(ObjectiveMarkingTest, MissingListFileLeavesTheBlanksUnscored) {
  std::filesystem::remove(env_.exam() / "hllstbin.Dat");
  const std::vector<CategoryResult> results = MarkPaper(0);
  EXPECT_EQ(results[4].total, 0.0);
  ASSERT_EQ(results[4].items.size(), 4u);
  // Two blanks of 2 points each: the full score is still reported although nothing could be
  // marked.
  EXPECT_FLOAT_EQ(results[4].items[0].FullScore, 4);
  EXPECT_EQ(results[4].items[0].Score, 0.0f);
  // Each blank leaves a line with nothing after the tab, so the log still shows that it was
  // visited.
  EXPECT_NE(results[4].log.find("第1题 第1空\t\r\n第1题 第2空\t\r\n第2题 第1空\t\r\n"), std::string::npos);
  EXPECT_TRUE(env_.sink().boxes().empty());
}

TEST_F(ObjectiveMarkingTest, SectionGRewritesTheScoreText) {
  // 4.4 × 25 = 110.000000 keeps nine characters; 0.5 × 4 gives 2.000000.
  const std::vector<CategoryResult> results = MarkPaper(0);
  // The record keeps the value as cut text, and the log prints it again with two decimals. The
  // answer is wrong, so only the question's full score shows the scaling.
  EXPECT_NE(results[3].log.find("第2题\t答案=N \t学生=Y \t错误\t得分： 0.00\t本题分值：110.00\r\n"), std::string::npos);
}

TEST(ObjectiveHelpers, NormalizeAnswerText) {
  // Seven full-width stops give an ellipsis and one dot, because six converted dots are joined and
  // the seventh is left over. The cases with full-width digits and letters make sure that these
  // stay as typed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {" a b c ", "ABC"},
      {"（＜，！＞。＊＠＝＋％＿－；＾／：＆）“＄｛”＃｝‘｀［’～］？＼", "(<,!>.*@=+%_-;^/:&)\"${\"#}'`['~]?\\"},
      {"。。。。。。。", "……."},
      {"（１）", "(１)"},
      {"中文ａｂ", "中文ａｂ"},
      {"x......y", "X……Y"},
  };
  CMarkDispatcher d;
  for (const auto& [in, out] : cases) {
    std::string text = in;
    d.NormalizeAnswerText(text);
    EXPECT_EQ(text, out) << in;
  }
  // A trail byte and the next lead byte are never read as one character:
  // 0x81 0xA3 is one character, and "（" would be 0xA3 0xA8.
  std::string tricky = "\x81\xA3\xA8";
  d.NormalizeAnswerText(tricky);
  EXPECT_EQ(tricky, "\x81\xA3\xA8");
}

TEST(ObjectiveHelpers, LettersToBits) {
  CMarkDispatcher d;
  // Case does not matter, and z reaches the highest bit in use, 25.
  EXPECT_EQ(d.LettersToBits("aCz"), (1 << 0) | (1 << 2) | (1 << 25));
  // The second A adds nothing, and the digit and the dash are passed over.
  EXPECT_EQ(d.LettersToBits("CA1-A"), (1 << 0) | (1 << 2));
  EXPECT_EQ(d.LettersToBits(""), 0);
}

}  // namespace
}  // namespace quillon
