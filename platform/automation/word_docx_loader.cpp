/*
 * Turns the bytes of a .docx package into a DocumentModel. Reader first loads the theme fonts,
 * styles and settings, then walks the body once, appending text, paragraph marks, tables and
 * shapes to the model in document order. Formatting is resolved during that walk by laying
 * property elements over each other, from document defaults through the style chain to direct
 * formatting, so the lookup data must be complete before the body is read. Positions are the
 * model's length at the moment of recording, which makes the order of appending and recording
 * significant. Text boxes are read by the same methods into models of their own.
 */
#include "platform/automation/word_docx_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "platform/automation/ooxml_colors.h"
#include "platform/automation/ooxml_package.h"
#include "platform/automation/ooxml_xml.h"

namespace platform::automation::word {

using namespace ooxml;

namespace {

// An inch has 914400 EMU and 72 points, hence 12700 EMU to a point.
constexpr double kEmuPerPoint = 12700;

// Lengths in the file are twentieths of a point: "1440" gives 72. The fallback is already in
// points and applies only when the attribute is absent; text that atof cannot read gives 0.
double Twips(const Node* n, std::string_view attr, double fallbackPoints) {
  std::optional<std::string> v = Attr(n, attr);
  if (!v) return fallbackPoints;
  return std::atof(v->c_str()) / 20;
}

// A flag element: present means on unless val says "0"/"false"/"off".
std::optional<bool> Flag(const Node* props, std::string_view name) {
  // An absent element gives nullopt rather than false, so callers can keep an inherited value. A
  // bare element counts as on, and val="0" switches off what a style turned on.
  Node* n = Child(props, name);
  if (!n) return std::nullopt;
  std::string v = AttrOr(n, "val", "1");
  return !(v == "0" || v == "false" || v == "off");
}

// "auto", an empty value and anything RgbNumber cannot read all end as the automatic colour.
int32_t ColorValue(const std::string& v) {
  if (v.empty() || v == "auto") return wdColorAutomatic;
  return RgbNumber(v).value_or(wdColorAutomatic);
}

int32_t UnderlineNumber(const std::string& v) {
  static const std::map<std::string, int32_t> m = {
      {"none", 0}, {"single", 1}, {"words", 2}, {"double", 3}, {"dotted", 4}, {"thick", 6}, {"dash", 7},
      {"dotDash", 9}, {"dotDotDash", 10}, {"wave", 11}, {"dottedHeavy", 20}, {"dashedHeavy", 23},
      {"dashDotHeavy", 25}, {"dashDotDotHeavy", 26}, {"wavyHeavy", 27}, {"dashLong", 39},
      {"wavyDouble", 43}, {"dashLongHeavy", 55}};
  auto it = m.find(v);
  // An underline kind without an entry is still an underline, so it falls back to single instead
  // of vanishing.
  return it == m.end() ? 1 : it->second;
}

int32_t LineStyleNumber(const std::string& v) {
  static const std::map<std::string, int32_t> m = {
      {"nil", 0}, {"none", 0}, {"single", 1}, {"dotted", 2}, {"dashSmallGap", 3}, {"dashed", 4},
      {"dotDash", 5}, {"dotDotDash", 6}, {"double", 7}, {"triple", 8}, {"thinThickSmallGap", 9},
      {"thickThinSmallGap", 10}, {"thinThickThinSmallGap", 11}, {"thinThickMediumGap", 12},
      {"thickThinMediumGap", 13}, {"thinThickThinMediumGap", 14}, {"thinThickLargeGap", 15},
      {"thickThinLargeGap", 16}, {"thinThickThinLargeGap", 17}, {"wave", 18}, {"doubleWave", 19},
      {"dashDotStroked", 20}, {"threeDEmboss", 21}, {"threeDEngrave", 22}, {"outset", 23}, {"inset", 24},
      {"thick", 1}};
  auto it = m.find(v);
  // An unlisted line style is drawn as a single line; only "nil" and "none" give 0.
  return it == m.end() ? 1 : it->second;
}

// Paper sizes as Word numbers them (WdPaperSize).
enum : int32_t {
  wdPaper11x17 = 1, wdPaperLetter = 2, wdPaperLetterSmall = 3, wdPaperLegal = 4, wdPaperExecutive = 5,
  wdPaperA3 = 6, wdPaperA4 = 7, wdPaperA4Small = 8, wdPaperA5 = 9, wdPaperB4 = 10, wdPaperB5 = 11,
  wdPaper10x14 = 0, wdPaperCustom = 41,
};

// pgSz's code is the printer's paper number (Windows' DMPAPER_*), not
// Word's own.
int32_t PaperSizeOfCode(int32_t code) {
  static const std::map<int32_t, int32_t> m = {
      {1, wdPaperLetter}, {2, wdPaperLetterSmall}, {3, wdPaper11x17}, {5, wdPaperLegal}, {7, wdPaperExecutive},
      {8, wdPaperA3}, {9, wdPaperA4}, {10, wdPaperA4Small}, {11, wdPaperA5}, {12, wdPaperB4}, {13, wdPaperB5},
      {16, wdPaper10x14}, {17, wdPaper11x17}};
  // For example, code 9 gives wdPaperA4, which is 7. Codes 3 and 17 both give the 11x17 paper, and
  // a code not listed counts as custom.
  auto it = m.find(code);
  return it == m.end() ? wdPaperCustom : it->second;
}

// Without a code, the paper whose size the page has (either way round).
int32_t PaperSizeOfPage(double width, double height) {
  static const struct {
    double w, h;
    int32_t size;
  } papers[] = {{612, 792, wdPaperLetter}, {612, 1008, wdPaperLegal}, {522, 756, wdPaperExecutive},
                {792, 1224, wdPaper11x17}, {841.9, 1190.55, wdPaperA3}, {595.3, 841.9, wdPaperA4},
                {419.55, 595.3, wdPaperA5}, {728.5, 1031.8, wdPaperB4}, {515.9, 728.5, wdPaperB5}};
  // Sorting the two sides makes landscape pages match too. A page of 16838 by 11906 twips is 841.9
  // by 595.3 points and is found as A4. The tolerance of 2 points on each side absorbs rounded
  // sizes.
  const double shorter = std::min(width, height), longer = std::max(width, height);
  for (const auto& p : papers)
    if (std::fabs(shorter - p.w) <= 2 && std::fabs(longer - p.h) <= 2) return p.size;
  return wdPaperCustom;
}

BorderModel ReadBorder(const Node* b) {
  BorderModel m;
  m.lineStyle = LineStyleNumber(AttrOr(b, "val", "none"));
  // The width stays in the file's unit, eighths of a point, so the default 4 is half a point.
  m.lineWidth = static_cast<int32_t>(AttrNumber(b, "sz", 4));
  m.color = ColorValue(AttrOr(b, "color", "auto"));
  return m;
}

// Writes only the edges present in the element and leaves the others alone, which lets callers lay
// a derived style or direct borders over earlier ones. An edge given as "nil" still gets an entry,
// with line style 0; ReadTable relies on that to tell "no line" from "not specified".
void ReadBorders(const Node* borders, BordersModel& out) {
  if (!borders) return;
  static const std::pair<const char*, int32_t> edges[] = {
      {"top", -1}, {"left", -2}, {"start", -2}, {"bottom", -3}, {"right", -4}, {"end", -4},
      {"insideH", -5}, {"insideV", -6}, {"tl2br", -7}, {"tr2bl", -8}};
  for (const auto& [name, index] : edges)
    if (Node* b = Child(borders, name)) out[index] = ReadBorder(b);
}

struct FontNames {
  std::string latinMinor, latinMajor, eaMinor, eaMajor;
};

// Lays one rPr over the font built so far: a property whose element is absent keeps its value.
// Callers therefore have to apply the layers from the most general to the most specific. A null
// rPr changes nothing.
void ApplyRunProperties(const Node* rPr, FontModel& f, const FontNames& theme) {
  if (!rPr) return;
  if (Node* fonts = Child(rPr, "rFonts")) {
    auto themed = [&](const char* attr) -> std::string {
      std::string v = AttrOr(fonts, attr, "");
      if (v.empty()) return {};
      // The East Asian prefixes have to be tested first, because "minorEastAsia" also begins with
      // "minor" and would otherwise get the Latin font.
      if (v.rfind("minorEastAsia", 0) == 0) return theme.eaMinor;
      if (v.rfind("majorEastAsia", 0) == 0) return theme.eaMajor;
      if (v.rfind("minor", 0) == 0) return theme.latinMinor;
      if (v.rfind("major", 0) == 0) return theme.latinMajor;
      return {};
    };
    // A name written out wins over a theme reference in the same element. The Latin name also
    // becomes the main font name when no East Asian one is given, but only if it was written out,
    // not when it came from the theme.
    std::string ascii = AttrOr(fonts, "ascii", themed("asciiTheme"));
    std::string eastAsia = AttrOr(fonts, "eastAsia", themed("eastAsiaTheme"));
    if (!ascii.empty()) f.nameAscii = Gbk(ascii);
    if (!eastAsia.empty()) f.name = Gbk(eastAsia);
    else if (!ascii.empty() && Attr(fonts, "ascii")) f.name = Gbk(ascii);
  }
  // Sizes are in half points: 21 gives 10.5. The fallback doubles the present size so that the
  // division returns it unchanged when val is missing.
  if (Node* sz = Child(rPr, "sz")) f.size = AttrNumber(sz, "val", f.size * 2) / 2;
  // Assigns only when the element is present, so bold from a style survives a run that does not
  // mention it, while an explicit "0" clears it.
  auto flag = [&](const char* name, bool& field) {
    if (auto v = Flag(rPr, name)) field = *v;
  };
  flag("b", f.bold);
  flag("i", f.italic);
  flag("strike", f.strikeThrough);
  flag("dstrike", f.doubleStrikeThrough);
  flag("caps", f.allCaps);
  flag("smallCaps", f.smallCaps);
  flag("imprint", f.engrave);
  flag("emboss", f.emboss);
  flag("outline", f.outline);
  flag("shadow", f.shadow);
  flag("vanish", f.hidden);
  if (Node* u = Child(rPr, "u")) {
    f.underline = UnderlineNumber(AttrOr(u, "val", "single"));
    // Without a colour attribute the underline keeps the colour of an earlier layer.
    if (auto c = Attr(u, "color")) f.underlineColor = ColorValue(*c);
  }
  if (Node* c = Child(rPr, "color")) f.color = ColorValue(AttrOr(c, "val", "auto"));
  // Both fields are set each time, so "baseline" clears a superscript or subscript that came from
  // a style.
  if (auto v = ChildVal(rPr, "vertAlign")) {
    f.superscript = *v == "superscript";
    f.subscript = *v == "subscript";
  }
  if (Node* w = Child(rPr, "w")) f.scaling = static_cast<int32_t>(AttrNumber(w, "val", 100));
  // Position and kerning are in half points, spacing in twentieths: a position of 6 raises the
  // text by 3 points, a spacing of 20 widens it by 1.
  if (Node* p = Child(rPr, "position")) f.position = AttrNumber(p, "val", 0) / 2;
  if (Node* s = Child(rPr, "spacing")) f.spacing = AttrNumber(s, "val", 0) / 20;
  if (Node* k = Child(rPr, "kern")) f.kerning = AttrNumber(k, "val", 0) / 2;
  if (auto e = ChildVal(rPr, "effect")) {
    static const std::map<std::string, int32_t> effects = {{"none", 0}, {"lights", 1}, {"blinkBackground", 2},
                                                           {"sparkle", 3}, {"antsBlack", 4}, {"antsRed", 5},
                                                           {"shimmer", 6}};
    auto it = effects.find(*e);
    f.animation = it == effects.end() ? 0 : it->second;
  }
  if (auto em = ChildVal(rPr, "em")) {
    static const std::map<std::string, int32_t> marks = {{"none", 0}, {"dot", 1}, {"comma", 2}, {"circle", 3},
                                                         {"underDot", 4}};
    auto it = marks.find(*em);
    f.emphasisMark = it == marks.end() ? 0 : it->second;
  }
}

// Layers paragraph formatting as ApplyRunProperties does for runs. The attributes of spacing and
// ind are tested one by one, since an element that gives only "after" must not reset an inherited
// "before".
void ApplyParagraphProperties(const Node* pPr, ParagraphFormatModel& p) {
  if (!pPr) return;
  if (auto jc = ChildVal(pPr, "jc")) {
    static const std::map<std::string, int32_t> m = {
        {"left", 0}, {"start", 0}, {"center", 1}, {"right", 2}, {"end", 2}, {"both", 3}, {"distribute", 4}};
    auto it = m.find(*jc);
    // An alignment not in the table leaves the inherited one in place.
    if (it != m.end()) p.alignment = it->second;
  }
  if (Node* s = Child(pPr, "spacing")) {
    if (Attr(s, "before")) p.spaceBefore = Twips(s, "before", 0);
    if (Attr(s, "after")) p.spaceAfter = Twips(s, "after", 0);
    // The line and character variants count hundredths: beforeLines="50" is half a line. They go
    // into fields of their own beside the lengths in points.
    if (Attr(s, "beforeLines")) p.lineUnitBefore = AttrNumber(s, "beforeLines", 0) / 100;
    if (Attr(s, "afterLines")) p.lineUnitAfter = AttrNumber(s, "afterLines", 0) / 100;
    if (Attr(s, "beforeAutospacing")) p.spaceBeforeAuto = AttrBool(s, "beforeAutospacing", false);
    if (Attr(s, "afterAutospacing")) p.spaceAfterAuto = AttrBool(s, "afterAutospacing", false);
    if (auto line = Attr(s, "line")) {
      double value = std::atof(line->c_str());
      // The rule decides the unit of the value. For "exact" and "atLeast" it is twentieths of a
      // point; otherwise, also when no rule is given, it is 240ths of a line, with a line taken as
      // 12 points. So 360 gives 18 points and the 1.5 rule, while 276 gives 13.8 points and the
      // multiple rule.
      std::string rule = AttrOr(s, "lineRule", "auto");
      if (rule == "exact") {
        p.lineSpacingRule = wdLineSpaceExactly;
        p.lineSpacing = value / 20;
      } else if (rule == "atLeast") {
        p.lineSpacingRule = wdLineSpaceAtLeast;
        p.lineSpacing = value / 20;
      } else {
        p.lineSpacing = value / 240 * 12;
        p.lineSpacingRule = value == 240   ? wdLineSpaceSingle
                            : value == 360 ? wdLineSpace1pt5
                            : value == 480 ? wdLineSpaceDouble
                                           : wdLineSpaceMultiple;
      }
    }
  }
  if (Node* ind = Child(pPr, "ind")) {
    if (Attr(ind, "left") || Attr(ind, "start")) p.leftIndent = Twips(ind, Attr(ind, "left") ? "left" : "start", 0);
    if (Attr(ind, "right") || Attr(ind, "end")) p.rightIndent = Twips(ind, Attr(ind, "right") ? "right" : "end", 0);
    if (Attr(ind, "firstLine")) p.firstLineIndent = Twips(ind, "firstLine", 0);
    // A hanging indent is stored as a negative first line indent: 420 gives -21 points. It is read
    // after firstLine and so wins when both are present.
    if (Attr(ind, "hanging")) p.firstLineIndent = -Twips(ind, "hanging", 0);
    if (Attr(ind, "leftChars")) p.characterUnitLeftIndent = AttrNumber(ind, "leftChars", 0) / 100;
    if (Attr(ind, "rightChars")) p.characterUnitRightIndent = AttrNumber(ind, "rightChars", 0) / 100;
    if (Attr(ind, "firstLineChars")) p.characterUnitFirstLineIndent = AttrNumber(ind, "firstLineChars", 0) / 100;
    if (Attr(ind, "hangingChars")) p.characterUnitFirstLineIndent = -AttrNumber(ind, "hangingChars", 0) / 100;
  }
  if (auto adjust = Flag(pPr, "adjustRightInd")) p.autoAdjustRightIndent = *adjust;
  if (Node* shd = Child(pPr, "shd")) {
    p.shading.backgroundPatternColor = ColorValue(AttrOr(shd, "fill", "auto"));
    p.shading.foregroundPatternColor = ColorValue(AttrOr(shd, "color", "auto"));
    std::string val = AttrOr(shd, "val", "clear");
    // The texture is in tenths of a percent: "pct15" gives 150 and "solid" 1000. Other patterns,
    // "clear" among them, give 0.
    p.shading.texture = val == "solid" ? 1000 : val.rfind("pct", 0) == 0 ? std::atoi(val.c_str() + 3) * 10 : 0;
  }
}

// A style as written, with its base not yet applied. The nodes point into the tree owned by
// Reader::styles_ and are valid only as long as that tree is; null means the style lacks that
// element.
struct Style {
  std::string basedOn;
  const Node* rPr = nullptr;
  const Node* pPr = nullptr;
  const Node* tblBorders = nullptr;
};

// Holds the state of a single load. Read moves the model out at the end, so an instance serves for
// one call.
class Reader {
 public:
  Reader(const Package& package, std::string* error) : package_(package), error_(error) {}

  std::optional<DocumentModel> Read() {
    std::string main = package_.RelatedPart("", "officeDocument");
    // A package whose root names no main document part is tried at the customary path.
    if (main.empty()) main = "word/document.xml";
    document_ = Parse(main);
    if (!document_) return std::nullopt;
    Node* body = Child(document_->Root(), "body");
    if (!body) return Fail("the document has no body");
    rels_ = package_.Relationships(main);
    // Separate passes make the order independent of the relationship ids. All three kinds have to
    // be loaded before ReadBlocks, since fonts are resolved paragraph by paragraph and sections
    // ending inside the body copy the settings flags. A part that is absent leaves the defaults,
    // but one that is present and cannot be parsed fails the load.
    for (const auto& [id, rel] : rels_) {
      if (rel.external || !package_.Has(rel.target)) continue;
      if (rel.type == "theme") {
        if (auto theme = Parse(rel.target)) ReadThemeFonts(theme->Root());
        else return std::nullopt;
      }
    }
    for (const auto& [id, rel] : rels_) {
      if (rel.external || !package_.Has(rel.target) || rel.type != "styles") continue;
      styles_ = Parse(rel.target);
      if (!styles_) return std::nullopt;
      ReadStyles(styles_->Root());
    }
    for (const auto& [id, rel] : rels_) {
      if (rel.external || !package_.Has(rel.target) || rel.type != "settings") continue;
      auto settings = Parse(rel.target);
      if (!settings) return std::nullopt;
      // Whole-document page settings, given to every section.
      mirrorMargins_ = Flag(settings->Root(), "mirrorMargins").value_or(false);
      oddAndEvenHeaders_ = Flag(settings->Root(), "evenAndOddHeaders").value_or(false);
      gutterAtTop_ = Flag(settings->Root(), "gutterAtTop").value_or(false);
    }
    ReadBlocks(body, model_, nullptr);
    // An empty body still yields one paragraph, so the model is never without one. This has to
    // come before FinishSection, whose section then includes that mark.
    if (model_.paragraphs.empty()) model_.EndParagraph(BaseParagraph(), BaseFont());
    // The sectPr directly under the body describes the last section; earlier sections were closed
    // by ReadParagraph at the paragraph carrying their sectPr.
    FinishSection(Child(body, "sectPr"));
    return std::move(model_);
  }

 private:
  std::nullopt_t Fail(const std::string& why) {
    // Keeps the first message, since an earlier one is closer to the cause.
    if (error_ && error_->empty()) *error_ = why;
    return std::nullopt;
  }

  std::unique_ptr<XmlDocument> Parse(const std::string& part) { return ParsePart(package_, part, error_); }

  void ReadThemeFonts(const Node* root) {
    Node* scheme = Path(root, "themeElements/fontScheme");
    themeFonts_.latinMinor = Gbk(AttrOr(Path(scheme, "minorFont/latin"), "typeface", ""));
    themeFonts_.latinMajor = Gbk(AttrOr(Path(scheme, "majorFont/latin"), "typeface", ""));
    themeFonts_.eaMinor = Gbk(AttrOr(Path(scheme, "minorFont/ea"), "typeface", ""));
    themeFonts_.eaMajor = Gbk(AttrOr(Path(scheme, "majorFont/ea"), "typeface", ""));
    // Themes often leave the East Asian typeface empty and list fonts by script instead. The
    // Simplified Chinese entry then stands in, but it never replaces a typeface that was given.
    for (Node* f : Children(Child(scheme, "minorFont"), "font"))
      if (AttrOr(f, "script", "") == "Hans" && themeFonts_.eaMinor.empty()) themeFonts_.eaMinor = Gbk(AttrOr(f, "typeface", ""));
    for (Node* f : Children(Child(scheme, "majorFont"), "font"))
      if (AttrOr(f, "script", "") == "Hans" && themeFonts_.eaMajor.empty()) themeFonts_.eaMajor = Gbk(AttrOr(f, "typeface", ""));
  }

  // Only records nodes and ids and resolves nothing, because a style may stand in the file before
  // the one it is based on. Chain follows the links later, when all styles are known.
  void ReadStyles(const Node* root) {
    Node* defaults = Child(root, "docDefaults");
    defaultRPr_ = Path(defaults, "rPrDefault/rPr");
    defaultPPr_ = Path(defaults, "pPrDefault/pPr");
    for (Node* s : Children(root, "style")) {
      Style style;
      style.basedOn = ChildVal(s, "basedOn").value_or("");
      style.rPr = Child(s, "rPr");
      style.pPr = Child(s, "pPr");
      style.tblBorders = Path(s, "tblPr/tblBorders");
      std::string id = AttrOr(s, "styleId", "");
      std::string type = AttrOr(s, "type", "paragraph");
      // Paragraph, character and table styles share this one map, keyed by id; a repeated id
      // replaces the earlier entry.
      styles[id] = style;
      if (AttrBool(s, "default", false)) {
        if (type == "paragraph") defaultParagraphStyle_ = id;
        if (type == "table") defaultTableStyle_ = id;
      }
    }
  }

  // The style and its bases, base first (cycles cut).
  std::vector<const Style*> Chain(const std::string& id) const {
    std::vector<const Style*> chain;
    std::string at = id;
    // The limit of 32 styles is what ends a loop of basedOn links. An unknown id ends the walk as
    // well, and the styles found up to there are still used.
    while (!at.empty() && chain.size() < 32) {
      auto it = styles.find(at);
      if (it == styles.end()) break;
      // Inserting at the front puts the base first: a style B based on A gives A, B, so B's
      // properties are applied last and win. The pointers stay valid because the map does not
      // change once the styles are read.
      chain.insert(chain.begin(), &it->second);
      at = it->second.basedOn;
    }
    return chain;
  }

  // The lowest layer of every font: the model's own defaults, then the theme's minor fonts, then
  // the document defaults.
  FontModel BaseFont() const {
    FontModel f;
    f.name = themeFonts_.eaMinor.empty() ? f.name : themeFonts_.eaMinor;
    f.nameAscii = themeFonts_.latinMinor.empty() ? f.nameAscii : themeFonts_.latinMinor;
    ApplyRunProperties(defaultRPr_, f, themeFonts_);
    return f;
  }
  ParagraphFormatModel BaseParagraph() const {
    ParagraphFormatModel p;
    // Set explicitly so that a paragraph with no jc at any level comes out left aligned, whatever
    // the model starts with.
    p.alignment = wdAlignParagraphLeft;
    ApplyParagraphProperties(defaultPPr_, p);
    return p;
  }

  std::string ParagraphStyleOf(const Node* pPr) const {
    return ChildVal(pPr, "pStyle").value_or(defaultParagraphStyle_);
  }

  // A paragraph: its runs (in hyperlinks, insertions, fields and content
  // controls too), then its mark.
  void ReadParagraph(const Node* p, DocumentModel& doc, std::string* plain) {
    // With a non-null plain, the text goes to that string and doc stays untouched, drawings and
    // section ends included. Otherwise everything goes to doc.
    Node* pPr = Child(p, "pPr");
    std::string styleId = ParagraphStyleOf(pPr);
    FontModel paragraphFont = BaseFont();
    ParagraphFormatModel format = BaseParagraph();
    for (const Style* s : Chain(styleId)) {
      ApplyRunProperties(s->rPr, paragraphFont, themeFonts_);
      ApplyParagraphProperties(s->pPr, format);
    }
    // Direct formatting goes last, over the defaults and the style chain. The rPr inside pPr is
    // not applied here, as it formats the paragraph mark and not the runs.
    ApplyParagraphProperties(pPr, format);
    // Descends through wrappers so that their runs appear in place. Elements without a branch are
    // skipped, which keeps deleted text (del, moveFrom) out of the model.
    std::function<void(const Node*)> walk = [&](const Node* parent) {
      for (Node* c : Children(parent)) {
        std::string_view name = Name(c);
        if (name == "r") {
          ReadRun(c, paragraphFont, doc, plain);
        } else if (name == "hyperlink" || name == "ins" || name == "smartTag" || name == "fldSimple" ||
                   name == "customXml" || name == "moveTo") {
          walk(c);
        } else if (name == "sdt") {
          walk(Child(c, "sdtContent"));
        }
      }
    };
    walk(p);
    // The mark starts from the paragraph's font, not from that of the last run, and then takes its
    // own rPr.
    FontModel markFont = paragraphFont;
    ApplyRunProperties(Child(pPr, "rPr"), markFont, themeFonts_);
    if (plain) {
      *plain += "\r";
    } else {
      // The mark has to be appended before FinishSection below, which takes the model's length as
      // the section's end; the other way round, the mark would fall into the next section.
      doc.EndParagraph(format, markFont);
    }
    // Sections belong to the body, never to a text box.
    if (Node* sect = Child(pPr, "sectPr"); sect && !plain && boxDepth_ == 0) FinishSection(sect);
  }

  void ReadRun(const Node* r, const FontModel& paragraphFont, DocumentModel& doc, std::string* plain) {
    // Run layers in order: the paragraph's font, the character style with its bases, then the
    // run's own properties.
    FontModel font = paragraphFont;
    Node* rPr = Child(r, "rPr");
    if (auto rStyle = ChildVal(rPr, "rStyle"))
      for (const Style* s : Chain(*rStyle)) ApplyRunProperties(s->rPr, font, themeFonts_);
    ApplyRunProperties(rPr, font, themeFonts_);
    for (Node* c : Children(r)) {
      std::string_view name = Name(c);
      // Special elements become the control characters Word uses in its text: 0x0C for a page
      // break, 0x0B for other breaks, 0x1E for a non-breaking hyphen. Drawings add themselves to
      // doc and leave the piece empty.
      std::string piece;
      if (name == "t") piece = Gbk(Text(c));
      else if (name == "tab") piece = "\t";
      else if (name == "br") piece = AttrOr(c, "type", "") == "page" ? "\x0C" : "\x0B";
      else if (name == "cr") piece = "\x0B";
      else if (name == "noBreakHyphen") piece = "\x1E";
      else if (name == "drawing" && !plain) ReadDrawing(c, doc);
      else if (name == "pict" && !plain) ReadPict(c, doc);
      else if (name == "AlternateContent" && !plain) ReadAlternative(c, doc);
      if (piece.empty()) continue;
      if (plain) *plain += piece;
      else doc.Append(piece, font);
    }
  }

  // Newer writers wrap a drawing in a choice with a VML picture as the
  // fallback: the drawing when the choice has one, else the picture.
  void ReadAlternative(const Node* alternative, DocumentModel& doc) {
    for (Node* choice : Children(alternative, "Choice"))
      if (Node* drawing = Child(choice, "drawing")) return ReadDrawing(drawing, doc);
    if (Node* pict = Path(alternative, "Fallback/pict")) ReadPict(pict, doc);
  }

  double Emu(const Node* n, std::string_view attr) const { return AttrNumber(n, attr, 0) / kEmuPerPoint; }

  // An inline drawing takes one character in the text, a 0x01 placeholder. An anchored one becomes
  // a floating shape that takes none and only remembers where it was met.
  void ReadDrawing(const Node* drawing, DocumentModel& doc) {
    if (Node* inl = Child(drawing, "inline")) {
      InlineShapeModel s;
      Node* extent = Child(inl, "extent");
      s.width = Emu(extent, "cx");
      s.height = Emu(extent, "cy");
      s.lockAspectRatio = AttrBool(Descendants(inl, "graphicFrameLocks").empty() ? nullptr
                                                                                 : Descendants(inl, "graphicFrameLocks")[0],
                                   "noChangeAspect", false);
      bool picture = !Descendants(inl, "pic").empty();
      s.type = picture ? 3 : 1;  // wdInlineShapePicture, wdInlineShapeEmbeddedOLEObject
      // Tested last, so a chart overrides the type chosen above.
      if (!Descendants(inl, "chart").empty()) s.type = 12;  // wdInlineShapeChart
      // Taken before the placeholder is appended, so the position is that of the placeholder
      // itself.
      s.position = doc.Length();
      doc.inlineShapes.push_back(s);
      // The placeholder takes the font of the character before it, or the base font at the start
      // of the document.
      FontModel f = doc.chars.empty() ? BaseFont() : doc.fonts[static_cast<size_t>(doc.chars.back().font)];
      doc.Append("\x01", f);
      return;
    }
    Node* anchor = Child(drawing, "anchor");
    if (!anchor) return;
    ShapeModel s;
    s.name = Gbk(AttrOr(Child(anchor, "docPr"), "name", ""));
    Node* extent = Child(anchor, "extent");
    s.width = Emu(extent, "cx");
    s.height = Emu(extent, "cy");
    // Reads one axis. The same name can mean a different number on each axis, hence two tables. An
    // unknown origin gives 2 on both, which is the column across and the paragraph down. An offset
    // of 914400 becomes 72 points.
    auto position = [&](const char* which, double& offset, int32_t& relative, bool horizontal) {
      Node* pos = Child(anchor, which);
      offset = std::atof(Text(Child(pos, "posOffset")).c_str()) / kEmuPerPoint;
      std::string from = AttrOr(pos, "relativeFrom", horizontal ? "column" : "paragraph");
      static const std::map<std::string, int32_t> h = {{"margin", 0}, {"page", 1}, {"column", 2}, {"character", 3},
                                                       {"leftMargin", 4}, {"rightMargin", 5}, {"insideMargin", 6},
                                                       {"outsideMargin", 7}};
      static const std::map<std::string, int32_t> v = {{"margin", 0}, {"page", 1}, {"paragraph", 2}, {"line", 3},
                                                       {"topMargin", 4}, {"bottomMargin", 5}, {"insideMargin", 6},
                                                       {"outsideMargin", 7}};
      const auto& table = horizontal ? h : v;
      auto it = table.find(from);
      relative = it == table.end() ? (horizontal ? 2 : 2) : it->second;
    };
    position("positionH", s.left, s.relativeHorizontalPosition, true);
    position("positionV", s.top, s.relativeVerticalPosition, false);
    std::vector<Node*> locks = Descendants(anchor, "graphicFrameLocks");
    std::vector<Node*> picLocks = Descendants(anchor, "picLocks");
    // The lock can stand on the frame or on the picture inside it; either one is enough.
    s.lockAspectRatio = (!locks.empty() && AttrBool(locks[0], "noChangeAspect", false)) ||
                        (!picLocks.empty() && AttrBool(picLocks[0], "noChangeAspect", false));
    if (Node* xfrm = Descendants(anchor, "xfrm").empty() ? nullptr : Descendants(anchor, "xfrm")[0]) {
      s.horizontalFlip = AttrBool(xfrm, "flipH", false);
      s.verticalFlip = AttrBool(xfrm, "flipV", false);
    }
    // The wrap element's name decides the type. Without one of the four, the text does not wrap,
    // and behindDoc chooses between behind the text (5) and in front of it (3).
    if (Child(anchor, "wrapSquare")) s.wrapType = 0;
    else if (Child(anchor, "wrapTight")) s.wrapType = 1;
    else if (Child(anchor, "wrapThrough")) s.wrapType = 2;
    else if (Child(anchor, "wrapTopAndBottom")) s.wrapType = 4;
    else s.wrapType = AttrBool(anchor, "behindDoc", false) ? 5 : 3;
    std::vector<Node*> boxes = Descendants(anchor, "txbxContent");
    // A picture decides the type even when the shape also holds a text box; the box's content is
    // read in both cases.
    if (!Descendants(anchor, "pic").empty()) s.type = 13;
    else if (!boxes.empty()) s.type = 17;
    if (!boxes.empty()) ReadBox(boxes[0], s);
    s.anchor = doc.Length();
    doc.shapes.push_back(s);
  }

  // VML shapes (older writers): a text box or picture with a CSS style.
  void ReadPict(const Node* pict, DocumentModel& doc) {
    for (Node* shape : Children(pict)) {
      std::string_view name = Name(shape);
      if (name != "shape" && name != "rect" && name != "roundrect" && name != "oval") continue;
      ShapeModel s;
      std::string style = AttrOr(shape, "style", "");
      // A length of the CSS style in points ("12pt", "1in", "2cm", "10mm", "16px").
      auto css = [&](const std::string& key) -> double {
        size_t at = style.find(key + ":");
        if (at == std::string::npos) return 0;
        // Points just past the colon, so strtod stops at the unit. For "margin-left:1in;width:2in"
        // the left margin reads 1 with the unit "in", which gives 72.
        const char* begin = style.c_str() + at + key.size() + 1;
        char* unit = nullptr;
        double v = std::strtod(begin, &unit);
        // Only two characters are compared because further declarations may follow the unit. The
        // length check covers a number at the very end of the style. Points, and values without a
        // known unit, are returned as they are.
        std::string_view u(unit, std::min<size_t>(2, std::strlen(unit)));
        if (u == "in") return v * 72;
        if (u == "cm") return v * 72 / 2.54;
        if (u == "mm") return v * 72 / 25.4;
        if (u == "px") return v * 0.75;
        return v;
      };
      s.name = Gbk(AttrOr(shape, "id", ""));
      s.left = css("margin-left");
      s.top = css("margin-top");
      s.width = css("width");
      s.height = css("height");
      std::vector<Node*> boxes = Descendants(shape, "txbxContent");
      if (!boxes.empty()) s.type = 17, ReadBox(boxes[0], s);
      // Comes after the text box test so that a picture wins, as in ReadDrawing.
      if (Child(shape, "imagedata")) s.type = 13;
      s.anchor = doc.Length();
      doc.shapes.push_back(s);
    }
  }

  // A text box's content as a document of its own (its runs keep their
  // fonts, its paragraphs their formats), and its plain text.
  void ReadBox(const Node* content, ShapeModel& s) {
    std::string text;
    DocumentModel scratch;
    // This first pass only collects plain text; scratch satisfies the signature and stays empty.
    for (Node* p : Descendants(content, "p")) ReadParagraph(p, scratch, &text);
    s.text = std::move(text);
    // Reading a box can lead back here through its paragraphs and drawings. Boxes nested up to 8
    // deep get a document of their own; a ninth keeps only its plain text. Both ways out must
    // restore the counter, because ReadParagraph also uses it to ignore section ends inside boxes.
    if (++boxDepth_ > kMaxBoxDepth) {
      --boxDepth_;
      return;
    }
    auto box = std::make_shared<DocumentModel>();
    ReadBlocks(content, *box, nullptr);
    --boxDepth_;
    s.box = std::move(box);
  }

  // Body content: paragraphs, tables, content controls.
  void ReadBlocks(const Node* parent, DocumentModel& doc, TableModel* table) {
    (void)table;
    // Serves the body, table cells and text boxes alike. Containers are read in place and add
    // nothing themselves; other elements, such as properties, are passed over.
    for (Node* c : Children(parent)) {
      std::string_view name = Name(c);
      if (name == "p") ReadParagraph(c, doc, nullptr);
      else if (name == "tbl") ReadTable(c, doc);
      else if (name == "sdt") ReadBlocks(Child(c, "sdtContent"), doc, nullptr);
      else if (name == "customXml") ReadBlocks(c, doc, nullptr);
    }
  }

  void ReadTable(const Node* tbl, DocumentModel& doc) {
    TableModel t;
    t.start = doc.Length();
    Node* tblPr = Child(tbl, "tblPr");
    std::string styleId = ChildVal(tblPr, "tblStyle").value_or(defaultTableStyle_);
    // Border layers, edge by edge: the style chain from its base on, then the table's own borders.
    for (const Style* s : Chain(styleId)) ReadBorders(s->tblBorders, t.borders);
    ReadBorders(Child(tblPr, "tblBorders"), t.borders);
    std::vector<double> grid;
    for (Node* g : Children(Child(tbl, "tblGrid"), "gridCol")) grid.push_back(Twips(g, "w", 0));
    // An index is kept instead of a reference, because nested tables are added to the same vector
    // while the cells are read and may move its elements.
    size_t tables = doc.tables.size();
    doc.tables.push_back(t);  // nested tables follow their parent
    std::vector<std::vector<CellModel>> rows;
    for (Node* tr : Children(tbl, "tr")) {
      std::vector<CellModel> row;
      double height = Twips(Child(Child(tr, "trPr"), "trHeight"), "val", 0);
      size_t gridAt = 0;
      for (Node* tc : Children(tr, "tc")) {
        CellModel cell;
        cell.start = doc.Length();
        Node* tcPr = Child(tc, "tcPr");
        // At least 1, since a zero or negative span would leave gridAt standing or wrap it round
        // in the cast below.
        int span = std::max(1, static_cast<int>(AttrNumber(Child(tcPr, "gridSpan"), "val", 1)));
        if (Node* w = Child(tcPr, "tcW"); w && AttrOr(w, "type", "dxa") == "dxa") {
          cell.width = Twips(w, "w", 0);
        } else {
          // Without a width in twips, the cell is as wide as the grid columns it spans: a span of
          // 2 over columns of 100 and 50 points gives 150. The bounds check covers a grid with
          // fewer columns than the row uses.
          for (int i = 0; i < span && gridAt + i < grid.size(); ++i) cell.width += grid[gridAt + i];
        }
        // Advanced for cells with their own width too, so that later cells in the row look up the
        // right columns.
        gridAt += static_cast<size_t>(span);
        cell.height = height;
        std::string v = ChildVal(tcPr, "vAlign").value_or("top");
        cell.verticalAlignment = v == "center" ? 1 : v == "bottom" ? 3 : 0;
        ReadBorders(Child(tcPr, "tcBorders"), cell.borders);
        ReadBlocks(tc, doc, nullptr);
        // The cell's last paragraph mark is its end-of-cell mark.
        if (!doc.chars.empty() && doc.chars.back().text == "\r") doc.chars.back().text = "\r\a";
        // Read after the content, so the cell's range includes its end mark.
        cell.end = doc.Length();
        row.push_back(cell);
      }
      // The end-of-row mark.
      doc.EndParagraph(doc.paragraphs.empty() ? BaseParagraph() : doc.paragraphs.back().format, BaseFont(), "\r\a");
      rows.push_back(row);
    }
    // Looked up only now, when no more tables are being added. The entry was stored as a copy
    // before its content was read, so rows and end are filled in here.
    TableModel& stored = doc.tables[tables];
    stored.rows = rows;
    stored.end = doc.Length();
    // Cells without borders of their own show the table's: outer edges
    // where they touch the table's edge, inside lines elsewhere.
    for (size_t r = 0; r < stored.rows.size(); ++r)
      for (size_t c = 0; c < stored.rows[r].size(); ++c) {
        BordersModel& b = stored.rows[r][c].borders;
        auto inherit = [&](int32_t edge, int32_t tableEdge) {
          // Presence counts, not style: a cell edge set to "nil" has an entry and stays without a
          // line. The check on the table's side avoids creating empty edges through operator[].
          if (!b.count(edge) && stored.borders.count(tableEdge)) b[edge] = stored.borders[tableEdge];
        };
        // In a table of three rows, the middle row takes the inside line (-5) above and below; in
        // a table of one row, both come from the outer edges (-1 and -3).
        inherit(-1, r == 0 ? -1 : -5);
        inherit(-3, r + 1 == stored.rows.size() ? -3 : -5);
        inherit(-2, c == 0 ? -2 : -6);
        inherit(-4, c + 1 == stored.rows[r].size() ? -4 : -6);
      }
  }

  // Plain text of a header or footer part, each paragraph ending in "\r". The id is looked up
  // among the main document's relationships. An id that is unknown, external or without a readable
  // part gives an empty text.
  std::string PartText(const std::string& id) {
    auto rel = rels_.find(id);
    if (rel == rels_.end() || rel->second.external || !package_.Has(rel->second.target)) return {};
    auto part = Parse(rel->second.target);
    if (!part) return {};
    std::string text;
    DocumentModel scratch;
    for (Node* p : Descendants(part->Root(), "p")) ReadParagraph(p, scratch, &text);
    return text;
  }

  void FinishSection(const Node* sectPr) {
    SectionModel s;
    // Sections adjoin: each starts where the previous one ended and runs to the present end of the
    // text. It must therefore be called in document order, once the section's last paragraph is in
    // the model.
    s.start = model_.sections.empty() ? 0 : model_.sections.back().end;
    s.end = model_.Length();
    PageSetupModel& ps = s.pageSetup;
    if (Node* sz = Child(sectPr, "pgSz")) {
      ps.pageWidth = Twips(sz, "w", ps.pageWidth);
      ps.pageHeight = Twips(sz, "h", ps.pageHeight);
      ps.orientation = AttrOr(sz, "orient", "portrait") == "landscape" ? 1 : 0;
      // A paper code wins over the measured size; the size is only compared when no code is given.
      ps.paperSize = Attr(sz, "code") ? PaperSizeOfCode(static_cast<int32_t>(AttrNumber(sz, "code", 0)))
                                      : PaperSizeOfPage(ps.pageWidth, ps.pageHeight);
    }
    ps.mirrorMargins = mirrorMargins_;
    ps.oddAndEvenPagesHeaderFooter = oddAndEvenHeaders_;
    if (Node* m = Child(sectPr, "pgMar")) {
      ps.topMargin = Twips(m, "top", ps.topMargin);
      ps.bottomMargin = Twips(m, "bottom", ps.bottomMargin);
      ps.leftMargin = Twips(m, "left", ps.leftMargin);
      ps.rightMargin = Twips(m, "right", ps.rightMargin);
      ps.headerDistance = Twips(m, "header", ps.headerDistance);
      ps.footerDistance = Twips(m, "footer", ps.footerDistance);
      ps.gutter = Twips(m, "gutter", 0);
    }
    // The gutter at the top is the document's setting; else a section's
    // gutter is on the left, or on the right for a right-to-left one.
    if (gutterAtTop_) ps.gutterPos = 1;  // wdGutterPosTop
    else if (Flag(sectPr, "rtlGutter").value_or(false)) ps.gutterPos = 2;  // wdGutterPosRight
    ps.differentFirstPageHeaderFooter = Flag(sectPr, "titlePg").value_or(false);
    if (auto v = ChildVal(sectPr, "vAlign"))
      ps.verticalAlignment = *v == "center" ? 1 : *v == "both" ? 2 : *v == "bottom" ? 3 : 0;
    if (Node* cols = Child(sectPr, "cols")) ps.textColumns = std::max(1, static_cast<int32_t>(AttrNumber(cols, "num", 1)));
    if (Node* pg = Child(sectPr, "pgNumType"); pg && Attr(pg, "start"))
      ps.firstPageNumber = static_cast<int32_t>(AttrNumber(pg, "start", 1));
    // The character count below rests on the size of the default paragraph style, so its chain is
    // applied over the base font.
    FontModel base = BaseFont();
    for (const Style* st : Chain(defaultParagraphStyle_)) ApplyRunProperties(st->rPr, base, themeFonts_);
    // The gutter takes its room from the side it is on.
    const double sideGutter = ps.gutterPos == 1 ? 0 : ps.gutter;
    // Needs the page size, margins and gutter position settled above. A top gutter reduces the
    // height, any other the width.
    double textWidth = ps.pageWidth - ps.leftMargin - ps.rightMargin - sideGutter;
    double textHeight = ps.pageHeight - ps.topMargin - ps.bottomMargin - (ps.gutter - sideGutter);
    if (Node* grid = Child(sectPr, "docGrid")) {
      std::string type = AttrOr(grid, "type", "default");
      ps.layoutMode = type == "linesAndChars" ? 1 : type == "lines" ? 2 : type == "snapToChars" ? 3 : 0;
      // Only a character grid adds its pitch to every character; writers
      // leave a charSpace on grids without one.
      const bool charGrid = ps.layoutMode == 1 || ps.layoutMode == 3;
      // charSpace counts 4096ths of a point and is added to the font size, so 4096 on a 10.5 point
      // font gives a pitch of 11.5.
      double pitch = base.size + (charGrid ? AttrNumber(grid, "charSpace", 0) / 4096 : 0);
      // Whole characters only: 415.3 points at a pitch of 10.5 give 39.55, so 39. The small addend
      // keeps a quotient that rounding left just under a whole number from losing a character.
      if (pitch > 0) ps.charsLine = std::floor(textWidth / pitch + 1e-6);
      // In twentieths of a point: 312 is 15.6, which fits 44 times into a text height of 697.9.
      double linePitch = AttrNumber(grid, "linePitch", 0) / 20;
      if (linePitch > 0) ps.linesPage = std::floor(textHeight / linePitch + 1e-6);
    } else {
      // Without a grid the characters are counted at the plain font size, and linesPage keeps the
      // model's default.
      ps.charsLine = base.size > 0 ? std::floor(textWidth / base.size + 1e-6) : 0;
    }
    for (Node* ref : Children(sectPr, "headerReference")) {
      std::string type = AttrOr(ref, "type", "default");
      (type == "first" ? s.firstHeader : s.header) = PartText(RelId(ref));
    }
    for (Node* ref : Children(sectPr, "footerReference")) {
      std::string type = AttrOr(ref, "type", "default");
      (type == "first" ? s.firstFooter : s.footer) = PartText(RelId(ref));
    }
    model_.sections.push_back(s);
  }

  // Held by reference, so the package has to outlive the reader.
  const Package& package_;
  std::string* error_;
  DocumentModel model_;
  // These own the trees that the Style entries and the default property nodes point into, so they
  // are kept as members for the whole read.
  std::unique_ptr<XmlDocument> document_, styles_;
  std::map<std::string, Relationship> rels_;
  std::map<std::string, Style> styles;
  std::string defaultParagraphStyle_, defaultTableStyle_;
  // Null when the document has no such defaults; the Apply functions then change nothing.
  const Node* defaultRPr_ = nullptr;
  const Node* defaultPPr_ = nullptr;
  FontNames themeFonts_;
  bool mirrorMargins_ = false, oddAndEvenHeaders_ = false, gutterAtTop_ = false;
  // Text boxes inside text boxes, as deep as the reader follows them.
  static constexpr int kMaxBoxDepth = 8;
  // How many text boxes enclose the content being read; 0 in the body itself.
  int boxDepth_ = 0;
};

}  // namespace

// The only entry point of this loader. Reader::Read reports failure as an empty optional, with the
// reason going to error when the caller passes one.
std::optional<DocumentModel> LoadDocx(std::string_view bytes, std::string* error) {
  return ooxml::LoadPackage<DocumentModel, Reader>(bytes, "cannot read the document", error);
}

}  // namespace platform::automation::word
