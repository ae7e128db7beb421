// Slide transitions and entrance effects as LibreOffice writes them
// (tests/fixtures/presentation/*.fodp, one slide per effect), read through
// the grader's own checks. The expected numbers are the application's
// effect values (PpEntryEffect) of what each file element says: a
// transition element and its attributes as the Office Open XML standard
// defines them (dir l/u/r/d is the way the new slide moves, thruBlk a pass
// through black), an entrance effect by its preset number and its subtype,
// whose bits name the side it comes from (1 top, 2 right, 4 bottom, 8
// left), in and out (16, 32), or its number of spokes.
#include <gtest/gtest.h>

#include <string>

#include "graders/office/pravell/pravell_testkit.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace pravell::test {
namespace {

std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

struct Effect {
  int slide;
  const char* passes;  // a name of the value the effect has, or the number
  const char* fails;   // a neighbouring value
};

// Slide by slide as in transitions.fodp; the comment gives what LibreOffice
// writes. The numbers have no name in the rule table.
const Effect kTransitions[] = {
    {1, "3849", "从全黑中淡出"},                // <p:fade/>: fade smoothly
    {2, "从全黑中淡出", "3849"},                // <p:fade thruBlk="true"/>
    {3, "从全黑切出", "剪切"},                  // <p:cut thruBlk="true"/>
    {4, "随机", "溶解"},                        // <p:random/>
    {5, "垂直百页窗", "水平百页窗"},            // <p:blinds dir="vert"/>
    {6, "水平百页窗", "垂直百页窗"},            // horz
    {7, "横向棋盘式", "纵向棋盘式"},            // <p:checker dir="horz"/>
    {8, "纵向棋盘式", "横向棋盘式"},            // vert
    {9, "向右插入", "向左插入"},                // <p:cover dir="r"/>
    {10, "向下插入", "向上插入"},               // d
    {11, "向左插入", "向右插入"},               // l
    {12, "向上插入", "向下插入"},               // u
    {13, "向右下插入", "向左上插入"},           // rd
    {14, "向左下插入", "向右上插入"},           // ld
    {15, "向右上插入", "向左下插入"},           // ru
    {16, "向左上插入", "向右下插入"},           // lu
    {17, "向右抽出", "向左抽出"},               // <p:pull dir="r"/>
    {18, "向下抽出", "向上抽出"},               // d
    {19, "向左抽出", "向右抽出"},               // l
    {20, "向上抽出", "向下抽出"},               // u
    {21, "向右下抽出", "向左上抽出"},           // rd
    {22, "向左上抽出", "向右下抽出"},           // lu
    {23, "溶解", "随机"},                       // <p:dissolve/>
    {24, "随机垂直线条", "随机水平线条"},       // <p:randomBar dir="vert"/>
    {25, "随机水平线条", "随机垂直线条"},       // horz
    {26, "阶梯状向右下展开", "阶梯状向下右展开"},  // <p:strips dir="rd"/>
    {27, "阶梯状向左下展开", "阶梯状向下左展开"},  // ld
    {28, "阶梯状向左上展开", "阶梯状向上左展开"},  // lu
    {29, "阶梯状向右上展开", "阶梯状向上右展开"},  // ru
    {30, "向右擦除", "向左擦除"},               // <p:wipe dir="r"/>
    {31, "向左擦除", "向右擦除"},               // l
    {32, "向下擦除", "向上擦除"},               // d
    {33, "向上擦除", "向下擦除"},               // u
    {34, "盒状展开", "盒状收缩"},               // <p:zoom dir="out"/>
    {35, "盒状收缩", "盒状展开"},               // in
    {36, "中部向上下展开", "上下向中部收缩"},   // <p:split dir="out" orient="horz"/>
    {37, "上下向中部收缩", "中部向上下展开"},   // in, horz
    {38, "中部向左右展开", "左右向中部收缩"},   // out, vert
    {39, "左右向中部收缩", "中部向左右展开"},   // in, vert
    {40, "3845", "菱形"},                       // <p:circle/>: circle out
    {41, "菱形", "3845"},                       // <p:diamond/>: diamond out
    {42, "3851", "3847"},                       // <p:plus/>: plus out, not comb horizontal
    {43, "3856", "3848"},                       // <p:wedge/>: wedge, not comb vertical
    {44, "3857", "3858"},                       // <p:wheel spokes="1"/>
    {45, "3858", "3857"},                       // 2
    {46, "3859", "3860"},                       // 3
    {47, "3860", "3859"},                       // <p:wheel/>: four spokes
    {48, "3861", "3860"},                       // 8
    {49, "3854", "3853"},                       // <p:push dir="r"/>: push right
    {50, "3852", "3855"},                       // d
    {51, "3853", "3854"},                       // l
    {52, "3855", "3852"},                       // u
    {53, "3847", "3848"},                       // <p:comb dir="horz"/>
    {54, "3848", "3847"},                       // vert
    {55, "3850", "-2"},                         // <p:newsflash/>
};

// Slide by slide as in animations.fodp (effects the old settings have no
// value for are left out); the comment gives LibreOffice's preset and the
// number and subtype it writes. A flash once's speed is its length, as the
// application's speeds name them (fast 1 s, medium 2 s, slow 3 s).
const Effect kEntrances[] = {
    {1, "3844", "3332"},                        // appear: 1
    {2, "从左侧飞入", "从右侧飞入"},            // fly-in from-left: 2, 8
    {3, "从上部飞入", "从底部飞入"},            // from-top: 1
    {4, "从右侧飞入", "从左侧飞入"},            // from-right: 2
    {5, "从底部飞入", "从上部飞入"},            // from-bottom: 4
    {6, "从左上角飞入", "从底部飞入"},          // from-top-left: 9
    {7, "从右上飞入", "从底部飞入"},            // from-top-right: 3
    {8, "从左下角飞入", "从底部飞入"},          // from-bottom-left: 12
    {9, "从右下角飞入", "从底部飞入"},          // from-bottom-right: 6
    {10, "垂直百页窗", "水平百页窗"},           // venetian-blinds "horizontal": 3, 5 (top and bottom)
    {11, "水平百页窗", "垂直百页窗"},           // "vertical": 10 (left and right)
    {12, "盒状收缩", "盒状展开"},               // box in: 4, 16
    {13, "盒状展开", "盒状收缩"},               // out: 32
    {14, "横向棋盘式", "纵向棋盘式"},           // checkerboard across: 5, 10
    {15, "纵向棋盘式", "横向棋盘式"},           // downward: 5
    {17, "3845", "菱形"},                       // circle out: 6, 32
    {18, "从左侧缓慢移入", "从右侧缓慢移入"},   // fly-in-slow from-left: 7, 8
    {19, "从上部缓慢移入", "从下部缓慢移入"},   // from-top: 1
    {20, "从右侧缓慢移入", "从左侧缓慢移入"},   // from-right: 2
    {21, "从下部缓慢移入", "从上部缓慢移入"},   // from-bottom: 4
    {23, "菱形", "3845"},                       // diamond out: 8, 32
    {24, "溶解", "随机"},                       // dissolve-in: 9
    {25, "从全黑中淡出", "3849"},               // fade-in: 10
    {26, "从左侧切入", "从右侧切入"},           // peek-in from-left: 12, 8
    {27, "从上部切入", "从下部切入"},           // from-top: 1
    {28, "从右侧切入", "从左侧切入"},           // from-right: 2
    {29, "从下部切入", "从上部切入"},           // from-bottom: 4
    {31, "3851", "3847"},                       // plus out: 13, 32
    {32, "随机垂直线条", "随机水平线条"},       // random-bars "horizontal": 14, 5
    {33, "随机水平线条", "随机垂直线条"},       // "vertical": 10
    {34, "螺旋", "回旋"},                       // spiral-in: 15
    {35, "上下向中部收缩", "中部向上下展开"},   // split horizontal-in: 16, 26
    {36, "中部向上下展开", "上下向中部收缩"},   // horizontal-out: 42
    {37, "左右向中部收缩", "中部向左右展开"},   // vertical-in: 21
    {38, "中部向左右展开", "左右向中部收缩"},   // vertical-out: 37
    {39, "水平伸展", "从左侧伸展"},             // stretchy across: 17, 10
    {40, "从左侧伸展", "从右侧伸展"},           // from-left: 8
    {41, "从上部伸展", "从下部伸展"},           // from-top: 1
    {42, "从右侧伸展", "从左侧伸展"},           // from-right: 2
    {43, "从下部伸展", "从上部伸展"},           // from-bottom: 4
    {44, "阶梯状向左下展开", "阶梯状向下左展开"},  // diagonal-squares left-to-bottom: 18, 12
    {59, "阶梯状向左上展开", "阶梯状向上左展开"},  // left-to-top: 9
    {60, "阶梯状向右下展开", "阶梯状向下右展开"},  // right-to-bottom: 6
    {61, "阶梯状向右上展开", "阶梯状向上右展开"},  // right-to-top: 3
    {45, "回旋", "螺旋"},                       // swivel: 19
    {46, "3856", "3851"},                       // wedge: 20
    {47, "3857", "3858"},                       // wheel: 21, 1
    {48, "3858", "3857"},                       // 2
    {49, "3859", "3860"},                       // 3
    {50, "3860", "3859"},                       // 4
    {51, "3861", "3860"},                       // 8
    {52, "向右擦除", "向左擦除"},               // wipe from-left: 22, 8
    {53, "向下擦除", "向上擦除"},               // from-top: 1
    {54, "向左擦除", "向右擦除"},               // from-right: 2
    {55, "向上擦除", "向下擦除"},               // from-bottom: 4
    {56, "缩小", "放大"},                       // zoom in: 23, 16
    {57, "放大", "缩小"},                       // out: 32
    {62, "从屏幕中心放大", "缩小"},             // in-from-screen-center: 528 (512 + in)
    {63, "轻微缩小", "缩小"},                   // in-slightly: 272 (256 + in)
    {64, "从屏幕底部缩小", "放大"},             // out-from-screen-center: 36 (out + bottom)
    {65, "轻微放大", "放大"},                   // out-slightly: 288 (256 + out)
    {66, "快速闪烁", "中速闪烁"},               // flash-once, 1 s: 11, no subtype
    {67, "中速闪烁", "慢速闪烁"},               // 2 s
    {68, "慢速闪烁", "中速闪烁"},               // 3 s
    {58, "随机", "溶解"},                       // random: 24
};

// The old animation settings of animation-settings.fodp's five shapes (one
// slide): shapeA flies in on a click letter by letter and is dimmed to red
// afterwards; shapeB appears 2 s after it word by word with a sound and is
// hidden after its animation; shapeC is built by its first-level
// paragraphs, the second first, after its shape; shapeD is hidden on the
// next click; shapeE has no after-effect. Each line holds whole with the
// file's values and not at all with neighbouring ones.
const Effect kSettings[] = {
    {1, "TextUnitEffect=按字母 AfterEffect=变暗 DimColor=红色 AdvanceMode=单击",
     "TextUnitEffect=整批 AfterEffect=不变暗 DimColor=蓝色 AdvanceMode=延时"},
    {2, "AdvanceMode=延时 AdvanceTime=2 TextUnitEffect=按字 AfterEffect=隐藏 SoundType=文件",
     "AdvanceMode=单击 AdvanceTime=1 TextUnitEffect=按字母 AfterEffect=不变暗 SoundType=无声音"},
    {3, "TextLevelEffect=第1层 AnimateTextInReverse=真 AnimateBackground=真 AfterEffect=不变暗",
     "TextLevelEffect=无 AnimateTextInReverse=假 AnimateBackground=假 AfterEffect=隐藏"},
    {4, "AfterEffect=单击隐藏", "AfterEffect=隐藏"},
    {5, "AfterEffect=不变暗", "AfterEffect=单击隐藏"},
};

// The after-effects of after-effects.pptx (and .ppt), which LibreOffice
// saved of a deck made through its own API
// (tests/fixtures/presentation/make_fixtures.py), its shapes numbered
// across the deck: slide 1's shape 1 dimmed to red, 2 hidden after its
// effect, 3 hidden on the next click, 4 left alone, 5 dimmed to blue with
// no effect after it; slide 2's shape 2 (number 7) hidden on the next
// click with no effect after it.
const Effect kAfterEffects[] = {
    {1, "AfterEffect=变暗 DimColor=红色", "AfterEffect=不变暗"},
    {1, "DimColor=红色", "DimColor=蓝色"},
    {2, "AfterEffect=隐藏", "AfterEffect=不变暗"},
    {3, "AfterEffect=单击隐藏", "AfterEffect=隐藏"},
    {4, "AfterEffect=不变暗", "AfterEffect=单击隐藏"},
    {5, "AfterEffect=变暗 DimColor=蓝色", "AfterEffect=不变暗"},
    {7, "AfterEffect=单击隐藏", "AfterEffect=不变暗"},
};

class PresentationEffects : public PresentationTest {
 protected:
  static void SetUpTestSuite() {
    PresentationTest::SetUpTestSuite();
    const std::string fixtures = (velmora::test::SourceDir() / "tests/fixtures/presentation").string();
    WriteFixture("transitions.pptx", fixtures + "/transitions.fodp");
    WriteFixture("transitions.ppt", fixtures + "/transitions.fodp");
    WriteFixture("animations.pptx", fixtures + "/animations.fodp");
    WriteFixture("animations.ppt", fixtures + "/animations.fodp");
    WriteFixture("animation-settings.pptx", fixtures + "/animation-settings.fodp");
    WriteFixture("animation-settings.ppt", fixtures + "/animation-settings.fodp");
    for (const char* saved : {"after-effects.pptx", "after-effects.ppt"})
      ASSERT_TRUE(platform::fs::WriteFileAtomic(std::string(kFixtureFolder) + "\\" + saved,
                                                velmora::test::ReadFile(fixtures + "/" + saved)));
  }

  static std::string TransitionLine(int slide, const char* effect) {
    return "RANGE::Slide(SlideIndex=" + std::to_string(slide) + ")->SlideShowTransition(EntryEffect=" + effect + ")";
  }
  static std::string EntranceLine(int slide, const char* effect) {
    return "RANGE::Slide(SlideIndex=" + std::to_string(slide) +
           ")->RANGE::Shape(index=1)->ShapeAnimationSettings(EntryEffect=" + effect + ")";
  }
  static std::string SettingsLine(int shape, const char* attributes) {
    return "RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=" + std::to_string(shape) +
           ")->ShapeAnimationSettings(" + attributes + ")";
  }

  // Shapes numbered across the deck: slide 1 has five.
  static std::string AfterEffectLine(int shape, const char* attributes) {
    return "RANGE::Slide(SlideIndex=" + std::to_string(shape <= 5 ? 1 : 2) + ")->RANGE::Shape(index=" +
           std::to_string(shape <= 5 ? shape : shape - 5) + ")->ShapeAnimationSettings(" + attributes + ")";
  }

  // Each line alone: full marks for the effect's value, none for its neighbour.
  void ExpectEach(const char* file, const Effect* begin, const Effect* end,
                  std::string (*line)(int, const char*)) {
    for (const Effect* e = begin; e != end; ++e)
      for (const auto& [effect, marks] : {std::pair{e->passes, 1.0}, std::pair{e->fails, 0.0}}) {
        std::string log;
        const std::string text = line(e->slide, effect);
        EXPECT_NEAR(Grade(std::string("OPENFILE ") + file + "\r\n&10 " + text + "\r\n", &log), marks, 1e-9)
            << Utf8(text) << "\n" << Utf8(log);
      }
  }

  // All lines in one run (a conversion each would take minutes), each
  // worth a hundredth of the marks, so that every line counts: the marks
  // are the lines met, in hundredths.
  void ExpectAllAtOnce(const char* file, const Effect* begin, const Effect* end,
                       std::string (*line)(int, const char*), int leftOut = 0) {
    std::string passes = std::string("OPENFILE ") + file + "\r\n", fails = passes;
    int lines = 0;
    for (const Effect* e = begin; e != end; ++e) {
      if (e->slide == leftOut) continue;
      passes += "&0.1 " + line(e->slide, e->passes) + "\r\n";
      fails += "&0.1 " + line(e->slide, e->fails) + "\r\n";
      ++lines;
    }
    ASSERT_LE(lines, 100);
    std::string log;
    EXPECT_NEAR(Grade(passes, &log), lines / 100.0, 1e-9) << Utf8(log);
    EXPECT_NEAR(Grade(fails, &log), 0.0, 1e-9) << Utf8(log);
  }
};

TEST_F(PresentationEffects, TransitionsReadAsTheirElementsSay) {
  PutFixture("transitions.pptx", "answer.pptx");
  ExpectEach("answer.pptx", std::begin(kTransitions), std::end(kTransitions), TransitionLine);
}

// The legacy file keeps each transition as its kind and direction; read
// through LibreOffice, every one but the cut through black (which
// LibreOffice does not write into that format) reads as in the pptx.
TEST_F(PresentationEffects, LegacyTransitionsReadTheSame) {
  PutFixture("transitions.ppt", "answer.ppt");
  ExpectAllAtOnce("answer.ppt", std::begin(kTransitions), std::end(kTransitions), TransitionLine, 3);
}

TEST_F(PresentationEffects, EntranceEffectsReadAsTheirPresetsSay) {
  PutFixture("animations.pptx", "answer.pptx");
  ExpectEach("answer.pptx", std::begin(kEntrances), std::end(kEntrances), EntranceLine);
}

// The legacy file keeps the effects in LibreOffice's own timing record;
// read through LibreOffice they are those of the pptx.
TEST_F(PresentationEffects, LegacyEntranceEffectsReadTheSame) {
  PutFixture("animations.ppt", "answer.ppt");
  ExpectAllAtOnce("answer.ppt", std::begin(kEntrances), std::end(kEntrances), EntranceLine);
}

TEST_F(PresentationEffects, AnimationSettingsReadAsTheTimingSays) {
  PutFixture("animation-settings.pptx", "answer.pptx");
  ExpectEach("answer.pptx", std::begin(kSettings), std::end(kSettings), SettingsLine);
}

TEST_F(PresentationEffects, LegacyAnimationSettingsReadTheSame) {
  PutFixture("animation-settings.ppt", "answer.ppt");
  ExpectAllAtOnce("answer.ppt", std::begin(kSettings), std::end(kSettings), SettingsLine);
}

TEST_F(PresentationEffects, AfterEffectsReadWhereLibreOfficePutsThem) {
  PutFixture("after-effects.pptx", "answer.pptx");
  ExpectEach("answer.pptx", std::begin(kAfterEffects), std::end(kAfterEffects), AfterEffectLine);
}

TEST_F(PresentationEffects, LegacyAfterEffectsReadTheSame) {
  PutFixture("after-effects.ppt", "answer.ppt");
  ExpectAllAtOnce("answer.ppt", std::begin(kAfterEffects), std::end(kAfterEffects), AfterEffectLine);
}

}  // namespace
}  // namespace pravell::test
