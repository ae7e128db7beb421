/*
 * Drives PowerPoint to grade one rule line at a time. GetLineMark first lets HandleDesignator
 * follow the RANGE:: tokens, which set m_RangeType and the current objects, from the presentation
 * to a slide or master, a shape, and on to its table or text. DispatchItem then picks the check
 * for the item and tests that the range fits it, and the resulting fraction is multiplied by the
 * line's weight. The open presentation outlives a line, so an OPENFILE line must come before the
 * lines that read it. StartMark, OpenAnswer and EndMark manage the application, which the
 * destructor shuts down.
 */
#include "graders/office/pravell/powerpoint_marker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "graders/office/base/text_pos_map.h"
#include "platform/automation/error.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace office {
namespace {

using foundation::CRuleScriptToken;
using platform::automation::Variant;
using platform::text::EqualsNoCase;

constexpr uint32_t kSettleMs = 2000;
// OpenAnswer returns false for a presentation with more slides than this.
constexpr int kMaxSlides = 100;

bool HasPrefixNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Office reports true as -1, so the test is for nonzero and not for 1.
bool IsTrue(const Variant& v) { return v.ToInt32() != 0; }

// Ids of this file's members.
enum : int32_t {
  kAppPresentations = 2001, kAppActiveWindow = 2004, kAppQuit = 2021, kAppVisible = 2030,
  kPresentationsOpen = 2004, kPresSlideMaster = 2003, kPresSlides = 2011, kPresClose = 2039,
  kPresSlideShowSettings = 2015, kSlidesCount = 11, kShapesCount = 2, kItem = 0, kSlideShapes = 2003,
  kSlideName = 2008, kSlideId = 2009, kSlideIndex = 2018, kSlideHeadersFooters = 2004,
  kSlideTransition = 2005, kShapeGroupItems = 108, kShapeName = 115, kShapeRotation = 117,
  kShapeTextFrame = 121, kShapeHasTextFrame = 2014, kShapeHasTable = 2016, kShapeTable = 2017,
  kFrameTextRange = 2004, kRangeText = 0, kRangeCharacters = 2013, kShapeFill = 107, kShapeLine = 112,
  kShapeTextEffect = 120, kShapeAnimationSettings = 2006, kShapeActionSettings = 2007, kRangeActionSettings = 2003,
};

}  // namespace

// Turns a null line or a negative count into 0, so callers can test for 0 and loop from 1.
int ArgumentCount(const foundation::CRuleScriptLine* line, const CRuleScriptToken* token) {
  int n = line ? line->GetArgumentCount(token) : 0;
  return n < 0 ? 0 : n;
}

CQbxMarkPowerPoint::CQbxMarkPowerPoint() : CQbxMarkMsoBase(MarkEnginePolicy::Presentation()) { m_ParseMode = 3; }

// EndMark handles automation errors itself. Anything else is stopped here, because an exception
// leaving a destructor ends the program.
CQbxMarkPowerPoint::~CQbxMarkPowerPoint() {
  try {
    EndMark();
  } catch (...) {
  }
}

// Returns at once when the application is already started, unless force asks for a fresh one,
// which quits the old instance first. The result says just whether the application object was
// created: a failure to read the presentations or show the window is ignored here, and OpenAnswer
// tests m_Presentations itself.
bool CQbxMarkPowerPoint::StartMark(bool force) {
  if (m_bAppStarted && !force) return true;
  try {
    if (m_Application) m_Application->call(kAppQuit);
  } catch (const platform::automation::Error&) {
  }
  m_Application.reset();
  m_Application = platform::automation::createObject("PowerPoint.Application");
  m_bAppStarted = m_Application != nullptr;
  if (m_bAppStarted) {
    try {
      m_Presentations = m_Application->get(kAppPresentations).ToObject();
      m_Application->put(kAppVisible, Variant(int32_t{1}));
    } catch (const platform::automation::Error&) {
    }
    platform::time::Sleep(kSettleMs);
  }
  return m_bAppStarted;
}

void CQbxMarkPowerPoint::SetAppVisible(bool visible) {
  if (m_Application) m_Application->put(kAppVisible, Variant(int32_t{visible ? 1 : 0}));
}

bool CQbxMarkPowerPoint::OpenAnswer(const char* path, bool, bool untitled, bool, Dispatch* target) {
  if (!StartMark(false)) return false;
  if (!path) return false;  // the marker always names the file; no dialog here
  Dispatch& into = target ? *target : m_Presentation;
  m_bDocOpen = false;
  try {
    std::optional<std::string> full = platform::fs::FullPath(path);
    // A full path longer than 260 characters, the classic Windows limit, is not used; the path is
    // then passed as it was given.
    std::string absolute = full && full->size() <= 260 ? *full : std::string(path);
    if (!m_Presentations) return false;
    // In these arguments -1 is true and 0 false: read-only, untitled as asked, and with a window.
    Dispatch opened = m_Presentations
                          ->call(kPresentationsOpen, {Variant(absolute), Variant(int32_t{-1}),
                                                      Variant(int32_t{untitled ? -1 : 0}), Variant(int32_t{-1})})
                          .ToObject();
    platform::time::Sleep(kSettleMs);
    if (!opened) opened = m_Application->get(kAppActiveWindow).ToObject();
    if (!opened) return false;
    into = opened;
    // Set before the slide count is tested, so a presentation with 0 or 101 slides makes this
    // function return false but stays open until OpenFileLine or EndMark closes it.
    m_bDocOpen = true;
    m_Slides = m_Presentation->get(kPresSlides).ToObject();
    int n = m_Slides->get(kSlidesCount).ToInt32();
    return n >= 1 && n <= kMaxSlides;
  } catch (const platform::automation::Error&) {
    return false;
  }
}

// The presentation is closed before the application quits, and each call has its own handler, so a
// failed close does not prevent the quit. The references and flags are cleared, which leaves a
// second call, such as the destructor's, with nothing to do.
void CQbxMarkPowerPoint::EndMark() {
  try {
    if (m_Presentation) m_Presentation->call(kPresClose);
  } catch (const platform::automation::Error&) {
  }
  m_Presentation.reset();
  m_Presentations.reset();
  if (m_bAppStarted) {
    try {
      if (m_Application) m_Application->call(kAppQuit);
    } catch (const platform::automation::Error&) {
    }
  }
  m_Application.reset();
  m_bAppStarted = m_bDocOpen = false;
}

void CQbxMarkPowerPoint::CollectLog() { m_Log = m_KnowledgeLog; }

// Gives an empty text for a null shape, a shape without a text frame and a failed read, so
// GetSlideText can add up shapes without testing them. HasTextFrame is asked first because
// pictures and lines, for example, have no text to read.
std::string CQbxMarkPowerPoint::GetShapeText(const Dispatch& shape) {
  try {
    if (!shape || !IsTrue(shape->get(kShapeHasTextFrame))) return {};
    Dispatch frame = shape->get(kShapeTextFrame).ToObject();
    Dispatch range = frame->get(kFrameTextRange).ToObject();
    return range->get(kRangeText).ToText();
  } catch (const platform::automation::Error&) {
    return {};
  }
}

// Joins the texts in shape order with nothing between them: "Title" and "Body" give "TitleBody",
// which is what the Text attribute of a slide is compared with. A failure returns the text
// gathered so far.
std::string CQbxMarkPowerPoint::GetSlideText(const Dispatch& slide) {
  std::string text;
  try {
    Dispatch shapes = slide->get(kSlideShapes).ToObject();
    int n = shapes->get(kShapesCount).ToInt32();
    for (int i = 1; i <= n; ++i) text += GetShapeText(shapes->get(kItem, {Variant(int32_t{i})}).ToObject());
  } catch (const platform::automation::Error&) {
  }
  return text;
}

// Gives the written number for a single index argument, 0 for no arguments, and -1 for several
// arguments or another name. A value that is not a number also reads as 0, which RANGE::ShapeGroup
// rejects just like -1.
int CQbxMarkPowerPoint::GetIndexArgument(const CRuleScriptToken* designator) {
  int n = ArgumentCount(m_pCurLine, designator);
  if (n > 1) return -1;
  if (n == 0) return 0;
  const CRuleScriptToken* arg = m_pCurLine->GetArgument(designator, 1);
  if (!arg || !EqualsNoCase(arg->GetName(), "index")) return -1;
  return std::atoi(arg->GetValue().c_str());
}

void CQbxMarkPowerPoint::DumpSlide(const Dispatch& slide) {
  char head[512];
  std::snprintf(head, sizeof head, "Dump Slide:\r\n name=%s id=%ld index=%d\r\n",
                slide->get(kSlideName).ToText().c_str(), static_cast<long>(slide->get(kSlideId).ToInt32()),
                slide->get(kSlideIndex).ToInt32());
  platform::ui::MessageBox(std::string(head) + "Slide Text:\r\n" + GetSlideText(slide));
}

void CQbxMarkPowerPoint::DumpRange() {
  switch (m_RangeType) {
    case 0:
      ShowRuleError("Empty", "提示");
      platform::ui::MessageBox("Range Is Empty::\r\n" + (m_pCurLine ? m_pCurLine->Dump() : std::string()));
      break;
    case 1:
      ShowRuleError("Document", "提示");
      DumpDocument(m_Presentation);
      break;
    case 2:
      ShowRuleError("Slide", "提示");
      DumpSlide(m_Slide);
      break;
    case 3: {
      ShowRuleError("Shape", "提示");
      char rotation[64];
      std::snprintf(rotation, sizeof rotation, "Rotation=%f\r\n", m_Shape->get(kShapeRotation).ToDouble());
      platform::ui::MessageBox("Text=" + GetShapeText(m_Shape) + "\r\n" + "Name=" +
                               m_Shape->get(kShapeName).ToText() + "\r\n" + rotation);
      break;
    }
    case 4:
      break;
    default:
      ShowRuleError("Unknow Range Type???", "提示");
  }
}

// The characters of the current shape that its IncludeText attribute
// matched; false when the text is not there.
bool CQbxMarkPowerPoint::SelectIncludeText() {
  std::string text = GetShapeText(m_Shape);
  size_t at = text.find(m_IncludeText);
  // find reports an empty text at position 0, so emptiness needs its own test.
  if (m_IncludeText.empty() || at == std::string::npos) {
    ShowRuleError("未找到包含与IncludeText字样匹配的shape对象", "提示");
    return false;
  }
  CTextPosMap map;
  map.SetText(text.c_str());
  TextRange chars = map.ByteRangeToCharRange(static_cast<int32_t>(at), static_cast<int32_t>(at + m_IncludeText.size()));
  try {
    Dispatch range = m_Shape->get(kShapeTextFrame).ToObject()->get(kFrameTextRange).ToObject();
    // find counts bytes, but Characters takes a start counted from 1 and a length, both in
    // characters. After two characters of two bytes each, a match of two letters spans bytes 4 to
    // 6 and characters 2 to 4, so the call gets start 3 and length 2.
    m_SubRange = range->call(kRangeCharacters, {Variant(int32_t{chars.first + 1}),
                                                Variant(int32_t{chars.second - chars.first})}).ToObject();
  } catch (const platform::automation::Error&) {
  }
  return true;
}

// m_RangeType records how far the line has got: 0 nothing, 1 presentation, 2 slide, 3 shape, 4
// table, 5 text frame, 6 text range, 7 slide master, 8 shape group. A designator that needs a
// parent tests the code left by the one before it, then fetches its object and sets its own code,
// on which DispatchItem relies. kLineZero ends the line at 0 without a log entry.
CQbxMarkPowerPoint::Step CQbxMarkPowerPoint::HandleDesignator(CRuleScriptToken* designator) {
  const std::string& name = designator->GetRawText();
  if (!m_bDocOpen) return Step::kLineZero;
  if (EqualsNoCase(name, "RANGE::Document")) {
    m_RangeType = 1;
    m_Slides = m_Presentation->get(kPresSlides).ToObject();
  } else if (EqualsNoCase(name, "RANGE::SlideMaster")) {
    m_RangeType = 7;
    m_SlideMaster = m_Presentation->get(kPresSlideMaster).ToObject();
  } else if (EqualsNoCase(name, "RANGE::Slide")) {
    // A line may begin with RANGE::Slide; the presentation is then implied.
    if (m_RangeType == 0) {
      m_RangeType = 1;
      m_Slides = m_Presentation->get(kPresSlides).ToObject();
    }
    if (m_RangeType != 1) return Step::kLineZero;
    int i = FindSlide(designator);
    if (i < 1) return Step::kLineZero;
    m_Slide = m_Slides->get(kItem, {Variant(int32_t{i})}).ToObject();
    m_Shapes = m_Slide->get(kSlideShapes).ToObject();
    m_RangeType = 2;
  } else if (EqualsNoCase(name, "RANGE::ShapeGroup")) {
    if (m_RangeType == 2) {
      m_Shapes = m_Slide->get(kSlideShapes).ToObject();
    } else if (m_RangeType == 7) {
      m_Shapes = m_SlideMaster->get(kSlideShapes).ToObject();
    } else {
      ShowRuleError("Must in someone Slide/Master", "提示");
      return Step::kLineZero;
    }
    m_RangeType = 0;
    int n = GetIndexArgument(designator);
    if (n == -1 || n == 0) return Step::kLineZero;
    if (m_Shapes->get(kShapesCount).ToInt32() < n) {
      ShowRuleError("the shape not exist!", "提示");
      return Step::kLineZero;
    }
    m_Shape = m_Shapes->get(kItem, {Variant(int32_t{n})}).ToObject();
    Dispatch items;
    try {
      items = m_Shape->get(kShapeGroupItems).ToObject();
    } catch (const platform::automation::Error&) {
      // not a group: the range stays empty
    }
    if (!items || items->get(kShapesCount).ToInt32() <= 0) return Step::kLineZero;
    m_GroupItems = items;
    m_RangeType = 8;
  } else if (EqualsNoCase(name, "RANGE::Shape")) {
    if (m_RangeType == 2) {
      m_Shapes = m_Slide->get(kSlideShapes).ToObject();
    } else if (m_RangeType == 7) {
      m_Shapes = m_SlideMaster->get(kSlideShapes).ToObject();
    } else if (m_RangeType != 8) {
      ShowRuleError("Must in someone Slide/Master", "提示");
      return Step::kLineZero;
    }
    int i = FindShape(designator);
    if (i < 1) {
      m_pCurLine->SkipArguments(designator);
      const CRuleScriptToken* next = m_pCurLine->Current();
      // Both "Shape(...) NotExist" and "Shape(...)->NotExist".
      if (next && next->GetRawText() == "->") {
        // Looks past the "->" without moving the cursor. It moves just when NotExist or Delete
        // follows; otherwise GetLineMark still needs to see the "->".
        const CRuleScriptToken* after = m_pCurLine->GetItem(m_pCurLine->GetCursor() + 1);
        if (after && after->IsOneOf("NotExist", "Delete")) next = m_pCurLine->Next();
      }
      if (next && next->IsOneOf("NotExist", "Delete")) m_bNotExist = 1;
      m_RangeType = 0;
      return Step::kGoOn;
    }
    // Inside a group the index refers to the group's items, not to the shapes of the slide or
    // master.
    m_Shape = (m_RangeType == 8 ? m_GroupItems : m_Shapes)->get(kItem, {Variant(int32_t{i})}).ToObject();
    if (m_bIncludeText && !SelectIncludeText()) return Step::kLineZero;
    m_RangeType = 3;
  } else if (EqualsNoCase(name, "RANGE::Table")) {
    if (m_RangeType != 3 || !IsTrue(m_Shape->get(kShapeHasTable))) return Step::kLineZero;
    m_Table = m_Shape->get(kShapeTable).ToObject();
    m_RangeType = 4;
  } else if (EqualsNoCase(name, "RANGE::TextFrame") || EqualsNoCase(name, "RANGE::TextRange")) {
    if (m_RangeType != 3 || !IsTrue(m_Shape->get(kShapeHasTextFrame))) return Step::kLineZero;
    m_TextFrame = m_Shape->get(kShapeTextFrame).ToObject();
    if (EqualsNoCase(name, "RANGE::TextRange")) {
      m_TextRange = m_TextFrame->get(kFrameTextRange).ToObject();
      m_RangeType = 6;
    } else {
      m_RangeType = 5;
    }
  } else {
    return Step::kLineZero;
  }
  return Step::kGoOn;
}

// The path is the raw text of the token right after OPENFILE. A missing file scores 0, but a file
// that exists and does not open sets cannotGrade, so that GetLineMark returns kCannotGrade instead
// of a mark. The earlier presentation is closed first, even if the new file turns out to be
// missing.
double CQbxMarkPowerPoint::OpenFileLine(CRuleScriptToken* item, bool* cannotGrade) {
  if (m_bDocOpen) {
    try {
      m_Presentation->call(kPresClose);
    } catch (const platform::automation::Error&) {
    }
    m_bDocOpen = false;
  }
  int at = m_pCurLine->IndexOf(item);
  const CRuleScriptToken* file = m_pCurLine->GetItem(at + 1);
  if (!file) return 0.0;
  if (!platform::fs::Exists(file->GetRawText())) {
    m_Log += "考生答卷不存在。\r\n";
    return 0.0;
  }
  if (!OpenAnswer(file->GetRawText().c_str(), false, false, false)) {
    m_Log += "考生答卷存在，打开答卷失败，尝试重启答卷处理系统\r\n";
    *cannotGrade = true;
    return 0.0;
  }
  return 1.0;
}

// Sets the range to a slide and m_Slide to each slide in turn, because the checks read them.
// Slides scoring 1, 1, 0.5 and 0.5 give 0.75. Without slides, headers and footers set zero, which
// ends the line without a log entry, while transitions return 0.0 and are logged.
double CQbxMarkPowerPoint::AverageOverSlides(CRuleScriptToken* item, bool transition, bool* zero) {
  m_RangeType = 2;
  int n = m_Slides->get(kSlidesCount).ToInt32();
  if (n <= 0) {
    if (!transition) *zero = true;
    return 0.0;
  }
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) {
    m_Slide = m_Slides->get(kItem, {Variant(int32_t{i})}).ToObject();
    sum += transition ? CheckSlideShowTransition(item)
                      : CheckHeadersFooters(m_Slide->get(kSlideHeadersFooters).ToObject(), item,
                                            std::strlen("HeadersFooters::"));
  }
  return sum / n;
}

double CQbxMarkPowerPoint::ShapeItem(CRuleScriptToken* item) {
  // DispatchItem has already matched the five letters "Shape", so the rest may be empty but the
  // cut stays within the text.
  const std::string rest = item->GetRawText().substr(5);
  if (rest.empty()) return CheckShape(m_Shape, item);
  if (EqualsNoCase(rest, "Fill")) {
    m_Fill = m_Shape->get(kShapeFill).ToObject();
    return CheckFill(m_Fill, item);
  }
  if (EqualsNoCase(rest, "LineFormat")) {
    m_LineFormat = m_Shape->get(kShapeLine).ToObject();
    return CheckLineFormat(m_LineFormat, item);
  }
  if (EqualsNoCase(rest, "ActionMouseClick")) {
    // When IncludeText selected characters, the click action is read from them, since a link can
    // sit on part of a text; otherwise it is read from the shape. Index 1 is the mouse click and
    // index 2, used below, the mouse over.
    Dispatch settings = m_bIncludeText && m_SubRange ? m_SubRange->get(kRangeActionSettings).ToObject()
                                                     : m_Shape->get(kShapeActionSettings).ToObject();
    return CheckActionSetting(settings->get(kItem, {Variant(int32_t{1})}).ToObject(), item);
  }
  if (EqualsNoCase(rest, "ActionMouseOver"))
    return CheckActionSetting(
        m_Shape->get(kShapeActionSettings).ToObject()->get(kItem, {Variant(int32_t{2})}).ToObject(), item);
  if (EqualsNoCase(rest, "AnimationSettings"))
    return CheckAnimationSettings(m_Shape->get(kShapeAnimationSettings).ToObject(), item);
  return 0.0;
}

// Besides the fraction there are three results: zero ends the line at 0 without a log entry,
// openFile suppresses the percentage line in the log, and cannotGrade replaces the mark with
// kCannotGrade. An unknown command sets none of them, so it is logged as a line with 0 percent.
double CQbxMarkPowerPoint::DispatchItem(CRuleScriptToken* item, bool* zero, bool* openFile, bool* cannotGrade) {
  const std::string& key = item->GetRawText();
  auto wrong = [&](const char* message) {
    if (message) ShowRuleError(message, "提示");
    *zero = true;
    return 0.0;
  };
  // Every other item reads the presentation: without one it scores 0.
  const bool free = EqualsNoCase(key, "OPENFILE") || EqualsNoCase(key, "Exist") || EqualsNoCase(key, "NotExist") ||
                    EqualsNoCase(key, "Delete") || EqualsNoCase(key, "Dump");
  // Thrown rather than passed to wrong: GetLineMark catches it and still logs the line with 0
  // percent.
  if (!free && !m_bDocOpen) throw platform::automation::Error(platform::automation::kErrorException, "no presentation");
  if (EqualsNoCase(key, "PageSetup")) {
    if (m_RangeType != 1) throw platform::automation::Error(platform::automation::kErrorException, "PageSetup");
    return CheckPageSetup(item);
  }
  if (EqualsNoCase(key, "SlideBackground")) return m_RangeType == 2 ? CheckSlideBackground(m_Slide, item) : wrong(nullptr);
  if (EqualsNoCase(key, "MasterBackGround"))
    return m_RangeType == 7 ? CheckMasterBackground(m_SlideMaster, item) : wrong("母版仅使用于Range::SlideMaster()");
  if (EqualsNoCase(key, "MasterSlideText"))
    return m_RangeType == 3 ? CheckMasterSlideText(m_Shape, item) : wrong("母版中的字体仅使用于Range::Shape()");
  if (EqualsNoCase(key, "SlideShowSettings"))
    return m_RangeType == 1 ? CheckSlideShowSettings(item) : wrong("放映方式仅适用于Range::Document()");
  if (EqualsNoCase(key, "Template")) return m_RangeType == 1 ? CheckTemplate(item) : wrong("模版仅适用于Range::Document()");
  if (EqualsNoCase(key, "Pack")) return m_RangeType == 1 ? CheckPack(item) : wrong("打包仅适用于Range::Document()");
  if (EqualsNoCase(key, "UnPack")) return m_RangeType == 1 ? CheckUnPack(item) : wrong("打包仅适用于Range::Document()");
  if (EqualsNoCase(key, "OPENFILE")) {
    *openFile = true;
    return OpenFileLine(item, cannotGrade);
  }
  if (EqualsNoCase(key, "Exist")) return m_RangeType >= 2 && m_RangeType <= 8 ? 1.0 : 0.0;
  // A shape that was not found left the range at 0, so this scores 1.0; a shape that was found
  // left it at 3 and scores 0.0.
  if (EqualsNoCase(key, "NotExist") || EqualsNoCase(key, "Delete")) return m_RangeType <= 1 ? 1.0 : 0.0;
  if (EqualsNoCase(key, "TextEffectFormat") || EqualsNoCase(key, "TextEffect") || EqualsNoCase(key, "艺术字"))
    return m_RangeType == 3 ? CheckTextEffect(m_Shape->get(kShapeTextEffect).ToObject(), item)
                            : wrong("艺术字仅适用于Range::Shape()");
  if (HasPrefixNoCase(key, "SLIDE::")) return CheckSlideItem(item);
  if (EqualsNoCase(key, "SlideShowTransition")) {
    if (m_RangeType == 2) return CheckSlideShowTransition(item);
    if (m_RangeType == 1) return AverageOverSlides(item, true, zero);
    ShowRuleError("SlideShowTransition用于SLIDE和DOCUMENT", "提示");
    return 0.0;
  }
  if (HasPrefixNoCase(key, "HeadersFooters::")) {
    if (m_RangeType == 2)
      return CheckHeadersFooters(m_Slide->get(kSlideHeadersFooters).ToObject(), item, std::strlen("HeadersFooters::"));
    if (m_RangeType == 1) return AverageOverSlides(item, false, zero);
    return wrong(nullptr);
  }
  if (HasPrefixNoCase(key, "MasterHeadersFooters::")) {
    if (m_RangeType != 7) return wrong("母版的页脚页眉仅适用于Document");
    Dispatch hf;
    try {
      hf = m_SlideMaster->get(kSlideHeadersFooters).ToObject();
    } catch (const platform::automation::Error&) {
      return 0.0;
    }
    return hf ? CheckHeadersFooters(hf, item, std::strlen("MasterHeadersFooters::")) : 0.0;
  }
  if (HasPrefixNoCase(key, "Shape")) return m_RangeType == 3 ? ShapeItem(item) : wrong(nullptr);
  if (EqualsNoCase(key, "TableText") || EqualsNoCase(key, "CellText")) return m_RangeType == 4 ? CheckTableText(item) : wrong(nullptr);
  if (EqualsNoCase(key, "TextFrame")) return m_RangeType == 5 ? CheckTextFrame(item) : wrong(nullptr);
  if (EqualsNoCase(key, "TextRange")) return m_RangeType == 6 ? CheckTextRange(item) : wrong(nullptr);
  if (EqualsNoCase(key, "Dump")) {
    DumpRange();
    return 0.0;
  }
  ShowRuleError(("命令" + key).c_str(), "错误的阅卷格式");
  return 0.0;
}

// Reads the line from left to right: designators joined by "->", then one item. With three of four
// attributes met and a weight of 4, the item gives 0.75, the log shows 75.00% and the line returns
// 3.0. An automation error before the item is scored leaves completion at 0.0.
double CQbxMarkPowerPoint::GetLineMark() {
  double completion = 0.0;
  // Both flags belong to a single line. Left over from the line before, m_bNotExist would stop the
  // designator loop too early.
  m_bIncludeText = 0;
  m_bNotExist = 0;
  if (!m_pCurLine) return 0.0;
  m_pCurLine->SetCursor(0);
  if (!m_pCurLine->Current()) return 0.0;
  m_RangeType = 0;
  bool openFile = false;
  try {
    CRuleScriptToken* token = m_pCurLine->Current();
    while (token && HasPrefixNoCase(token->GetRawText(), "RANGE::")) {
      if (HandleDesignator(token) == Step::kLineZero) return 0.0;
      // With m_bNotExist set, HandleDesignator has already put the cursor on the item, and it must
      // stay there.
      if (!m_bNotExist) m_pCurLine->SkipArguments(token);
      token = m_pCurLine->Current();
      if (m_bNotExist || !token || token->GetRawText() != "->") break;
      token = m_pCurLine->Next();
    }
    CRuleScriptToken* item = m_pCurLine->Current();
    if (!item) return 0.0;
    if (m_RangeType == 0 && !m_bNotExist) {
      // A line without designators has its item as the first token and applies to the whole
      // presentation. An item further along with the range still at 0 follows a shape that was not
      // found, so the line scores 0.
      if (m_pCurLine->IndexOf(item) != 0) return 0.0;
      m_RangeType = 1;
    }
    bool zero = false, cannotGrade = false;
    completion = DispatchItem(item, &zero, &openFile, &cannotGrade);
    // Returned without the weight, so the caller receives the special value unchanged.
    if (cannotGrade) return kCannotGrade;
    if (zero) return 0.0;
  } catch (const platform::automation::Error&) {
    // The line scores what it reached.
  }
  char text[64];
  const double pct = completion * 100.0;
  std::snprintf(text, sizeof text, "完成%5.2f%%", pct);
  ShowRuleError(text, "本行成绩");
  if (!openFile) {
    std::snprintf(text, sizeof text, "本行完成%5.2f%%\r\n", pct);
    m_Log += text;
  }
  return completion * m_pCurLine->m_Weight;
}

}  // namespace office
