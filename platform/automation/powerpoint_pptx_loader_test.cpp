// The old animation settings read from the timing tree of real decks:
// LibreOffice's, converted from tests/fixtures/presentation/
// animation-settings.fodp (as pptx, and as the pptx it makes of its own
// .ppt, the way a legacy file is opened), and PowerPoint's, the same slide
// with the timing element PowerPoint writes for those settings
// (animation-settings-powerpoint.xml). The expectations are what each
// file's elements say, in the application's numbers: an after-effect is
// 1 hide, 2 dim, 3 hide on the next click; a text unit 1 by word, 2 by
// letter; a text level 1 to 5 by that level. Then what LibreOffice writes
// of its gallery's dash styles (tests/fixtures/presentation/dashes.fodp,
// and gallery-dashes.pptx, lines a person gives a gallery style), and slide
// show flags as XML booleans.
#include "platform/automation/powerpoint_pptx_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/office_convert.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::powerpoint {
namespace {

namespace fsys = std::filesystem;

struct Expected {
  const char* shape;
  int32_t order, entryEffect, advanceMode;
  double advanceTime;
  int32_t textUnit, textLevel;
  bool reverse, background;
  int32_t afterEffect, dimColor;
  const char* sound;
};

// animation-settings.fodp: shapeA flies in from the left (3329) letter by
// letter, dimmed to red; shapeB appears (3844) 2 s after it, word by word,
// with a sound (named by its file), hidden after its animation; shapeC's
// shape appears, then its paragraphs, the second first; shapeD is hidden
// when shapeE appears on the next click. Shapes whose text is animated
// with them animate their background.
const Expected kLibreOffice[] = {
    {"shapeA", 1, 3329, 1, 0, 2, 0, false, true, 2, 255, ""},
    {"shapeB", 2, 3844, 2, 2, 1, 0, false, true, 1, 0, "velmora-pptx-writer-beep.wav"},
    {"shapeC", 3, 3844, 1, 0, 0, 1, true, true, 0, 0, ""},
    {"shapeD", 4, 3844, 1, 0, 0, 0, false, false, 3, 0, ""},
    {"shapeE", 5, 3844, 1, 0, 0, 0, false, false, 0, 0, ""},
};

// animation-settings-powerpoint.xml: the same, except that 41 dims to
// blue, 42 comes 1.5 s after 41, 43 is built by its second level (its
// build list says so), and 45 appears 0.5 s after its click.
const Expected kPowerPoint[] = {
    {"shapeA", 1, 3329, 1, 0, 2, 0, false, true, 2, 0xFF0000, ""},
    {"shapeB", 2, 3844, 2, 1.5, 1, 0, false, true, 1, 0, "chime.wav"},
    {"shapeC", 3, 3844, 1, 0, 0, 2, true, true, 0, 0, ""},
    {"shapeD", 4, 3844, 1, 0, 0, 0, false, false, 3, 0, ""},
    {"shapeE", 5, 3844, 1, 0.5, 0, 0, false, false, 0, 0, ""},
};

// The presentation tests/peers/office/pptx_writer.py writes at path from
// its further arguments.
void WriteDeck(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> command = {velmora::test::Python(),
                                      (velmora::test::SourceDir() / "tests/peers/office/pptx_writer.py").string(), path};
  command.insert(command.end(), args.begin(), args.end());
  std::string output;
  EXPECT_EQ(velmora::test::Run(command, &output), 0) << output;
}

std::string DashesFixture() { return (velmora::test::SourceDir() / "tests/fixtures/presentation/dashes.fodp").string(); }

class AnimationSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { root_ = new velmora::test::TempRoot(); }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  static std::string Fixture(const char* name) {
    return (velmora::test::SourceDir() / "tests/fixtures/presentation" / name).string();
  }
  static std::string Write(const char* name, const std::vector<std::string>& args) {
    const std::string path = (root_->root() / name).string();
    WriteDeck(path, args);
    return path;
  }
  static PresentationModel Load(const std::string& bytes) {
    std::string error;
    auto model = LoadPptx(bytes, &error);
    EXPECT_TRUE(model) << error;
    return model ? *model : PresentationModel();
  }
  static PresentationModel LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Load(std::string(std::istreambuf_iterator<char>(in), {}));
  }

  static void ExpectSettings(const PresentationModel& deck, const Expected (&table)[5]) {
    ASSERT_EQ(deck.slides.size(), 1u);
    const auto& shapes = deck.slides[0].shapes;
    ASSERT_EQ(shapes.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
      const Expected& e = table[i];
      const AnimationModel& a = shapes[i]->animation;
      SCOPED_TRACE(e.shape);
      EXPECT_TRUE(a.animate);
      EXPECT_EQ(a.animationOrder, e.order);
      EXPECT_EQ(a.entryEffect, e.entryEffect);
      EXPECT_EQ(a.advanceMode, e.advanceMode);
      EXPECT_DOUBLE_EQ(a.advanceTime, e.advanceTime);
      EXPECT_EQ(a.textUnitEffect, e.textUnit);
      EXPECT_EQ(a.textLevelEffect, e.textLevel);
      EXPECT_EQ(a.animateTextInReverse, e.reverse);
      EXPECT_EQ(a.animateBackground, e.background);
      EXPECT_EQ(a.afterEffect, e.afterEffect);
      if (e.afterEffect == 2) {
        EXPECT_EQ(a.dimColor.rgb, e.dimColor);
      }
      EXPECT_EQ(a.soundName, e.sound);
    }
  }

  static velmora::test::TempRoot* root_;
};

velmora::test::TempRoot* AnimationSettings::root_ = nullptr;

TEST_F(AnimationSettings, LibreOfficeDeck) {
  ExpectSettings(LoadFile(Write("libreoffice.pptx", {Fixture("animation-settings.fodp")})), kLibreOffice);
}

// LibreOffice keeps the settings in its own record of a .ppt and writes
// them back the same when it converts the file for the loader.
TEST_F(AnimationSettings, LibreOfficeLegacyDeck) {
  const std::string ppt = Write("libreoffice.ppt", {Fixture("animation-settings.fodp")});
  std::string error;
  auto bytes = office::ConvertWithOffice(ppt, "pptx", &error);
  ASSERT_TRUE(bytes) << error;
  ExpectSettings(Load(*bytes), kLibreOffice);
}

// after-effects.pptx and .ppt, which LibreOffice saved of a deck made
// through its own API (tests/fixtures/presentation/make_fixtures.py): on
// slide 1 shapeA is dimmed to red, shapeB hidden after its effect, shapeC
// hidden on the next click, shapeD left alone, shapeE dimmed to blue with
// no effect after it; slide 2 is hidden from the slide show, and its
// shapeG hidden on the next click with no effect after it. LibreOffice puts
// the after-effects of its own decks beside the effects, and into them
// when it converts its .ppt.
struct AfterEffect {
  size_t slide, shape;
  int32_t afterEffect, dimColor;
};
const AfterEffect kAfterEffects[] = {
    {0, 0, 2, 0x0000FF}, {0, 1, 1, 0}, {0, 2, 3, 0}, {0, 3, 0, 0}, {0, 4, 2, 0xFF0000}, {1, 0, 0, 0}, {1, 1, 3, 0},
};

void ExpectAfterEffects(const PresentationModel& deck) {
  ASSERT_EQ(deck.slides.size(), 2u);
  EXPECT_FALSE(deck.slides[0].transition.hidden);
  EXPECT_TRUE(deck.slides[1].transition.hidden);
  for (const AfterEffect& e : kAfterEffects) {
    SCOPED_TRACE(testing::Message() << "slide " << e.slide + 1 << " shape " << e.shape + 1);
    ASSERT_LT(e.shape, deck.slides[e.slide].shapes.size());
    const AnimationModel& a = deck.slides[e.slide].shapes[e.shape]->animation;
    EXPECT_TRUE(a.animate);
    EXPECT_EQ(a.afterEffect, e.afterEffect);
    if (e.afterEffect == 2) {
      EXPECT_EQ(a.dimColor.rgb, e.dimColor);
    }
  }
}

TEST_F(AnimationSettings, LibreOfficeAfterEffects) {
  ExpectAfterEffects(LoadFile(Fixture("after-effects.pptx")));
}

TEST_F(AnimationSettings, LibreOfficeLegacyAfterEffects) {
  std::string error;
  auto bytes = office::ConvertWithOffice(Fixture("after-effects.ppt"), "pptx", &error);
  ASSERT_TRUE(bytes) << error;
  ExpectAfterEffects(Load(*bytes));
}

TEST_F(AnimationSettings, PowerPointDeck) {
  ExpectSettings(LoadFile(Write("powerpoint.pptx", {Fixture("animation-settings.fodp"),
                                                    Fixture("animation-settings-powerpoint.xml")})),
                 kPowerPoint);
}

// LibreOffice writes "Fine Dashed" as a dash of one line width and a
// shorter space (d 100000, sp 74212 for a hairline, 20000 at 0.1 cm), the
// system dot's pattern (10) near enough; "Dashed (var)" as d 197000 sp
// 127000, nearest the system dash (1110), Office's square dot. Neither is
// solid (1).
TEST(LineDash, LibreOfficeGalleryStylesAreDashed) {
  velmora::test::TempRoot root;
  const std::string path = (root.root() / "dashes.pptx").string();
  WriteDeck(path, {DashesFixture()});
  std::string error;
  const auto deck = LoadPptx(velmora::test::ReadFile(path), &error);
  ASSERT_TRUE(deck) << error;
  ASSERT_FALSE(deck->slides.empty());
  // msoLineRoundDot 3 (sysDot), msoLineSquareDot 2 (sysDash).
  const std::map<std::string, int32_t> want = {
      {"fine", 3}, {"var", 2}, {"fine hairline", 3}, {"var hairline", 2}};
  size_t seen = 0;
  for (const auto& shape : deck->slides[0].shapes) {
    auto it = want.find(shape->name);
    if (it == want.end()) continue;
    ++seen;
    EXPECT_EQ(shape->line.dashStyle, it->second) << shape->name;
  }
  EXPECT_EQ(seen, want.size());
}

// Lines LibreOffice 7.4 saved with its gallery's dash styles, set as its
// Line dialog sets them (tests/fixtures/presentation/make_gallery_dashes.py),
// in Office's numbers (MsoLineDashStyle): 1 solid, 2 square dot (the
// system dash, 1110), 3 round dot (the system dot, 10), 4 dash (1111000),
// 5 dash dot, 6 dash dot dot, 7 long dash (11111111000). LibreOffice
// writes its rounded styles as custom dashes with round caps, each cap
// reaching half a line width past a dash, so "Dash (Rounded)" (d 201000 sp
// 199000) is drawn 3.01 widths on, 0.99 off: the system dash. "Fine
// Dashed" (d = sp = 1.97 widths, flat) is nearest the system dash: its
// lengths are 0.42 + 0.68 in log ratio from 3 and 1, 0.68 + 0.68 from the
// system dot's 1 and 1, 0.71 + 0.42 from the dash's 4 and 3.
TEST(LineDash, LibreOfficeGalleryLinesReadAsOfficeStyles) {
  const std::string path =
      (velmora::test::SourceDir() / "tests/fixtures/presentation/gallery-dashes.pptx").string();
  std::string error;
  const auto deck = LoadPptx(velmora::test::ReadFile(path), &error);
  ASSERT_TRUE(deck) << error;
  ASSERT_FALSE(deck->slides.empty());
  const std::map<std::string, int32_t> want = {
      {"Continuous", 1},    {"Dot", 3},           {"Dot (Rounded)", 3},        {"Dash", 2},
      {"Dash (Rounded)", 2}, {"Long Dash", 4},     {"Long Dash (Rounded)", 4},  {"Double Dash", 7},
      {"Dash Dot", 5},       {"Dash Dot (Rounded)", 5}, {"Long Dash Dot", 5},   {"Dash Dot Dot", 6},
      {"Dash Dot Dot (Rounded)", 6}, {"Fine Dashed", 2}};
  std::map<std::string, int32_t> read;
  for (const auto& shape : deck->slides[0].shapes) read[shape->name] = shape->line.dashStyle;
  EXPECT_EQ(read, want);
}

// A slide's show flag is an XML boolean, white space around it aside: the
// five slides of a LibreOffice deck (tests/fixtures/presentation/
// dashes.fodp) with show set to each form in turn.
TEST(SlideShowFlag, ReadsAsXmlBoolean) {
  velmora::test::TempRoot root;
  const std::string made = (root.root() / "made.pptx").string(), flagged = (root.root() / "flagged.pptx").string();
  WriteDeck(made, {DashesFixture()});
  std::string output;
  const struct {
    const char* show;
    bool hidden;
  } cases[] = {{" 1", false}, {"1 ", false}, {" true ", false}, {"0 ", true}, {" false", true}};
  std::vector<std::string> command = {velmora::test::Python(), "-c",
                                      "import re, sys, zipfile\n"
                                      "src, dst, values = sys.argv[1], sys.argv[2], sys.argv[3:]\n"
                                      "with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as zout:\n"
                                      "    for item in zin.infolist():\n"
                                      "        data = zin.read(item.filename)\n"
                                      "        m = re.fullmatch(r'ppt/slides/slide(\\d+)\\.xml', item.filename)\n"
                                      "        if m:\n"
                                      "            text = re.sub(r'(<p:sld\\b[^>]*?)\\s+show=\"[^\"]*\"', r'\\1', data.decode())\n"
                                      "            show = 'show=\"%s\" ' % values[int(m.group(1)) - 1]\n"
                                      "            data = text.replace('<p:sld ', '<p:sld ' + show, 1).encode()\n"
                                      "        zout.writestr(item, data)\n",
                                      made, flagged};
  for (const auto& c : cases) command.push_back(c.show);
  ASSERT_EQ(velmora::test::Run(command, &output), 0) << output;
  std::string error;
  const auto deck = LoadPptx(velmora::test::ReadFile(flagged), &error);
  ASSERT_TRUE(deck) << error;
  ASSERT_EQ(deck->slides.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(deck->slides[i].transition.hidden, cases[i].hidden) << "show=\"" << cases[i].show << "\"";
}

}  // namespace
}  // namespace platform::automation::powerpoint
