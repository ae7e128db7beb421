/*
 * Answers automation calls for the two simulated word processors by wrapping the document model in
 * objects whose members are registered by name or by dispatch id. A call starts at BuiltInServers,
 * which makes an Application; that leads to Documents, to a Document and on to ranges, tables,
 * shapes and sections. Application state sits in the one WordProcessorModel per kind, so separate
 * Application objects of a kind see the same documents. Objects hold the document by shared
 * pointer and keep working after it is closed. Spans are half-open position pairs that MakeRange
 * clamps to the text.
 */
#include "platform/automation/word_server.h"

#include <memory>
#include <set>

#include "platform/automation/office_convert.h"
#include "platform/automation/office_object.h"
#include "platform/automation/word_docx_loader.h"
#include "platform/automation/word_model.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::word {

namespace {

using office::IndexArgument;
using DocPtr = std::shared_ptr<DocumentModel>;

Variant Flag(bool value) { return value ? -1 : 0; }

// The same value for all, else wdUndefined ("" for texts).
Variant Uniform(const std::vector<Variant>& values) {
  // A null result stands for values that differ. Sizes 10.5 and 12 then give 9999999, while two
  // different font names give an empty text, because one text among the values is enough to choose
  // the text answer.
  Variant v = office::Common(values);
  if (!v.IsNull()) return v;
  for (const Variant& x : values)
    if (x.type() == VariantType::kText) return std::string();
  return static_cast<int32_t>(wdUndefined);
}

// A colour as the application reports it: Word says "automatic" with
// wdColorAutomatic, WPS with 0.
Variant ColorOf(Processor kind, int32_t color) {
  // The mapping runs on each item before Uniform compares them. Under WPS a range that mixes
  // automatic with explicit black (0) therefore reports a plain 0, while under Word the same range
  // reports wdUndefined.
  return kind == Processor::kWps && color == wdColorAutomatic ? 0 : color;
}

// Base of the objects below. It hands OfficeObject the address of the kind's failingMembers set,
// not a copy, so later changes to the set are seen by objects that already exist. The address
// outlasts ResetRunningWordProcessors, which assigns new contents to the same static models.
class WdObject : public office::OfficeObject {
 public:
  WdObject(std::string cls, Processor kind) : OfficeObject(std::move(cls), &RunningWordProcessor(kind).failingMembers), kind_(kind) {}

 protected:
  Processor kind_;
};

// Any object the value reads through (Font, ParagraphFormat, ...): a
// member per field, its values over the items held.
template <class T>
class ValuesObject : public WdObject {
 public:
  ValuesObject(std::string cls, Processor kind, std::vector<T> items) : WdObject(std::move(cls), kind), items_(std::move(items)) {}

 protected:
  // Registers one field as a property. The getter walks items_ at each read and lets Uniform merge
  // the results, so a single item simply reports its own value. An id of 0 means the member has no
  // fixed dispatch id here and is registered by name alone.
  template <class F>
  void Member(DispId id, const char* name, F get) {
    auto getter = [this, get](const auto&) -> Variant {
      std::vector<Variant> values;
      for (const T& item : items_) values.push_back(get(item));
      return Uniform(values);
    };
    if (id) PropId(id, name, getter);
    else Prop(name, getter);
  }
  // Copies taken when the object was made; a later change to the document does not show through an
  // object already handed out.
  std::vector<T> items_;
};

class FontObject : public ValuesObject<FontModel> {
 public:
  FontObject(Processor kind, std::vector<FontModel> fonts) : ValuesObject("Font", kind, std::move(fonts)) {
    Member(0, "Name", [](const FontModel& f) -> Variant { return f.name; });
    Member(0, "NameAscii", [](const FontModel& f) -> Variant { return f.nameAscii; });
    // Name and NameFarEast read the same field, since the model keeps the East Asian font in name
    // when one is set. The Latin font is reached through NameAscii alone.
    Member(0, "NameFarEast", [](const FontModel& f) -> Variant { return f.name; });
    Member(0, "Size", [](const FontModel& f) -> Variant { return f.size; });
    Member(0, "Bold", [](const FontModel& f) -> Variant { return Flag(f.bold); });
    Member(0, "Italic", [](const FontModel& f) -> Variant { return Flag(f.italic); });
    Member(0, "Color", [kind](const FontModel& f) -> Variant { return ColorOf(kind, f.color); });
    Member(0, "UnderlineColor", [kind](const FontModel& f) -> Variant { return ColorOf(kind, f.underlineColor); });
    Member(0, "Underline", [](const FontModel& f) -> Variant { return f.underline; });
    Member(0, "AllCaps", [](const FontModel& f) -> Variant { return Flag(f.allCaps); });
    Member(0, "SmallCaps", [](const FontModel& f) -> Variant { return Flag(f.smallCaps); });
    Member(0, "Engrave", [](const FontModel& f) -> Variant { return Flag(f.engrave); });
    Member(0, "Emboss", [](const FontModel& f) -> Variant { return Flag(f.emboss); });
    Member(0, "Outline", [](const FontModel& f) -> Variant { return Flag(f.outline); });
    Member(0, "Hidden", [](const FontModel& f) -> Variant { return Flag(f.hidden); });
    Member(0, "Shadow", [](const FontModel& f) -> Variant { return Flag(f.shadow); });
    Member(0, "StrikeThrough", [](const FontModel& f) -> Variant { return Flag(f.strikeThrough); });
    Member(0, "DoubleStrikeThrough", [](const FontModel& f) -> Variant { return Flag(f.doubleStrikeThrough); });
    Member(0, "Superscript", [](const FontModel& f) -> Variant { return Flag(f.superscript); });
    Member(0, "Subscript", [](const FontModel& f) -> Variant { return Flag(f.subscript); });
    Member(0, "Scaling", [](const FontModel& f) -> Variant { return f.scaling; });
    Member(0, "Position", [](const FontModel& f) -> Variant { return f.position; });
    Member(0, "Spacing", [](const FontModel& f) -> Variant { return f.spacing; });
    Member(0, "Kerning", [](const FontModel& f) -> Variant { return f.kerning; });
    Member(0, "Animation", [](const FontModel& f) -> Variant { return f.animation; });
    Member(0, "EmphasisMark", [](const FontModel& f) -> Variant { return f.emphasisMark; });
  }
};

class ShadingObject : public ValuesObject<ShadingModel> {
 public:
  ShadingObject(Processor kind, std::vector<ShadingModel> s) : ValuesObject("Shading", kind, std::move(s)) {
    Member(0, "BackgroundPatternColor", [kind](const ShadingModel& s) -> Variant { return ColorOf(kind, s.backgroundPatternColor); });
    Member(0, "ForegroundPatternColor", [kind](const ShadingModel& s) -> Variant { return ColorOf(kind, s.foregroundPatternColor); });
    Member(0, "Texture", [](const ShadingModel& s) -> Variant { return s.texture; });
  }
};

// Paragraph formatting over one or more paragraphs. The class name is a parameter because
// ParagraphObject derives from this class and must answer the same members under the name
// "Paragraph".
class ParagraphFormatObject : public ValuesObject<ParagraphFormatModel> {
 public:
  ParagraphFormatObject(Processor kind, std::vector<ParagraphFormatModel> p, const char* cls = "ParagraphFormat")
      : ValuesObject(cls, kind, std::move(p)) {
    using P = ParagraphFormatModel;
    Member(0, "Alignment", [](const P& p) -> Variant { return p.alignment; });
    Member(0, "LineSpacingRule", [](const P& p) -> Variant { return p.lineSpacingRule; });
    Member(0, "LineSpacing", [](const P& p) -> Variant { return p.lineSpacing; });
    Member(0, "FirstLineIndent", [](const P& p) -> Variant { return p.firstLineIndent; });
    Member(0, "LeftIndent", [](const P& p) -> Variant { return p.leftIndent; });
    Member(0, "RightIndent", [](const P& p) -> Variant { return p.rightIndent; });
    Member(0, "SpaceBefore", [](const P& p) -> Variant { return p.spaceBefore; });
    Member(0, "SpaceAfter", [](const P& p) -> Variant { return p.spaceAfter; });
    Member(124, "AutoAdjustRightIndent", [](const P& p) -> Variant { return Flag(p.autoAdjustRightIndent); });
    Member(126, "CharacterUnitRightIndent", [](const P& p) -> Variant { return p.characterUnitRightIndent; });
    Member(127, "CharacterUnitLeftIndent", [](const P& p) -> Variant { return p.characterUnitLeftIndent; });
    Member(128, "CharacterUnitFirstLineIndent", [](const P& p) -> Variant { return p.characterUnitFirstLineIndent; });
    Member(129, "LineUnitBefore", [](const P& p) -> Variant { return p.lineUnitBefore; });
    Member(130, "LineUnitAfter", [](const P& p) -> Variant { return p.lineUnitAfter; });
    Member(132, "SpaceBeforeAuto", [](const P& p) -> Variant { return Flag(p.spaceBeforeAuto); });
    Member(133, "SpaceAfterAuto", [](const P& p) -> Variant { return Flag(p.spaceAfterAuto); });
    // Shading is an object, so it can't go through Uniform. The shadings of all the paragraphs go
    // into one ShadingObject instead, which merges them field by field: two paragraphs with
    // different backgrounds but the same texture still report that texture.
    Prop("Shading", [this](const auto&) -> Variant {
      std::vector<ShadingModel> s;
      for (const P& p : items_) s.push_back(p.shading);
      return ObjectPtr(std::make_shared<ShadingObject>(kind_, s));
    });
  }
};

// Declared ahead because RangeObject's nested Characters collection makes ranges, while the
// definition needs RangeObject complete.
ObjectPtr MakeRange(Processor kind, DocPtr doc, int32_t start, int32_t end);

class BorderObject : public WdObject {
 public:
  BorderObject(Processor kind, BorderModel b) : WdObject("Border", kind), b_(b) {
    Prop("LineStyle", [this](const auto&) -> Variant { return b_.lineStyle; });
    Prop("LineWidth", [this](const auto&) -> Variant { return b_.lineWidth; });
    Prop("Color", [this](const auto&) -> Variant { return ColorOf(kind_, b_.color); });
    // There is no stored visibility; a border counts as visible as soon as it has a line style,
    // whatever its width or colour.
    Prop("Visible", [this](const auto&) -> Variant { return Flag(b_.lineStyle != wdLineStyleNone); });
  }

 private:
  BorderModel b_;
};

class BordersObject : public WdObject {
 public:
  BordersObject(Processor kind, BordersModel b) : WdObject("Borders", kind), b_(std::move(b)) {
    // The count is fixed and does not depend on how many edges the map holds. Item goes by Word's
    // negative border indexes and also takes the two diagonals, -7 and -8.
    Prop("Count", [](const auto&) -> Variant { return 6; });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      int32_t index = args[0].ToInt32();
      if (index < -8 || index > -1) throw Error(kErrorBadIndex, "no border " + std::to_string(index));
      auto it = b_.find(index);
      // An edge missing from the map is not an error: it answers as a default border, with no
      // line, width 4 and automatic colour. Looking it up with find keeps the map unchanged, so
      // Enable still sees the edge as absent.
      return ObjectPtr(std::make_shared<BorderObject>(kind_, it == b_.end() ? BorderModel() : it->second));
    });
    Prop("Enable", [this](const auto&) -> Variant {
      // Reports true when all four outer edges have a line. A box open at the bottom gives 0, and
      // inside or diagonal lines make no difference.
      for (int32_t edge : {-1, -2, -3, -4})
        if (!b_.count(edge) || b_.at(edge).lineStyle == wdLineStyleNone) return 0;
      return -1;
    });
  }

 private:
  BordersModel b_;
};

// Stands in for a collection of which just the size is served, such as Rows, Columns or
// TextColumns. The number is fixed when the object is made, and there is no Item.
class CountObject : public WdObject {
 public:
  CountObject(Processor kind, const char* cls, int32_t count) : WdObject(cls, kind) {
    Prop("Count", [count](const auto&) -> Variant { return count; });
  }
  // WrapFormat also answers its wrap type as Type.
  void AddType(int32_t type) { Prop("Type", [type](const auto&) -> Variant { return type; }); }
};

class ParagraphObject;
ObjectPtr MakeParagraphs(Processor kind, DocPtr doc, int32_t start, int32_t end);

// A span [start_, end_) of a document. The constructor checks nothing; create ranges through
// MakeRange, whose clamping is what keeps the character lookups below inside chars. Text, fonts
// and formats are looked up in the document at each read.
class RangeObject : public WdObject {
 public:
  RangeObject(Processor kind, DocPtr doc, int32_t start, int32_t end)
      : WdObject("Range", kind), doc_(std::move(doc)), start_(start), end_(end) {
    PropId(kDispIdValue, "Text", [this](const auto&) -> Variant { return doc_->Text(start_, end_); });
    Prop("Start", [this](const auto&) -> Variant { return start_; });
    Prop("End", [this](const auto&) -> Variant { return end_; });
    Prop("Font", [this](const auto&) -> Variant {
      std::set<int32_t> indexes;
      // Collecting indexes in a set keeps the work small for long ranges: a thousand characters in
      // two fonts give two FontModels to compare. AddFont stores equal fonts once, so no
      // difference is lost.
      for (int32_t i = start_; i < end_; ++i) indexes.insert(doc_->chars[static_cast<size_t>(i)].font);
      // An empty range has no characters of its own and takes the font of the position it stands
      // before. Range(5, 5) reports the font of position 5; at the very end of the text there is
      // no such position, and the default font below is used.
      if (indexes.empty() && start_ < doc_->Length()) indexes.insert(doc_->chars[static_cast<size_t>(start_)].font);
      std::vector<FontModel> fonts;
      for (int32_t i : indexes) fonts.push_back(doc_->fonts[static_cast<size_t>(i)]);
      if (fonts.empty()) fonts.push_back(FontModel());
      return ObjectPtr(std::make_shared<FontObject>(kind_, fonts));
    });
    Prop("ParagraphFormat", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<ParagraphFormatObject>(kind_, Formats()));
    });
    Prop("Characters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<CharactersObject>(kind_, doc_, start_, end_));
    });
    Prop("Paragraphs", [this](const auto&) -> Variant { return MakeParagraphs(kind_, doc_, start_, end_); });
  }

 private:
  // Formats of the paragraphs the range touches, even in part. With paragraphs at [0,5), [5,10)
  // and [10,15), the range [3,12) runs from the paragraph of position 3 to that of position 11 and
  // yields three formats. The result is never empty, so ParagraphFormat has at least one item to
  // report.
  std::vector<ParagraphFormatModel> Formats() const {
    std::vector<ParagraphFormatModel> formats;
    // A start at the end of the text gives -1, which skips the loop and leads to the default
    // format.
    int32_t first = start_ < doc_->Length() ? doc_->chars[static_cast<size_t>(start_)].paragraph : -1;
    // The last position is end_ - 1 because end_ itself lies outside the range; an empty range
    // uses the paragraph it stands in.
    int32_t last = end_ > start_ && end_ - 1 < doc_->Length() ? doc_->chars[static_cast<size_t>(end_ - 1)].paragraph : first;
    // The size check matters for text added with Append and not yet closed by EndParagraph: its
    // positions carry an index equal to paragraphs.size(), for which no entry exists. Header texts
    // and plain text boxes are built that way.
    for (int32_t p = first; p >= 0 && p <= last && static_cast<size_t>(p) < doc_->paragraphs.size(); ++p)
      formats.push_back(doc_->paragraphs[static_cast<size_t>(p)].format);
    if (formats.empty()) formats.push_back(ParagraphFormatModel());
    return formats;
  }

  // The range's characters as a collection. The getters capture the document and bounds by value,
  // so the collection does not depend on the RangeObject that made it.
  class CharactersObject : public WdObject {
   public:
    CharactersObject(Processor kind, DocPtr doc, int32_t start, int32_t end) : WdObject("Characters", kind) {
      Prop("Count", [start, end](const auto&) -> Variant { return end - start; });
      PropId(kDispIdValue, "Item", [kind, doc, start, end](const std::vector<Variant>& args) -> Variant {
        RequireArgumentCount(args, 1, 1);
        // IndexArgument yields a zero-based offset within the span, which is shifted by start to
        // become a document position. For a range starting at 40, offset 2 gives the one-character
        // range [42,43).
        int32_t at = start + static_cast<int32_t>(IndexArgument(args[0], static_cast<size_t>(end - start), "character"));
        return MakeRange(kind, doc, at, at + 1);
      });
    }
  };

  DocPtr doc_;
  int32_t start_, end_;
};

// Every range is made here. Start is clamped first because it is then the lower bound for end, and
// std::clamp needs its bounds in order. In a text of 20 positions, (15, 50) becomes [15,20), and
// the reversed (8, 3) becomes the empty range [8,8) instead of an error.
ObjectPtr MakeRange(Processor kind, DocPtr doc, int32_t start, int32_t end) {
  start = std::clamp(start, 0, doc->Length());
  end = std::clamp(end, start, doc->Length());
  return std::make_shared<RangeObject>(kind, std::move(doc), start, end);
}

// One paragraph, which answers the format members directly, as in Paragraph.Alignment, and also
// through Format. The inherited members use a copy of the format made at construction, while Range
// and Format go back to the document by index.
class ParagraphObject : public ParagraphFormatObject {
 public:
  // The base class is initialised before doc_, so the format is read from doc before the pointer
  // is moved away. The index must be valid, as it is used unchecked.
  ParagraphObject(Processor kind, DocPtr doc, size_t index)
      : ParagraphFormatObject(kind, {doc->paragraphs[index].format}, "Paragraph"), doc_(std::move(doc)), index_(index) {
    Prop("Range", [this](const auto&) -> Variant {
      const ParagraphModel& p = doc_->paragraphs[index_];
      return MakeRange(kind_, doc_, p.start, p.end);
    });
    Prop("Format", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<ParagraphFormatObject>(kind_, std::vector{doc_->paragraphs[index_].format}));
    });
  }

 private:
  DocPtr doc_;
  size_t index_;
};

class ParagraphsObject : public WdObject {
 public:
  ParagraphsObject(Processor kind, DocPtr doc, int32_t start, int32_t end) : WdObject("Paragraphs", kind), doc_(std::move(doc)) {
    // Picks the paragraphs that overlap the range, once, at construction. An empty range counts as
    // one position wide: with paragraphs [0,5) and [5,10), the range [5,5) tests 5 < 6 and finds
    // the second, where a plain comparison with end would find none. A paragraph that ends exactly
    // at start is left out.
    for (size_t i = 0; i < doc_->paragraphs.size(); ++i)
      if (doc_->paragraphs[i].end > start && doc_->paragraphs[i].start < std::max(end, start + 1)) indexes_.push_back(i);
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(indexes_.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // Two steps of indexing: the argument picks an entry of indexes_, and that entry is the
      // paragraph's place in the whole document. The first item of a range that begins in
      // paragraph 7 is thus document paragraph 7, not 0.
      return ObjectPtr(std::make_shared<ParagraphObject>(kind_, doc_, indexes_[IndexArgument(args[0], indexes_.size(), "paragraph")]));
    });
  }

 private:
  DocPtr doc_;
  std::vector<size_t> indexes_;
};

ObjectPtr MakeParagraphs(Processor kind, DocPtr doc, int32_t start, int32_t end) {
  return std::make_shared<ParagraphsObject>(kind, std::move(doc), start, end);
}

// A table cell. Position, size and borders come from a copy of the CellModel, but the text and
// paragraph formats are still read from the document through the stored positions.
class CellObject : public WdObject {
 public:
  CellObject(Processor kind, DocPtr doc, CellModel c) : WdObject("Cell", kind), doc_(std::move(doc)), c_(std::move(c)) {
    Prop("Range", [this](const auto&) -> Variant { return MakeRange(kind_, doc_, c_.start, c_.end); });
    Prop("Borders", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<BordersObject>(kind_, c_.borders)); });
    PropId(1104, "VerticalAlignment", [this](const auto&) -> Variant { return c_.verticalAlignment; });
    PropId(7, "Height", [this](const auto&) -> Variant { return c_.height; });
    PropId(6, "Width", [this](const auto&) -> Variant { return c_.width; });
    // The alignment of the cell's paragraphs (the WPS cell's own member).
    PropId(1024, "Alignment", [this](const auto&) -> Variant {
      // Takes the paragraphs that lie wholly within the cell. The cell's end includes its end
      // mark, so the paragraph closed by that mark passes the test too. Cells whose paragraphs are
      // aligned differently report wdUndefined.
      std::vector<Variant> values;
      for (const ParagraphModel& p : doc_->paragraphs)
        if (p.start >= c_.start && p.end <= c_.end) values.emplace_back(p.format.alignment);
      return Uniform(values);
    });
  }

 private:
  DocPtr doc_;
  CellModel c_;
};

// A table, kept as an index into the document's tables and looked up again at each access, so the
// order of that vector must not change while such an object is in use.
class TableObject : public WdObject {
 public:
  TableObject(Processor kind, DocPtr doc, size_t index) : WdObject("Table", kind), doc_(std::move(doc)), index_(index) {
    Call("Cell", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 2, 2);
      const TableModel& t = Model();
      // The second argument is measured against the chosen row, not against Columns(), which is
      // the longest row. In a table with rows of 3 and 2 cells, Columns reports 3 but the second
      // row offers 2 cells.
      const auto& row = t.rows[IndexArgument(args[0], t.rows.size(), "row")];
      return ObjectPtr(std::make_shared<CellObject>(kind_, doc_, row[IndexArgument(args[1], row.size(), "cell")]));
    });
    Prop("Borders", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<BordersObject>(kind_, Model().borders)); });
    Prop("Range", [this](const auto&) -> Variant { return MakeRange(kind_, doc_, Model().start, Model().end); });
    PropId(118, "Rows", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<CountObject>(kind_, "Rows", static_cast<int32_t>(Model().rows.size())));
    });
    PropId(119, "Columns", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<CountObject>(kind_, "Columns", Model().Columns()));
    });
  }

 private:
  const TableModel& Model() const { return doc_->tables[index_]; }
  DocPtr doc_;
  size_t index_;
};

// A text box's frame: its range covers the box's own paragraphs, with
// their runs' fonts and their formats.
class TextFrameObject : public WdObject {
 public:
  // The closures below capture the box pointer and the text by value, so the shape passed by
  // reference need not outlive this constructor.
  TextFrameObject(Processor kind, const ShapeModel& shape) : WdObject("TextFrame", kind) {
    DocPtr box = shape.box;
    // Without a content model of its own, the shape's plain text is put into a fresh document in
    // the default font. Append creates no paragraph entries, so formats read from such a range are
    // the defaults.
    if (!box) {
      box = std::make_shared<DocumentModel>();
      box->Append(shape.text, FontModel());
    }
    Prop("TextRange", [kind, box](const auto&) -> Variant { return MakeRange(kind, box, 0, box->Length()); });
    Prop("HasText", [text = shape.text](const auto&) -> Variant { return Flag(!text.empty()); });
  }
};

class ShapeObject : public WdObject {
 public:
  ShapeObject(Processor kind, ShapeModel s) : WdObject("Shape", kind), s_(std::move(s)) {
    Prop("Name", [this](const auto&) -> Variant { return s_.name; });
    Prop("Type", [this](const auto&) -> Variant { return s_.type; });
    Prop("Left", [this](const auto&) -> Variant { return s_.left; });
    Prop("Top", [this](const auto&) -> Variant { return s_.top; });
    Prop("Width", [this](const auto&) -> Variant { return s_.width; });
    Prop("Height", [this](const auto&) -> Variant { return s_.height; });
    Prop("LockAspectRatio", [this](const auto&) -> Variant { return Flag(s_.lockAspectRatio); });
    Prop("HorizontalFlip", [this](const auto&) -> Variant { return Flag(s_.horizontalFlip); });
    Prop("VerticalFlip", [this](const auto&) -> Variant { return Flag(s_.verticalFlip); });
    Prop("RelativeHorizontalPosition", [this](const auto&) -> Variant { return s_.relativeHorizontalPosition; });
    Prop("RelativeVerticalPosition", [this](const auto&) -> Variant { return s_.relativeVerticalPosition; });
    Prop("WrapFormat", [this](const auto&) -> Variant {
      auto wrap = std::make_shared<CountObject>(kind_, "WrapFormat", s_.wrapType);
      wrap->AddType(s_.wrapType);
      return ObjectPtr(wrap);
    });
    Prop("TextFrame", [this](const auto&) -> Variant {
      // 17 is msoTextBox. Other shapes raise an error here even if their model carries text.
      if (s_.type != 17) throw Error(kErrorException, "the shape has no text frame");
      return ObjectPtr(std::make_shared<TextFrameObject>(kind_, s_));
    });
  }

 private:
  ShapeModel s_;
};

class InlineShapeObject : public WdObject {
 public:
  InlineShapeObject(Processor kind, DocPtr doc, InlineShapeModel s) : WdObject("InlineShape", kind), doc_(std::move(doc)), s_(s) {
    Prop("Type", [this](const auto&) -> Variant { return s_.type; });
    Prop("Width", [this](const auto&) -> Variant { return s_.width; });
    Prop("Height", [this](const auto&) -> Variant { return s_.height; });
    Prop("LockAspectRatio", [this](const auto&) -> Variant { return Flag(s_.lockAspectRatio); });
    // An inline shape occupies a single position in the text, so its range is always asked for as
    // one position wide.
    Prop("Range", [this](const auto&) -> Variant { return MakeRange(kind_, doc_, s_.position, s_.position + 1); });
  }

 private:
  DocPtr doc_;
  InlineShapeModel s_;
};

// A collection over a vector of the document: Count and Item(i).
template <class Make>
class ListObject : public WdObject {
 public:
  ListObject(Processor kind, const char* cls, size_t count, Make make) : WdObject(cls, kind) {
    Prop("Count", [count](const auto&) -> Variant { return static_cast<int32_t>(count); });
    // Each Item call runs make again and returns a new object, so two reads of the same item are
    // different objects over the same data. The closure keeps cls as a bare pointer, so callers
    // must pass a string that lives on, such as a literal.
    PropId(kDispIdValue, "Item", [count, make, cls](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return make(IndexArgument(args[0], count, cls));
    });
  }
};

// Deduces the closure's type, which make_shared needs spelled out for ListObject.
template <class Make>
ObjectPtr MakeList(Processor kind, const char* cls, size_t count, Make make) {
  return std::make_shared<ListObject<Make>>(kind, cls, count, make);
}

class PageSetupObject : public WdObject {
 public:
  PageSetupObject(Processor kind, PageSetupModel p) : WdObject("PageSetup", kind), p_(p) {
    using P = PageSetupModel;
    // Binds a member name to a field through a pointer to member, with one helper per value type
    // since flags must go through Flag. As in ValuesObject, id 0 registers by name alone. The
    // helpers end with the constructor; the getters they register capture the object and the field
    // pointer.
    auto number = [this](DispId id, const char* name, double P::*field) {
      auto get = [this, field](const auto&) -> Variant { return p_.*field; };
      if (id) PropId(id, name, get);
      else Prop(name, get);
    };
    auto integer = [this](DispId id, const char* name, int32_t P::*field) {
      auto get = [this, field](const auto&) -> Variant { return p_.*field; };
      if (id) PropId(id, name, get);
      else Prop(name, get);
    };
    auto flag = [this](DispId id, const char* name, bool P::*field) {
      auto get = [this, field](const auto&) -> Variant { return Flag(p_.*field); };
      if (id) PropId(id, name, get);
      else Prop(name, get);
    };
    number(100, "TopMargin", &P::topMargin);
    number(101, "BottomMargin", &P::bottomMargin);
    number(102, "LeftMargin", &P::leftMargin);
    number(103, "RightMargin", &P::rightMargin);
    number(104, "Gutter", &P::gutter);
    number(105, "PageWidth", &P::pageWidth);
    number(106, "PageHeight", &P::pageHeight);
    integer(107, "Orientation", &P::orientation);
    integer(110, "VerticalAlignment", &P::verticalAlignment);
    flag(111, "MirrorMargins", &P::mirrorMargins);
    number(112, "HeaderDistance", &P::headerDistance);
    number(113, "FooterDistance", &P::footerDistance);
    flag(115, "OddAndEvenPagesHeaderFooter", &P::oddAndEvenPagesHeaderFooter);
    flag(116, "DifferentFirstPageHeaderFooter", &P::differentFirstPageHeaderFooter);
    PropId(119, "TextColumns", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<CountObject>(kind_, "TextColumns", p_.textColumns));
    });
    integer(120, "PaperSize", &P::paperSize);
    number(123, "CharsLine", &P::charsLine);
    number(124, "LinesPage", &P::linesPage);
    integer(0, "GutterPos", &P::gutterPos);
    integer(0, "LayoutMode", &P::layoutMode);
    integer(257, "FirstPageNumber", &P::firstPageNumber);
    // The members from here on are registered for both kinds, so a Word document answers them too,
    // with the model's defaults unless the fields were set.
    flag(261, "ManuscriptMode", &P::manuscriptMode);
    integer(262, "ManuscriptColor", &P::manuscriptColor);
    number(263, "HeaderHeight", &P::headerHeight);
    number(264, "FooterHeight", &P::footerHeight);
    // The model has one odd/even setting and one first-page setting, each shared by headers and
    // footers. The paired names here read the same field and so always agree with each other and
    // with the two Word members above.
    flag(265, "OddEvenHeaders", &P::oddAndEvenPagesHeaderFooter);
    flag(266, "OddEvenFooters", &P::oddAndEvenPagesHeaderFooter);
    flag(267, "HeaderOnFirstPage", &P::differentFirstPageHeaderFooter);
    flag(268, "FooterOnFirstPage", &P::differentFirstPageHeaderFooter);
    flag(269, "LeftPageFirst", &P::leftPageFirst);
  }

 private:
  PageSetupModel p_;
};

class SectionObject : public WdObject {
 public:
  SectionObject(Processor kind, DocPtr doc, size_t index) : WdObject("Section", kind), doc_(std::move(doc)), index_(index) {
    Prop("PageSetup", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<PageSetupObject>(kind_, doc_->sections[index_].pageSetup));
    });
    Prop("Range", [this](const auto&) -> Variant {
      return MakeRange(kind_, doc_, doc_->sections[index_].start, doc_->sections[index_].end);
    });
    // Builds the getter for either Headers or Footers. The outer lambda is called at once, while
    // the inner one is stored and runs at each read, so it takes header by value.
    auto headers = [this](bool header) {
      return [this, header](const auto&) -> Variant {
        const SectionModel& s = doc_->sections[index_];
        // The slots follow Word's order: primary, first page, even pages. The model keeps no
        // separate even-page text, so the third slot repeats the primary one. The texts are shared
        // by pointer, so copies of the closure do not copy the strings.
        auto texts = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{header ? s.header : s.footer, header ? s.firstHeader : s.firstFooter, header ? s.header : s.footer});
        Processor kind = kind_;
        return MakeList(kind_, header ? "HeadersFooters" : "HeadersFooters", 3, [kind, texts](size_t i) -> Variant {
          // Header texts lie outside the body's positions, so each one becomes a small document of
          // its own whose numbering starts at 0. The range holds the pointer and keeps that
          // document alive.
          auto doc = std::make_shared<DocumentModel>();
          doc->Append((*texts)[i], FontModel());
          auto range = MakeRange(kind, doc, 0, doc->Length());
          return ObjectPtr(std::make_shared<HeaderObject>(kind, range));
        });
      };
    };
    Prop("Headers", headers(true));
    Prop("Footers", headers(false));
  }

 private:
  class HeaderObject : public WdObject {
   public:
    HeaderObject(Processor kind, ObjectPtr range) : WdObject("HeaderFooter", kind) {
      Prop("Range", [range](const auto&) -> Variant { return range; });
    }
  };
  DocPtr doc_;
  size_t index_;
};

// Takes the document out of the open list, comparing by identity and not by name or path. One that
// is no longer open is ignored, so closing twice does no harm. The entry in files stays, and so a
// preset document can be opened again.
void CloseDocument(Processor kind, const DocPtr& doc) {
  auto& docs = RunningWordProcessor(kind).documents;
  for (auto it = docs.begin(); it != docs.end(); ++it)
    if (*it == doc) {
      // Erasing invalidates the iterator, so the loop must be left at once.
      docs.erase(it);
      return;
    }
}

class DocumentObject : public WdObject {
 public:
  DocumentObject(Processor kind, DocPtr doc) : WdObject("Document", kind), doc_(std::move(doc)) {
    Prop("Name", [this](const auto&) -> Variant { return doc_->name; });
    Prop("FullName", [this](const auto&) -> Variant { return doc_->path; });
    // Accepted without effect: ActiveDocument goes on answering the last entry of the open list,
    // whichever document was activated.
    Call("Activate", [](const std::vector<Variant>&) -> Variant { return {}; });
    Call("Range", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 2);
      // Both bounds are optional and default to the whole text. Odd values need no check here, as
      // MakeRange clamps them.
      int32_t start = office::OptionalInt(args, 0, 0);
      int32_t end = office::OptionalInt(args, 1, doc_->Length());
      return MakeRange(kind_, doc_, start, end);
    });
    Prop("Content", [this](const auto&) -> Variant { return MakeRange(kind_, doc_, 0, doc_->Length()); });
    Prop("Characters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<CountObject>(kind_, "Characters", doc_->Length()));
    });
    Prop("Paragraphs", [this](const auto&) -> Variant { return MakeParagraphs(kind_, doc_, 0, doc_->Length()); });
    Prop("PageSetup", [this](const auto&) -> Variant {
      // A document without sections still has to answer, and then gives the default page setup;
      // otherwise the first section speaks for the whole document.
      return ObjectPtr(std::make_shared<PageSetupObject>(kind_, doc_->sections.empty() ? PageSetupModel() : doc_->sections[0].pageSetup));
    });
    Prop("Sections", [this](const auto&) -> Variant {
      // Copied into locals so that the closure owns them. The list can outlive this
      // DocumentObject, and a captured this would then dangle. The collections below do the same.
      DocPtr doc = doc_;
      Processor kind = kind_;
      return MakeList(kind_, "Sections", doc_->sections.size(),
                      [kind, doc](size_t i) -> Variant { return ObjectPtr(std::make_shared<SectionObject>(kind, doc, i)); });
    });
    Prop("Tables", [this](const auto&) -> Variant {
      DocPtr doc = doc_;
      Processor kind = kind_;
      return MakeList(kind_, "Tables", doc_->tables.size(),
                      [kind, doc](size_t i) -> Variant { return ObjectPtr(std::make_shared<TableObject>(kind, doc, i)); });
    });
    Prop("Shapes", [this](const auto&) -> Variant {
      DocPtr doc = doc_;
      Processor kind = kind_;
      return MakeList(kind_, "Shapes", doc_->shapes.size(), [kind, doc](size_t i) -> Variant {
        return ObjectPtr(std::make_shared<ShapeObject>(kind, doc->shapes[i]));
      });
    });
    Prop("InlineShapes", [this](const auto&) -> Variant {
      DocPtr doc = doc_;
      Processor kind = kind_;
      return MakeList(kind_, "InlineShapes", doc_->inlineShapes.size(), [kind, doc](size_t i) -> Variant {
        return ObjectPtr(std::make_shared<InlineShapeObject>(kind, doc, doc->inlineShapes[i]));
      });
    });
    Call("Close", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 3);
      CloseDocument(kind_, doc_);
      return {};
    });
  }

 private:
  DocPtr doc_;
};

// Finds or loads a document, in the order open documents, preset files, disk. A document already
// open is returned as it is, so two Open calls on one path share one model. Any failure to read,
// convert or parse throws before anything is added to the open list.
DocPtr OpenDocument(Processor kind, const std::string& path) {
  WordProcessorModel& app = RunningWordProcessor(kind);
  for (const auto& doc : app.documents)
    if (text::EqualsNoCase(doc->path, path)) return doc;
  for (const auto& doc : app.files)
    if (text::EqualsNoCase(doc->path, path)) {
      // The open list shares the pointer with files, so both refer to the same model and no copy
      // is made.
      app.documents.push_back(doc);
      return doc;
    }
  std::string data;
  if (!fs::ReadWholeFile(path, data)) throw Error(kErrorException, "cannot open the file " + path);
  std::string why;
  // Legacy formats are turned into docx bytes first, because LoadDocx reads nothing else. The
  // reason for a failure here or in the loader is passed on in the error text.
  std::optional<std::string> package = office::PackageBytes(path, std::move(data), {".doc", ".wps"}, "docx", &why);
  if (!package) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  data = std::move(*package);
  std::optional<DocumentModel> loaded = LoadDocx(data, &why);
  if (!loaded) throw Error(kErrorException, "cannot open the file " + path + ": " + why);
  auto doc = std::make_shared<DocumentModel>(std::move(*loaded));
  // The path is stored as the caller gave it, and it is what the search at the top compares, so a
  // later Open with that path finds this entry, whatever its letter case.
  doc->path = path;
  doc->name = office::FileNameOf(path);
  app.documents.push_back(doc);
  return doc;
}

class DocumentsObject : public WdObject {
 public:
  explicit DocumentsObject(Processor kind) : WdObject("Documents", kind) {
    Prop("Count", [kind](const auto&) -> Variant { return static_cast<int32_t>(RunningWordProcessor(kind).documents.size()); });
    PropId(kDispIdValue, "Item", [kind](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      const auto& docs = RunningWordProcessor(kind).documents;
      // A text argument is matched against the document name, ignoring case, and not against the
      // full path. With two open files of the same name from different folders, the one opened
      // first is found. Other arguments are taken as an index.
      if (args[0].type() == VariantType::kText) {
        for (const auto& d : docs)
          if (text::EqualsNoCase(d->name, args[0].ToText())) return ObjectPtr(std::make_shared<DocumentObject>(kind, d));
        throw Error(kErrorBadIndex, "no document " + args[0].ToText());
      }
      return ObjectPtr(std::make_shared<DocumentObject>(kind, docs[IndexArgument(args[0], docs.size(), "document")]));
    });
    Call("Open", [kind](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 16);
      std::string path = args[0].ToText();
      // Logged before any check, so opened also lists attempts that fail, including one with an
      // empty path. Arguments after the first are accepted but not used.
      RunningWordProcessor(kind).opened.push_back(path);
      if (path.empty()) throw Error(kErrorException, "no file name given");
      return ObjectPtr(std::make_shared<DocumentObject>(kind, OpenDocument(kind, path)));
    });
    Call("Close", [kind](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 3);
      RunningWordProcessor(kind).documents.clear();
      return {};
    });
  }
};

// The root object. It stores nothing but the kind and reads the shared model at each call, so
// every Application object of that kind sees the same version, visibility and documents.
class ApplicationObject : public WdObject {
 public:
  explicit ApplicationObject(Processor kind) : WdObject("Application", kind) {
    Prop("Version", [kind](const auto&) -> Variant { return RunningWordProcessor(kind).version; });
    // The second function is the setter; a value written through one Application object is seen
    // through the others of its kind.
    Prop("Visible", [kind](const auto&) -> Variant { return RunningWordProcessor(kind).visible; },
         [kind](const Variant& v) { RunningWordProcessor(kind).visible = v.ToBool(); });
    Prop("Documents", [kind](const auto&) -> Variant { return ObjectPtr(std::make_shared<DocumentsObject>(kind)); });
    Prop("ActiveDocument", [kind](const auto&) -> Variant {
      const auto& docs = RunningWordProcessor(kind).documents;
      if (docs.empty()) throw Error(kErrorException, "no document is open");
      // The active document is the one most recently added to the open list. Opening a document
      // that is already open does not move it there.
      return ObjectPtr(std::make_shared<DocumentObject>(kind, docs.back()));
    });
    Call("Quit", [kind](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 3);
      // Quitting counts the call and empties the open list. The preset files, the log of opened
      // paths and the visibility are kept, and this object goes on answering.
      ++RunningWordProcessor(kind).quitCount;
      RunningWordProcessor(kind).documents.clear();
      return {};
    });
  }
};

// Fails as an unregistered class would when the kind is marked as not installed. The flag is
// checked at each start, so it can be changed between two creations.
ObjectPtr Start(Processor kind) {
  if (!RunningWordProcessor(kind).installed) throw Error(kErrorClassNotRegistered, "the word processor is not installed");
  return std::make_shared<ApplicationObject>(kind);
}

}  // namespace

// Pairs each program id with a factory. Nothing starts until a factory is called, so listing the
// servers works even when neither is installed.
std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  return {{kWordProgId, [] { return Start(Processor::kWord); }}, {kWpsProgId, [] { return Start(Processor::kWps); }}};
}

}  // namespace platform::automation::word
