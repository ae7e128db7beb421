// Answer-area marking over answer sheets written by Python's xml.etree and
// masked like the exam screen's.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "foundation/xml/xml_mask.h"
#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;  // GBK, in order

// One 控件行驱动 row. With analysis unset, WriteSheet leaves the "analysis" key out, which gives the
// row without 成绩分析 that MarkAnswerArea counts in full but not in sum.
struct Row {
  Attributes attrs;
  std::optional<Attributes> analysis;
};
// One 控件驱动 area with its rows. The order of attrs matters: the sub-index test rewrites attrs[1] by
// position.
struct Area {
  Attributes attrs;
  std::vector<Row> rows;
};

// The text becomes UTF-8 before escaping because the second byte of a GBK character can equal a
// backslash; escaping the raw bytes would split such a character. Quotes and backslashes are
// escaped but control characters are not, so callers pass none.
std::string Json(const std::string& gbk) {
  std::string out = "\"";
  for (char c : platform::text::GbkToUtf8Lossy(gbk)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Json(const Attributes& attrs) {
  std::string out = "{";
  // A size above 1 means a pair already follows the brace, so the comma goes in front of the
  // second pair and later ones.
  for (const auto& [name, value] : attrs) out += (out.size() > 1 ? "," : "") + Json(name) + ":" + Json(value);
  return out + "}";
}

// Writes D:\KS\<ticket>.HLA through the Python writer.
void WriteSheet(const velmora::test::TempRoot& root, const std::vector<Area>& areas, const std::string& encoding = "gb2312",
                int mask = foundation::kXmlFileMask) {
  std::string description = "{\"student\":\"0001\",\"encoding\":" + Json(encoding) + ",\"areas\":[";
  for (size_t i = 0; i < areas.size(); ++i) {
    description += (i ? "," : "") + std::string("{\"attrs\":") + Json(areas[i].attrs) + ",\"rows\":[";
    for (size_t j = 0; j < areas[i].rows.size(); ++j) {
      const Row& r = areas[i].rows[j];
      description += (j ? "," : "") + std::string("{\"attrs\":") + Json(r.attrs);
      if (r.analysis) description += ",\"analysis\":" + Json(*r.analysis);
      description += "}";
    }
    description += "]}";
  }
  description += "]}";
  const auto descriptionPath = root.root() / "sheet.json";
  // Succeeds as well when the folder exists, so one test can write several sheets in turn, each
  // replacing 0001.HLA.
  std::filesystem::create_directories(root.drive('D') / "KS");
  velmora::test::WriteFile(descriptionPath, description);
  const std::string writer = (velmora::test::SourceDir() / "tests/peers/answersheet/hla_writer.py").string();
  // ASSERT_EQ needs a function returning void, and a failure leaves WriteSheet alone, not the test
  // that called it.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), writer, descriptionPath.string(),
                                (root.drive('D') / "KS" / "0001.HLA").string(), std::to_string(mask)}),
            0);
}

// A null mode omits 分数标记, so the marking keeps the mode of an earlier matching area, or its
// initial -1, which scores 0.
Area ChoiceArea(int topic, const char* mode, std::vector<Row> rows) {
  Area a{{{"TopicIndex", std::to_string(topic)}, {"TopicSubIndex", "0"}, {"类型", "HLSelect"}}, std::move(rows)};
  if (mode) a.attrs.emplace_back("分数标记", mode);
  return a;
}

// Like ChoiceArea, plus 阅卷标记: a manual value other than 0 makes the marking reset sum to 0 at each
// row while full still grows.
Area FillArea(int topic, const char* mode, std::vector<Row> rows, const char* manual = "0") {
  Area a{{{"TopicIndex", std::to_string(topic)}, {"TopicSubIndex", "0"}, {"类型", "HLFill"}, {"阅卷标记", manual}},
         std::move(rows)};
  if (mode) a.attrs.emplace_back("分数标记", mode);
  return a;
}

// Option N counts as chosen when content holds ",N-1,", so ",0,1," chooses options 1 and 2;
// neighbouring tokens may share a comma.
Row Choice(const char* weight, const char* content, Attributes analysis) {
  return Row{{{"分数", weight}, {"内容", content}}, std::move(analysis)};
}

Row Fill(const char* weight, const char* content, const char* answers) {
  return Row{{{"分数", weight}, {"内容", content}, {"标准答案", answers}}, std::nullopt};
}

// Two right options worth 5 each and a wrong one at -5: ",0,1," gives E = 10, ",0,2," gives 0 and
// ",2," gives -5.
const Attributes kWeights = {{"权1", "5"}, {"权2", "5"}, {"权3", "-5"}};

// Takes base by value, so kWeights stays unchanged. The additions go at the end and do not replace
// a pair of the same name.
Attributes With(Attributes base, Attributes more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Each test gets its own temporary root and a recording message sink, so a test can check that
// marking a sheet raises no message box.
class AnswerAreaTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetMessageSink(&sink_); }
  // The earlier sink must be back before sink_ is destroyed with the fixture, or the global
  // pointer would dangle.
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  // A new dispatcher for each call keeps state from passing between markings. The folder and
  // ticket name the file WriteSheet puts on the temporary drive D.
  double Mark(int topic, double* full, int sub = 0) {
    quillon::CMarkDispatcher dispatcher;
    return dispatcher.MarkAnswerArea("D:\\KS", "0001", topic, sub, full, 0);
  }

  velmora::test::TempRoot root_;
  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

TEST_F(AnswerAreaTest, TableOfSheets) {
  struct Case {
    const char* name;
    std::vector<Area> areas;
    int topic;
    // What *fullScore holds before marking. Mode 0 overwrites it with the sum of the row weights,
    // mode 1 reads it as the question's marks, and without a mode it stays as it was.
    double fullIn;
    double expected;
    double fullOut;
  };
  // Expected values follow E × 分数 × 0.1. With ratio 6, ",0," has E = 5, which lies between 0 and
  // 10 and becomes 6: 6 × 4 × 0.1 = 2.4. With deduction -2, ",2," has E = -5, which becomes -2:
  // -0.8. Weights totalling 15 are capped at 10, so a 5-point row gives 5. The two-area case adds
  // 3 and 10 × 2 × 0.1 = 2 under the later mode 0, giving 5.
  const std::vector<Case> cases = {
      {"weights earn the row", {ChoiceArea(2, "0", {Choice("4", ",0,1,", kWeights)})}, 2, 9, 4, 4},
      {"a wrong option cancels, no deduction", {ChoiceArea(2, "0", {Choice("4", ",0,2,", kWeights)})}, 2, 9, 0, 4},
      {"deduction replaces a negative row",
       {ChoiceArea(2, "0", {Choice("4", ",2,", With(kWeights, {{"倒扣分数", "-2"}}))})}, 2, 9, -0.8, 4},
      {"deduction leaves a zero row", {ChoiceArea(2, "0", {Choice("4", ",0,2,", With(kWeights, {{"倒扣分数", "-2"}}))})},
       2, 9, 0, 4},
      {"Only: all or nothing", {ChoiceArea(2, "0", {Choice("4", ",0,", With(kWeights, {{"状态", "only"}}))})}, 2, 9, 0, 4},
      {"Only with the whole answer", {ChoiceArea(2, "0", {Choice("4", ",1,,0,", With(kWeights, {{"状态", "Only"}}))})},
       2, 9, 4, 4},
      {"ratio replaces a partial row", {ChoiceArea(2, "0", {Choice("4", ",0,", With(kWeights, {{"分数比例", "6"}}))})},
       2, 9, 2.4, 4},
      {"weights stop at the first empty one",
       {ChoiceArea(2, "0", {Choice("4", ",0,,2,", {{"权1", "5"}, {"权2", ""}, {"权3", "5"}})})}, 2, 9, 2, 4},
      {"a row is never worth more than its weight",
       {ChoiceArea(2, "0", {Choice("5", ",0,,1,,2,", {{"权1", "5"}, {"权2", "5"}, {"权3", "5"}})})}, 2, 9, 5, 5},
      {"a choice row without analysis adds nothing", {ChoiceArea(2, "0", {Row{{{"分数", "4"}, {"内容", ",0,"}}, std::nullopt}, Row{{{"分数", "3"}}, std::nullopt}})},
       2, 9, 0, 7},
      {"fill-in: trimmed, letter case aside", {FillArea(1, "0", {Fill("3", " PARIS ", "Paris$HL$paris")})}, 1, 0, 3, 3},
      {"fill-in: no full-width conversion", {FillArea(1, "0", {Fill("3", "（1）", "(1)")})}, 1, 0, 0, 3},
      {"fill-in: second alternative", {FillArea(1, "0", {Fill("2", "北京", "Beijing$HL$北京")})}, 1, 0, 2, 2},
      {"fill-in: alternatives are not trimmed", {FillArea(1, "0", {Fill("2", "b", "a$HL$ b")})}, 1, 0, 0, 2},
      {"fill-in: no answer earns nothing", {FillArea(1, "0", {Fill("2", "", "a$HL$"), Fill("2", " ", "")})}, 1, 0, 0, 4},
      {"fill-in marked by hand", {FillArea(1, "0", {Fill("3", "a", "a")}, "1")}, 1, 0, 0, 3},
      {"mode 0 gives the rows' total", {FillArea(1, "0", {Fill("3", "a", "a"), Fill("7", "x", "b")})}, 1, 5, 3, 10},
      {"mode 1 scales the question's marks",
       {FillArea(1, "1", {Fill("3", "a", "a"), Fill("7", "x", "b")})}, 1, 20, 0.1 * 3 * 20, 20},
      {"no score mode gives 0", {FillArea(1, nullptr, {Fill("3", "a", "a")})}, 1, 5, 0, 5},
      {"another question's area", {FillArea(4, "0", {Fill("3", "a", "a")})}, 1, 5, 0, 5},
      {"two areas of one question, the later mode decides",
       {FillArea(1, "1", {Fill("3", "a", "a")}), ChoiceArea(1, "0", {Choice("2", ",0,", {{"权1", "10"}})})}, 1, 50, 5,
       5},
      {"an area without a mode keeps the earlier one",
       {FillArea(1, "0", {Fill("3", "a", "a")}), ChoiceArea(1, nullptr, {Choice("2", ",0,", {{"权1", "10"}})})}, 1, 50,
       5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSheet(root_, c.areas);
    double full = c.fullIn;
    // The factor 0.1 has no exact binary form, so scores are compared within a tolerance.
    EXPECT_NEAR(Mark(c.topic, &full), c.expected, 1e-5);
    EXPECT_NEAR(full, c.fullOut, 1e-9);
  }
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(AnswerAreaTest, SubIndexMustMatchAndUtf8SheetsRead) {
  Area area = FillArea(3, "0", {Fill("2", "答案", "答案")});
  // Replaces TopicSubIndex, the second attribute FillArea sets. The blanks check that the index is
  // trimmed before it is read as a number.
  area.attrs[1].second = " 1 ";
  WriteSheet(root_, {area}, "utf-8");
  double full = 0;
  EXPECT_DOUBLE_EQ(Mark(3, &full, 1), 2.0);
  full = 0;
  // No area has sub-index 0 now, so the mode stays -1 and the score is 0.
  EXPECT_DOUBLE_EQ(Mark(3, &full, 0), 0.0);
}

TEST_F(AnswerAreaTest, UnreadableSheetsScoreZeroSilently) {
  const auto sheet = root_.drive('D') / "KS" / "0001.HLA";
  auto expectZero = [&](const char* what) {
    SCOPED_TRACE(what);
    // A value no path here would compute: it must come back unchanged, which shows that the
    // marking ended without writing the full score.
    double full = 7;
    EXPECT_EQ(Mark(1, &full), 0.0);
    EXPECT_EQ(full, 7);
  };
  // Has to come first, while the new root holds no sheet yet.
  expectZero("no sheet");

  const std::vector<Area> areas = {FillArea(1, "0", {Fill("3", "a", "a")})};
  // Mask 0 leaves the XML as plain text, whereas the marking expects masked bytes.
  WriteSheet(root_, areas, "gb2312", 0);
  expectZero("not masked");

  WriteSheet(root_, areas);
  std::string bytes = velmora::test::ReadFile(sheet);
  // The fixed seed damages the same positions with the same bytes on each run. Positions can
  // repeat, so at most 40 bytes change.
  std::mt19937 random(7);
  for (int i = 0; i < 40; ++i) bytes[random() % bytes.size()] = static_cast<char>(random());
  velmora::test::WriteFile(sheet, bytes);
  expectZero("garbled");

  // ReadFile returns before WriteFile starts, so reading and replacing the same file in one
  // statement works.
  velmora::test::WriteFile(sheet, velmora::test::ReadFile(sheet).substr(0, 60));
  expectZero("cut short");

  // Well-formed, and its row would earn 3 points under an ALLXML root, so the zero must come from
  // the root check.
  std::string other = "<?xml version=\"1.0\" encoding=\"GB2312\"?><OTHER><控件驱动 TopicIndex=\"1\" TopicSubIndex=\"0\" "
                      "类型=\"HLFill\" 分数标记=\"0\"><控件行驱动 分数=\"3\" 内容=\"a\" 标准答案=\"a\"/></控件驱动></OTHER>";
  // This text bypasses the writer script, so the mask is applied here. Without it the case would
  // repeat "not masked" and never reach the root check.
  for (char& c : other) c = static_cast<char>(c ^ foundation::kXmlFileMask);
  velmora::test::WriteFile(sheet, other);
  expectZero("no ALLXML root");
  EXPECT_TRUE(sink_.boxes().empty());
}

}  // namespace
