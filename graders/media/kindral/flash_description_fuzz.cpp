// Fuzz target: fl2004.xml as the Flash export leaves it. The input is the
// description; it is graded by rule lines that use every scope word and
// check.
#include <cstdint>
#include <string>

#include "graders/media/kindral/flash_grader.h"
#include "tests/fuzz/fuzz_kit.h"

// Writes the fuzz input to the description path, then runs the fixed rule text over it. Score
// reads the description from disk, so the bytes must be written first, and the folder and name
// used here must stay the same as the path passed below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velmora::fuzz::WriteFile(velmora::fuzz::Drive('D') / "KS" / "fl2004.xml", velmora::fuzz::AsText(data, size));
  // The rules are constant, so the description alone decides which searches succeed. The last line
  // has no scope word and runs in whatever state the lines before it left: elementattr compares
  // values only if that state is kElement or kSymbol.
  static const char* const kRules =
      "&&D&&\r\n"
      "&1 RANGE::Document->flashsetting(width=550, height>=1, name@>a)\r\n"
      "&1 RANGE::Document->exist(path=a.fla)\r\n"
      "&1 RANGE::Document->RANGE::codeaction(Object=btn)->code(event=onRelease, code=go, set=x)\r\n"
      "&1 RANGE::Document->RANGE::Cell(cellname=ball)->RANGE::Layer(layername=inner)->"
      "RANGE::Element(no=1, name=dot)->elementattr(left=1)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->exist(type=normal)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::KeyFrame(index=0)->framesetting(duration=5)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Tween->TweenEffect(tweenType=motion)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Sound->soundEffect(loop=3)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::GuidedPoint->guided(parentLayer=guide)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::ShapePoint->shapetype(type=x)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Element(no=1, name=a)->"
      "elementloc(layername=b, no=2, name=c, loc_x=x, loc_y=y)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Element(no=1, name=a)->shapepath(no=2, name=c, path_x=x)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Element(no=1, name=a)->centerloc(tx=1, ty=2)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Element(no=1, name=a)->RANGE::Symbol->symbolattr(name=a)\r\n"
      "&1 RANGE::Document->RANGE::Layer(layerno=1)->RANGE::Element(no=1, name=a)->RANGE::ElementType->"
      "RANGE::TextAttr->textattr(size=1)\r\n"
      "&1 RANGE::Library->RANGE::Item(name=a)->itemattr(itemType=button)\r\n"
      "&1 elementattr(left=1)\r\n";
  // A new grader starts at FlashScope::kNone, so no scope state leaks from one input into the
  // next.
  kindral::CFlashGrader grader;
  // The zero debug flag keeps the per-line message boxes away. The score is dropped, since the run
  // itself is the test.
  grader.Score(kRules, "D:\\KS\\fl2004.xml", 0);
  return 0;
}
