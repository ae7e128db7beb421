// The old animation settings read from the timing tree of real decks:
// LibreOffice's, converted from tests/fixtures/presentation/
// animation-settings.fodp (as pptx, and as the pptx it makes of its own
// .ppt, the way a legacy file is opened), and PowerPoint's, the same slide
// with the timing element PowerPoint writes for those settings
// (animation-settings-powerpoint.xml). The expectations are what each
// file's elements say, in the application's numbers: an after-effect is
// 1 hide, 2 dim, 3 hide on the next click; a text unit 1 by word, 2 by
// letter; a text level 1 to 5 by that level.
#include "platform/automation/powerpoint_pptx_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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
  // The presentation tests/peers/office/pptx_writer.py writes under name
  // from its further arguments.
  static std::string Write(const char* name, const std::vector<std::string>& args) {
    const std::string path = (root_->root() / name).string();
    std::vector<std::string> command = {velmora::test::Python(),
                                        (velmora::test::SourceDir() / "tests/peers/office/pptx_writer.py").string(), path};
    command.insert(command.end(), args.begin(), args.end());
    std::string output;
    EXPECT_EQ(velmora::test::Run(command, &output), 0) << output;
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

}  // namespace
}  // namespace platform::automation::powerpoint
