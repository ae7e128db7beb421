/*
 * Exposes in-memory presentation models as a tree of PowerPoint-style automation objects.
 * BuiltInServers maps the program id to StartApplication, whose ApplicationObject leads on to
 * presentations, slides, shapes, text, tables and effects. Each constructor registers its members
 * under a dispatch id or a name, with a lambda that works out the answer when the member is
 * called. Child objects are built anew on each read; some hold a copy of their part of the model,
 * others share ownership of a shape or presentation. The open presentations, the installed and
 * visible flags and the call records live in the one object that RunningPresentationApp returns,
 * so separate application objects act on the same state.
 */
#include "platform/automation/powerpoint_server.h"

#include <memory>

#include "platform/automation/office_convert.h"
#include "platform/automation/office_object.h"
#include "platform/automation/powerpoint_model.h"
#include "platform/automation/powerpoint_pptx_loader.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::powerpoint {

namespace {

using office::IndexArgument;
using PresPtr = std::shared_ptr<PresentationModel>;

// Office yes/no members are tri-state integers, msoTrue being -1 and msoFalse 0. Flags go through
// here so that a caller comparing with those constants sees the number it expects, not a Boolean.
Variant Tri(bool value) { return value ? msoTrue : msoFalse; }

// Common base that hands OfficeObject the address of the running application's failingMembers. All
// objects here therefore point at the same set, and that set has to outlive them.
class PpObject : public office::OfficeObject {
 public:
  explicit PpObject(std::string cls) : OfficeObject(std::move(cls), &RunningPresentationApp().failingMembers) {}
};

// Count and Item(i) over n items (ids: Count given, Item 0).
template <class Make>
class ListObject : public PpObject {
 public:
  // The count is taken once, so a list held by a caller keeps its size even if the model changes
  // later. The lambdas capture cls as a bare pointer, so it must be a string that outlives the
  // list; the callers here pass literals.
  ListObject(const char* cls, DispId countId, size_t count, Make make) : PpObject(cls) {
    PropId(countId, "Count", [count](const auto&) -> Variant { return static_cast<int32_t>(count); });
    // IndexArgument is given the count to check against, and its result is used as a zero-based
    // position. A Make function can therefore index its container directly, without a range check
    // of its own.
    PropId(kDispIdValue, "Item", [count, make, cls](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return make(IndexArgument(args[0], count, cls));
    });
  }
};
// Lets the compiler deduce the lambda's type, which a caller could not write out as the template
// argument of ListObject. The countId differs between collections: shape lists use 2, slides, rows
// and columns use 11.
template <class Make>
ObjectPtr MakeList(const char* cls, DispId countId, size_t count, Make make) {
  return std::make_shared<ListObject<Make>>(cls, countId, count, make);
}

// Holds its own copy of the colour. The getters capture this, as in many classes below, so an
// object must stay at the address where it was built; creating it through make_shared and passing
// only pointers around ensures that.
class ColorFormatObject : public PpObject {
 public:
  explicit ColorFormatObject(ColorModel c) : PpObject("ColorFormat"), c_(c) {
    // RGB sits on the default dispatch id, so a caller that uses the colour object as a plain
    // value gets the RGB number.
    PropId(kDispIdValue, "RGB", [this](const auto&) -> Variant { return c_.rgb; });
    PropId(101, "Type", [this](const auto&) -> Variant { return c_.type; });
    PropId(2003, "SchemeColor", [this](const auto&) -> Variant { return c_.schemeColor; });
  }

 private:
  ColorModel c_;
};
ObjectPtr MakeColor(const ColorModel& c) { return std::make_shared<ColorFormatObject>(c); }

// Works on a copy of the fill taken when the object is made, so it needs no link back to the
// shape, slide or master it came from.
class FillFormatObject : public PpObject {
 public:
  explicit FillFormatObject(FillModel f) : PpObject("FillFormat"), f_(std::move(f)) {
    PropId(100, "BackColor", [this](const auto&) -> Variant { return MakeColor(f_.backColor); });
    PropId(101, "ForeColor", [this](const auto&) -> Variant { return MakeColor(f_.foreColor); });
    PropId(102, "GradientColorType", [this](const auto&) -> Variant { return f_.gradientColorType; });
    PropId(103, "GradientDegree", [this](const auto&) -> Variant { return f_.gradientDegree; });
    PropId(104, "GradientStyle", [this](const auto&) -> Variant { return f_.gradientStyle; });
    PropId(105, "GradientVariant", [this](const auto&) -> Variant { return f_.gradientVariant; });
    PropId(106, "Pattern", [this](const auto&) -> Variant { return f_.pattern; });
    PropId(107, "PresetGradientType", [this](const auto&) -> Variant { return f_.presetGradientType; });
    PropId(108, "PresetTexture", [this](const auto&) -> Variant { return f_.presetTexture; });
    PropId(109, "TextureName", [this](const auto&) -> Variant { return f_.textureName; });
    PropId(110, "TextureType", [this](const auto&) -> Variant { return f_.textureType; });
    PropId(111, "Transparency", [this](const auto&) -> Variant { return f_.transparency; });
    // A fill that is not visible reports -2, whatever type the model stores. With type 1 and
    // visible false the caller reads -2; with visible true it reads 1.
    PropId(112, "Type", [this](const auto&) -> Variant { return f_.visible ? f_.type : -2; });
    PropId(113, "Visible", [this](const auto&) -> Variant { return Tri(f_.visible); });
  }

 private:
  FillModel f_;
};

class LineFormatObject : public PpObject {
 public:
  // The line is copied as well, and each colour read wraps a further copy, so nothing a caller
  // holds from here points into the shape's model.
  explicit LineFormatObject(LineModel l) : PpObject("LineFormat"), l_(l) {
    PropId(100, "BackColor", [this](const auto&) -> Variant { return MakeColor(l_.backColor); });
    PropId(101, "BeginArrowheadLength", [this](const auto&) -> Variant { return l_.beginArrowheadLength; });
    PropId(102, "BeginArrowheadStyle", [this](const auto&) -> Variant { return l_.beginArrowheadStyle; });
    PropId(103, "BeginArrowheadWidth", [this](const auto&) -> Variant { return l_.beginArrowheadWidth; });
    PropId(104, "DashStyle", [this](const auto&) -> Variant { return l_.dashStyle; });
    PropId(105, "EndArrowheadLength", [this](const auto&) -> Variant { return l_.endArrowheadLength; });
    PropId(106, "EndArrowheadStyle", [this](const auto&) -> Variant { return l_.endArrowheadStyle; });
    PropId(107, "EndArrowheadWidth", [this](const auto&) -> Variant { return l_.endArrowheadWidth; });
    PropId(108, "ForeColor", [this](const auto&) -> Variant { return MakeColor(l_.foreColor); });
    PropId(109, "Pattern", [this](const auto&) -> Variant { return l_.pattern; });
    PropId(110, "Style", [this](const auto&) -> Variant { return l_.style; });
    PropId(111, "Transparency", [this](const auto&) -> Variant { return l_.transparency; });
    PropId(112, "Visible", [this](const auto&) -> Variant { return Tri(l_.visible); });
    PropId(113, "Weight", [this](const auto&) -> Variant { return l_.weight; });
  }

 private:
  LineModel l_;
};

// One character of a text frame, with its font and paragraph.
// The text's own actions, shared by the characters of one run.
using RunActions = std::shared_ptr<const std::vector<ActionSettingModel>>;

// The unit in which text ranges count: one character of one or two bytes, or the "\r" between two
// paragraphs. Carrying font and alignment with each character lets a range of any extent answer
// formatting questions without looking back at runs.
struct TextChar {
  std::string text;
  FontModel font;
  int32_t alignment;
  RunActions actions;  // null for paragraph ends
};

// Flattens paragraphs and runs into one sequence. Paragraphs "ab" and "c" become a, b, "\r", c,
// which is four entries; the last paragraph gets no "\r", so a frame with a single empty paragraph
// yields no entries at all.
std::vector<TextChar> CharsOf(const TextFrameModel& frame) {
  std::vector<TextChar> chars;
  for (size_t p = 0; p < frame.paragraphs.size(); ++p) {
    const TextParagraphModel& para = frame.paragraphs[p];
    for (const RunModel& run : para.runs) {
      // One copy of the actions is made per run and shared by all its characters, rather than
      // copied once for each character.
      auto actions = std::make_shared<const std::vector<ActionSettingModel>>(std::begin(run.actions), std::end(run.actions));
      for (size_t i = 0; i < run.text.size();) {
        // A lead byte takes the following byte with it, so a double-byte character counts as one.
        // If the lead byte is the last byte of the run it stands alone, which keeps i within the
        // text. The cast keeps bytes of 0x80 and above from arriving as negative values where char
        // is signed.
        size_t n = text::IsLeadByte(static_cast<unsigned char>(run.text[i])) && i + 1 < run.text.size() ? 2 : 1;
        chars.push_back({run.text.substr(i, n), run.font, para.alignment, actions});
        i += n;
      }
    }
    if (p + 1 < frame.paragraphs.size()) {
      // The paragraph end takes the font of the run before it, so a uniformly formatted text does
      // not turn mixed because of its breaks. An empty paragraph has no run to copy from and uses
      // the default font.
      FontModel f = para.runs.empty() ? FontModel() : para.runs.back().font;
      // The null actions mark this entry as a separator, which the ActionSettings lookup in
      // TextRangeObject skips.
      chars.push_back({"\r", f, para.alignment, nullptr});
    }
  }
  return chars;
}

// Reduces a property over many items to one value: the common value if all agree with the first,
// otherwise the Office marker for mixed. Sizes 12, 12, 18 give -2, while differing font names give
// an empty string, since the type of the first value picks the marker. With no items the caller's
// empty value is returned.
template <class T, class F>
Variant Mixed(const std::vector<T>& items, F get, Variant empty) {
  if (items.empty()) return empty;
  Variant first = get(items.front());
  for (const T& item : items)
    if (!(get(item) == first)) return first.type() == VariantType::kText ? Variant(std::string()) : Variant(-2);
  return first;
}

// Answers for a whole stretch of text, holding one FontModel per character and merging them
// through Mixed on each read.
class FontObject : public PpObject {
 public:
  explicit FontObject(std::vector<FontModel> fonts) : PpObject("Font"), f_(std::move(fonts)) {
    // Keeps f_ non-empty. The Color getter calls front() without a check, and Mixed would
    // otherwise return an empty Variant for each member.
    if (f_.empty()) f_.push_back(FontModel());
    // Registers a member whose value is the merged result of get. The inner lambda copies get,
    // because it is called long after this constructor has returned.
    auto member = [this](DispId id, const char* name, auto get) {
      PropId(id, name, [this, get](const auto&) -> Variant { return Mixed(f_, get, Variant()); });
    };
    PropId(2003, "Color", [this](const auto&) -> Variant {
      Variant rgb = Mixed(f_, [](const FontModel& f) -> Variant { return f.color.rgb; }, Variant());
      ColorModel c = f_.front().color;
      // Colour has to come back as an object, so the mixed marker goes into its rgb field. The
      // remaining fields are those of the first character, even when the colours differ.
      if (rgb.ToInt32() == -2) c.rgb = -2;
      return MakeColor(c);
    });
    member(2004, "Bold", [](const FontModel& f) -> Variant { return Tri(f.bold); });
    member(2005, "Italic", [](const FontModel& f) -> Variant { return Tri(f.italic); });
    member(2014, "Size", [](const FontModel& f) -> Variant { return f.size; });
    member(2015, "Name", [](const FontModel& f) -> Variant { return f.name; });
    member(2017, "NameAscii", [](const FontModel& f) -> Variant { return f.nameAscii; });
  }

 private:
  std::vector<FontModel> f_;
};

// Declared ahead because TextRangeObject needs it, while the definition must wait until
// ActionSettingObject is complete.
ObjectPtr MakeActionSettings(const ActionSettingModel* actions);

// A window onto a shared character sequence: start_ is zero-based, and the range covers start_ up
// to but not including start_ + length_. That end must not pass the size of chars_, since the
// loops index without checking. Sub-ranges share the same sequence, and owner_ keeps the shape
// alive meanwhile.
class TextRangeObject : public PpObject {
 public:
  TextRangeObject(std::shared_ptr<std::vector<TextChar>> chars, int32_t start, int32_t length,
                  std::shared_ptr<ShapeModel> owner)
      : PpObject("TextRange"), chars_(std::move(chars)), start_(start), length_(length), owner_(std::move(owner)) {
    PropId(kDispIdValue, "Text", [this](const auto&) -> Variant {
      std::string out;
      for (int32_t i = start_; i < start_ + length_; ++i) out += (*chars_)[static_cast<size_t>(i)].text;
      return out;
    });
    // The text's own actions (those of its first character's run), not
    // the shape's: text without one has none.
    PropId(2003, "ActionSettings", [this](const auto&) -> Variant {
      // Paragraph ends carry no actions, so a range that begins on a "\r" takes them from the next
      // real character inside it. MakeActionSettings copies what it is given, so the pointer is
      // needed only during the call.
      for (int32_t i = start_; i < start_ + length_; ++i)
        if (const RunActions& actions = (*chars_)[static_cast<size_t>(i)].actions) return MakeActionSettings(actions->data());
      return MakeActionSettings(nullptr);
    });
    // Start and length both default to 1, so a call without arguments gives the first character.
    // Positions are relative to this range, not to the whole frame.
    CallId(2013, "Characters", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 2);
      int32_t start = office::OptionalInt(args, 0, 1);
      int32_t length = office::OptionalInt(args, 1, 1);
      if (start < 1) start = 1;
      // Limits the start to the end of this range. For a range at 0 of length 5, Characters(4, 10)
      // gives from 3 and count 2, and Characters(9, 1) gives from 5 and count 0, an empty range
      // rather than an error.
      int32_t from = std::min(start_ + start - 1, start_ + length_);
      // A negative length becomes 0. The upper bound cannot be negative because from was limited
      // just before, and std::clamp requires its bounds to be in order.
      int32_t count = std::clamp(length, 0, start_ + length_ - from);
      return ObjectPtr(std::make_shared<TextRangeObject>(chars_, from, count, owner_));
    });
    PropId(2022, "Font", [this](const auto&) -> Variant {
      std::vector<FontModel> fonts;
      for (int32_t i = start_; i < start_ + length_; ++i) fonts.push_back((*chars_)[static_cast<size_t>(i)].font);
      // An empty range inside the text reports the font of the character at its position. At the
      // very end of the text there is no such character, and FontObject falls back to the default
      // font.
      if (fonts.empty() && static_cast<size_t>(start_) < chars_->size()) fonts.push_back((*chars_)[static_cast<size_t>(start_)].font);
      return ObjectPtr(std::make_shared<FontObject>(fonts));
    });
    PropId(2023, "ParagraphFormat", [this](const auto&) -> Variant {
      std::vector<int32_t> alignments;
      for (int32_t i = start_; i < start_ + length_; ++i) alignments.push_back((*chars_)[static_cast<size_t>(i)].alignment);
      // Differing alignments yield -2. An empty range has no characters to ask and reports left
      // alignment.
      Variant a = Mixed(alignments, [](int32_t v) -> Variant { return v; }, Variant(static_cast<int32_t>(ppAlignLeft)));
      return ObjectPtr(std::make_shared<AlignmentObject>(a));
    });
    // Counts characters, not bytes: a two-byte character adds 1, and so does each paragraph break.
    Prop("Length", [this](const auto&) -> Variant { return length_; });
    // Converts to the one-based position callers use. It counts from the start of the whole frame,
    // so Characters(2, 1) of a range whose Start is 4 reports a Start of 5.
    Prop("Start", [this](const auto&) -> Variant { return start_ + 1; });
  }

 private:
  // Carries an alignment that has already been merged. It may stand below its use because the
  // constructor body is compiled as if the whole class were known.
  class AlignmentObject : public PpObject {
   public:
    explicit AlignmentObject(Variant a) : PpObject("ParagraphFormat") {
      PropId(2003, "Alignment", [a](const auto&) -> Variant { return a; });
    }
  };
  std::shared_ptr<std::vector<TextChar>> chars_;
  int32_t start_, length_;
  std::shared_ptr<ShapeModel> owner_;
};

class TextFrameObject : public PpObject {
 public:
  TextFrameObject(std::shared_ptr<ShapeModel> shape) : PpObject("TextFrame"), s_(std::move(shape)) {
    // Requires a shape whose text frame is present; the TextFrame getter of ShapeObject checks
    // that first. The lambdas refer to the model itself, not to this local name, and s_ keeps that
    // model alive for as long as they can be called.
    const TextFrameModel& t = *s_->textFrame;
    PropId(100, "MarginBottom", [&t](const auto&) -> Variant { return t.marginBottom; });
    PropId(101, "MarginLeft", [&t](const auto&) -> Variant { return t.marginLeft; });
    PropId(102, "MarginRight", [&t](const auto&) -> Variant { return t.marginRight; });
    PropId(103, "MarginTop", [&t](const auto&) -> Variant { return t.marginTop; });
    PropId(104, "Orientation", [&t](const auto&) -> Variant { return t.orientation; });
    PropId(2004, "TextRange", [this, &t](const auto&) -> Variant {
      // The sequence is rebuilt on each read. A range obtained earlier keeps the characters it was
      // made from, while a new read picks up the frame as it is now.
      auto chars = std::make_shared<std::vector<TextChar>>(CharsOf(t));
      return ObjectPtr(std::make_shared<TextRangeObject>(chars, 0, static_cast<int32_t>(chars->size()), s_));
    });
    PropId(2005, "HasText", [&t](const auto&) -> Variant { return Tri(!t.Text().empty()); });
    PropId(2006, "HorizontalAnchor", [&t](const auto&) -> Variant { return t.horizontalAnchor; });
    PropId(2007, "VerticalAnchor", [&t](const auto&) -> Variant { return t.verticalAnchor; });
    PropId(2008, "AutoSize", [&t](const auto&) -> Variant { return t.autoSize; });
    PropId(2009, "WordWrap", [&t](const auto&) -> Variant { return Tri(t.wordWrap); });
  }

 private:
  std::shared_ptr<ShapeModel> s_;
};

class SoundEffectObject : public PpObject {
 public:
  explicit SoundEffectObject(std::string name) : PpObject("SoundEffect") {
    PropId(2003, "Name", [name](const auto&) -> Variant { return name; });
    PropId(2004, "Type", [name](const auto&) -> Variant { return name.empty() ? 0 : 2; });  // ppSoundNone, ppSoundFile
  }
};

// Built from every action setting, whether or not a link was set, so a caller judges by the
// address values and not by a missing object.
class HyperlinkObject : public PpObject {
 public:
  explicit HyperlinkObject(HyperlinkModel h) : PpObject("Hyperlink"), h_(std::move(h)) {
    PropId(2003, "Type", [](const auto&) -> Variant { return 1; });  // msoHyperlinkRange... a shape's link
    PropId(2004, "Address", [this](const auto&) -> Variant { return h_.address; });
    PropId(2005, "SubAddress", [this](const auto&) -> Variant { return h_.subAddress; });
    PropId(2007, "EmailSubject", [this](const auto&) -> Variant { return h_.emailSubject; });
    PropId(2008, "ScreenTip", [this](const auto&) -> Variant { return h_.screenTip; });
  }

 private:
  HyperlinkModel h_;
};

class ActionSettingObject : public PpObject {
 public:
  explicit ActionSettingObject(ActionSettingModel a) : PpObject("ActionSetting"), a_(std::move(a)) {
    PropId(2003, "Action", [this](const auto&) -> Variant { return a_.action; });
    PropId(2004, "ActionVerb", [this](const auto&) -> Variant { return a_.actionVerb; });
    PropId(2005, "AnimateAction", [this](const auto&) -> Variant { return Tri(a_.animateAction); });
    PropId(2006, "Run", [this](const auto&) -> Variant { return a_.run; });
    PropId(2007, "SlideShowName", [this](const auto&) -> Variant { return a_.slideShowName; });
    PropId(2008, "Hyperlink", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<HyperlinkObject>(a_.hyperlink)); });
    PropId(2009, "SoundEffect", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<SoundEffectObject>(a_.soundName)); });
  }

 private:
  ActionSettingModel a_;
};

// A non-null pointer must lead to at least two settings, since both are read. Null stands for no
// actions and gives two default entries, so Count is 2 in either case. The settings are copied
// into the list, which then no longer depends on the source.
ObjectPtr MakeActionSettings(const ActionSettingModel* actions) {
  std::vector<ActionSettingModel> both = {actions ? actions[0] : ActionSettingModel(), actions ? actions[1] : ActionSettingModel()};
  return MakeList("ActionSettings", 2, 2,
                  [both](size_t i) -> Variant { return ObjectPtr(std::make_shared<ActionSettingObject>(both[i])); });
}

// Keeps a copy of the shape's animation values; sound and play settings are wrapped in objects of
// their own, each with a further copy.
class AnimationSettingsObject : public PpObject {
 public:
  explicit AnimationSettingsObject(AnimationModel a) : PpObject("AnimationSettings"), a_(std::move(a)) {
    PropId(2003, "DimColor", [this](const auto&) -> Variant { return MakeColor(a_.dimColor); });
    PropId(2004, "SoundEffect", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<SoundEffectObject>(a_.soundName)); });
    PropId(2005, "EntryEffect", [this](const auto&) -> Variant { return a_.entryEffect; });
    PropId(2006, "AfterEffect", [this](const auto&) -> Variant { return a_.afterEffect; });
    PropId(2007, "AnimationOrder", [this](const auto&) -> Variant { return a_.animationOrder; });
    PropId(2008, "AdvanceMode", [this](const auto&) -> Variant { return a_.advanceMode; });
    PropId(2009, "AdvanceTime", [this](const auto&) -> Variant { return a_.advanceTime; });
    PropId(2010, "PlaySettings", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<PlaySettingsObject>(a_.play)); });
    PropId(2011, "TextLevelEffect", [this](const auto&) -> Variant { return a_.textLevelEffect; });
    PropId(2012, "TextUnitEffect", [this](const auto&) -> Variant { return a_.textUnitEffect; });
    PropId(2013, "Animate", [this](const auto&) -> Variant { return Tri(a_.animate); });
    PropId(2014, "AnimateBackground", [this](const auto&) -> Variant { return Tri(a_.animateBackground); });
    PropId(2015, "AnimateTextInReverse", [this](const auto&) -> Variant { return Tri(a_.animateTextInReverse); });
    PropId(2016, "ChartUnitEffect", [this](const auto&) -> Variant { return a_.chartUnitEffect; });
  }

 private:
  class PlaySettingsObject : public PpObject {
   public:
    explicit PlaySettingsObject(PlaySettingsModel p) : PpObject("PlaySettings"), p_(std::move(p)) {
      PropId(2003, "ActionVerb", [this](const auto&) -> Variant { return p_.actionVerb; });
      PropId(2004, "HideWhileNotPlaying", [this](const auto&) -> Variant { return Tri(p_.hideWhileNotPlaying); });
      PropId(2005, "LoopUntilStopped", [this](const auto&) -> Variant { return Tri(p_.loopUntilStopped); });
      PropId(2006, "PlayOnEntry", [this](const auto&) -> Variant { return Tri(p_.playOnEntry); });
      PropId(2007, "RewindMovie", [this](const auto&) -> Variant { return Tri(p_.rewindMovie); });
      PropId(2008, "PauseAnimation", [this](const auto&) -> Variant { return Tri(p_.pauseAnimation); });
      PropId(2009, "StopAfterSlides", [this](const auto&) -> Variant { return p_.stopAfterSlides; });
    }

   private:
    PlaySettingsModel p_;
  };
  AnimationModel a_;
};

// Declared ahead because shapes nest: group items and table cells are shapes too, and both are
// built by code that stands before ShapeObject or inside it.
ObjectPtr MakeShape(std::shared_ptr<ShapeModel> s);

// The list copies the vector of pointers, not the shapes. Its membership is therefore fixed when
// it is made, while the shapes stay shared with the model and cannot disappear under the caller.
// Asking twice for the same item gives two objects over one shape.
ObjectPtr MakeShapes(const char* cls, const std::vector<ShapePtr>& shapes) {
  return MakeList(cls, 2, shapes.size(), [shapes](size_t i) -> Variant { return MakeShape(shapes[i]); });
}

class TableObject : public PpObject {
 public:
  explicit TableObject(std::shared_ptr<ShapeModel> s) : PpObject("Table"), s_(std::move(s)) {
    // Requires the table to be present, which the Table getter of ShapeObject ensures. As with
    // text frames, the lambdas refer into the model that s_ keeps alive.
    const TableModel& t = *s_->table;
    // Columns and Rows serve for their Count. Item still checks the index but then returns an
    // empty value.
    PropId(2003, "Columns", [&t](const auto&) -> Variant {
      return MakeList("Columns", 11, t.columnWidths.size(), [](size_t) -> Variant { return {}; });
    });
    PropId(2004, "Rows", [&t](const auto&) -> Variant {
      return MakeList("Rows", 11, t.cells.size(), [](size_t) -> Variant { return {}; });
    });
    CallId(2005, "Cell", [this, &t](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 2, 2);
      // The column is checked against the chosen row's own length, so rows of unequal length are
      // handled. Positions 1 and 2 after conversion select t.cells[1][2].
      const auto& row = t.cells[IndexArgument(args[0], t.cells.size(), "row")];
      ShapePtr cell = row[IndexArgument(args[1], row.size(), "column")];
      return ObjectPtr(std::make_shared<CellObject>(cell));
    });
  }

 private:
  // A cell holds only its shape, so cell text is reached as Shape, then TextFrame, then TextRange,
  // through the same classes as any other shape.
  class CellObject : public PpObject {
   public:
    explicit CellObject(ShapePtr s) : PpObject("Cell") {
      PropId(2003, "Shape", [s](const auto&) -> Variant { return MakeShape(s); });
    }
  };
  std::shared_ptr<ShapeModel> s_;
};

// Plain values are read from the shared model at each call. Fill, line, picture, link and
// animation objects receive copies, whereas text frame and table objects receive s_ itself,
// because they keep references into the shape.
class ShapeObject : public PpObject {
 public:
  explicit ShapeObject(std::shared_ptr<ShapeModel> s) : PpObject("Shape"), s_(std::move(s)) {
    ShapeModel& m = *s_;
    PropId(101, "AutoShapeType", [&m](const auto&) -> Variant { return m.autoShapeType; });
    PropId(102, "BlackWhiteMode", [](const auto&) -> Variant { return 1; });  // msoBlackWhiteAutomatic
    // Derived from the shape type rather than read from the model: type 9 reports 8 sites and all
    // others report 4.
    PropId(104, "ConnectionSiteCount", [&m](const auto&) -> Variant { return m.autoShapeType == 9 ? 8 : 4; });
    PropId(105, "Connector", [&m](const auto&) -> Variant { return Tri(m.connector); });
    PropId(107, "Fill", [&m](const auto&) -> Variant { return ObjectPtr(std::make_shared<FillFormatObject>(m.fill)); });
    PropId(108, "GroupItems", [&m](const auto&) -> Variant {
      if (m.type != msoGroup) throw Error(kErrorException, "the shape is no group");
      return MakeShapes("GroupShapes", m.groupItems);
    });
    PropId(109, "Height", [&m](const auto&) -> Variant { return m.height; });
    PropId(110, "HorizontalFlip", [&m](const auto&) -> Variant { return Tri(m.horizontalFlip); });
    PropId(111, "Left", [&m](const auto&) -> Variant { return m.left; });
    PropId(112, "Line", [&m](const auto&) -> Variant { return ObjectPtr(std::make_shared<LineFormatObject>(m.line)); });
    PropId(113, "LockAspectRatio", [&m](const auto&) -> Variant { return Tri(m.lockAspectRatio); });
    PropId(115, "Name", [&m](const auto&) -> Variant { return m.name; });
    PropId(117, "Rotation", [&m](const auto&) -> Variant { return m.rotation; });
    PropId(118, "PictureFormat", [&m](const auto&) -> Variant {
      // Media shapes are accepted as well as pictures. Other types raise an error instead of
      // returning picture values that have no meaning for them.
      if (m.type != msoPicture && m.type != msoMedia) throw Error(kErrorException, "the shape is no picture");
      return ObjectPtr(std::make_shared<PictureFormatObject>(m.picture));
    });
    PropId(120, "TextEffect", [&m](const auto&) -> Variant { return ObjectPtr(std::make_shared<TextEffectObject>(m)); });
    PropId(121, "TextFrame", [this](const auto&) -> Variant {
      // TextFrameObject dereferences the optional without looking, so this check must come first.
      // HasTextFrame lets a caller ask beforehand and avoid the error.
      if (!s_->textFrame) throw Error(kErrorException, "the shape has no text frame");
      return ObjectPtr(std::make_shared<TextFrameObject>(s_));
    });
    PropId(123, "Top", [&m](const auto&) -> Variant { return m.top; });
    PropId(124, "Type", [&m](const auto&) -> Variant { return m.type; });
    PropId(126, "VerticalFlip", [&m](const auto&) -> Variant { return Tri(m.verticalFlip); });
    PropId(128, "Width", [&m](const auto&) -> Variant { return m.width; });
    PropId(129, "ZOrderPosition", [&m](const auto&) -> Variant { return m.zOrderPosition; });
    PropId(131, "AlternativeText", [&m](const auto&) -> Variant { return m.alternativeText; });
    PropId(2004, "LinkFormat", [&m](const auto&) -> Variant {
      // Only a shape with link data gets this object; the check also guards the dereference on the
      // next line.
      if (!m.link) throw Error(kErrorException, "the shape is not linked");
      return ObjectPtr(std::make_shared<LinkFormatObject>(*m.link));
    });
    PropId(2006, "AnimationSettings", [&m](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<AnimationSettingsObject>(m.animation));
    });
    PropId(2007, "ActionSettings", [&m](const auto&) -> Variant { return MakeActionSettings(m.actions); });
    PropId(2013, "MediaType", [&m](const auto&) -> Variant { return m.mediaType; });
    PropId(2014, "HasTextFrame", [&m](const auto&) -> Variant { return Tri(m.textFrame.has_value()); });
    PropId(2016, "HasTable", [&m](const auto&) -> Variant { return Tri(m.table.has_value()); });
    PropId(2017, "Table", [this](const auto&) -> Variant {
      // Guards the dereference in the TableObject constructor, in the same way as the text frame
      // check above; HasTable is the question to ask first.
      if (!s_->table) throw Error(kErrorException, "the shape has no table");
      return ObjectPtr(std::make_shared<TableObject>(s_));
    });
  }

 private:
  class PictureFormatObject : public PpObject {
   public:
    explicit PictureFormatObject(PictureModel p) : PpObject("PictureFormat") {
      PropId(100, "Brightness", [p](const auto&) -> Variant { return p.brightness; });
      PropId(101, "ColorType", [p](const auto&) -> Variant { return p.colorType; });
      PropId(102, "Contrast", [p](const auto&) -> Variant { return p.contrast; });
      PropId(107, "TransparencyColor", [p](const auto&) -> Variant { return p.transparencyColor; });
      PropId(108, "TransparentBackground", [p](const auto&) -> Variant { return Tri(p.transparentBackground); });
    }
  };
  class LinkFormatObject : public PpObject {
   public:
    explicit LinkFormatObject(LinkModel l) : PpObject("LinkFormat") {
      PropId(2003, "SourceFullName", [l](const auto&) -> Variant { return l.sourceFullName; });
      PropId(2004, "AutoUpdate", [l](const auto&) -> Variant { return l.autoUpdate; });
    }
  };
  class TextEffectObject : public PpObject {
   public:
    explicit TextEffectObject(const ShapeModel& m) : PpObject("TextEffectFormat") {
      // The tests run from the outside in, so the first run is touched only if frame, paragraph
      // and run exist. Only that run counts here: with a bold first run and a plain second one,
      // FontBold is msoTrue, whereas Font.Bold on the whole text range gives -2.
      FontModel f = m.textFrame && !m.textFrame->paragraphs.empty() && !m.textFrame->paragraphs[0].runs.empty()
                        ? m.textFrame->paragraphs[0].runs[0].font
                        : FontModel();
      std::string text = m.textFrame ? m.textFrame->Text() : std::string();
      PropId(101, "FontBold", [f](const auto&) -> Variant { return Tri(f.bold); });
      PropId(102, "FontItalic", [f](const auto&) -> Variant { return Tri(f.italic); });
      PropId(103, "FontName", [f](const auto&) -> Variant { return f.name; });
      PropId(104, "FontSize", [f](const auto&) -> Variant { return f.size; });
      // This value and the preset below are fixed answers that do not depend on the shape.
      PropId(106, "NormalizedHeight", [](const auto&) -> Variant { return msoFalse; });
      PropId(108, "PresetTextEffect", [](const auto&) -> Variant { return -2; });
      PropId(110, "Text", [text](const auto&) -> Variant { return text; });
    }
  };
  std::shared_ptr<ShapeModel> s_;
};

ObjectPtr MakeShape(std::shared_ptr<ShapeModel> s) { return std::make_shared<ShapeObject>(std::move(s)); }

class HeaderFooterObject : public PpObject {
 public:
  explicit HeaderFooterObject(HeaderFooterModel h) : PpObject("HeaderFooter"), h_(std::move(h)) {
    PropId(2003, "Visible", [this](const auto&) -> Variant { return Tri(h_.visible); });
    PropId(2004, "Text", [this](const auto&) -> Variant { return h_.text; });
    PropId(2005, "UseFormat", [this](const auto&) -> Variant { return Tri(h_.useFormat); });
    PropId(2006, "Format", [this](const auto&) -> Variant { return h_.format; });
  }

 private:
  HeaderFooterModel h_;
};

class HeadersFootersObject : public PpObject {
 public:
  explicit HeadersFootersObject(HeadersFootersModel h) : PpObject("HeadersFooters"), h_(std::move(h)) {
    // Takes a pointer to the model's member, so the four parts share one getter. The part is
    // looked up in h_ at call time and copied into the object returned.
    auto one = [this](DispId id, const char* name, HeaderFooterModel HeadersFootersModel::*field) {
      PropId(id, name, [this, field](const auto&) -> Variant { return ObjectPtr(std::make_shared<HeaderFooterObject>(h_.*field)); });
    };
    one(2003, "DateAndTime", &HeadersFootersModel::dateAndTime);
    one(2004, "SlideNumber", &HeadersFootersModel::slideNumber);
    one(2005, "Header", &HeadersFootersModel::header);
    one(2006, "Footer", &HeadersFootersModel::footer);
  }

 private:
  HeadersFootersModel h_;
};

// Presents itself as a ShapeRange, the type PowerPoint gives a slide background, but offers just
// the fill, under the same id 107 that ShapeObject uses.
class BackgroundObject : public PpObject {
 public:
  explicit BackgroundObject(FillModel f) : PpObject("ShapeRange") {
    PropId(107, "Fill", [f](const auto&) -> Variant { return ObjectPtr(std::make_shared<FillFormatObject>(f)); });
  }
};

class TransitionObject : public PpObject {
 public:
  explicit TransitionObject(TransitionModel t) : PpObject("SlideShowTransition"), t_(std::move(t)) {
    PropId(2003, "AdvanceOnClick", [this](const auto&) -> Variant { return Tri(t_.advanceOnClick); });
    PropId(2004, "AdvanceOnTime", [this](const auto&) -> Variant { return Tri(t_.advanceOnTime); });
    PropId(2005, "AdvanceTime", [this](const auto&) -> Variant { return t_.advanceTime; });
    PropId(2006, "EntryEffect", [this](const auto&) -> Variant { return t_.entryEffect; });
    PropId(2007, "Hidden", [this](const auto&) -> Variant { return Tri(t_.hidden); });
    PropId(2008, "LoopSoundUntilNext", [this](const auto&) -> Variant { return Tri(t_.loopSoundUntilNext); });
    PropId(2009, "SoundEffect", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<SoundEffectObject>(t_.soundName)); });
    PropId(2010, "Speed", [this](const auto&) -> Variant { return t_.speed; });
  }

 private:
  TransitionModel t_;
};

// Identifies a slide by presentation and position instead of copying it, so values are read
// afresh. Shared ownership of the presentation keeps the object usable after Close has taken the
// presentation off the open list.
class SlideObject : public PpObject {
 public:
  SlideObject(PresPtr p, size_t index) : PpObject("Slide"), p_(std::move(p)), index_(index) {
    PropId(2003, "Shapes", [this](const auto&) -> Variant { return MakeShapes("Shapes", S().shapes); });
    PropId(2004, "HeadersFooters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<HeadersFootersObject>(S().headersFooters));
    });
    PropId(2005, "SlideShowTransition", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<TransitionObject>(S().transition));
    });
    PropId(2007, "Background", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<BackgroundObject>(S().background)); });
    PropId(2008, "Name", [this](const auto&) -> Variant { return S().name; });
    PropId(2009, "SlideID", [this](const auto&) -> Variant { return S().slideId; });
    PropId(2010, "PrintSteps", [this](const auto&) -> Variant { return S().printSteps; });
    PropId(2014, "Layout", [this](const auto&) -> Variant { return S().layout; });
    // The stored index is zero-based, the reported one starts at 1: the slide at index_ 0 answers
    // 1.
    PropId(2018, "SlideIndex", [this](const auto&) -> Variant { return static_cast<int32_t>(index_ + 1); });
    PropId(2020, "DisplayMasterShapes", [this](const auto&) -> Variant { return Tri(S().displayMasterShapes); });
    PropId(2021, "FollowMasterBackground", [this](const auto&) -> Variant { return Tri(S().followMasterBackground); });
  }

 private:
  // Looks the slide up on each access without a range check, so the slide list must not become
  // shorter while slide objects exist. No reference is stored, so a reallocation of the vector
  // does no harm between calls.
  const SlideModel& S() const { return p_->slides[index_]; }
  PresPtr p_;
  size_t index_;
};

// Resembles SlideObject, but the ids are not interchangeable: Background is 2006 here and 2007 on
// a slide. Members called by number depend on this difference.
class MasterObject : public PpObject {
 public:
  explicit MasterObject(PresPtr p) : PpObject("Master"), p_(std::move(p)) {
    PropId(2003, "Shapes", [this](const auto&) -> Variant { return MakeShapes("Shapes", p_->master.shapes); });
    PropId(2004, "HeadersFooters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<HeadersFootersObject>(p_->master.headersFooters));
    });
    PropId(2006, "Background", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<BackgroundObject>(p_->master.background));
    });
  }

 private:
  PresPtr p_;
};

class PageSetupObject : public PpObject {
 public:
  explicit PageSetupObject(PageSetupModel s) : PpObject("PageSetup"), s_(s) {
    PropId(2003, "FirstSlideNumber", [this](const auto&) -> Variant { return s_.firstSlideNumber; });
    PropId(2004, "SlideHeight", [this](const auto&) -> Variant { return s_.slideHeight; });
    PropId(2005, "SlideWidth", [this](const auto&) -> Variant { return s_.slideWidth; });
    PropId(2006, "SlideSize", [this](const auto&) -> Variant { return s_.slideSize; });
    PropId(2007, "NotesOrientation", [this](const auto&) -> Variant { return s_.notesOrientation; });
    PropId(2008, "SlideOrientation", [this](const auto&) -> Variant { return s_.slideOrientation; });
  }

 private:
  PageSetupModel s_;
};

class SlideShowSettingsObject : public PpObject {
 public:
  explicit SlideShowSettingsObject(SlideShowSettingsModel s) : PpObject("SlideShowSettings"), s_(s) {
    PropId(2005, "StartingSlide", [this](const auto&) -> Variant { return s_.startingSlide; });
    PropId(2006, "EndingSlide", [this](const auto&) -> Variant { return s_.endingSlide; });
    PropId(2009, "LoopUntilStopped", [this](const auto&) -> Variant { return Tri(s_.loopUntilStopped); });
    PropId(2010, "ShowType", [this](const auto&) -> Variant { return s_.showType; });
    PropId(2011, "ShowWithNarration", [this](const auto&) -> Variant { return Tri(s_.showWithNarration); });
    PropId(2012, "ShowWithAnimation", [this](const auto&) -> Variant { return Tri(s_.showWithAnimation); });
    PropId(2014, "RangeType", [this](const auto&) -> Variant { return s_.rangeType; });
  }

 private:
  SlideShowSettingsModel s_;
};

// The web-page export: the page beside "<name>.files" holding the
// presentation's media files.
void SaveAsWebPage(const PresentationModel& p, const std::string& path) {
  // Works on the last path component so that a dot in a directory name is not taken for an
  // extension. For C:\v1.2\a.b.htm the stem is a.b.htm and the folder becomes C:\v1.2\a.b.files;
  // only the last dot counts.
  std::vector<std::string> parts = fs::SplitPath(path);
  std::string stem = parts.empty() ? path : parts.back();
  size_t dot = stem.rfind('.');
  // Cuts the file name off the path by length, which relies on the stem being the literal tail of
  // the path.
  std::string base = path.substr(0, path.size() - stem.size()) + (dot == std::string::npos ? stem : stem.substr(0, dot));
  std::string folder = base + ".files";
  // A failure here or below throws at once, and whatever was already written stays on disk.
  if (!fs::CreateDirectories(folder)) throw Error(kErrorException, "cannot write " + folder);
  std::string page = "<html><head><meta charset=\"gbk\"><title>" + p.name + "</title></head><body>\n";
  for (const auto& [part, bytes] : p.media) {
    std::string file = office::FileNameOf(part);
    if (!fs::WriteFileAtomic(folder + "\\" + file, bytes)) throw Error(kErrorException, "cannot write " + folder);
    // The link is relative, built from the stem and not from the full base, so page and folder can
    // be moved together. Without a dot, substr with npos yields the whole stem, which matches the
    // folder name chosen above.
    page += "<img src=\"" + stem.substr(0, dot) + ".files/" + file + "\">\n";
  }
  page += "</body></html>\n";
  // Only a name without an extension gets .htm: deck becomes deck.htm, and any existing extension
  // is kept as given. The page is written last, so it appears only after the files it refers to
  // are in place.
  std::string target = dot == std::string::npos ? path + ".htm" : path;
  if (!fs::WriteFileAtomic(target, page)) throw Error(kErrorException, "cannot write " + target);
}

// Matches by identity, not by path. A presentation that is no longer on the list is ignored, so a
// second Close does nothing. Returning straight after erase matters, because erase invalidates the
// iterator the loop would go on to use.
void ClosePresentation(const PresPtr& p) {
  auto& all = RunningPresentationApp().presentations;
  for (auto it = all.begin(); it != all.end(); ++it)
    if (*it == p) {
      all.erase(it);
      return;
    }
}

class PresentationObject : public PpObject {
 public:
  explicit PresentationObject(PresPtr p) : PpObject("Presentation"), p_(std::move(p)) {
    PropId(2003, "SlideMaster", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<MasterObject>(p_)); });
    PropId(2008, "TemplateName", [this](const auto&) -> Variant { return p_->templateName; });
    PropId(2011, "Slides", [this](const auto&) -> Variant {
      // The list captures the presentation itself instead of this, so it remains valid after the
      // PresentationObject that produced it has been released.
      PresPtr p = p_;
      return MakeList("Slides", 11, p_->slides.size(),
                      [p](size_t i) -> Variant { return ObjectPtr(std::make_shared<SlideObject>(p, i)); });
    });
    PropId(2012, "PageSetup", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<PageSetupObject>(p_->pageSetup)); });
    PropId(2015, "SlideShowSettings", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<SlideShowSettingsObject>(p_->slideShowSettings));
    });
    CallId(2036, "SaveAs", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 3);
      // The format defaults to 1, which the next check refuses, so a caller has to pass 12
      // explicitly. A third argument is accepted but not read. Saving leaves the presentation's
      // own name and path as they were.
      int32_t format = office::OptionalInt(args, 1, 1);
      if (format != 12) throw Error(kErrorException, "only the web-page format can be saved");
      SaveAsWebPage(*p_, args[0].ToText());
      return {};
    });
    CallId(2039, "Close", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      // Only the open list changes. This object still owns the model, so its properties go on
      // answering after Close.
      ClosePresentation(p_);
      return {};
    });
    Prop("Name", [this](const auto&) -> Variant { return p_->name; });
    Prop("FullName", [this](const auto&) -> Variant { return p_->path; });
  }

 private:
  PresPtr p_;
};

// Looks among the open presentations first, then among the models in app.files, and only then on
// disk. Opening one path twice, even in different letter case, therefore gives the same model and
// a single entry on the open list.
PresPtr OpenPresentation(const std::string& path) {
  PresentationAppModel& app = RunningPresentationApp();
  for (const auto& p : app.presentations)
    if (text::EqualsNoCase(p->path, path)) return p;
  // A match here needs no disk access. The model is shared with app.files, so closing and
  // reopening brings back the same object, while a presentation read from disk is loaded again.
  for (const auto& p : app.files)
    if (text::EqualsNoCase(p->path, path)) {
      app.presentations.push_back(p);
      return p;
    }
  std::string data;
  if (!fs::ReadWholeFile(path, data)) throw Error(kErrorException, "cannot open the file " + path);
  std::string why;
  // Turns the bytes read into package bytes that LoadPptx can take, with .ppt and .pps passed as
  // the extensions to consider. An empty result means failure, with the reason in why for the
  // message.
  std::optional<std::string> package = office::PackageBytes(path, std::move(data), {".ppt", ".pps"}, "pptx", &why);
  if (!package) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  data = std::move(*package);
  std::optional<PresentationModel> loaded = LoadPptx(data, &why);
  if (!loaded) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  auto p = std::make_shared<PresentationModel>(std::move(*loaded));
  // The path is stored as the caller gave it, since the search at the top compares against it on
  // the next open.
  p->path = path;
  p->name = office::FileNameOf(path);
  // Added only after loading has succeeded, so a failed open leaves the open list unchanged.
  app.presentations.push_back(p);
  return p;
}

// Has no state of its own: Count and Item consult the running application's list on each call, so
// a collection obtained early also sees presentations opened or closed later.
class PresentationsObject : public PpObject {
 public:
  PresentationsObject() : PpObject("Presentations") {
    PropId(11, "Count", [](const auto&) -> Variant { return static_cast<int32_t>(RunningPresentationApp().presentations.size()); });
    PropId(kDispIdValue, "Item", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      const auto& all = RunningPresentationApp().presentations;
      return ObjectPtr(std::make_shared<PresentationObject>(all[IndexArgument(args[0], all.size(), "presentation")]));
    });
    CallId(2004, "Open", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 4);
      std::string path = args[0].ToText();
      // The path is recorded before any check, so empty names and failed opens show up in the
      // record too. Up to four arguments are accepted, but only the first is read.
      RunningPresentationApp().opened.push_back(path);
      if (path.empty()) throw Error(kErrorException, "no file name given");
      return ObjectPtr(std::make_shared<PresentationObject>(OpenPresentation(path)));
    });
  }
};

class WindowObject : public PpObject {
 public:
  WindowObject() : PpObject("DocumentWindow") {
    Prop("Caption", [](const auto&) -> Variant {
      // The caption follows the presentation added last, not the one that was current when the
      // window object was obtained. Once all are closed, a window still held by a caller gives an
      // empty caption instead of failing on back().
      const auto& all = RunningPresentationApp().presentations;
      return all.empty() ? std::string() : all.back()->name;
    });
  }
};

class ApplicationObject : public PpObject {
 public:
  ApplicationObject() : PpObject("Application") {
    PropId(2001, "Presentations", [](const auto&) -> Variant { return ObjectPtr(std::make_shared<PresentationsObject>()); });
    PropId(2004, "ActiveWindow", [](const auto&) -> Variant {
      // A window exists only while a presentation is open, so asking earlier, or after Quit, is an
      // error.
      if (RunningPresentationApp().presentations.empty()) throw Error(kErrorException, "no window is open");
      return ObjectPtr(std::make_shared<WindowObject>());
    });
    CallId(2021, "Quit", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      ++RunningPresentationApp().quitCount;
      // Empties the shared list, so other application objects lose their open presentations as
      // well. Models still owned by objects in callers' hands survive until those are released.
      RunningPresentationApp().presentations.clear();
      return {};
    });
    // The one writable member here: the second lambda is its setter, and the value it stores is
    // seen by all application objects.
    PropId(2030, "Visible", [](const auto&) -> Variant { return Tri(RunningPresentationApp().visible); },
           [](const Variant& v) { RunningPresentationApp().visible = v.ToBool(); });
    Prop("Version", [](const auto&) -> Variant { return RunningPresentationApp().version; });
  }
};

// The installed flag is tested on each start, and a missing application is reported with the
// class-not-registered error. Starting twice gives two objects over the same running state, not
// two separate applications.
ObjectPtr StartApplication() {
  if (!RunningPresentationApp().installed)
    throw Error(kErrorClassNotRegistered, "the presentation application is not installed");
  return std::make_shared<ApplicationObject>();
}

}  // namespace

// Pairs the program id with the start function instead of a finished object, so nothing is
// created, and the installed check does not run, until a caller invokes it.
std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  return {{kApplicationProgId, StartApplication}};
}

}  // namespace platform::automation::powerpoint
