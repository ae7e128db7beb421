// The Premiere grader on projects written by the Python peer: the rule
// table (each line on a passing and a failing project), the group
// keywords, the scope machine and bad input.
#include <gtest/gtest.h>

#include <filesystem>

#include "graders/media/vostrel/prem_item_values.h"
#include "graders/media/vostrel/prem_testkit.h"
#include "foundation/xml/xml_testkit.h"
#include "tests/testkit/temp_root.h"

namespace vostrel {
namespace {

using test::PremExam;
using test::Ticks;

class PremGraderTest : public ::testing::Test {
 protected:
  PremExam exam_;
};

TEST_F(PremGraderTest, EveryRuleLineOnAPassingAndAFailingProject) {
  for (bool good : {true, false}) {
    exam_.WriteTable(good);
    for (const test::RuleRow& row : test::RuleTable())
      EXPECT_DOUBLE_EQ(exam_.Points(row.line), good ? row.good : row.bad) << (good ? "good: " : "bad: ") << row.line;
  }
}

TEST_F(PremGraderTest, PartialHitsAndScopeRules) {
  exam_.WriteTable(true);
  // Three of five arguments hit; a name the check does not know misses.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist(ProjectPath=a.avi, "
                                "projectpath=A.AVI, ProjectPath=a.avi, X=1, ProjectPath=PR1\\a.avi)"),
                   0.6);
  // No arguments: the scope alone is confirmed.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::ImportProject(Project=a.AVI) Exist"), 1.0);
  // A scope word and its command with and without "->" between them.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::AddToTrack(Project=b.avi)->Exist(ProjectPath=b.avi)"), 1.0);
  // An unknown RANGE:: word is passed over; scope words ignore case.
  EXPECT_DOUBLE_EQ(
      exam_.Points("range::document->RANGE::Nothing(x=1)->range::addtotrack(project=b.avi) Exist(ProjectPath=b.avi)"),
      1.0);
  // A missing item fails the line; another argument name keeps an empty item.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::ImportProject(Project=none.avi) Exist"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::ImportProject(Name=A.avi) Exist(ProjectPath=a.avi)"), 0.0);
  // A scope word without arguments fails the line.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::ImportProject Exist"), 0.0);
  // A command in the wrong state scores 0; MarkTransitonPosition with arguments 0.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document MarkPreOverLap"), 0.0);
  EXPECT_DOUBLE_EQ(
      exam_.Points("RANGE::Document->RANGE::TransitionVideo(Src=a.avi) MarkTransitonPosition(x=1)"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::TransitionVideo(Src=a.avi) MarkTransitonPosition"), 1.0);
  // No effect of that name: the state stays 7 and the check scores 0.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::FilterVideo(Src=a.avi)->"
                                "RANGE::VideoFilterComponent(Mode=浮雕X) MarkVideoFilterComponent"),
                   0.0);
  // Letter case of a Mode value matters.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::TransitionVideo(Src=b.avi)->"
                                "Range::VideoTransitionTrackItem(Mode=白场过渡) MarkVideoTransitionTrackItem"),
                   1.0);
  // The scope state carries over to a line without scope words; its
  // selections do not (the effect component is empty on the next line).
  EXPECT_DOUBLE_EQ(exam_.Grade("&10 RANGE::Document->RANGE::TransitionVideo(Src=a.avi) MarkTransitonPosition\r\n"
                               "&10 MarkTransitonPosition\r\n"),
                   2.0);
  // Value names, whole numbers, tolerances: Quality 2 and best hit, Medium
  // reads as 0, Relief 5.001 is off by more than 0.0001, an angle without
  // "×" is whole turns (390 turns), Count>=2 holds, X is unknown and an
  // empty value misses: 3 of 8.
  EXPECT_DOUBLE_EQ(exam_.Points("RANGE::Document->RANGE::FilterVideo(Src=a.avi)->"
                                "RANGE::VideoFilterComponent(Mode=浮雕) MarkVideoFilterComponent(Quality=2, "
                                "quality=best, Quality=Medium, Relief=5.001, Direction=390, Count>=2, X=1, Relief=)"),
                   0.375);
}

// Premiere saves titles as UTF-16; the caption check reads them as it
// reads UTF-8 ones, and a failing title still fails.
TEST_F(PremGraderTest, TitlesInUtf16) {
  const test::RuleRow& caption = test::RuleTable()[7];
  ASSERT_NE(std::string(caption.line).find("MarkPremCaption(字符串=欢迎"), std::string::npos);
  for (const char* encoding : {"utf-16", "utf-16-le", "utf-16-be"}) {
    for (bool good : {true, false}) {
      exam_.WriteTable(true);
      test::WritePeerFile("title", std::string(PremExam::kParent) + "title1.prtl", test::TableTitle(good, encoding));
      EXPECT_DOUBLE_EQ(exam_.Points(caption.line), good ? 1.0 : 0.0) << encoding;
    }
  }
}

// Clip names of any length, ASCII or Chinese, are found whole.
TEST_F(PremGraderTest, LongClipNames) {
  const std::string names[] = {std::string(60, 'x') + ".avi", "一段很长的中文名字的视频片段，超过四十三个字节的名字.avi"};
  for (const std::string& name : names) {
    const std::string other = name.substr(0, name.size() - 4) + "y.avi";  // the same first 43 bytes
    const std::string json = "{\"items\":[{\"name\":\"" + name + "\",\"path\":\"D:\\\\KS\\\\0001\\\\" + name +
                             "\"},{\"name\":\"" + other + "\",\"path\":\"D:\\\\KS\\\\0001\\\\" + other +
                             "\"}],\"transitions\":[{\"name\":\"白场过渡\",\"start\":" + test::Ticks(90) + ",\"end\":" +
                             test::Ticks(100) + ",\"alignment\":0}],\"clips\":[{\"name\":\"" + other +
                             "\",\"item\":1,\"track\":0,\"start\":0,\"end\":" + test::Ticks(50) + "},{\"name\":\"" +
                             name + "\",\"item\":0,\"track\":0,\"start\":" + test::Ticks(50) + ",\"end\":" +
                             test::Ticks(100) + ",\"tail\":0}]}";
    test::WritePeerFile("project", PremExam::InAnswer("long.xml"), json);
    const auto points = [&](const std::string& line) { return exam_.Grade("&10 " + line + "\r\n", "long.xml"); };
    EXPECT_DOUBLE_EQ(points("RANGE::Document->RANGE::AddToTrack(Project=" + name + ") Exist"), 1.0) << name;
    EXPECT_DOUBLE_EQ(points("RANGE::Document->RANGE::TransitionVideo(Src=" + name +
                            ")->Range::VideoTransitionTrackItem(Mode=白场过渡) MarkVideoTransitionTrackItem"),
                     1.0)
        << name;
    // The other clip, which has no transition: the names are told apart.
    EXPECT_DOUBLE_EQ(points("RANGE::Document->RANGE::TransitionVideo(Src=" + other +
                            ")->Range::VideoTransitionTrackItem(Mode=白场过渡) MarkVideoTransitionTrackItem"),
                     0.0)
        << other;
  }
}

TEST_F(PremGraderTest, GroupKeywords) {
  exam_.WriteTable(true);
  const std::string five = "&5 RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist(ProjectPath=a.avi)\r\n";
  const std::string three =  // 3 of 5 arguments
      "&5 RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist(ProjectPath=a.avi, ProjectPath=a.avi, "
      "ProjectPath=a.avi, X=1, Y=2)\r\n";
  const std::string two = "&2 RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist\r\n";
  const std::string zero4 = "&4 RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist(X=1)\r\n";
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginAnd\r\n" + five + three + "EndAnd\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginAnd\r\n" + five + five + "EndAnd\r\n"), 1.0);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginOr\r\n" + two + five + three + "EndOr\r\n"), 0.5);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginNot\r\n" + zero4 + "EndNot\r\n"), 0.4);
  EXPECT_DOUBLE_EQ(exam_.Grade("BeginNot\r\n" + five + "EndNot\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(exam_.Grade(five + "EndOr\r\n"), 0.0);
  // No cap: weights above 10 give more than the question's marks.
  EXPECT_DOUBLE_EQ(exam_.Grade(five + five + five), 1.5);
  // A line without weight scores nothing; an empty section D scores 0.
  EXPECT_DOUBLE_EQ(exam_.Grade("RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist\r\n"), 0.0);
  CPremGrader grader;
  EXPECT_EQ(grader.Score("&&D&&\r\n", PremExam::kAnswerFolder, grading::CallerKey()), 0.0);
}

TEST_F(PremGraderTest, AMissingOrBrokenProjectEndsTheQuestion) {
  exam_.WriteTable(true);
  const std::string line = "&10 RANGE::Document->RANGE::ImportProject(Project=A.avi) Exist\r\n";
  EXPECT_DOUBLE_EQ(exam_.Grade(line), 1.0);
  EXPECT_EQ(exam_.Grade(line + line, "none.xml"), 0.0);
  velmora::test::WriteFile(*platform::fs::ToNative(PremExam::InAnswer("broken.xml")), "<a><b></a>");
  EXPECT_EQ(exam_.Grade(line, "broken.xml"), 0.0);
  CPremGrader grader;
  const std::string rule = "&&D&&\r\nOpenFile none.xml\r\n" + line;
  EXPECT_EQ(grader.Score(rule.c_str(), PremExam::kAnswerFolder, grading::CallerKey()), 0.0);
  EXPECT_EQ(grader.LoadFailure(), CPremGrader::kProjectMissing);
  CPremGrader grader2;
  const std::string rule2 = "&&D&&\r\nOpenFile broken.xml\r\n" + line;
  EXPECT_EQ(grader2.Score(rule2.c_str(), PremExam::kAnswerFolder, grading::CallerKey()), 0.0);
  EXPECT_EQ(grader2.LoadFailure(), CPremGrader::kProjectUnreadable);
}

TEST_F(PremGraderTest, HostileProjects) {
  const std::string line = "&10 RANGE::Document->RANGE::AddToTrack(Project=a.avi) Exist(ProjectPath=a.avi)\r\n";
  // A clip whose references lead nowhere (sub-clip, clip, media out of
  // range or not numbers) and a track index that is no number.
  velmora::test::WriteFile(*platform::fs::ToNative(PremExam::InAnswer("refs.xml")),
                           "<P><X/><X/><VideoClipTrackItem><ClipTrackItem><TrackItem><Start>0</Start><End>9</End>"
                           "<TrackIndex>zz</TrackIndex></TrackItem><SubClip ObjectRef=\"999999\"/>"
                           "<HeadTransition ObjectRef=\"-4\"/></ClipTrackItem></VideoClipTrackItem></P>");
  EXPECT_EQ(exam_.Grade(line, "refs.xml"), 0.0);
  EXPECT_EQ(exam_.Grade("&10 RANGE::Document->RANGE::TransitionVideo(Src=) "
                        "->Range::VideoTransitionTrackItem(Mode=x) MarkVideoTransitionTrackItem\r\n",
                        "refs.xml"),
            0.0);
  // An entity bomb: the entities are never expanded.
  const std::string bomb = foundation::test::EntityBomb("P", 12);
  velmora::test::WriteFile(*platform::fs::ToNative(PremExam::InAnswer("bomb.xml")), bomb);
  EXPECT_EQ(exam_.Grade(line, "bomb.xml"), 0.0);
  // A 1 GB file (sparse) is refused before it is read.
  const auto big = *platform::fs::ToNative(PremExam::InAnswer("big.xml"));
  velmora::test::WriteFile(big, "<P>");
  std::filesystem::resize_file(big, 1ull << 30);
  CPremGrader grader;
  const std::string rule = "&&D&&\r\nOpenFile big.xml\r\n" + line;
  EXPECT_EQ(grader.Score(rule.c_str(), PremExam::kAnswerFolder, grading::CallerKey()), 0.0);
  EXPECT_EQ(grader.LoadFailure(), CPremGrader::kProjectUnreadable);
}

TEST_F(PremGraderTest, TransitionPlacements) {
  exam_.WriteTable(true);
  CPremGrader grader;
  grader.Score("&&D&&\r\nOpenFile prem.xml\r\n", PremExam::kAnswerFolder, grading::CallerKey());
  const CPremProject& project = grader.Project();
  ASSERT_EQ(project.Clips().size(), 4u);
  VideoClipRecord a, b;
  ASSERT_TRUE(project.FindClipRecord("A.AVI", &a));
  ASSERT_TRUE(project.FindClipRecord("b.avi", &b));
  EXPECT_EQ(a.end, b.start);
  const int over = std::stoi(TransitionRef(project, a.object, "TailTransition"));  // frames 90 to 110
  const int tail = std::stoi(TransitionRef(project, b.object, "TailTransition"));  // frames 190 to 200
  EXPECT_EQ(TransitionRef(project, a.object, "HeadTransition"), "");
  using P = TransitionPlacement;
  auto at = [](double frames) { return std::stod(Ticks(frames)); };
  struct Row {
    int transition;
    double start, end;
    bool twoClips;
    bool classified;
    P placement;
  } rows[] = {
      {over, 0, 100, true, true, P::kCenterAtCut},  // (110 - 90) / (100 - 90) = 2
      {over, 0, 96, true, true, P::kCustomStart},
      {over, 0, 110, true, true, P::kEndAtCut},
      {over, 0, 90, true, true, P::kStartAtCut},
      {over, 0, 120, true, false, P::kUnset},
      {tail, 100, 200, false, true, P::kEndAtCut},
      {tail, 190, 250, false, true, P::kStartAtCut},
      {tail, 195, 250, false, false, P::kUnset},
  };
  for (const Row& r : rows) {
    VideoClipRecord clip;
    clip.start = at(r.start);
    clip.end = at(r.end);
    P placement = P::kUnset;
    EXPECT_EQ(ClassifyTransition(project, r.transition, clip, r.twoClips, &placement), r.classified) << r.end;
    EXPECT_EQ(placement, r.placement) << r.start << " " << r.end;
  }
  EXPECT_EQ(WithoutFullWidthBlanks("交叉　叠化　"), "交叉叠化");
}

TEST(PremModel, ParentFolderAndTickConversions) {
  EXPECT_EQ(ParentFolder("C:\\exam\\Q1"), "C:\\exam\\");
  EXPECT_EQ(ParentFolder("C:\\exam\\Q1\\"), "C:\\exam\\");
  EXPECT_EQ(ParentFolder("Q1"), "");
  EXPECT_EQ(ParentFolder(""), "");
  // Python: 15 frames of 1001/30000 s at 254016000000 ticks per second.
  std::string out;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c",
                                "print(int(15*254016000000*1001/30000), 15*254016000000*1001/30000*1.1798481186236289e-10)"},
                               &out),
            0);
  EXPECT_EQ(out.substr(0, out.find(' ')), Ticks(15));
  EXPECT_NEAR(std::stod(out.substr(out.find(' ') + 1)), 15.0, 1e-9);
}

TEST(PremValueNames, NamesNumbersAndColours) {
  CPremQualityItemValue quality;
  for (const char* text : {"Quality=Best", "Quality=best", "Quality=2"}) {
    quality.SetItem(text);
    EXPECT_TRUE(quality.Compare(static_cast<int32_t>(2))) << text;
  }
  quality.SetItem("Quality=Medium");
  EXPECT_TRUE(quality.Compare(static_cast<int32_t>(0)));
  CPremColourItemValue colour;
  colour.SetItem("c=白色");
  EXPECT_TRUE(colour.Compare(966859414961920.0));
  EXPECT_FALSE(colour.Compare(966859414896640.0));  // 嫩黄色
  EXPECT_STREQ(PremColourName("153,51,255"), "紫色");
  EXPECT_STREQ(PremColourName("1,2,3"), "");
}

}  // namespace
}  // namespace vostrel
