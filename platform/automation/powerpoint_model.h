// The presentation model behind the simulated presentation application
// ("PowerPoint.Application").
//
// One running application per process (RunningPresentationApp):
// Presentations.Open finds a presentation a test put under that path in
// `files`, or reads the file (powerpoint_pptx_loader.h; legacy .ppt
// through office_convert.h).
//
// Values are as the application's object model reports them: sizes in
// points, colours RGB numbers (red + green*256 + blue*65536), flags as
// msoTriState (-1 true, 0 false), effects and types as its enumerations
// number them. Texts are GBK.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::powerpoint {

enum : int32_t {
  msoTrue = -1, msoFalse = 0,
  msoAutoShape = 1, msoGroup = 6, msoLine = 9, msoPicture = 13, msoPlaceholder = 14, msoMedia = 16, msoTextBox = 17,
  msoTable = 19,
  msoFillSolid = 1, msoFillPatterned = 2, msoFillGradient = 3, msoFillTextured = 4, msoFillBackground = 5,
  msoFillPicture = 6,
  ppAlignLeft = 1, ppAlignCenter = 2, ppAlignRight = 3, ppAlignJustify = 4, ppAlignDistribute = 5,
};

struct ColorModel {
  int32_t rgb = 0;
  int32_t type = 1;         // msoColorTypeRGB 1, msoColorTypeScheme 2
  int32_t schemeColor = 0;  // ppForeground 2 ... when a scheme colour
};

struct FillModel {
  bool visible = false;
  int32_t type = msoFillSolid;
  ColorModel foreColor, backColor{16777215};
  double transparency = 0;
  int32_t gradientColorType = 0, gradientStyle = 0, gradientVariant = 0, presetGradientType = 0;
  double gradientDegree = 0;
  int32_t pattern = 0, presetTexture = 0, textureType = 0;
  std::string textureName;
};

struct LineModel {
  bool visible = false;
  ColorModel foreColor, backColor{16777215};
  double weight = 0.75, transparency = 0;
  int32_t dashStyle = 1, style = 1, pattern = 0;  // msoLineSolid, msoLineSingle
  int32_t beginArrowheadStyle = 1, beginArrowheadLength = 2, beginArrowheadWidth = 2;  // none, medium
  int32_t endArrowheadStyle = 1, endArrowheadLength = 2, endArrowheadWidth = 2;
};

struct FontModel {
  std::string name = "宋体", nameAscii = "Arial";
  double size = 18;
  bool bold = false, italic = false;
  ColorModel color;
};

struct HyperlinkModel {
  std::string address, subAddress, emailSubject, screenTip;
};

struct ActionSettingModel {
  int32_t action = 0;  // ppActionNone 0, ppActionNextSlide 1, ..., ppActionHyperlink 7
  std::string actionVerb, run, slideShowName;
  bool animateAction = false;
  HyperlinkModel hyperlink;
  std::string soundName;
};

struct RunModel {
  std::string text;  // GBK
  FontModel font;
  ActionSettingModel actions[2];  // the text's own mouse click and mouse over
};

struct TextParagraphModel {
  int32_t alignment = ppAlignLeft;
  std::vector<RunModel> runs;
};

struct TextFrameModel {
  double marginLeft = 7.2, marginRight = 7.2, marginTop = 3.6, marginBottom = 3.6;
  int32_t orientation = 1;       // msoTextOrientationHorizontal
  int32_t horizontalAnchor = 1;  // msoAnchorNone
  int32_t verticalAnchor = 1;    // msoAnchorTop
  int32_t autoSize = 0;          // ppAutoSizeNone
  bool wordWrap = true;
  std::vector<TextParagraphModel> paragraphs;
  // The text with paragraphs separated by "\r", as TextRange.Text gives it.
  std::string Text() const;
};

// How a sound or movie plays in the show (its media timing node).
struct PlaySettingsModel {
  std::string actionVerb;
  bool hideWhileNotPlaying = false, loopUntilStopped = false, playOnEntry = false;
  bool rewindMovie = false, pauseAnimation = false;
  int32_t stopAfterSlides = 1;
};

struct AnimationModel {
  bool animate = false;
  int32_t entryEffect = 0;  // ppEffectNone
  int32_t afterEffect = 0;  // ppAfterEffectNothing (1 hide, 2 dim, 3 hide on click)
  int32_t animationOrder = 0;
  int32_t advanceMode = 1;  // ppAdvanceOnClick
  double advanceTime = 0;  // seconds
  int32_t textLevelEffect = 0;  // ppAnimateLevelNone; 1-5 by that level, 16 all levels at once
  int32_t textUnitEffect = 0;   // ppAnimateByParagraph; 1 by word, 2 by character
  int32_t chartUnitEffect = 0;
  bool animateBackground = false, animateTextInReverse = false;
  ColorModel dimColor;
  std::string soundName;
  PlaySettingsModel play;
};

struct PictureModel {
  double brightness = 0.5, contrast = 0.5;
  int32_t colorType = 1;  // msoPictureAutomatic
  bool transparentBackground = false;
  int32_t transparencyColor = 0;
};

// A linked picture or object: the file it shows and how it is updated.
struct LinkModel {
  std::string sourceFullName;
  int32_t autoUpdate = 2;  // ppUpdateOptionAutomatic
};

struct ShapeModel;
using ShapePtr = std::shared_ptr<ShapeModel>;

struct TableModel {
  std::vector<std::vector<ShapePtr>> cells;  // rows of cell shapes (text frame and fill)
  std::vector<double> columnWidths, rowHeights;
};

struct ShapeModel {
  std::string name, alternativeText;
  int32_t type = msoAutoShape;
  int32_t autoShapeType = 1;  // msoShapeRectangle; -2 (mixed) for shapes without geometry
  double left = 0, top = 0, width = 0, height = 0, rotation = 0;
  bool horizontalFlip = false, verticalFlip = false, lockAspectRatio = false, connector = false;
  int32_t zOrderPosition = 1;
  int32_t placeholderType = 0;  // ppPlaceholderTitle 1 ... for placeholders
  FillModel fill;
  LineModel line;
  std::optional<TextFrameModel> textFrame;
  std::optional<TableModel> table;
  std::vector<ShapePtr> groupItems;
  AnimationModel animation;
  ActionSettingModel actions[2];  // mouse click, mouse over
  std::string mediaFile;          // a picture's or media's part name
  PictureModel picture;
  std::optional<LinkModel> link;
  int32_t mediaType = 0;  // ppMediaTypeSound 2, ppMediaTypeMovie 3 for media
};

struct HeaderFooterModel {
  bool visible = false;
  std::string text;
  bool useFormat = true;
  int32_t format = 1;  // ppDateTimeMdyy
};

struct HeadersFootersModel {
  HeaderFooterModel dateAndTime, slideNumber, header, footer;
};

struct TransitionModel {
  int32_t entryEffect = 0;  // ppEffectNone
  int32_t speed = 3;        // ppTransitionSpeedFast
  bool advanceOnClick = true, advanceOnTime = false, hidden = false, loopSoundUntilNext = false;
  double advanceTime = 0;
  std::string soundName;
};

struct SlideModel {
  std::string name;
  int32_t slideId = 256;
  int32_t layout = 12;  // ppLayoutBlank
  std::vector<ShapePtr> shapes;
  FillModel background;
  bool followMasterBackground = true, displayMasterShapes = true;
  TransitionModel transition;
  HeadersFootersModel headersFooters;
  int32_t printSteps = 1;
};

struct MasterModel {
  std::vector<ShapePtr> shapes;
  FillModel background;
  HeadersFootersModel headersFooters;
};

struct PageSetupModel {
  int32_t firstSlideNumber = 1;
  double slideWidth = 720, slideHeight = 540;
  int32_t slideSize = 1;  // ppSlideSizeOnScreen
  int32_t notesOrientation = 2, slideOrientation = 1;  // msoOrientationVertical (portrait), msoOrientationHorizontal
};

struct SlideShowSettingsModel {
  int32_t startingSlide = 1, endingSlide = 1;
  bool loopUntilStopped = false, showWithNarration = true, showWithAnimation = true;
  int32_t showType = 1;   // ppShowTypeSpeaker
  int32_t rangeType = 1;  // ppShowAll
};

struct PresentationModel {
  std::string name, path;
  std::string templateName;
  std::vector<SlideModel> slides;
  MasterModel master;
  PageSetupModel pageSetup;
  SlideShowSettingsModel slideShowSettings;
  std::vector<std::pair<std::string, std::string>> media;  // part name, bytes (for the web export)
};

struct PresentationAppModel {
  bool installed = true;
  std::string version = "11.0";
  bool visible = false;
  std::vector<std::shared_ptr<PresentationModel>> presentations;
  std::vector<std::shared_ptr<PresentationModel>> files;
  std::set<std::string> failingMembers;
  std::vector<std::string> opened;
  int quitCount = 0;
};

PresentationAppModel& RunningPresentationApp();
void ResetRunningPresentationApp();

}  // namespace platform::automation::powerpoint
