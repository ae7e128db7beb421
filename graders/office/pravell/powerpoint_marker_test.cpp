// The presentation marker on presentations that LibreOffice wrote from a
// text description (tests/peers/office/pptx_writer.py): slide 1 has a fade
// transition at slow speed, a centred title box "标题框" and a blue
// rectangle "矩形" (2 cm, 5 cm; 5 x 2 cm) with a green outline and the
// right-aligned bold white 24-point text "下一页"; slide 2, hidden from the
// slide show, has a yellow background, a blue ellipse "椭圆" that flies in
// from the left on a click and a 2 x 2 table. Each rule line is marked once with a passing and once
// with a failing expectation.
#include <gtest/gtest.h>

#include "graders/office/pravell/pravell_testkit.h"
#include "platform/text/text.h"

namespace pravell::test {
namespace {

std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

class PowerPointMarker : public PresentationTest {};

TEST_F(PowerPointMarker, ItemFamiliesPassAndFail) {
  struct Case {
    const char* rule;
    double marks;  // of 10
  } cases[] = {
      // Document and slides.
      {"&10 Slide::SlidesCount(Count=2)", 10}, {"&10 Slide::SlidesCount(Count=3)", 0},
      {"&10 RANGE::Document->Slide::ExistSlide()", 10},
      {"&10 Slide::ExistSlide(SlideIndex=3)", 0},
      {"&10 Slide::NotExistSlide(SlideIndex=3)", 10}, {"&10 Slide::NotExistSlide(SlideIndex=2)", 0},
      // LibreOffice names no template file; the master's theme is "Office Theme".
      {"&10 RANGE::Document->Template(\"Name=Office Theme.potx\")", 10},
      {"&10 RANGE::Document->Template(Name=Ocean.pot)", 0},
      {"&10 RANGE::Slide(SlideIndex=2 ShapeCount=2)->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=2 ShapeCount=3)->Exist", 0},
      {"&10 RANGE::Slide(IncludeText=演示标题)->Exist", 10},
      {"&10 RANGE::Slide(IncludeText=不在此处)->Exist", 0},
      // The slides are numbered 256 and 257 in the file; LibreOffice writes
      // no slide names ("封面", "第二页" are lost).
      {"&10 RANGE::Slide(SlideID=257 SlideIndex=2)->Exist", 10},
      {"&10 RANGE::Slide(SlideID=300)->Exist", 0},
      // Slide 2 prints in two steps: before and after its one click animation.
      {"&10 RANGE::Slide(SlideIndex=2 PrintSteps=2)->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=2 PrintSteps=1)->Exist", 0},
      {"&10 RANGE::Slide(Name=第二页)->Exist", 0},
      // LibreOffice writes its own 28 x 15.75 cm page whatever the description says.
      {"&10 PageSetup(SlideHeight=15.75厘米 SlideWidth=28厘米)", 10},
      {"&10 PageSetup(SlideHeight=15厘米)", 10}, {"&10 PageSetup(SlideHeight=14厘米)", 0},
      {"&10 PageSetup(SlideWidth=25.4厘米)", 0},
      // A wide slide is msoOrientationHorizontal, its notes page tall.
      {"&10 PageSetup(SlideOrientation=横向 NotesOrientation=纵向 FirstSlideNumber=1)", 10},
      {"&10 PageSetup(SlideOrientation=纵向)", 0},
      {"&10 PageSetup(NotesOrientation=横向 FirstSlideNumber=2)", 0},
      // The slide size names no type: custom.
      {"&10 PageSetup(SlideSize=ppSlideSizeCustom)", 10}, {"&10 PageSetup(SlideSize=ppSlideSizeOnScreen)", 0},
      {"&10 PageSetup()", 10}, {"&10 PageSetup", 0},
      // Transitions.
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=慢速)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=快速)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed!=快速)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition()", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideShowTransition(EntryEffect=0)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(EntryEffect=0)", 0},
      {"&10 RANGE::Document->SlideShowTransition(EntryEffect=0)", 5},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(AdvanceOnClick=True AdvanceOnTime=False Hidden=False "
       "LoopSoundUntilNext=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(AdvanceOnClick=False AdvanceOnTime=True Hidden=True "
       "LoopSoundUntilNext=True)", 0},
      // Slide 2 is hidden (LibreOffice writes show="0"); its other settings are slide 1's.
      {"&10 RANGE::Slide(SlideIndex=2)->SlideShowTransition(AdvanceOnClick=True AdvanceOnTime=False Hidden=True "
       "LoopSoundUntilNext=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideShowTransition(Hidden=False)", 0},
      // No timing and no sound.
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(AdvanceTime=0 SoundEffect::TYPE=无声音)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(AdvanceTime=5 SoundEffect::TYPE=文件)", 0},
      // Fills and backgrounds.
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->ShapeFill(ForeColor=蓝色)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->ShapeFill(ForeColor=红色)", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆) ShapeFill(\"ForeColor=RGB:0,0,255\")", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeFill(ForeColor=16711680 Visible=True)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeFill(ForeColor=16711680 Visible=False)", 5},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(ForeColor=黄色 FollowMasterBackground=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(ForeColor=白色)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideBackground(FollowMasterBackground=True)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(FollowMasterBackground=True)", 0},
      // Slide 2's layout is of the type "blank", slide 1's "tx" (text); both show the master's shapes.
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(Layout=空白 DisplayMasterShapes=-1)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideBackground(Layout=项目清单)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideBackground(Layout=空白 DisplayMasterShapes=0)", 0},
      // The master names no background of its own: the theme's light colour, white.
      {"&10 RANGE::SlideMaster->MasterBackGround(ForeColor=白色 Visible=True)", 10},
      {"&10 RANGE::SlideMaster->MasterBackGround(ForeColor=黑色)", 0},
      {"&10 RANGE::SlideMaster->MasterHeadersFooters::Footer(Visible=True)", 10},
      {"&10 RANGE::SlideMaster->MasterHeadersFooters::Footer(Visible=False)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(ForeColor=鲜绿 Visible=True)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(ForeColor=红色)", 0},
      // A solid 2-point line (0.0706 cm) without arrowheads.
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(Weight=2 DashStyle=1 Style=1 "
       "Transparency=0 BeginArrowheadStyle=1 EndArrowheadStyle=1)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(Weight=3 DashStyle=4 Style=2 "
       "Transparency=0.5 BeginArrowheadStyle=2 EndArrowheadStyle=2)", 0},
      // A line without arrowheads reports them of medium length and width.
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(BeginArrowheadLength=2 "
       "EndArrowheadLength=2 BeginArrowheadWidth=2 EndArrowheadWidth=2)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(BeginArrowheadLength=1 "
       "EndArrowheadLength=3 BeginArrowheadWidth=1 EndArrowheadWidth=3)", 0},
      // Shapes.
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=2)->Shape(Name=矩形 HasTable=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=2)->Shape(Name=标题框 HasTable=True)", 0},
      // An auto shape (1), a rectangle (1); the ellipse is shape 9, the title a text box (17).
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(Type=1 AutoShapeType=1 HasTextFrame=True "
       "Text=下一页 IncludeText=一页 Rotation=0 HorizontalFlip=False Connector=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(Type=17 AutoShapeType=9 HasTextFrame=False "
       "Text=上一页 IncludeText=二页 Rotation=90 HorizontalFlip=True Connector=True)", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->Shape(AutoShapeType=9 ConnectionSiteCount=8)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(ConnectionSiteCount=4)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(ConnectionSiteCount=8)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=标题框)->Shape(Type=17)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(LockAspectRatio=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->Shape(LockAspectRatio=True)", 0},
      // LibreOffice does not write the rectangle's "next page" click: the
      // file holds no action.
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeActionMouseClick(Action=ppActionNone)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeActionMouseClick(Action=下一张幻灯片)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeActionMouseOver(Action=ppActionNone)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeActionMouseOver(Action=ppActionNextSlide)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Text=演示标题第二段)->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状) NotExist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形) NotExist", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状)->NotExist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->NotExist", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状)->Delete", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状)->Exist", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(HasTable=True)->RANGE::Table->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::ShapeGroup(index=2)->Exist", 0},
      // Headers, footers and the slide show.
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Footer(Visible=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Footer(Visible=True)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::SlideNumber(Visible=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::SlideNumber(Visible=True)", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->HeadersFooters::DateAndTime(Visible=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->HeadersFooters::DateAndTime(Visible=True)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Header(Visible=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Header(Visible=True)", 0},
      {"&10 RANGE::Document->HeadersFooters::Footer(Visible=False)", 10},
      {"&10 RANGE::Document->HeadersFooters::Footer(Visible=True)", 0},
      {"&10 SlideShowSettings(ShowType=演讲者放映)", 10}, {"&10 SlideShowSettings(ShowType=在展台浏览)", 0},
      // LibreOffice writes only showNarration="1": every slide, once, with animation and narration.
      {"&10 SlideShowSettings(RangeType=1 StartingSlide=1 EndingSlide=2 LoopUntilStopped=False "
       "ShowWithAnimation=True ShowWithNarration=True)", 10},
      {"&10 SlideShowSettings(RangeType=2 StartingSlide=2 EndingSlide=1 LoopUntilStopped=True "
       "ShowWithAnimation=False ShowWithNarration=False)", 0},
      // The packed files: UnPack asks for files in the answer folder.
      {"&10 UnPack(answer.pptx)", 10}, {"&10 UnPack(answer.pptx missing.pps)", 0},
      // Pack: the packed file names the presentation in its first bytes.
      {"&10 Pack(answer.ppt answer.ppz)", 10}, {"&10 Pack(other.ppt answer.ppz)", 0},
      {"&10 Pack(answer.ppt missing.ppz)", 0},
      // A line without designators addresses the document.
      {"&10 Exist", 0}, {"&10 NotExist", 10},
  };
  PutFixture("answer.pptx", "answer.pptx");
  Put("answer.ppz", std::string("PPZ\0\x01\0ANSWER.PPT\0", 16));
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = std::string("OPENFILE answer.pptx\r\n") + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// Sizes and positions, stacking, tables, text frames, text ranges, word art
// and animations, each against what the description set.
TEST_F(PowerPointMarker, ShapeTextAndAnimationItemsPassAndFail) {
  const std::string slide1 = "RANGE::Slide(SlideIndex=1)->";
  const std::string rect = slide1 + "RANGE::Shape(Name=矩形)->";
  const std::string title = slide1 + "RANGE::Shape(Name=标题框)->";
  const std::string ellipse = "RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->";
  const std::string table = "RANGE::Slide(SlideIndex=2)->RANGE::Shape(HasTable=True)->RANGE::Table->";
  struct Case {
    std::string rule;
    double marks;  // of 10
  } cases[] = {
      // Geometry in centimetres, compared in whole points (141.7 pt ~ 142).
      {rect + "Shape(Height>=2CM Width=5CM)", 10}, {rect + "Shape(Height>=2CM)", 10}, {rect + "Shape(Width=5CM)", 10},
      {rect + "Shape(Height=2CM)", 10}, {rect + "Shape(Left=2厘米 Top=5厘米)", 10},
      {rect + "Shape(Height=2.5CM)", 0}, {rect + "Shape(Top<4CM Width>6CM)", 0},
      {slide1 + "RANGE::Shape(Width=5CM)->Shape(Name=矩形)", 10},
      {rect + "Shape(\"InRect=0CM,0CM,10CM,10CM\")", 10}, {title + "Shape(\"InRect=0CM,0CM,10CM,10CM\")", 0},
      {rect + "Shape(\"InRect=2CM,5CM,4.8CM,1.95CM\")", 10},  // within the 5 % margin
      {rect + "Shape(\"InRect=2CM,5CM,4CM,1.5CM\")", 0},
      // Stacking: the rectangle was drawn last.
      {rect + "Shape(Zorder=TOP)", 10}, {rect + "Shape(Zorder=BOTTOM)", 0},
      {title + "Shape(Zorder=Bottom)", 10}, {title + "Shape(Zorder=msoBringToFront)", 0},
      // A shape that is no picture and has no link loses those attributes.
      {rect + "Shape(PictureBrightness=0.5 Name=矩形)", 5},
      {rect + "Shape(Name=矩形 SourceFullName=c:\\a.bmp)", 5},
      // Tables.
      {table + "TableText(Rows=2 Cols=2 A1=甲 B1=乙 A2=丙 B2=丁)", 10},
      {table + "CellText(B1=甲 Columns=3)", 0}, {table + "TableText(C1=甲 A1=甲)", 5},
      {table + "TableText(A0=甲)", 0}, {table + "TableText()", 10},
      // Text frames and ranges.
      {title + "RANGE::TextFrame->TextFrame(WordWrap=True)", 10},
      {title + "RANGE::TextFrame->TextFrame(WordWrap=False)", 0},
      {rect + "RANGE::TextRange->TextRange(FontBold=True FontSize=24 FontColor=白色 Alignment=右对齐)", 10},
      {rect + "RANGE::TextRange->TextRange(FontSize=小二 FontItalic=True Alignment=居中 FontColor=黑色)", 0},
      {rect + "RANGE::TextRange->TextRange(FontBold=msoTrue FontSize=小四)", 5},
      {rect + "RANGE::TextRange->TextRange()", 10},
      {rect + "MasterSlideText(FontBold=True Alignment=ppAlignRight)", 10},
      {rect + "MasterSlideText(Alignment=居中)", 0},
      // Word art reads the first run: bold 40-point Arial.
      {title + "TextEffect(FontBold=True FontName=Arial FontSize=40 Text=演示标题第二段)", 10},
      {title + "艺术字(FontItalic=True FontSize=20)", 0}, {title + "TextEffectFormat()", 0},
      {title + "TextEffect(FontItalic=False NormalizedHeight=False)", 10},
      {title + "TextEffect(FontName=宋体 Text=下一页 NormalizedHeight=True)", 0},
      {rect + "RANGE::TextRange->TextRange(FontItalic=False)", 10},
      // The description sets the rectangle's words in DejaVu Sans (named
      // there, so no installed font can change it); the title mixes Arial
      // with it, which is neither.
      {rect + "RANGE::TextRange->TextRange(\"FontName=DejaVu Sans\")", 10},
      {rect + "RANGE::TextRange->TextRange(FontName=Arial)", 0},
      {rect + "MasterSlideText(\"NameAscii=DejaVu Sans\")", 10}, {rect + "MasterSlideText(NameAscii=Arial)", 0},
      {title + "RANGE::TextRange->TextRange(FontName=Arial)", 0},
      // No growing with the text.
      {rect + "RANGE::TextFrame->TextFrame(AutoSize=ppAutoSizeNone)", 10},
      {rect + "RANGE::TextFrame->TextFrame(AutoSize=ppAutoSizeShapeToFitText)", 0},
      // Insets in points: the title's 0.25 and 0.125 cm, the rectangle's 0.285 and 0.16 cm; text at the top.
      {title + "RANGE::TextFrame->TextFrame(MarginLeft=7.09 MarginRight=7.09 MarginTop=3.54 MarginBottom=3.54 "
               "VerticalAnchor=1 HorizontalAnchor=1 Orientation=1)", 10},
      {title + "RANGE::TextFrame->TextFrame(MarginLeft=8.08 MarginRight=8.08 MarginTop=4.54 MarginBottom=4.54 "
               "VerticalAnchor=3 HorizontalAnchor=2 Orientation=5)", 0},
      {rect + "RANGE::TextFrame->TextFrame(MarginLeft=8.08 MarginTop=4.54)", 10},
      // Custom animation.
      {ellipse + "ShapeAnimationSettings(Animate=True EntryEffect=从左侧飞入 AdvanceMode=单击 AnimationOrder=1)", 10},
      {ellipse + "ShapeAnimationSettings(EntryEffect=ppEffectFlyFromLeft)", 10},
      {ellipse + "ShapeAnimationSettings(EntryEffect=3329)", 10},
      {ellipse + "ShapeAnimationSettings(EntryEffect=从右侧飞入 AdvanceMode=延时)", 0},
      {rect + "ShapeAnimationSettings(Animate=True)", 0}, {rect + "ShapeAnimationSettings(Animate=False)", 10},
      {ellipse + "ShapeAnimationSettings()", 10},
      // The ellipse holds no text: nothing is animated by paragraphs or in reverse.
      {ellipse + "ShapeAnimationSettings(AnimateBackground=False AnimateTextInReverse=False TextLevelEffect=0)", 10},
      {ellipse + "ShapeAnimationSettings(AnimateBackground=True AnimateTextInReverse=True TextLevelEffect=1)", 0},
      // Items outside their range score nothing.
      {slide1 + "TextRange(FontBold=True)", 0}, {slide1 + "MasterSlideText(FontBold=True)", 0},
  };
  PutFixture("answer.pptx", "answer.pptx");
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = "OPENFILE answer.pptx\r\n&10 " + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

TEST_F(PowerPointMarker, ShownEntryEffectAndBadCellNames) {
  PutFixture("answer.pptx", "answer.pptx");
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->"
                         "ShapeAnimationSettings(ShowEntryEffect=1 EntryEffect=无效果)\r\n"),
                   0.5);
  bool shown = false;
  for (const auto& box : Boxes()) shown = shown || box.text == "EntryEffectID=3329";
  EXPECT_TRUE(shown);
  Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(HasTable=True)->RANGE::Table->"
        "TableText(A0=甲)\r\n",
        nullptr, true);
  bool named = false;
  for (const auto& box : Boxes()) named = named || (box.title == "错误的KEY" && box.text.rfind("A0\r\n", 0) == 0);
  EXPECT_TRUE(named);
}

// What LibreOffice does not write into a package (linked pictures with
// colour adjustments, hyperlink actions, dimming and sounds) on a
// presentation put straight into the application's model.
TEST_F(PowerPointMarker, ActionPictureAndLinkItemsOnTheModel) {
  namespace pp = platform::automation::powerpoint;
  auto presentation = std::make_shared<pp::PresentationModel>();
  presentation->path = std::string(kAnswerFolder) + "\\model.pptx";
  pp::SlideModel slide;
  auto picture = std::make_shared<pp::ShapeModel>();
  picture->name = "图片";
  picture->type = pp::msoPicture;
  picture->picture.brightness = 0.7;
  picture->picture.colorType = 2;
  picture->picture.transparentBackground = true;
  picture->picture.transparencyColor = 0xFFFFFF;
  picture->link = pp::LinkModel{"C:\\Pictures\\Logo.BMP", 1};
  picture->actions[0].action = 7;
  picture->actions[0].hyperlink.address = "HTTP://WWW.EXAMPLE.COM/INDEX.HTML";
  picture->actions[0].hyperlink.screenTip = "主页";
  picture->actions[1].action = 1;
  picture->actions[1].soundName = "Chimes";
  picture->animation.animate = true;
  picture->animation.afterEffect = 2;
  picture->animation.dimColor.rgb = 255;
  picture->animation.advanceTime = 1.85;
  picture->animation.textUnitEffect = 1;
  picture->animation.soundName = "Whoosh";
  slide.shapes.push_back(picture);
  presentation->slides.push_back(slide);
  platform::automation::powerpoint::RunningPresentationApp().files.push_back(presentation);
  Put("model.pptx", "");

  const std::string shape = "RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=图片)->";
  struct Case {
    std::string rule;
    double marks;  // of 10
  } cases[] = {
      {shape + "Shape(PictureBrightness=0.7 PictureColorType=2 PictureContrast=0.5)", 10},
      {shape + "Shape(PictureBrightness=0.6 PictureColorType=1)", 0},
      {shape + "Shape(\"PictureTransparentColor=RGB:255,255,255\")", 10},
      {shape + "Shape(PictureTransparentColor=白色)", 0},  // a colour name is no "RGB:" text
      {shape + "Shape(SourceFullName=logo.bmp LinkFormatAutoUpdate=手动)", 10},
      {shape + "Shape(SourceFullName=banner.bmp LinkFormatAutoUpdate=自动)", 0},
      {shape + "Shape(LinkFormatSourceFullNam=C:\\Pictures\\Logo.BMP)", 10},
      {shape + "ShapeActionMouseClick(Action=使用超链接 Hyperlink::Address=www.example.com Hyperlink::ScreenTip=主页)", 10},
      {shape + "ShapeActionMouseClick(Action=下一张幻灯片 hyperlink::address=other.com)", 0},
      {shape + "ShapeActionMouseClick(Hyperlink::Colour=red Action=7)", 5},
      {shape + "ShapeActionMouseOver(Action=ppActionNextSlide SoundName=chimes SoundType=文件)", 10},
      {shape + "ShapeActionMouseOver(SoundEffect::Name=Beep)", 0},
      {shape + "ShapeAnimationSettings(AfterEffect=播放后变暗 DimColor=红色 AdvanceTime=2 TextUnitEffect=按字)", 10},
      {shape + "ShapeAnimationSettings(AfterEffect=隐藏 DimColor=蓝色 TextUnitEffect=整批)", 0},
      {shape + "ShapeAnimationSettings(SoundName=WHOOSH SoundType=ppSoundFile PlaySettingsStopAfterSlides=1)", 10},
      {shape + "ShapeAnimationSettings(AdvanceTime=2.1)", 0},  // 1.85 is beyond 10 %
      {shape + "ShapeAnimationSettings(Wobble=1 Animate=True)", 5},
  };
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = "OPENFILE model.pptx\r\n&10 " + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// Pattern, gradient and texture fills as LibreOffice writes them
// (tests/peers/office/pptx_writer.py's FILLS): each read from the file,
// not a fixed number.
TEST_F(PowerPointMarker, PatternGradientAndTextureFills) {
  auto fill = [](const char* shape, const std::string& args) {
    return std::string("RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=") + shape + ")->ShapeFill(" + args + ")";
  };
  struct Case {
    std::string rule;
    double marks;  // of 10
  } cases[] = {
      // 49 is msoPatternHorizontal, which the table of names predates.
      {fill("图案1", "Type=msoFillPatterned Pattern=49 ForeColor=红色 BackColor=黄色"), 10},
      {fill("图案1", "Pattern=msoPattern5Percent"), 0},
      {fill("图案1", "BackColor=蓝色 Type=msoFillGradient"), 0},
      {fill("图案1", "Transparency=0"), 10}, {fill("图案1", "Transparency=0.5"), 0},
      {fill("图案2", "Pattern=msoPatternOutlinedDiamond"), 10},
      {fill("图案2", "Pattern=49"), 0},
      {fill("渐变1", "Type=msoFillGradient GradientStyle=msoGradientHorizontal GradientVariant=1 ForeColor=红色"), 10},
      {fill("渐变1", "GradientVariant=2"), 0},
      {fill("渐变2", "GradientStyle=msoGradientVertical GradientVariant=1 GradientColorType=msoGradientTwoColors"), 10},
      {fill("渐变2", "GradientStyle=msoGradientHorizontal"), 0},
      {fill("渐变2", "GradientColorType=msoGradientOneColor"), 0},
      {fill("渐变3", "GradientStyle=msoGradientDiagonalDown GradientColorType=msoGradientOneColor GradientDegree=0.2"), 10},
      {fill("渐变3", "GradientDegree=0.8"), 0},
      {fill("渐变3", "GradientStyle=msoGradientDiagonalUp"), 0},
      {fill("径向", "GradientStyle=msoGradientFromCenter"), 10},
      {fill("径向", "GradientStyle=msoGradientFromCorner"), 0},
      {fill("纹理", "Type=msoFillTextured TextureType=msoTextureUserDefined TextureName=image1.png"), 10},
      {fill("纹理", "TextureName=Sand.png"), 0},
      {fill("纹理", "PresetTexture=msoTexturePapyrus"), 0},
      {fill("纹理", "PresetTexture=-2"), 10},
      {fill("纹理", "TextureType=msoTexturePreset"), 0},
  };
  PutFixture("fills.pptx", "answer.pptx");
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = "OPENFILE answer.pptx\r\n&10 " + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// A click on words of a shape's text is the words' own action: "这里" in
// "文字链接" links to www.example.com, "点击" and the shape have none.
TEST_F(PowerPointMarker, TextActionsAreTheTextsOwn) {
  const std::string slide = "RANGE::Slide(SlideIndex=1)->";
  struct Case {
    std::string rule;
    double marks;  // of 10
  } cases[] = {
      {slide + "RANGE::Shape(IncludeText=这里)->ShapeActionMouseClick(Action=ppActionHyperlink "
               "Hyperlink::Address=www.example.com)", 10},
      {slide + "RANGE::Shape(IncludeText=点击)->ShapeActionMouseClick(Action=ppActionHyperlink)", 0},
      {slide + "RANGE::Shape(IncludeText=点击)->ShapeActionMouseClick(Action=ppActionNone)", 10},
      {slide + "RANGE::Shape(Name=文字链接)->ShapeActionMouseClick(Action=ppActionHyperlink)", 0},
      {slide + "RANGE::Shape(IncludeText=这里)->ShapeActionMouseOver(Action=ppActionHyperlink)", 0},
      // The slide's only text.
      {"RANGE::Slide(Text=点击这里)->Exist", 10}, {"RANGE::Slide(Text=点击)->Exist", 0},
  };
  PutFixture("fills.pptx", "answer.pptx");
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = "OPENFILE answer.pptx\r\n&10 " + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// A sound's play settings: LibreOffice writes none (the defaults), the
// same file with PowerPoint's media timing plays on entry, loops, hides
// while stopped and stops after 3 slides.
TEST_F(PowerPointMarker, SoundPlaySettingsAreRead) {
  const std::string sound = "&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=1)->ShapeAnimationSettings(";
  const std::string set = "PlaySettingsPlayOnEntry=True PlaySettingsLoopUntilStopped=True "
                          "PlaySettingsHideWhileNotPlaying=True PlaySettingsStopAfterSlides=3)";
  const std::string unset = "PlaySettingsPlayOnEntry=False PlaySettingsLoopUntilStopped=False "
                            "PlaySettingsHideWhileNotPlaying=False PlaySettingsStopAfterSlides=1)";
  struct Case {
    const char* file;
    std::string rule;
    double marks;  // of 10
  } cases[] = {
      {"media.pptx", sound + unset, 10},
      {"media.pptx", sound + set, 0},
      {"media-timing.pptx", sound + set, 10},
      {"media-timing.pptx", sound + unset, 0},
      {"media-timing.pptx", sound + "PlaySettingsActionVerb=Play PlaySettingsRewindMovie=False)", 10},
      // LibreOffice writes the sound as a picture with an audio file: a media object.
      {"media.pptx", "&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=1)->Shape(Type=16 MediaType=ppMediaTypeSound)", 10},
      {"media.pptx", "&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=1)->Shape(Type=13 MediaType=ppMediaTypeMovie)", 0},
  };
  for (const Case& c : cases) {
    PutFixture(c.file, "answer.pptx");
    std::string log;
    EXPECT_NEAR(Grade("OPENFILE answer.pptx\r\n" + c.rule + "\r\n", &log), c.marks / 10.0, 1e-9)
        << c.file << " " << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// The legacy format keeps no names of these shapes: they are found by index.
TEST_F(PowerPointMarker, LegacyPresentationReadsTheSame) {
  PutFixture("answer.ppt", "answer.ppt");
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.ppt\r\n&4 RANGE::Slide(SlideIndex=2)->RANGE::Shape(index=1)->"
                         "ShapeFill(ForeColor=蓝色)\r\n&4 Slide::SlidesCount(Count=2)\r\n"
                         "&2 RANGE::Slide(SlideIndex=2)->SlideShowTransition(Hidden=True)\r\n"),
                   1.0);
}

// A file under the legacy name that is no presentation cannot be opened,
// as a damaged package cannot, though the converter would import it.
TEST_F(PowerPointMarker, LegacyNameWithoutAPresentationCannotBeGraded) {
  static const char kRandom[] = "\x01\xfe\0\x7f junk";
  for (const std::string& bytes : {std::string(), std::string("第一页\n第二页\n"), std::string(kRandom, sizeof kRandom - 1)}) {
    Put("answer.ppt", bytes);
    EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.ppt\r\n&10 Slide::SlidesCount(Count=1)\r\n"), 10000.0) << bytes.size();
  }
  PutFixture("answer.ppt", "answer.ppt");
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.ppt\r\n&10 Slide::SlidesCount(Count=2)\r\n"), 1.0);
}

TEST_F(PowerPointMarker, MissingAnswerScoresNothing) {
  std::string log;
  // Marking ends normally: the (empty) knowledge report replaces the log.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", &log), 0.0);
  EXPECT_EQ(log, "");
}

TEST_F(PowerPointMarker, CorruptAnswerCannotBeGraded) {
  Put("answer.pptx", "PK\x03\x04 not a package");
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 NotExist\r\n", &log), 10000.0);
  EXPECT_EQ(log.rfind("POWERPOINT操作题", 0), 0u) << Utf8(log);
  EXPECT_NE(log.find("考生答卷存在，打开答卷失败，尝试重启答卷处理系统\r\n"), std::string::npos);
  EXPECT_EQ(log.find("本行完成"), std::string::npos);  // later lines are not marked
}

TEST_F(PowerPointMarker, SlidePastTheEndAndUnknownNamesScoreNothing) {
  PutFixture("answer.pptx", "answer.pptx");
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=3)->Exist\r\n", &log), 0.0);
  EXPECT_EQ(log.find("本行完成"), std::string::npos);  // a failed designator logs nothing
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=飞快)\r\n"),
                   0.0);
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 Unbekannt\r\n"), 0.0);
  EXPECT_TRUE(Boxes().empty());  // quiet mode
}

TEST_F(PowerPointMarker, VerboseRunShowsTheLineResult) {
  PutFixture("answer.pptx", "answer.pptx");
  Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", nullptr, true);
  bool shown = false;
  for (const auto& box : Boxes())
    if (box.title == "本行成绩" && box.text.rfind("完成100.00%", 0) == 0) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(PowerPointMarker, KnowledgeReportReplacesTheLog) {
  PutFixture("answer.pptx", "answer.pptx");
  std::string log;
  Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", &log);
  EXPECT_EQ(log, "");
}

TEST_F(PowerPointMarker, RunTimeLogLinesAppendWithOneLineBreak) {
  AppendPptRunTimeLog(kAnswerFolder, "MarkPPT", "first\r\n");
  AppendPptRunTimeLog((std::string(kAnswerFolder) + "\\").c_str(), "QuillonLog", "second");
  std::string text;
  ASSERT_TRUE(platform::fs::ReadWholeFile(std::string(kAnswerFolder) + "\\RunTimeLogPPT.log", text));
  EXPECT_NE(text.find(" MarkPPT  first\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" QuillonLog  second\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pravell::test
