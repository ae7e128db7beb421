/*
 * Writes small paper folders with the fixture writer, reads and changes them through CExamPaper,
 * and compares results, last error texts and raw file bytes. Each test starts from a fresh folder
 * on drive D: and a reader opened with the matching key. Since the reader caches nothing, a test
 * may patch, cut or delete SysMenu.tts and KSSJ.TTS behind its back and see the effect at the next
 * call. Expected error texts are compared whole, so a changed character in one of them fails here.
 * Many tests address categories by their position in the shared paper, so its order is part of the
 * expectations.
 */
#include "foundation/paper/exam_paper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/fs/fs.h"
#include "tests/fixtures/paper/paper_fixture.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

using velmora::test::PaperBlank;
using velmora::test::PaperCategory;
using velmora::test::PaperDescription;
using velmora::test::PaperQuestion;

// The texts, answer bytes and head of the files are XORed with this byte: an answer 'B' (0x42) is
// stored as 0x18. Counts, offsets and types are stored plain, which is why the tests can patch
// them without the key.
constexpr uint8_t kKey = 0x5A;
// Names the same directory as native_ in the fixture, but as the reader sees it; the two must
// change together. It is written without the closing "\" because one test checks when the reader
// adds it.
const std::string kFolder = "D:\\KS";

// With standard and candidate left empty, the question counts as unanswered: its ten candidate
// bytes read back as blanks. The fill-in questions get their slots through the blanks member,
// which callers set on the result.
PaperQuestion Question(std::string text, std::string score, std::string tag, std::string standard = "",
                       std::string candidate = "") {
  PaperQuestion q;
  q.text = std::move(text);
  q.score = std::move(score);
  q.tag = std::move(tag);
  q.standard = std::move(standard);
  q.candidate = std::move(candidate);
  return q;
}

// The categories are addressed by position all over the tests: 0 to 2 are the choice lists (types
// 0, 1, 3), 3 and 4 the operation blocks (type 4, subKind 2 and 1), 5 and 6 the fill-in lists
// (types 5 and 2). Index 7 equals the count and so stands for "no category". Inserting or
// reordering a category shifts these indexes; append instead, and then adjust the counts and the
// cases that use 7 and 8.
PaperDescription TestPaper() {
  PaperDescription p;
  p.candidateId = "2010010001";
  p.examFlag = "0123456789012345678";
  p.paperNumber = 7;
  // The first question has a section G and no answer, the second an answer 'C' and no section G,
  // so one list serves both sides of the score and answer checks.
  p.categories.push_back({"单项选择题",
                          0,
                          0,
                          "6",
                          {Question("题目一\r\nA. x  B. y&&G&&\r\n1.5", "2", "DX0001", "B"),
                           Question("题目二", "2", "DX0002", "C", "C")}});
  p.categories.push_back({"多项选择题", 1, 0, "4", {Question("多选&&X&&\r\nAVERAGE", "4", "DD0001", "ABD", "AB")}});
  p.categories.push_back({"判断题", 3, 0, "1", {Question("判断", "1", "PD0001", "A")}});
  // A single '&' at the start of section D checks that it is taken as text; the section has to run
  // on to the "&&G&&" marker. The factor 0.5 makes the score text 10 read as 5.00.
  PaperQuestion word = Question("做题要求&&D&&\r\n&5 rule line\r\n&&G&&\r\n0.5", "10", "WD0001");
  word.topicIndex = 3;
  word.subIndex = 1;
  p.categories.push_back({"Word操作题", 4, 2, "", {word}});
  // subKind 1 selects the typing reader, which shows the text whole, marker included, yet still
  // finds section G for the score: 8 times 2 gives 16.00.
  p.categories.push_back({"汉字输入", 4, 1, "", {Question("打字文本&&G&&\r\n2", "8", "HZ0001")}});
  // Both blanks lack a candidate mark, so this question reads as not answered even though the
  // first one is given an answer text.
  PaperQuestion fill = Question("填空", "2", "TK0001");
  fill.blanks = {PaperBlank{"[HL]CPU[/HL]", "cpu"}, PaperBlank{"[HL]内存[/HL]", ""}};
  p.categories.push_back({"填空题", 5, 0, "4", {fill}});
  // Two slots, the first holding 'A' and the second a blank: one letter is enough for the question
  // to count as answered.
  p.categories.push_back({"选择填空题", 2, 0, "2", {Question("选择填空", "1", "XT0001", "AB", "A ")}});
  return p;
}

class ExamPaperTest : public ::testing::Test {
 public:  // the damage table reaches in through the fixture
  // A failed ASSERT here keeps the test body from running, so the tests may rely on a complete
  // folder and a reader with folder and key set.
  void SetUp() override {
    native_ = root_.drive('D') / "KS";
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(TestPaper(), kKey, native_, &error)) << error;
    ASSERT_TRUE(paper_.Open(kKey, kFolder));
  }

  // Gives the bytes as stored, still scrambled, and goes past CExamPaper so that a fault in the
  // reader cannot hide itself.
  std::string Bytes(const char* name) const { return velmora::test::ReadFile(native_ / name); }
  // Overwrites four bytes with a plain integer and keeps the file's size. The position is not
  // checked: at + 4 must not exceed the file's length, so patch before cutting a file short.
  void Patch(const char* name, size_t at, int32_t value) {
    std::string data = Bytes(name);
    WriteInt32(reinterpret_cast<uint8_t*>(&data[at]), value);
    velmora::test::WriteFile(native_ / name, data);
  }
  // Offset of a category's block in KSSJ.TTS, as SysMenu.tts records it.
  int32_t BlockOffset(int category) const {
    // The block offset lies 40 bytes into a category's record, as a plain integer; the type, which
    // the damage table patches, lies at 32. Category must be below the number of records, as
    // nothing here checks the range.
    std::string s = Bytes("SysMenu.tts");
    return ReadInt32(reinterpret_cast<const uint8_t*>(s.data()) + SysMenuRecordOffset(category) + 40);
  }
  // Meant for list categories, whose block is a question count followed by the records. Within a
  // record the tests use the text offset at 0, the text length at 4, the slot count at 8 and the
  // first candidate byte at 20. An operation block has no such records; its text length stands at
  // the block offset itself.
  size_t RecordAt(int category, int question) const {
    return static_cast<size_t>(QuestionRecordOffset(BlockOffset(category), question));
  }

  velmora::test::TempRoot root_;
  std::filesystem::path native_;
  CExamPaper paper_;
};

// The folder is stored before the key is looked at, so the two failures leave different states
// behind, and the checks after each one pin that order.
TEST_F(ExamPaperTest, OpenChecksFolderThenKey) {
  CExamPaper p;
  // A valid key does not help: the empty folder fails first, without a text, and the key stays
  // unset.
  EXPECT_FALSE(p.Open(kKey, ""));
  EXPECT_EQ(p.GetLastErrorText(), "");
  EXPECT_FALSE(p.keySet());
  // Here the folder is already stored when the key is refused, so folder() has changed although
  // Open returned false.
  EXPECT_FALSE(p.Open(0, kFolder));
  EXPECT_EQ(p.GetLastErrorText(), "key is 0 in GetKey");
  EXPECT_EQ(p.folder(), kFolder);
  EXPECT_FALSE(p.keySet());
  // Just the low byte counts: 0x1234 becomes 0x34. That is not the key the files were written
  // with, but the category count is stored plain and can still be read.
  EXPECT_TRUE(p.Open(0x1234, kFolder));
  EXPECT_EQ(p.key(), 0x34);
  int count = 0;
  EXPECT_TRUE(p.GetSysmenuCount(&count));
  EXPECT_EQ(p.folder(), kFolder + "\\");  // gains its "\" at the first file access
}

// Checks the three kinds of count against each other: categories, questions per category, and the
// total over the paper.
TEST_F(ExamPaperTest, CategoriesAndCounts) {
  int count = 0;
  ASSERT_TRUE(paper_.GetSysmenuCount(&count));
  EXPECT_EQ(count, 7);
  SysMenuRecord r;
  ASSERT_TRUE(paper_.GetSysmenu(3, &r));
  EXPECT_STREQ(r.name, "Word操作题");
  EXPECT_EQ(r.type, 4);
  EXPECT_EQ(r.subKind, 2);
  // Compares the reader's offset with the one taken straight from the file, which also shows that
  // BlockOffset, used by the tests that damage files, looks at the right field.
  EXPECT_EQ(r.offset, BlockOffset(3));
  ASSERT_TRUE(paper_.GetSysmenu(7, &r));  // equal to the count: no category
  EXPECT_EQ(r.type, -1);
  EXPECT_EQ(paper_.GetCZTCount(), 2);

  // In category order. The operation categories 3 and 4 give 1 each without holding a list, and
  // the sum 2+1+1+1+1+1+1 is the total of 8 expected below.
  const int expected[] = {2, 1, 1, 1, 1, 1, 1};
  for (int i = 0; i < 7; ++i) {
    // Starts at a value no count can have, so a call that succeeds without storing anything is
    // caught.
    int n = -1;
    EXPECT_TRUE(paper_.GetQuestionCount(i, &n)) << i;
    EXPECT_EQ(n, expected[i]) << i;
  }
  int total = 0;
  ASSERT_TRUE(paper_.GetQuizTotalCount(&total));
  EXPECT_EQ(total, 8);  // fill-in lists count too
}

TEST_F(ExamPaperTest, AnsweredQuestions) {
  int done = -1;
  ASSERT_TRUE(paper_.CheckQuestionHaveDone(0, 0, &done));
  EXPECT_EQ(done, 0);
  ASSERT_TRUE(paper_.CheckQuestionHaveDone(0, 1, &done));
  EXPECT_EQ(done, 1);
  ASSERT_TRUE(paper_.CheckQuestionHaveDone(1, 0, &done));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(0), 1);
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(1), 1);
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(2), 0);
  // Three results that look alike but differ: an operation category gives -1, index 7 gives -1
  // because it reads as a category of type -1, and index 8 lies past that and is a failure, which
  // gives 0.
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(3), -1);
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(7), -1);
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(8), 0);

  // An operation question is "done" without KSSJ.TTS being looked at.
  std::filesystem::remove(native_ / "KSSJ.TTS");
  ASSERT_TRUE(paper_.CheckQuestionHaveDone(3, 0, &done));
  EXPECT_EQ(done, 2);
}

// A block may claim more questions than the file holds: what is there is
// counted and the missing records read as unanswered, without a failure.
TEST_F(ExamPaperTest, DoneCountSkipsRecordsPastTheEnd) {
  struct Case {
    const char* name;
    int32_t count;      // the block's question count as patched
    // RecordAt(0, keepQuestions) is the offset of the first record dropped, so the file ends there
    // plus extraBytes. With 1 and 100, the second record keeps its first 100 bytes; its answer 'C'
    // at byte 20 is among them and counts. With 1 and 5 the answer is gone, and the first question
    // has none, so 0 is expected.
    int keepQuestions;  // the file ends after this many whole records of category 0
    int extraBytes;     // ... and this many bytes of the next record
    int expected;
  } cases[] = {
      {"three claimed, two held, one answered", 3, 2, 0, 1},
      {"a huge count over two records", INT32_MAX, 2, 0, 1},
      {"second record cut after its first answer slot", 2, 1, 100, 1},
      {"second record cut inside its slot count", 2, 1, 5, 0},
      {"no record at all", 3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The folder is written anew for each case because the one before left KSSJ.TTS short and its
    // count patched.
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(TestPaper(), kKey, native_, &error)) << error;
    // The count has to be patched while the file is whole; it lies in front of the first record,
    // so it survives even the case that keeps no record.
    Patch("KSSJ.TTS", BlockOffset(0), c.count);
    std::string kssj = Bytes("KSSJ.TTS");
    velmora::test::WriteFile(native_ / "KSSJ.TTS", kssj.substr(0, RecordAt(0, c.keepQuestions) + c.extraBytes));
    // The return value 0 means both "none answered" and "failed". An unchanged last error is what
    // tells the two apart, most of all for the case without any record.
    std::string before = paper_.GetLastErrorText();
    EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(0), c.expected) << c.name;
    EXPECT_EQ(paper_.GetLastErrorText(), before) << c.name;
  }
}

// One row covers a question's three readers. The display text stops at the first "&&X&&" marker; a
// section starts behind its marker and that line's "\r\n" and runs to the next marker or the end,
// keeping its own line end. So the Word text gives "&5 rule line\r\n" for D. A key that does not
// occur succeeds with an empty text.
TEST_F(ExamPaperTest, TextsSectionsAndTags) {
  struct Case {
    int category, question;
    const char* display;
    char key;
    const char* section;
    const char* tag;
  } cases[] = {
      {0, 0, "题目一\r\nA. x  B. y", 'G', "1.5", "DX0001"},
      {0, 1, "题目二", 'G', "", "DX0002"},
      {1, 0, "多选", 'X', "AVERAGE", "DD0001"},
      {3, 0, "做题要求", 'D', "&5 rule line\r\n", "WD0001"},
      {3, 0, "做题要求", 'Z', "", "WD0001"},
      {4, 0, "打字文本&&G&&\r\n2", 'G', "2", "HZ0001"},  // typing texts are shown whole
  };
  for (const auto& c : cases) {
    std::string display, section, tag;
    EXPECT_TRUE(paper_.GetQuestion_Rtf(c.category, c.question, &display));
    EXPECT_EQ(display, c.display);
    EXPECT_TRUE(paper_.GetQuestion_Info(c.category, c.question, c.key, &section));
    EXPECT_EQ(section, c.section);
    EXPECT_TRUE(paper_.GetQuestion_Info(c.category, c.question, &tag));
    EXPECT_EQ(tag, c.tag);
  }
}

// Fill-in lists (choice fill-in, fill-in) are read like the other lists,
// so that a paper holding them can be listed and shown; their answers are
// not letters, and they show no score text.
TEST_F(ExamPaperTest, FillInListsAreReadLikeOtherLists) {
  PaperDescription p = TestPaper();
  // Puts two sections behind the display text, and quotes and angle brackets in the first, to
  // check that D ends at the "&&Z&&" marker and comes back unaltered.
  p.categories[5].questions[0].text = "计算机的核心部件是____。&&D&&\r\n<控件驱动 类型=\"填空\"/>\r\n&&Z&&\r\nTK";
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, native_, &error)) << error;
  struct Case {
    int category;
    const char* display;
    char key;
    const char* section;
    const char* tag;
    int done;
  } cases[] = {
      {5, "计算机的核心部件是____。", 'D', "<控件驱动 类型=\"填空\"/>\r\n", "TK0001", 0},
      {5, "计算机的核心部件是____。", 'Z', "TK", "TK0001", 0},
      {6, "选择填空", 'D', "", "XT0001", 1},  // its first blank holds a letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    std::string display, section, tag;
    int done = -1;
    EXPECT_TRUE(paper_.GetQuestion_Rtf(c.category, 0, &display)) << paper_.GetLastErrorText();
    EXPECT_EQ(display, c.display);
    EXPECT_TRUE(paper_.GetQuestion_Info(c.category, 0, c.key, &section));
    EXPECT_EQ(section, c.section);
    EXPECT_TRUE(paper_.GetQuestion_Info(c.category, 0, &tag));
    EXPECT_EQ(tag, c.tag);
    EXPECT_TRUE(paper_.CheckQuestionHaveDone(c.category, 0, &done));
    EXPECT_EQ(done, c.done);
  }
  // The list has one question, so index 1 is the first one outside it; the list reader has to
  // refuse it by name, as it does for choice lists. The string error merely serves as the output
  // here.
  EXPECT_FALSE(paper_.GetQuestion_Rtf(5, 1, &error));
  EXPECT_EQ(paper_.GetLastErrorText(), "试卷文件不匹配！in ReadQuestionData(3..)");
  // Reading is where the likeness to other lists ends: the choice methods refuse types 5 and 2,
  // and the done count gives -1, not 0, so a caller can tell "not a choice list" from "nothing
  // answered".
  for (int category : {5, 6}) {
    std::string letters;
    EXPECT_FALSE(paper_.GetChoiceQuizRMark(category, 0, &letters));
    EXPECT_EQ(paper_.GetLastErrorText(), "试卷文件损坏无法读取试题类型 in GetQuestion_Info");
    EXPECT_FALSE(paper_.GetChoiceQuizResult(category, 0, &letters));
    EXPECT_FALSE(paper_.SetChoiceQuizResult(category, 0, "A"));
    EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(category), -1);
  }
}

// Builds its own paper of two operation categories, because the case needs a "&&" that starts no
// marker. The output starts as "unchanged" so that the empty result is seen to be stored rather
// than left over.
TEST_F(ExamPaperTest, OperationDisplayTextCutAtTheFirstMarker) {
  PaperDescription p;
  PaperQuestion q = Question("a&&bcdefgh", "1", "T");
  p.categories.push_back({"x", 4, 2, "", {q}});
  q.text = "no markers";
  p.categories.push_back({"y", 4, 2, "", {q}});
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, native_, &error)) << error;
  std::string display = "unchanged";
  ASSERT_TRUE(paper_.GetQuestion_Rtf(0, 0, &display));
  EXPECT_EQ(display, "");  // "&&" that is neither a marker nor near the end
  ASSERT_TRUE(paper_.GetQuestion_Rtf(1, 0, &display));
  EXPECT_EQ(display, "no markers");
}

TEST_F(ExamPaperTest, AnswerLetters) {
  std::string letters;
  // This question was written without an answer; its ten candidate bytes are blanks, not NULs, and
  // therefore all appear in the result.
  ASSERT_TRUE(paper_.GetChoiceQuizResult(0, 0, &letters));
  EXPECT_EQ(letters, std::string(10, ' '));
  std::string before = Bytes("KSSJ.TTS");
  // Setting fewer than ten letters touches just as many bytes. The file is compared whole: the one
  // expected byte ('B' ^ 0x5A = 0x18) is put back to its old value, after which both copies must
  // be equal.
  ASSERT_TRUE(paper_.SetChoiceQuizResult(0, 0, "B"));
  std::string after = Bytes("KSSJ.TTS");
  size_t slot0 = RecordAt(0, 0) + 20;
  EXPECT_EQ(static_cast<uint8_t>(after[slot0]), 'B' ^ kKey);
  after[slot0] = before[slot0];
  EXPECT_EQ(after, before);  // nothing else changed

  // The getter appends, so a caller who wants the answer alone has to clear the string first: "x"
  // plus ten bytes makes eleven characters here.
  letters = "x";
  ASSERT_TRUE(paper_.GetChoiceQuizResult(0, 0, &letters));
  EXPECT_EQ(letters, "xB" + std::string(9, ' '));  // appended, not replaced
  int done = 0;
  ASSERT_TRUE(paper_.CheckQuestionHaveDone(0, 0, &done));
  EXPECT_EQ(done, 1);
  // The new answer joins the 'C' that the fixture stored in the second question, hence 2.
  EXPECT_EQ(paper_.GetObjectiveQuizDoneCount(0), 2);

  ASSERT_TRUE(paper_.SetChoiceQuizResult(1, 0, "Y Y Y Y Y Y"));  // eleven letters: ten are kept
  // The inner assignment empties the string and yields it again for the address; without it the
  // result would follow the letters of the call before.
  ASSERT_TRUE(paper_.GetChoiceQuizResult(1, 0, &(letters = "")));
  EXPECT_EQ(letters, "Y Y Y Y Y ");

  // A NUL letter appends nothing.
  ASSERT_TRUE(paper_.SetChoiceQuizResult(2, 0, std::string("\0Z", 2)));
  // The length 2 is given when the text is built, since a NUL would otherwise end it. Slot 0 then
  // holds 0 and is left out, slot 1 holds 'Z' and slots 2 to 9 their blanks: nine characters, so
  // positions in the result need not match the slots.
  ASSERT_TRUE(paper_.GetChoiceQuizResult(2, 0, &(letters = "")));
  EXPECT_EQ(letters, "Z" + std::string(8, ' '));

  // Taken before the two calls, because an operation category fails here without leaving a text,
  // and the older one must stay in place.
  std::string last = paper_.GetLastErrorText();
  EXPECT_FALSE(paper_.SetChoiceQuizResult(3, 0, "A"));  // operation: false without a text
  EXPECT_FALSE(paper_.GetChoiceQuizResult(3, 0, &letters));
  EXPECT_EQ(paper_.GetLastErrorText(), last);
}

TEST_F(ExamPaperTest, ScoreTexts) {
  std::string score;
  ASSERT_TRUE(paper_.GetChoiceQuizRMark(0, 0, &score));
  EXPECT_EQ(score, " 3.00");
  ASSERT_TRUE(paper_.GetChoiceQuizRMark(0, 1, &score));
  EXPECT_EQ(score, "2");
  ASSERT_TRUE(paper_.GetChoiceQuizRMark(3, 0, &score));
  EXPECT_EQ(score, " 5.00");
  ASSERT_TRUE(paper_.GetChoiceQuizRMark(4, 0, &score));
  EXPECT_EQ(score, "16.00");
  EXPECT_FALSE(paper_.GetChoiceQuizRMark(5, 0, &score));
  EXPECT_EQ(paper_.GetLastErrorText(), "试卷文件损坏无法读取试题类型 in GetQuestion_Info");
}

// A fill-in question's full score as the marking counts it: one blank's
// score text, times section G (blanks inside it ignored, the product kept
// to nine characters), times the slot count (at most ten).
TEST_F(ExamPaperTest, FillInScoreTexts) {
  // Each blank makes one slot, so the last argument is the factor that the score of one blank is
  // multiplied by.
  auto fill = [](std::string text, std::string score, int blanks) {
    PaperQuestion q = Question(std::move(text), std::move(score), "TK");
    q.blanks.assign(static_cast<size_t>(blanks), PaperBlank{"[HL]x[/HL]", ""});
    return q;
  };
  // The slot count is overridden after the blank is set, giving a record that has a blank but
  // claims none.
  PaperQuestion noSlots = fill("t", "2", 1);
  noSlots.slotCount = 0;
  PaperDescription p;
  // The rows below address this paper by position: category 0 holds the eight variants of type 5
  // as questions 0 to 7, so question 8 is out of range; 1 to 3 are the other fill-in types 2, 6
  // and 7; 4 and 5 are types to be refused; 6 equals the count and is no category.
  p.categories = {
      {"填空题", 5, 0, "", {fill("t", "2", 3), fill("t&&G&&\r\n1.5", "2", 1), fill("t&&G&&\r\n 1 .5 \r\n", "4", 2),
                            fill("t&&G&&\r\n1", "123456.789", 1), noSlots, fill("t", "abc", 1), fill("t", "", 1),
                            fill("t&&G&&\r\nx", "2", 1)}},
      {"选择填空题", 2, 0, "", {Question("t", "1.5", "XT", "ABCD")}},
      {"编程题填空", 6, 0, "", {fill("t", "0.5", 2)}},
      {"网络应用题", 7, 0, "", {fill("t", "10", 1)}},
      {"单项选择题", 0, 0, "", {Question("t", "2", "DX", "A")}},
      {"Word操作题", 4, 2, "", {Question("t", "10", "WD")}},
  };
  std::string error;
  ASSERT_TRUE(velmora::test::WritePaperFolder(p, kKey, native_, &error)) << error;

  // A worked row: a score of 4, G read as 1.5 with its blanks skipped, and two slots give 4 x 1.5
  // x 2 = 12.00. For 123456.789 with G 1 the product text is cut to nine characters, "123456.78";
  // rounding to two decimals would end in 79, so the row tells cutting from rounding.
  struct Case {
    const char* name;
    int category, question;
    const char* score;  // nullptr: fails with text
    const char* text;
  } cases[] = {
      {"three blanks of 2", 0, 0, " 6.00", nullptr},
      {"one blank of 2, G 1.5", 0, 1, " 3.00", nullptr},
      {"two blanks of 4, G 1.5 written with blanks", 0, 2, "12.00", nullptr},
      {"scaled score cut to nine characters", 0, 3, "123456.78", nullptr},
      {"choice fill-in, four slots of 1.5", 1, 0, " 6.00", nullptr},
      {"programming fill-in, two blanks of 0.5", 2, 0, " 1.00", nullptr},
      {"network application, one blank of 10", 3, 0, "10.00", nullptr},
      {"slot count 0", 0, 4, nullptr, "试题空数错误！in GetFillInQuizRMark"},
      {"score text not a number", 0, 5, nullptr, "试题分值错误！in GetFillInQuizRMark"},
      {"empty score text", 0, 6, nullptr, "试题分值错误！in GetFillInQuizRMark"},
      {"G not a number", 0, 7, nullptr, "试题分值系数错误！in GetFillInQuizRMark"},
      {"question beyond the list", 0, 8, nullptr, "调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info"},
      {"single choice", 4, 0, nullptr, "试卷文件损坏无法读取试题类型！in GetFillInQuizRMark"},
      {"operation question", 5, 0, nullptr, "试卷文件损坏无法读取试题类型！in GetFillInQuizRMark"},
      {"no category", 6, 0, nullptr, "指定的试题不存在！in GetFillInQuizRMark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checks that a failure leaves the caller's string as it was; nothing half computed may reach
    // it.
    std::string score = "unchanged";
    EXPECT_EQ(paper_.GetFillInQuizRMark(c.category, c.question, &score), c.score != nullptr);
    EXPECT_EQ(score, c.score ? c.score : "unchanged");
    // The text is compared for failing rows alone, as success does not clear what an earlier row
    // left.
    if (c.text) EXPECT_EQ(paper_.GetLastErrorText(), c.text);
  }
  // The choice reader still refuses fill-in lists; it serves the others.
  for (int category : {0, 1, 2, 3}) EXPECT_FALSE(paper_.GetChoiceQuizRMark(category, 0, &error)) << category;
  ASSERT_TRUE(paper_.GetChoiceQuizRMark(4, 0, &error));
  EXPECT_EQ(error, "2");

  // A slot count beyond the ten slots counts ten, as in the marking.
  std::string kssj = Bytes("KSSJ.TTS");
  // Raises the slot count of a question scored 2 per blank to 200, far beyond the slots a record
  // has. The result is 2 x 10 = 20.00, not 400.00, so the limit is applied and not reported as a
  // failure.
  kssj[RecordAt(0, 0) + 8] = static_cast<char>(200);
  velmora::test::WriteFile(native_ / "KSSJ.TTS", kssj);
  std::string score;
  ASSERT_TRUE(paper_.GetFillInQuizRMark(0, 0, &score));
  EXPECT_EQ(score, "20.00");
}

// Unlike the question texts, which can be read without a key, the head is refused in both
// directions when none is set.
TEST_F(ExamPaperTest, HeadRecord) {
  KSHEAD head;
  // Fills the record with a visible pattern, so that a refused read which still wrote into it
  // would be noticed.
  std::memset(&head, 'q', sizeof head);
  CExamPaper noKey;
  noKey.SetFolder(kFolder);
  EXPECT_FALSE(noKey.GetKSHEAD(&head));
  EXPECT_EQ(noKey.GetLastErrorText(), "No iXor Code");
  EXPECT_EQ(head.candidateId[0], 'q');  // untouched
  std::string before = Bytes("KSSJ.TTS");
  EXPECT_FALSE(noKey.SetKSHEAD(head));
  EXPECT_EQ(Bytes("KSSJ.TTS"), before);

  ASSERT_TRUE(paper_.GetKSHEAD(&head));
  EXPECT_STREQ(head.candidateId, "2010010001");
  EXPECT_STREQ(head.examFlag, "0123456789012345678");
  EXPECT_EQ(head.paperNumber, 7);

  // Both records start zeroed: the comparison at the end covers their whole memory, including the
  // bytes behind each text's terminating NUL.
  KSHEAD written{};
  std::strcpy(written.candidateId, "2010010099");
  std::strcpy(written.examFlag, "9876543210987654321");
  written.paperNumber = -3;
  ASSERT_TRUE(paper_.SetKSHEAD(written));
  std::string after = Bytes("KSSJ.TTS");
  uint8_t raw[kKsHeadSize];
  EncodeKsHead(written, raw);
  // The whole head is scrambled, paperNumber included, unlike the plain counts and offsets
  // elsewhere. The loop compares against the encoded record byte by byte, and the check after it
  // makes sure that nothing behind the head moved.
  for (size_t i = 0; i < kKsHeadSize; ++i) EXPECT_EQ(static_cast<uint8_t>(after[i]), raw[i] ^ kKey) << i;
  EXPECT_EQ(after.substr(kKsHeadSize), before.substr(kKsHeadSize));
  KSHEAD read{};
  ASSERT_TRUE(paper_.GetKSHEAD(&read));
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);
}

// Every method, with the text it leaves, on a paper folder in some state.
struct FailureCase {
  // A call counts as failed when it returns false. Methods that return a number are wrapped with
  // "!= 0", so their failure value 0 fits the same form.
  const char* name;
  std::function<bool(CExamPaper&)> call;
  const char* text;
};

// The cases run in order on one reader, and each must leave exactly its own text as the last
// error.
void ExpectFailures(CExamPaper& paper, const std::vector<FailureCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_FALSE(c.call(paper)) << c.name;
    EXPECT_EQ(paper.GetLastErrorText(), c.text) << c.name;
  }
}

// Outputs for calls whose results do not matter. Being at namespace scope, they can be used by
// lambdas that capture nothing, in this table and in the later ones.
int Int;
std::string Text;
SysMenuRecord Record;
KSHEAD Head;

// The folder is intact; just the indexes are wrong. Index 7 passes GetSysmenu with type -1 and is
// refused by the method itself, while 8 and -1 are refused by GetSysmenu. For a bad question the
// section getter replaces the reader's text with its own, whereas the tag getter leaves the text
// of the reader, "(4..)".
TEST_F(ExamPaperTest, FailureTextsForMissingCategories) {
  ExpectFailures(
      paper_,
      {
          {"GetSysmenu past count", [](CExamPaper& p) { return p.GetSysmenu(8, &Record); },
           "试题号传入错误无法显示试题内容！in GetSysmenu"},
          {"GetSysmenu negative", [](CExamPaper& p) { return p.GetSysmenu(-1, &Record); },
           "试题号传入错误无法显示试题内容！in GetSysmenu"},
          {"GetQuestionCount -1", [](CExamPaper& p) { return p.GetQuestionCount(7, &Int); },
           "指定的试题不存在！in GetQuestionCount"},
          {"CheckQuestionHaveDone -1", [](CExamPaper& p) { return p.CheckQuestionHaveDone(7, 0, &Int); },
           "指定的试题不存在！in CheckQuestionHaveDone"},
          {"CheckQuestionHaveDone bad question", [](CExamPaper& p) { return p.CheckQuestionHaveDone(0, 2, &Int); },
           "Out Range of Scroll . in CheckQuestionHaveDone"},
          {"GetQuestion_Rtf -1", [](CExamPaper& p) { return p.GetQuestion_Rtf(7, 0, &Text); },
           "指定的试题不存在！in GetQuestion_Rtf"},
          {"GetQuestion_Rtf bad question", [](CExamPaper& p) { return p.GetQuestion_Rtf(0, -1, &Text); },
           "试卷文件不匹配！in ReadQuestionData(3..)"},
          {"GetQuestion_Info -1", [](CExamPaper& p) { return p.GetQuestion_Info(7, 0, 'D', &Text); },
           "指定的试题不存在 in GetQuestion_Info"},
          {"GetQuestion_Info bad question", [](CExamPaper& p) { return p.GetQuestion_Info(0, 5, 'D', &Text); },
           "调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info"},
          {"tag -1", [](CExamPaper& p) { return p.GetQuestion_Info(7, 0, &Text); },
           "指定的试题不存在 in GetQuestion_Info"},
          {"tag bad question", [](CExamPaper& p) { return p.GetQuestion_Info(0, 9, &Text); },
           "试卷文件不匹配！in ReadQuestionData(4..)"},
          {"GetChoiceQuizResult -1", [](CExamPaper& p) { return p.GetChoiceQuizResult(7, 0, &Text); },
           "指定的试题不存在！in GetChoiceQuizResult"},
          {"GetChoiceQuizResult type 5", [](CExamPaper& p) { return p.GetChoiceQuizResult(5, 0, &Text); },
           "试卷文件损坏无法读取试题类型！in GetChoiceQuizResult"},
          {"SetChoiceQuizResult bad question", [](CExamPaper& p) { return p.SetChoiceQuizResult(0, 2, "A"); },
           "Out Range of Scroll . in GetChoiceQuizResult"},
          {"GetChoiceQuizRMark -1", [](CExamPaper& p) { return p.GetChoiceQuizRMark(7, 0, &Text); },
           "指定的试题不存在！in GetChoiceQuizResult"},
          {"GetChoiceQuizRMark type 2", [](CExamPaper& p) { return p.GetChoiceQuizRMark(6, 0, &Text); },
           "试卷文件损坏无法读取试题类型 in GetQuestion_Info"},
      });
}

// Runs in two stages, since most methods read SysMenu.tts first: with KSSJ.TTS gone they get past
// the category and fail at the paper file, and with both gone they fail at the first step.
TEST_F(ExamPaperTest, FailureTextsForMissingFiles) {
  std::filesystem::remove(native_ / "KSSJ.TTS");
  // The section readers take a category record and are called directly, because GetQuestion_Info
  // would put its own text over theirs. The records come from SysMenu.tts, which still exists at
  // this point.
  SysMenuRecord operation, choice;
  ASSERT_TRUE(paper_.GetSysmenu(3, &operation));
  ASSERT_TRUE(paper_.GetSysmenu(0, &choice));
  ExpectFailures(
      paper_, {
                  {"GetQuestionCount", [](CExamPaper& p) { return p.GetQuestionCount(0, &Int); },
                   "考试试题不存在！in GetQuestionCount"},
                  {"CheckQuestionHaveDone", [](CExamPaper& p) { return p.CheckQuestionHaveDone(0, 0, &Int); },
                   "考试试卷不存在！in CheckQuestionHaveDone"},
                  {"GetObjectiveQuizDoneCount", [](CExamPaper& p) { return p.GetObjectiveQuizDoneCount(0) != 0; },
                   "考试试卷不存在！in GetObjectiveQuizDoneCount"},
                  {"GetQuestion_Rtf choice", [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); },
                   "考试试卷不存在！in ReadQuestionData(3..)"},
                  {"GetQuestion_Rtf operation", [](CExamPaper& p) { return p.GetQuestion_Rtf(3, 0, &Text); },
                   "考试试卷不存在！in ReadQuestionData(2..)"},
                  {"GetQuestion_Rtf typing", [](CExamPaper& p) { return p.GetQuestion_Rtf(4, 0, &Text); },
                   "考试试卷不存在 in ReadQuestionDataHanZi(2..)"},
                  {"ReadQuestionSection", [&](CExamPaper& p) { return p.ReadQuestionSection(choice, 0, 'G', Text); },
                   "试卷文件不存在 in ReadQuestionData(4..)"},
                  {"ReadOperationSection", [&](CExamPaper& p) { return p.ReadOperationSection(operation, 'D', Text); },
                   "试卷文件不存在 in ReadQuestionData(3..)"},
                  {"ReadHanZiSection", [&](CExamPaper& p) { return p.ReadHanZiSection(operation, 'D', Text); },
                   "试卷文件不存在 in ReadQuestionDataHanZi(3..)"},
                  {"GetQuestion_Info", [](CExamPaper& p) { return p.GetQuestion_Info(3, 0, 'D', &Text); },
                   "调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info"},
                  {"tag choice", [](CExamPaper& p) { return p.GetQuestion_Info(0, 0, &Text); },
                   "试卷文件不存在 in ReadQuestionData(4..)"},
                  {"tag operation", [](CExamPaper& p) { return p.GetQuestion_Info(3, 0, &Text); },
                   "试卷文件不存在 in ReadQuestionData(3..)"},
                  {"GetChoiceQuizResult", [](CExamPaper& p) { return p.GetChoiceQuizResult(0, 0, &Text); },
                   "考试试卷不存在！in GetChoiceQuizResult"},
                  {"SetChoiceQuizResult", [](CExamPaper& p) { return p.SetChoiceQuizResult(0, 0, "A"); },
                   "考试试卷不存在！in GetChoiceQuizResult"},
                  {"GetChoiceQuizRMark operation", [&](CExamPaper& p) { return p.GetChoiceQuizRMark(3, 0, &Text); },
                   "调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info"},
                  {"SetKSHEAD", [](CExamPaper& p) { return p.SetKSHEAD(Head); }, "KSSJ不存在！in SetKSHEAD"},
                  {"GetKSHEAD", [](CExamPaper& p) { return p.GetKSHEAD(&Head); }, "KSSJ不存在！in GetKSHEAD"},
              });
  EXPECT_EQ(paper_.GetCZTCount(), 2);  // needs SysMenu.tts only

  // The counting methods name the step that failed, "GetSysmenuCount err", in place of the missing
  // file, so the cause is visible only through the direct call.
  std::filesystem::remove(native_ / "SysMenu.tts");
  ExpectFailures(paper_, {
                             {"GetSysmenuCount", [](CExamPaper& p) { return p.GetSysmenuCount(&Int); },
                              "SysMenu不存在！in GetSysmenuCount"},
                             {"GetSysmenu", [](CExamPaper& p) { return p.GetSysmenu(0, &Record); },
                              "SysMenu不存在！in GetSysmenu2 D:\\KS\\SysMenu.tts"},
                             {"GetQuizTotalCount", [](CExamPaper& p) { return p.GetQuizTotalCount(&Int); },
                              "GetSysmenuCount err in GetQuizTotalCount"},
                             {"GetCZTCount", [](CExamPaper& p) { return p.GetCZTCount() != 0; },
                              "GetSysmenuCount err in GetCZTCount"},
                         });
}

TEST_F(ExamPaperTest, ReadersNameTheirStepWhenTheFileIsHeld) {
  // Holds KSSJ.TTS open without sharing, so the file exists but the reader's own open fails. That
  // is a different path from a missing file and has its own texts. SysMenu.tts stays free, so the
  // category can still be read.
  platform::fs::File holder;
  ASSERT_TRUE(holder.Open(kFolder + "\\KSSJ.TTS", platform::fs::kAccessRead, platform::fs::kShareNone,
                          platform::fs::kOpenExisting));
  SysMenuRecord choice;
  ASSERT_TRUE(paper_.GetSysmenu(0, &choice));
  EXPECT_FALSE(paper_.GetQuestion_Rtf(0, 0, &Text));
  EXPECT_EQ(paper_.GetLastErrorText(), "");  // a failed open leaves the text alone
  // The section reader does set a text when the open fails, unlike the display reader above.
  EXPECT_FALSE(paper_.ReadQuestionSection(choice, 0, 'G', Text));
  EXPECT_EQ(paper_.GetLastErrorText(), "试题文件打开失败！in ReadQuestionData(4..)");
  EXPECT_FALSE(paper_.SetChoiceQuizResult(0, 0, "A"));
  // Once the holder lets go, the same call succeeds on the same reader: a failed open leaves
  // nothing behind that needs resetting.
  holder.Close();
  EXPECT_TRUE(paper_.SetChoiceQuizResult(0, 0, "A"));
}

// Damaged files: each is refused with a text, nothing is read out of range
// and no file changes.
TEST_F(ExamPaperTest, DamagedFilesAreRefused) {
  // The damage step gets the fixture, for its patching helpers and its folder; the call gets the
  // reader alone. The text must be the complete last error.
  struct Damage {
    const char* name;
    std::function<void(ExamPaperTest&)> damage;
    std::function<bool(CExamPaper&)> call;
    const char* text;
  };
  // The positions follow the file layout: in SysMenu.tts the count is at 0, and a record has its
  // type at 32 and block offset at 40; in KSSJ.TTS a list block starts with its question count and
  // an operation block with its text length. Values sit just outside the valid range (8 categories
  // where 7 exist, type 8 where 7 is the highest) or far out (1 << 30, INT32_MAX), where an offset
  // added to a length no longer fits 32 bits.
  const std::vector<Damage> damages = {
      {"SysMenu count beyond its records", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", 0, 8); },
       [](CExamPaper& p) { return p.GetSysmenuCount(&Int); }, "SysMenu文件损坏！in GetSysmenuCount"},
      {"SysMenu count negative", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", 0, -2); },
       [](CExamPaper& p) { return p.GetSysmenu(0, &Record); }, "SysMenu文件损坏！in GetSysmenu"},
      {"SysMenu huge count", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", 0, INT32_MAX); },
       [](CExamPaper& p) { return p.GetCZTCount() != 0; }, "GetSysmenuCount err in GetCZTCount"},
      {"SysMenu shorter than its count",
       [](ExamPaperTest& t) {
         // Two bytes remain, not even the whole four-byte count, so the size has to be checked
         // before the count is read.
         std::string s = t.Bytes("SysMenu.tts");
         velmora::test::WriteFile(t.native_ / "SysMenu.tts", s.substr(0, 2));
       },
       [](CExamPaper& p) { return p.GetSysmenuCount(&Int); }, "SysMenu文件损坏！in GetSysmenuCount"},
      {"question count beyond the file", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(0), 1000); },
       [](CExamPaper& p) { return p.GetQuestionCount(0, &Int); }, "试卷文件不匹配！in GetQuestionCount"},
      {"question count negative", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(0), -1); },
       [](CExamPaper& p) { return p.GetQuizTotalCount(&Int); }, "GetQuestionCount err in GetQuizTotalCount"},
      {"negative count in the done count", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(0), -3); },
       [](CExamPaper& p) { return p.GetObjectiveQuizDoneCount(0) != 0; },
       "Out Range of Scroll.in GetObjectiveQuizDoneCount"},
      {"block offset beyond the file",
       [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 40, 1 << 30); },
       [](CExamPaper& p) { return p.GetObjectiveQuizDoneCount(0) != 0; },
       "Out Range of Scroll.in GetObjectiveQuizDoneCount"},
      {"negative block offset", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 40, -100); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试卷文件不匹配！in ReadQuestionData(3..)"},
      {"text offset past the end", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0), 1 << 30); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试题位置信息错误！in ReadQuestionData(3..)"},
      {"negative text offset", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0), -5); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试题位置信息错误！in ReadQuestionData(3..)"},
      {"text offset zero", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0), 0); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试题内容信息错误！in ReadQuestionData(3..)"},
      {"text length past the end", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0) + 4, 1 << 30); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试题内容信息错误！in ReadQuestionData(3..)"},
      {"negative text length", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0) + 4, -1); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); }, "试题内容信息错误！in ReadQuestionData(3..)"},
      {"section text past the end", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.RecordAt(0, 0) + 4, INT32_MAX); },
       [](CExamPaper& p) {
         // The section reader is called directly with the record, because its position text would
         // be replaced by the general one in GetQuestion_Info.
         SysMenuRecord r;
         return p.GetSysmenu(0, &r) && p.ReadQuestionSection(r, 0, 'G', Text);
       },
       "试题位置信息错误！in ReadQuestionData(4..)"},
      {"negative operation length", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(3), -7); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(3, 0, &Text); }, "试题位置信息错误！in ReadQuestionData(2..)"},
      {"operation length past the end", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(4), 1 << 30); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(4, 0, &Text); }, "试题位置信息错误！in ReadQuestionDataHanZi(2..)"},
      {"operation section past the end", [](ExamPaperTest& t) { t.Patch("KSSJ.TTS", t.BlockOffset(3), 1 << 30); },
       [](CExamPaper& p) {
         // Same reason as for the list section: the operation reader's own text is wanted here.
         SysMenuRecord r;
         return p.GetSysmenu(3, &r) && p.ReadOperationSection(r, 'D', Text);
       },
       "试题位置信息错误！in ReadQuestionData(3..)"},
      {"operation block beyond the file",
       [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(3) + 40, 1 << 30); },
       [](CExamPaper& p) { return p.GetChoiceQuizRMark(3, 0, &Text); },
       "调用ReadQuestionData读取试卷信息失败 in GetQuestion_Info"},
      {"operation tag beyond the file",
       [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(3) + 40, 1 << 30); },
       [](CExamPaper& p) { return p.GetQuestion_Info(3, 0, &Text); }, "试卷文件不匹配！ in ReadQuestionData(3..)"},
      {"garbled category type", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 32, 77); },
       [](CExamPaper& p) { return p.GetQuestionCount(0, &Int); }, "试卷文件损坏无法读取试题类型！in GetQuestionCount"},
      {"garbled type, answer state", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 32, 8); },
       [](CExamPaper& p) { return p.CheckQuestionHaveDone(0, 0, &Int); },
       "试卷文件损坏无法读取试题类型！in CheckQuestionHaveDone"},
      {"garbled type, section", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 32, 8); },
       [](CExamPaper& p) { return p.GetQuestion_Info(0, 0, 'D', &Text); },
       "试卷文件损坏无法读取试题类型 in GetQuestion_Info"},
      {"garbled type, tag", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 32, 8); },
       [](CExamPaper& p) { return p.GetQuestion_Info(0, 0, &Text); },
       "试卷文件损坏无法读取试题类型 in GetQuestion_Info"},
      {"category type below -1", [](ExamPaperTest& t) { t.Patch("SysMenu.tts", SysMenuRecordOffset(0) + 32, -9); },
       [](CExamPaper& p) { return p.GetQuestion_Rtf(0, 0, &Text); },
       "试卷文件损坏无法读取试题类型！in GetQuestion_Rtf"},
      {"truncated KSSJ.TTS",
       [](ExamPaperTest& t) {
         // Leaves 100 bytes of the second record, with its answer at byte 20 still present. Asking
         // about this one question is refused all the same, since its whole record must lie within
         // the file; GetObjectiveQuizDoneCount is laxer and would count it.
         std::string s = t.Bytes("KSSJ.TTS");
         velmora::test::WriteFile(t.native_ / "KSSJ.TTS", s.substr(0, static_cast<size_t>(t.RecordAt(0, 1)) + 100));
       },
       [](CExamPaper& p) { return p.CheckQuestionHaveDone(0, 1, &Int); },
       "Out Range of Scroll . in CheckQuestionHaveDone"},
      {"KSSJ.TTS shorter than its head",
       [](ExamPaperTest& t) { velmora::test::WriteFile(t.native_ / "KSSJ.TTS", "short"); },
       [](CExamPaper& p) { return p.GetKSHEAD(&Head); }, "KSSJ文件不完整！in GetKSHEAD"},
      {"writing a head into a short KSSJ.TTS",
       [](ExamPaperTest& t) { velmora::test::WriteFile(t.native_ / "KSSJ.TTS", "short"); },
       [](CExamPaper& p) { return p.SetKSHEAD(Head); }, "KSSJ文件不完整！in SetKSHEAD"},
      {"answer into a truncated record",
       [](ExamPaperTest& t) {
         // The candidate bytes to be written lie inside what is left of the record, so the write
         // itself would be possible. It has to be refused before the file is touched, which the
         // byte comparison in the loop confirms.
         std::string s = t.Bytes("KSSJ.TTS");
         velmora::test::WriteFile(t.native_ / "KSSJ.TTS", s.substr(0, static_cast<size_t>(t.RecordAt(0, 1)) + 100));
       },
       [](CExamPaper& p) { return p.SetChoiceQuizResult(0, 1, "D"); }, "Out Range of Scroll . in GetChoiceQuizResult"},
  };
  for (const Damage& d : damages) {
    // Each row starts from a newly written folder, so damage does not add up and the order of rows
    // does not matter.
    std::string error;
    ASSERT_TRUE(velmora::test::WritePaperFolder(TestPaper(), kKey, native_, &error)) << error;
    d.damage(*this);
    // Copied after the damage and before the call, so a difference can come from the call alone.
    std::string sysmenu = Bytes("SysMenu.tts"), kssj = Bytes("KSSJ.TTS");
    EXPECT_FALSE(d.call(paper_)) << d.name;
    EXPECT_EQ(paper_.GetLastErrorText(), d.text) << d.name;
    EXPECT_EQ(Bytes("SysMenu.tts"), sysmenu) << d.name;
    EXPECT_EQ(Bytes("KSSJ.TTS"), kssj) << d.name;
  }
}

// Without a key the category and answer readers still work and hand out the stored bytes, in
// contrast to the head, which is refused.
TEST_F(ExamPaperTest, TextsWithoutAKeyAreTakenAsStored) {
  CExamPaper plain;
  plain.SetFolder(kFolder);
  SysMenuRecord r;
  ASSERT_TRUE(plain.GetSysmenu(0, &r));
  // The first record's name begins at byte 4, right behind the count, so the two bytes must be
  // equal if nothing was unscrambled.
  EXPECT_EQ(static_cast<uint8_t>(r.name[0]), static_cast<uint8_t>(Bytes("SysMenu.tts")[4]));
  std::string letters;
  ASSERT_TRUE(plain.GetChoiceQuizResult(0, 1, &letters));
  // The fixture's answer 'C' (0x43) comes back as 0x19, its stored form.
  EXPECT_EQ(static_cast<uint8_t>(letters[0]), 'C' ^ kKey);
}

}  // namespace
}  // namespace foundation
