#include "platform/automation/powerpoint_pptx_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "platform/automation/ooxml_colors.h"
#include "platform/automation/ooxml_dash.h"
#include "platform/automation/ooxml_package.h"
#include "platform/automation/ooxml_xml.h"

namespace platform::automation::powerpoint {

using namespace ooxml;

namespace {

constexpr double kEmu = 12700;

double Points(const Node* n, std::string_view attr, double fallback = 0) {
  auto v = Attr(n, attr);
  return v ? std::atof(v->c_str()) / kEmu : fallback;
}

int32_t AutoShapeType(const std::string& prst) {
  static const std::map<std::string, int32_t> m = {
      {"rect", 1}, {"parallelogram", 2}, {"trapezoid", 3}, {"diamond", 4}, {"roundRect", 5}, {"octagon", 6},
      {"triangle", 7}, {"rtTriangle", 8}, {"ellipse", 9}, {"hexagon", 10}, {"plus", 11}, {"pentagon", 12},
      {"can", 13}, {"cube", 14}, {"bevel", 15}, {"foldedCorner", 16}, {"smileyFace", 17}, {"donut", 18},
      {"noSmoking", 19}, {"blockArc", 20}, {"heart", 21}, {"lightningBolt", 22}, {"sun", 23}, {"moon", 24},
      {"arc", 25}, {"bracketPair", 26}, {"bracePair", 27}, {"plaque", 28}, {"leftBracket", 29},
      {"rightBracket", 30}, {"leftBrace", 31}, {"rightBrace", 32}, {"rightArrow", 33}, {"leftArrow", 34},
      {"upArrow", 35}, {"downArrow", 36}, {"leftRightArrow", 37}, {"upDownArrow", 38}, {"quadArrow", 39},
      {"star5", 92}, {"star4", 91}, {"star8", 93}, {"star16", 94}, {"star24", 95}, {"star32", 96},
      {"flowChartProcess", 61}, {"flowChartDecision", 63}, {"flowChartTerminator", 69}, {"wave", 103},
      {"cloudCallout", 108}, {"wedgeRectCallout", 105}, {"wedgeRoundRectCallout", 106}, {"wedgeEllipseCallout", 107}};
  auto it = m.find(prst);
  return it == m.end() ? 1 : it->second;
}

struct Context {
  const Package* package;
  std::string part;
  std::map<std::string, Relationship> rels;
  Theme theme;
};

ColorModel ReadColor(const Node* fill, const Theme& theme) {
  ColorModel c;
  if (Node* srgb = Child(fill, "srgbClr")) {
    c.rgb = RgbNumber(AttrOr(srgb, "val", "")).value_or(0);
  } else if (Node* scheme = Child(fill, "schemeClr")) {
    std::string name = AttrOr(scheme, "val", "");
    c.rgb = theme.ByName(name);
    c.type = 2;
    static const std::map<std::string, int32_t> schemes = {{"bg1", 1}, {"tx1", 2}, {"dk1", 2}, {"lt1", 1},
                                                           {"accent1", 6}, {"accent2", 7}, {"hlink", 7}};
    auto it = schemes.find(name);
    c.schemeColor = it == schemes.end() ? 0 : it->second;
  } else if (Node* sys = Child(fill, "sysClr")) {
    c.rgb = RgbNumber(AttrOr(sys, "lastClr", "000000")).value_or(0);
  } else if (Node* pr = Child(fill, "prstClr")) {
    std::string v = AttrOr(pr, "val", "black");
    c.rgb = v == "white" ? 16777215 : v == "red" ? 255 : v == "blue" ? 16711680 : v == "green" ? 32768 : 0;
  }
  return c;
}

double Alpha(const Node* fill) {
  for (Node* color : Children(fill))
    if (Node* alpha = Child(color, "alpha")) return 1 - AttrNumber(alpha, "val", 100000) / 100000;
  return 0;
}

// The application's pattern number (MsoPatternType) of a preset pattern.
int32_t PatternNumber(const std::string& prst) {
  static const std::map<std::string, int32_t> patterns = {
      {"pct5", 1},        {"pct10", 2},       {"pct20", 3},       {"pct25", 4},         {"pct30", 5},
      {"pct40", 6},       {"pct50", 7},       {"pct60", 8},       {"pct70", 9},         {"pct75", 10},
      {"pct80", 11},      {"pct90", 12},      {"dkHorz", 13},     {"dkVert", 14},       {"dkDnDiag", 15},
      {"dkUpDiag", 16},   {"smCheck", 17},    {"trellis", 18},    {"ltHorz", 19},       {"ltVert", 20},
      {"ltDnDiag", 21},   {"ltUpDiag", 22},   {"smGrid", 23},     {"dotDmnd", 24},      {"wdDnDiag", 25},
      {"wdUpDiag", 26},   {"dashUpDiag", 27}, {"dashDnDiag", 28}, {"narVert", 29},      {"narHorz", 30},
      {"dashVert", 31},   {"dashHorz", 32},   {"lgConfetti", 33}, {"lgGrid", 34},       {"horzBrick", 35},
      {"lgCheck", 36},    {"smConfetti", 37}, {"zigZag", 38},     {"solidDmnd", 39},    {"diagBrick", 40},
      {"openDmnd", 41},   {"plaid", 42},      {"sphere", 43},     {"weave", 44},        {"dotGrid", 45},
      {"divot", 46},      {"shingle", 47},    {"wave", 48},       {"horz", 49},         {"vert", 50},
      {"cross", 51},      {"dnDiag", 52},     {"upDiag", 53},     {"diagCross", 54}};
  auto it = patterns.find(prst);
  return it == patterns.end() ? 1 : it->second;
}

// A gradient's style and variant (MsoGradientStyle) from its direction:
// a linear angle (in 60000ths of a degree; 90 degrees runs from the top
// down) or a path with the rectangle its first colour starts from.
void ReadGradientShape(const Node* grad, FillModel& f) {
  f.gradientStyle = 1;  // msoGradientHorizontal
  f.gradientVariant = 1;
  if (Node* path = Child(grad, "path")) {
    const std::string kind = AttrOr(path, "path", "circle");
    Node* to = Child(path, "fillToRect");
    const double l = AttrNumber(to, "l", 0), t = AttrNumber(to, "t", 0), r = AttrNumber(to, "r", 0),
                 b = AttrNumber(to, "b", 0);
    if (kind == "shape") {
      f.gradientStyle = 6;  // msoGradientFromTitle
    } else if (std::abs(l - r) < 1 && std::abs(t - b) < 1) {
      f.gradientStyle = 7;  // msoGradientFromCenter
    } else {
      f.gradientStyle = 5;  // msoGradientFromCorner: top left, top right, bottom left, bottom right
      f.gradientVariant = 1 + (l > r ? 1 : 0) + (t > b ? 2 : 0);
    }
    return;
  }
  // To the nearest eighth of a turn; the variant says which end the first
  // colour is at.
  double turns = std::fmod(AttrNumber(Child(grad, "lin"), "ang", 0) / 60000.0 / 45.0, 8.0);
  if (!(turns >= 0)) turns = std::isnan(turns) ? 0 : turns + 8;
  const long angle = std::lround(turns) % 8;
  static constexpr int32_t kStyle[8] = {2, 4, 1, 3, 2, 4, 1, 3};  // Vertical, DiagonalDown, Horizontal, DiagonalUp
  static constexpr int32_t kVariant[8] = {1, 1, 1, 2, 2, 2, 2, 1};
  f.gradientStyle = kStyle[angle];
  f.gradientVariant = kVariant[angle];
}

// A two-colour gradient whose second colour is the first one darkened or
// lightened is the application's one-colour gradient; its degree runs
// from 0 (to black) over 0.5 (the colour itself) to 1 (to white).
std::optional<double> OneColorDegree(int32_t first, int32_t second) {
  const int from[3] = {first & 0xFF, (first >> 8) & 0xFF, (first >> 16) & 0xFF};
  const int to[3] = {second & 0xFF, (second >> 8) & 0xFF, (second >> 16) & 0xFF};
  auto fits = [&](auto channel) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(channel(from[i]) - to[i]) > 1.5) return false;
    return true;
  };
  const int brightest = std::max({from[0], from[1], from[2]});
  if (brightest > 0) {
    const double k = static_cast<double>(std::max({to[0], to[1], to[2]})) / brightest;
    if (k <= 1 && fits([k](int c) { return c * k; })) return 0.5 * k;
  }
  const int darkest = std::min({from[0], from[1], from[2]});
  if (darkest < 255) {
    const double u = static_cast<double>(std::min({to[0], to[1], to[2]}) - darkest) / (255 - darkest);
    if (u >= 0 && u <= 1 && fits([u](int c) { return c + (255 - c) * u; })) return 0.5 + 0.5 * u;
  }
  return std::nullopt;
}

// A fill element's parent (spPr, bgPr, tcPr): the fill it holds, or nullopt
// when none; rels name the pictures of textures.
std::optional<FillModel> ReadFill(const Node* parent, const Theme& theme,
                                  const std::map<std::string, Relationship>* rels = nullptr) {
  FillModel f;
  if (Child(parent, "noFill")) {
    f.visible = false;
    return f;
  }
  if (Node* solid = Child(parent, "solidFill")) {
    f.visible = true;
    f.type = msoFillSolid;
    f.foreColor = ReadColor(solid, theme);
    f.transparency = Alpha(solid);
    return f;
  }
  if (Node* grad = Child(parent, "gradFill")) {
    f.visible = true;
    f.type = msoFillGradient;
    std::vector<Node*> stops = Children(Child(grad, "gsLst"), "gs");
    if (!stops.empty()) f.foreColor = ReadColor(stops.front(), theme);
    if (stops.size() > 1) f.backColor = ReadColor(stops.back(), theme);
    f.gradientColorType = stops.size() > 2 ? 3 : 2;  // msoGradientPresetColors / TwoColors
    if (stops.size() == 2)
      if (auto degree = OneColorDegree(f.foreColor.rgb, f.backColor.rgb)) {
        f.gradientColorType = 1;  // msoGradientOneColor
        f.gradientDegree = *degree;
      }
    ReadGradientShape(grad, f);
    // Three or more stops that end in the colour they start with: the
    // mirrored variants.
    if (stops.size() > 2 && f.foreColor.rgb == f.backColor.rgb && f.gradientStyle <= 4) f.gradientVariant += 2;
    return f;
  }
  if (Node* patt = Child(parent, "pattFill")) {
    f.visible = true;
    f.type = msoFillPatterned;
    f.foreColor = ReadColor(Child(patt, "fgClr"), theme);
    f.backColor = ReadColor(Child(patt, "bgClr"), theme);
    f.pattern = PatternNumber(AttrOr(patt, "prst", "pct5"));
    return f;
  }
  if (Node* blip = Child(parent, "blipFill")) {
    f.visible = true;
    f.type = Child(blip, "tile") ? msoFillTextured : msoFillPicture;
    if (f.type == msoFillTextured) {
      // A tiled picture of the file's own: the application's user-defined
      // texture, named by its picture, and no preset texture.
      f.textureType = 2;     // msoTextureUserDefined
      f.presetTexture = -2;  // msoPresetTextureMixed
      if (rels)
        if (auto rel = rels->find(AttrOr(Child(blip, "blip"), "embed", "")); rel != rels->end()) {
          const std::string& target = rel->second.target;
          f.textureName = Gbk(target.substr(target.find_last_of('/') + 1));
        }
    }
    return f;
  }
  if (Child(parent, "grpFill")) {
    f.visible = true;
    f.type = msoFillBackground;
    return f;
  }
  return std::nullopt;
}

LineModel ReadLine(const Node* spPr, const Node* style, const Theme& theme) {
  LineModel l;
  Node* ln = Child(spPr, "ln");
  if (Node* ref = Child(style, "lnRef"); ref && AttrNumber(ref, "idx", 0) > 0) {
    l.visible = true;
    l.foreColor = ReadColor(ref, theme);
  }
  if (!ln) return l;
  if (Attr(ln, "w")) l.weight = Points(ln, "w");
  if (Child(ln, "noFill")) l.visible = false;
  if (Node* solid = Child(ln, "solidFill")) {
    l.visible = true;
    l.foreColor = ReadColor(solid, theme);
    l.transparency = Alpha(solid);
  }
  // Office's numbers of the presets: its square dot (2) is the system dash,
  // its round dot (3) the system dot.
  static const std::map<std::string, int32_t, std::less<>> dashes = {
      {"solid", 1}, {"sysDot", 3}, {"sysDash", 2}, {"dash", 4}, {"dashDot", 5}, {"lgDash", 7},
      {"lgDashDot", 8}, {"lgDashDotDot", 9}, {"dot", 3}, {"sysDashDot", 5}, {"sysDashDotDot", 6}};
  if (auto dash = ChildVal(ln, "prstDash")) {
    auto it = dashes.find(*dash);
    l.dashStyle = it == dashes.end() ? 1 : it->second;
  } else if (Node* custom = Child(ln, "custDash")) {
    // LibreOffice writes its own dash styles so; the line is dashed.
    l.dashStyle = dashes.find(NearestPresetDash(DashStops(custom, AttrOr(ln, "cap", "flat"))))->second;
  }
  std::string cmpd = AttrOr(ln, "cmpd", "sng");
  l.style = cmpd == "dbl" ? 2 : cmpd == "thickThin" ? 4 : cmpd == "thinThick" ? 3 : cmpd == "tri" ? 5 : 1;
  auto arrow = [](const Node* end, int32_t& style, int32_t& length, int32_t& width) {
    if (!end) return;
    static const std::map<std::string, int32_t> styles = {{"none", 1}, {"triangle", 2}, {"stealth", 3},
                                                          {"diamond", 4}, {"oval", 5}, {"arrow", 6}};
    auto it = styles.find(AttrOr(end, "type", "none"));
    style = it == styles.end() ? 1 : it->second;
    std::string len = AttrOr(end, "len", "med"), w = AttrOr(end, "w", "med");
    length = len == "sm" ? 1 : len == "lg" ? 3 : 2;
    width = w == "sm" ? 1 : w == "lg" ? 3 : 2;
  };
  arrow(Child(ln, "headEnd"), l.beginArrowheadStyle, l.beginArrowheadLength, l.beginArrowheadWidth);
  arrow(Child(ln, "tailEnd"), l.endArrowheadStyle, l.endArrowheadLength, l.endArrowheadWidth);
  return l;
}

void ReadRunProps(const Node* rPr, FontModel& f, const Theme& theme) {
  if (!rPr) return;
  if (Attr(rPr, "sz")) f.size = AttrNumber(rPr, "sz", f.size * 100) / 100;
  if (Attr(rPr, "b")) f.bold = AttrBool(rPr, "b", false);
  if (Attr(rPr, "i")) f.italic = AttrBool(rPr, "i", false);
  if (Node* solid = Child(rPr, "solidFill")) f.color = ReadColor(solid, theme);
  if (Node* latin = Child(rPr, "latin"); latin && !AttrOr(latin, "typeface", "").empty()) {
    f.nameAscii = Gbk(AttrOr(latin, "typeface", ""));
    f.name = f.nameAscii;
  }
  if (Node* ea = Child(rPr, "ea"); ea && !AttrOr(ea, "typeface", "").empty()) f.name = Gbk(AttrOr(ea, "typeface", ""));
}

void ReadAction(const Node* link, const Context& c, ActionSettingModel& a);

TextFrameModel ReadTextBody(const Node* body, const Context& c) {
  const Theme& theme = c.theme;
  TextFrameModel t;
  Node* pr = Child(body, "bodyPr");
  t.marginLeft = Points(pr, "lIns", 7.2);
  t.marginRight = Points(pr, "rIns", 7.2);
  t.marginTop = Points(pr, "tIns", 3.6);
  t.marginBottom = Points(pr, "bIns", 3.6);
  std::string anchor = AttrOr(pr, "anchor", "t");
  t.verticalAnchor = anchor == "ctr" ? 3 : anchor == "b" ? 4 : anchor == "just" ? 2 : 1;
  if (AttrBool(pr, "anchorCtr", false)) t.horizontalAnchor = 2;
  t.wordWrap = AttrOr(pr, "wrap", "square") != "none";
  std::string vert = AttrOr(pr, "vert", "horz");
  t.orientation = vert == "vert" || vert == "eaVert" ? 5 : vert == "vert270" ? 2 : 1;
  t.autoSize = Child(pr, "spAutoFit") ? 1 : 0;
  FontModel listDefault;
  if (Node* def = Path(body, "lstStyle/lvl1pPr/defRPr")) ReadRunProps(def, listDefault, theme);
  for (Node* p : Children(body, "p")) {
    TextParagraphModel para;
    Node* pPr = Child(p, "pPr");
    std::string algn = AttrOr(pPr, "algn", "l");
    para.alignment = algn == "ctr" ? ppAlignCenter : algn == "r" ? ppAlignRight : algn == "just" ? ppAlignJustify
                     : algn == "dist" ? ppAlignDistribute : ppAlignLeft;
    FontModel paragraphFont = listDefault;
    ReadRunProps(Child(pPr, "defRPr"), paragraphFont, theme);
    for (Node* r : Children(p)) {
      std::string_view name = Name(r);
      if (name != "r" && name != "br" && name != "fld") continue;
      RunModel run;
      run.font = paragraphFont;
      ReadRunProps(Child(r, "rPr"), run.font, theme);
      ReadAction(Path(r, "rPr/hlinkClick"), c, run.actions[0]);
      ReadAction(Path(r, "rPr/hlinkMouseOver"), c, run.actions[1]);
      run.text = name == "br" ? "\v" : Gbk(Text(Child(r, "t")));
      para.runs.push_back(run);
    }
    t.paragraphs.push_back(para);
  }
  return t;
}

int32_t ActionOf(const std::string& action, bool hasTarget) {
  if (action.find("jump=nextslide") != std::string::npos) return 1;
  if (action.find("jump=previousslide") != std::string::npos) return 2;
  if (action.find("jump=firstslide") != std::string::npos) return 3;
  if (action.find("jump=lastslideviewed") != std::string::npos) return 5;
  if (action.find("jump=lastslide") != std::string::npos) return 4;
  if (action.find("jump=endshow") != std::string::npos) return 6;
  if (action.rfind("ppaction://macro", 0) == 0) return 8;
  if (action.rfind("ppaction://program", 0) == 0) return 9;
  if (action.rfind("ppaction://customshow", 0) == 0) return 10;
  if (action.rfind("ppaction://ole", 0) == 0) return 11;
  if (action.rfind("ppaction://media", 0) == 0) return 12;
  return hasTarget || action.rfind("ppaction://hlink", 0) == 0 ? 7 : 0;
}

void ReadAction(const Node* link, const Context& c, ActionSettingModel& a) {
  if (!link) return;
  std::string action = AttrOr(link, "action", "");
  auto rel = c.rels.find(RelId(link));
  bool hasTarget = rel != c.rels.end();
  a.action = ActionOf(action, hasTarget);
  if (hasTarget) {
    if (rel->second.external) a.hyperlink.address = Gbk(rel->second.target);
    else a.hyperlink.subAddress = Gbk(rel->second.target);
  }
  a.hyperlink.screenTip = Gbk(AttrOr(link, "tooltip", ""));
  a.animateAction = AttrBool(link, "highlightClick", false);
  if (Node* snd = Child(link, "snd")) a.soundName = Gbk(AttrOr(snd, "name", ""));
  if (a.action == 8) a.run = Gbk(action.substr(action.find("name=") == std::string::npos ? action.size() : action.find("name=") + 5));
}

ShapePtr ReadShape(const Node* n, const Context& c, std::map<std::string, ShapePtr>& byId);
void ReadPictureFormat(const Node* blip, const Context& c, ShapeModel& s);

void ReadNonVisual(const Node* nv, ShapeModel& s, const Context& c, std::map<std::string, ShapePtr>& byId,
                   const ShapePtr& self) {
  Node* cNvPr = Child(nv, "cNvPr");
  s.name = Gbk(AttrOr(cNvPr, "name", ""));
  s.alternativeText = Gbk(AttrOr(cNvPr, "descr", ""));
  byId[AttrOr(cNvPr, "id", "")] = self;
  ReadAction(Child(cNvPr, "hlinkClick"), c, s.actions[0]);
  ReadAction(Child(cNvPr, "hlinkHover"), c, s.actions[1]);
  if (Node* ph = Path(nv, "nvPr/ph")) {
    s.type = msoPlaceholder;
    static const std::map<std::string, int32_t> types = {
        {"title", 1}, {"body", 2}, {"ctrTitle", 3}, {"subTitle", 4}, {"dt", 16}, {"sldNum", 13},
        {"ftr", 15}, {"hdr", 14}, {"obj", 7}, {"chart", 8}, {"tbl", 12}, {"pic", 18}, {"media", 10}};
    auto it = types.find(AttrOr(ph, "type", "body"));
    s.placeholderType = it == types.end() ? 2 : it->second;
  }
}

void ReadXfrm(const Node* xfrm, ShapeModel& s) {
  if (!xfrm) return;
  s.left = Points(Child(xfrm, "off"), "x");
  s.top = Points(Child(xfrm, "off"), "y");
  s.width = Points(Child(xfrm, "ext"), "cx");
  s.height = Points(Child(xfrm, "ext"), "cy");
  s.rotation = AttrNumber(xfrm, "rot", 0) / 60000;
  s.horizontalFlip = AttrBool(xfrm, "flipH", false);
  s.verticalFlip = AttrBool(xfrm, "flipV", false);
}

ShapePtr ReadShape(const Node* n, const Context& c, std::map<std::string, ShapePtr>& byId) {
  auto s = std::make_shared<ShapeModel>();
  std::string_view kind = Name(n);
  Node* spPr = Child(n, "spPr");
  Node* style = Child(n, "style");
  if (kind == "sp" || kind == "cxnSp") {
    ReadNonVisual(Child(n, kind == "sp" ? "nvSpPr" : "nvCxnSpPr"), *s, c, byId, s);
    if (s->type != msoPlaceholder && AttrBool(Path(n, "nvSpPr/cNvSpPr"), "txBox", false)) s->type = msoTextBox;
    ReadXfrm(Child(spPr, "xfrm"), *s);
    std::string prst = AttrOr(Child(spPr, "prstGeom"), "prst", "rect");
    s->autoShapeType = AutoShapeType(prst);
    if (kind == "cxnSp" || prst == "line" || prst.find("Connector") != std::string::npos) {
      s->type = msoLine;
      s->connector = kind == "cxnSp";
      s->autoShapeType = -2;
    }
    if (auto fill = ReadFill(spPr, c.theme, &c.rels)) {
      s->fill = *fill;
    } else if (Node* ref = Child(style, "fillRef"); ref && AttrNumber(ref, "idx", 0) > 0) {
      s->fill.visible = true;
      s->fill.foreColor = ReadColor(ref, c.theme);
    }
    s->line = ReadLine(spPr, style, c.theme);
    if (Node* body = Child(n, "txBody")) s->textFrame = ReadTextBody(body, c);
  } else if (kind == "pic") {
    ReadNonVisual(Child(n, "nvPicPr"), *s, c, byId, s);
    if (s->type != msoPlaceholder) s->type = msoPicture;
    // A picture that plays a sound or a movie is a media object.
    if (Node* nvPr = Path(n, "nvPicPr/nvPr")) {
      const bool sound = Child(nvPr, "audioFile") || Child(nvPr, "wavAudioFile") || Child(nvPr, "audioCd");
      const bool movie = Child(nvPr, "videoFile") || Child(nvPr, "quickTimeFile");
      if (sound || movie) {
        if (s->type != msoPlaceholder) s->type = msoMedia;
        s->mediaType = sound ? 2 : 3;
      }
    }
    ReadXfrm(Child(spPr, "xfrm"), *s);
    s->autoShapeType = 1;
    s->lockAspectRatio = AttrBool(Path(n, "nvPicPr/cNvPicPr/picLocks"), "noChangeAspect", false);
    s->line = ReadLine(spPr, style, c.theme);
    if (Node* blip = Path(n, "blipFill/blip")) {
      auto rel = c.rels.find(AttrOr(blip, "embed", ""));
      if (rel != c.rels.end() && !rel->second.external) s->mediaFile = rel->second.target;
      ReadPictureFormat(blip, c, *s);
    }
  } else if (kind == "graphicFrame") {
    ReadNonVisual(Child(n, "nvGraphicFramePr"), *s, c, byId, s);
    ReadXfrm(Child(n, "xfrm"), *s);
    s->autoShapeType = -2;
    if (Node* tbl = Path(n, "graphic/graphicData/tbl")) {
      s->type = msoTable;
      TableModel t;
      for (Node* g : Children(Child(tbl, "tblGrid"), "gridCol")) t.columnWidths.push_back(Points(g, "w"));
      for (Node* tr : Children(tbl, "tr")) {
        t.rowHeights.push_back(Points(tr, "h"));
        std::vector<ShapePtr> row;
        for (Node* tc : Children(tr, "tc")) {
          auto cell = std::make_shared<ShapeModel>();
          cell->autoShapeType = 1;
          if (Node* body = Child(tc, "txBody")) cell->textFrame = ReadTextBody(body, c);
          else cell->textFrame = TextFrameModel();
          if (auto fill = ReadFill(Child(tc, "tcPr"), c.theme, &c.rels)) cell->fill = *fill;
          row.push_back(cell);
        }
        t.cells.push_back(row);
      }
      s->table = t;
    }
  } else if (kind == "grpSp") {
    ReadNonVisual(Child(n, "nvGrpSpPr"), *s, c, byId, s);
    s->type = msoGroup;
    s->autoShapeType = -2;
    ReadXfrm(Path(n, "grpSpPr/xfrm"), *s);
    for (Node* child : Children(n)) {
      std::string_view ck = Name(child);
      if (ck == "sp" || ck == "pic" || ck == "graphicFrame" || ck == "grpSp" || ck == "cxnSp")
        s->groupItems.push_back(ReadShape(child, c, byId));
    }
  } else {
    return nullptr;
  }
  return s;
}

std::vector<ShapePtr> ReadShapeTree(const Node* tree, const Context& c, std::map<std::string, ShapePtr>& byId) {
  std::vector<ShapePtr> shapes;
  for (Node* n : Children(tree)) {
    std::string_view kind = Name(n);
    if (kind == "AlternateContent") {
      Node* use = Child(n, "Fallback");
      for (Node* inner : Children(use))
        if (ShapePtr s = ReadShape(inner, c, byId)) shapes.push_back(s);
      continue;
    }
    if (ShapePtr s = ReadShape(n, c, byId)) shapes.push_back(s);
  }
  int32_t z = 1;
  for (const ShapePtr& s : shapes) s->zOrderPosition = z++;
  return shapes;
}

// The position of a transition's direction (dir) in the application's
// order: left, up, right, down, then left-up, right-up, left-down,
// right-down; -1 for another word.
int SideOrCorner(const std::string& dir) {
  static const char* const kOrder[] = {"l", "u", "r", "d", "lu", "ru", "ld", "rd"};
  for (int i = 0; i < 8; ++i)
    if (dir == kOrder[i]) return i;
  return -1;
}

// The old model's effect number (PpEntryEffect) of a transition element;
// dir is the way the new slide moves (wipe "l" is the application's wipe
// left), thruBlk a pass through black.
int32_t TransitionEffect(const Node* effect) {
  constexpr int32_t kNone = -2;  // an effect the old model has no number for
  const std::string kind(Name(effect));
  const bool thruBlack = AttrBool(effect, "thruBlk", false);
  const bool vertical = AttrOr(effect, "dir", "horz") == "vert";
  auto along = [&](const char* fallback, int32_t first, int count) {
    const int i = SideOrCorner(AttrOr(effect, "dir", fallback));
    return i >= 0 && i < count ? first + i : kNone;
  };
  if (kind == "fade") return thruBlack ? 1793 : 3849;  // ppEffectFade, ppEffectFadeSmoothly
  if (kind == "cut") return thruBlack ? 258 : 257;
  if (kind == "random") return 513;
  if (kind == "blinds") return vertical ? 770 : 769;
  if (kind == "checker") return vertical ? 1026 : 1025;
  if (kind == "randomBar") return vertical ? 2306 : 2305;
  if (kind == "comb") return vertical ? 3848 : 3847;
  if (kind == "cover") return along("l", 1281, 8);
  if (kind == "pull") return along("l", 2049, 8);
  if (kind == "wipe") return along("l", 2817, 4);
  if (kind == "strips") {
    const int i = SideOrCorner(AttrOr(effect, "dir", "lu"));
    return i >= 4 ? 2561 + i : kNone;  // ppEffectStripsLeftUp 2565 ...
  }
  if (kind == "push") {
    static const std::map<std::string, int32_t> m = {{"d", 3852}, {"l", 3853}, {"r", 3854}, {"u", 3855}};
    auto it = m.find(AttrOr(effect, "dir", "l"));
    return it == m.end() ? kNone : it->second;
  }
  if (kind == "dissolve") return 1537;
  if (kind == "zoom") return AttrOr(effect, "dir", "out") == "in" ? 3074 : 3073;  // box in, box out
  if (kind == "split") {
    const bool vert = AttrOr(effect, "orient", "horz") == "vert";
    const bool in = AttrOr(effect, "dir", "out") == "in";
    return vert ? (in ? 3588 : 3587) : (in ? 3586 : 3585);
  }
  if (kind == "circle") return 3845;
  if (kind == "diamond") return 3846;
  if (kind == "newsflash") return 3850;
  if (kind == "plus") return 3851;
  if (kind == "wedge") return 3856;
  if (kind == "wheel") {
    static const std::map<std::string, int32_t> m = {
        {"1", 3857}, {"2", 3858}, {"3", 3859}, {"4", 3860}, {"8", 3861}};
    auto it = m.find(AttrOr(effect, "spokes", "4"));
    return it == m.end() ? kNone : it->second;
  }
  return kNone;
}

TransitionModel ReadTransition(const Node* slide) {
  TransitionModel t;
  // A slide left out of the slide show says so on itself (show="0").
  t.hidden = !AttrBool(slide, "show", true);
  Node* tr = Child(slide, "transition");
  if (!tr) {
    for (Node* alt : Children(slide, "AlternateContent"))
      if (Node* fallback = Child(alt, "Fallback"); fallback && Child(fallback, "transition")) tr = Child(fallback, "transition");
  }
  if (!tr) return t;
  std::string spd = AttrOr(tr, "spd", "fast");
  t.speed = spd == "slow" ? 1 : spd == "med" ? 2 : 3;
  t.advanceOnClick = AttrBool(tr, "advClick", true);
  if (Attr(tr, "advTm")) {
    t.advanceOnTime = true;
    t.advanceTime = AttrNumber(tr, "advTm", 0) / 1000;
  }
  for (Node* e : Children(tr)) {
    std::string_view kind = Name(e);
    if (kind == "sndAc") {
      if (Node* snd = Path(e, "stSnd/snd")) t.soundName = Gbk(AttrOr(snd, "name", ""));
      t.loopSoundUntilNext = AttrBool(Child(e, "stSnd"), "loop", false);
      continue;
    }
    if (kind == "extLst") continue;
    t.entryEffect = TransitionEffect(e);
  }
  if (t.entryEffect == 0 && !Children(tr).empty()) t.entryEffect = 0;
  return t;
}

// A picture's colour adjustments and, for a linked picture, its source;
// brightness and contrast as the old model gives them, 0.5 unchanged.
void ReadPictureFormat(const Node* blip, const Context& c, ShapeModel& s) {
  auto rel = c.rels.find(AttrOr(blip, "link", ""));
  if (rel != c.rels.end() && rel->second.external) {
    // A file link as the application names it, with backslashes and a drive.
    std::string source = rel->second.target;
    if (source.rfind("file:///", 0) == 0) {
      source.erase(0, 8);
      std::replace(source.begin(), source.end(), '/', '\\');
    }
    s.link = LinkModel{Gbk(source)};
  }
  if (Node* lum = Child(blip, "lum")) {
    s.picture.brightness = std::clamp(0.5 + AttrNumber(lum, "bright", 0) / 200000.0, 0.0, 1.0);
    s.picture.contrast = std::clamp(0.5 + AttrNumber(lum, "contrast", 0) / 200000.0, 0.0, 1.0);
  }
  if (Child(blip, "grayscl")) s.picture.colorType = 2;  // msoPictureGrayscale
  if (Child(blip, "biLevel")) s.picture.colorType = 3;  // msoPictureBlackAndWhite
  if (Node* change = Child(blip, "clrChange")) {
    s.picture.transparentBackground = true;
    s.picture.transparencyColor = ReadColor(Child(change, "clrFrom"), c.theme).rgb;
  }
}

// The old model's effect number (PpEntryEffect) of an entrance effect by
// its preset number (the application's effect numbers: 2 fly, 22 wipe ...)
// and subtype. Subtypes of directions are the sides the effect comes from
// (1 top, 2 right, 4 bottom, 8 left, corners as sums), 10 and 5 the
// horizontal and vertical orientation, 16 and 32 in and out (a zoom adds
// 256 for "slightly", 512 for "from the screen centre" and the bottom bit
// for "from the screen bottom"), a wheel's its number of spokes. Flash
// once has no subtype: its speed is its length in milliseconds, read as
// the application's fast (up to 1.5 s), medium (up to 2.5 s) or slow.
// -2 for what the old model has no number for.
int32_t EntranceEffect(int preset, int sub, double lengthMs) {
  constexpr int32_t kNone = -2;
  // Left, top, right, bottom, top-left, top-right, bottom-left, bottom-right.
  static constexpr int kFrom[] = {8, 1, 2, 4, 9, 3, 12, 6};
  auto from = [&](const int32_t (&values)[4]) {
    for (int i = 0; i < 4; ++i)
      if (sub == kFrom[i]) return values[i];
    return kNone;
  };
  auto inOut = [&](int32_t in, int32_t out) { return sub == 16 ? in : sub == 32 ? out : kNone; };
  switch (preset) {
    case 1: return 3844;  // appear
    case 2:               // fly in; the application's own default comes from the bottom
      for (int i = 0; i < 8; ++i)
        if (sub == kFrom[i]) return 3329 + i;
      return 3332;
    case 3: return sub == 5 ? 770 : 769;                          // blinds
    case 4: return inOut(3074, 3073);                             // box
    case 5: return sub == 5 ? 1026 : 1025;                        // checkerboard
    case 6: return inOut(kNone, 3845);                            // circle
    case 7: return from({3341, 3342, 3343, 3344});                // crawl in
    case 8: return inOut(kNone, 3846);                            // diamond
    case 9: return 1537;                                          // dissolve in
    case 10: return 1793;                                         // fade
    case 11: return lengthMs <= 1500 ? 3841 : lengthMs <= 2500 ? 3842 : 3843;  // flash once
    case 12: return from({3337, 3340, 3339, 3338});               // peek in
    case 13: return inOut(kNone, 3851);                           // plus
    case 14: return sub == 5 ? 2306 : 2305;                       // random bars
    case 15: return 3357;                                         // spiral in
    case 16:                                                      // split
      return sub == 42 ? 3585 : sub == 26 ? 3586 : sub == 37 ? 3587 : sub == 21 ? 3588 : kNone;
    case 17: return sub == 10 ? 3351 : from({3352, 3353, 3354, 3355});  // stretch
    case 18:  // strips: left down, left up, right down, right up
      return sub == 12 ? 2567 : sub == 9 ? 2565 : sub == 6 ? 2568 : sub == 3 ? 2566 : kNone;
    case 19: return 3356;                                               // swivel
    case 20: return 3856;                                               // wedge
    case 21:                                                            // wheel
      return sub >= 1 && sub <= 4 ? 3856 + sub : sub == 8 ? 3861 : kNone;
    case 22: return from({2819, 2820, 2817, 2818});  // wipe: from the left is the old wipe right
    case 23:                                         // zoom
      switch (sub) {
        case 16: return 3345;   // in
        case 272: return 3346;  // in slightly
        case 32: return 3347;   // out
        case 288: return 3348;  // out slightly
        case 528: return 3349;  // in from the screen centre
        case 36: return 3350;   // out from the screen bottom
        default: return kNone;
      }
    case 24: return 513;                             // random effects
    default: return kNone;
  }
}

// The play settings of the slide's sounds and movies: each media node
// (audio or video) names its shape, whether it stays hidden when stopped,
// loops, and after how many slides it stops; a "playFrom" command for the
// shape plays it when the slide is shown.
void ReadPlaySettings(const Node* timing, std::map<std::string, ShapePtr>& byId) {
  for (Node* media : Descendants(timing, "cMediaNode")) {
    std::vector<Node*> targets = Descendants(media, "spTgt");
    if (targets.empty()) continue;
    auto it = byId.find(AttrOr(targets[0], "spid", ""));
    if (it == byId.end()) continue;
    PlaySettingsModel& play = it->second->animation.play;
    play.hideWhileNotPlaying = !AttrBool(media, "showWhenStopped", true);
    play.stopAfterSlides = static_cast<int32_t>(std::clamp(AttrNumber(media, "numSld", 1), 0.0, 2147483647.0));
    Node* ctn = Child(media, "cTn");
    play.loopUntilStopped = AttrOr(ctn, "repeatCount", "1000") == "indefinite";
    play.rewindMovie = AttrOr(ctn, "fill", "hold") == "remove";
  }
  for (Node* cmd : Descendants(timing, "cmd")) {
    if (AttrOr(cmd, "cmd", "").rfind("playFrom", 0) != 0) continue;
    std::vector<Node*> targets = Descendants(cmd, "spTgt");
    if (targets.empty()) continue;
    if (auto it = byId.find(AttrOr(targets[0], "spid", "")); it != byId.end()) {
      it->second->animation.play.playOnEntry = true;
      it->second->animation.play.actionVerb = "Play";
    }
  }
}

// The shape a behaviour or effect acts on (its first target) and, when it
// acts on one paragraph of the shape's text, that paragraph.
struct EffectTarget {
  std::string spid;
  std::optional<int> paragraph;
};

std::optional<EffectTarget> TargetOf(const Node* node) {
  std::vector<Node*> targets = Descendants(node, "spTgt");
  if (targets.empty()) return std::nullopt;
  EffectTarget t{AttrOr(targets[0], "spid", ""), std::nullopt};
  if (Node* range = Path(targets[0], "txEl/pRg")) {
    const double st = AttrNumber(range, "st", 0);
    if (st >= 0 && st <= 1e6) t.paragraph = static_cast<int>(st);
  }
  return t;
}

// A behaviour's first attribute name (style.visibility, ppt_c ...).
std::string AttributeOf(const Node* behaviour) {
  return Text(Path(behaviour, "cBhvr/attrNameLst/attrName"));
}

// What happens to a shape once its entrance is over, as the behaviours of
// the timing tree say it: a colour change of "ppt_c" dims it (to the colour
// given), setting its visibility to hidden hides it when its effect ends
// (masterRel="sameClick", or begun by an effect's end) or on the next click
// (masterRel="nextClick", or begun with its step). Writers put them in
// different places: one in the effect's sub-time-node list, another, for
// its own decks, beside the effect in its step, the dim beside the next
// effect or in a step of its own, and the hiding on the next click beside
// the next effect or in a step of its own; converting a legacy file it
// puts them into the effect. So they are looked for anywhere but inside an
// effect other than an entrance (an exit's own hiding). Only shapes with
// an entrance have an after-effect; the first one found for a shape holds.
void ReadAfterEffects(const Node* node, std::map<std::string, ShapePtr>& byId, const Theme& theme) {
  auto shapeOf = [&](const Node* behaviour) -> AnimationModel* {
    auto target = TargetOf(behaviour);
    if (!target) return nullptr;
    auto it = byId.find(target->spid);
    if (it == byId.end()) return nullptr;
    AnimationModel& a = it->second->animation;
    return a.animate && a.afterEffect == 0 ? &a : nullptr;
  };
  for (Node* child : Children(node)) {
    const std::string_view name = Name(child);
    if (name == "set") {
      if (AttributeOf(child) != "style.visibility" || AttrOr(Path(child, "to/strVal"), "val", "") != "hidden") continue;
      AnimationModel* a = shapeOf(child);
      if (!a) continue;
      Node* ctn = Path(child, "cBhvr/cTn");
      const std::string master = AttrOr(ctn, "masterRel", "");
      bool atEnd = master == "sameClick";
      if (master.empty())
        for (Node* cond : Children(Child(ctn, "stCondLst"), "cond")) atEnd = atEnd || AttrOr(cond, "evt", "") == "end";
      a->afterEffect = atEnd ? 1 : 3;  // ppAfterEffectHide, ppAfterEffectHideOnClick
    } else if (name == "animClr") {
      if (AttributeOf(child) != "ppt_c") continue;
      AnimationModel* a = shapeOf(child);
      if (!a) continue;
      a->afterEffect = 2;  // ppAfterEffectDim
      a->dimColor = ReadColor(Child(child, "to"), theme);
    } else if (name != "cTn" || AttrOr(child, "presetClass", "entr") == "entr") {
      ReadAfterEffects(child, byId, theme);
    }
  }
}

// The sounds LibreOffice writes beside the effects of a legacy file: the
// first sound target of the first audio node that has one, by the list
// the audio nodes sit in; gathered once for the whole tree.
std::map<const Node*, std::string> SoundsBeside(const Node* timing) {
  std::map<const Node*, std::string> sounds;
  for (Node* audio : Descendants(timing, "audio")) {
    const Node* list = Parent(audio);
    if (sounds.count(list)) continue;
    if (std::vector<Node*> targets = Descendants(audio, "sndTgt"); !targets.empty())
      sounds.emplace(list, AttrOr(targets[0], "name", ""));
  }
  return sounds;
}

// An effect's sound: the sound target among its own time nodes or, as
// LibreOffice writes the effects of a legacy file, an audio node beside
// the effect in its step.
std::string SoundOf(const Node* effect, const std::map<const Node*, std::string>& beside) {
  std::vector<Node*> own = Descendants(effect, "sndTgt");
  if (!own.empty()) return AttrOr(own[0], "name", "");
  auto it = beside.find(Parent(Parent(effect)));
  return it == beside.end() ? std::string() : it->second;
}

// How a shape's text is built, from the slide's build list (bldP: by
// paragraphs of a level, all at once or as one object; in reverse; with
// its shape animated too). Writers that leave the list out animate each
// paragraph in an effect of its own: the text is then built by its first
// level, in reverse when the paragraphs come last to first; a shape with
// text that an effect animates whole has its background animated.
struct TextBuild {
  std::vector<int> paragraphs;  // in the order the effects animate them
  bool whole = false;           // an effect animates the shape itself
};

void ReadBuilds(const Node* timing, const std::map<std::string, TextBuild>& seen,
                std::map<std::string, ShapePtr>& byId) {
  std::set<std::string> listed;
  for (Node* bld : Children(Child(timing, "bldLst"), "bldP")) {
    const std::string spid = AttrOr(bld, "spid", "");
    auto it = byId.find(spid);
    if (it == byId.end() || !listed.insert(spid).second) continue;
    AnimationModel& a = it->second->animation;
    const std::string build = AttrOr(bld, "build", "whole");
    if (build == "p") {
      const double level = AttrNumber(bld, "bldLvl", 1);
      a.textLevelEffect = level >= 2 && level <= 5 ? static_cast<int32_t>(level) : level > 5 ? 5 : 1;
    } else {
      a.textLevelEffect = build == "allAtOnce" ? 16 : 0;  // ppAnimateByAllLevels, ppAnimateLevelNone
    }
    a.animateTextInReverse = AttrBool(bld, "rev", false);
    a.animateBackground = AttrBool(bld, "animBg", false);
  }
  for (const auto& [spid, build] : seen) {
    auto it = byId.find(spid);
    if (it == byId.end() || listed.count(spid)) continue;
    const ShapeModel& shape = *it->second;
    AnimationModel& a = it->second->animation;
    a.animateBackground = build.whole && shape.textFrame && !shape.textFrame->Text().empty();
    if (build.paragraphs.empty()) continue;
    a.textLevelEffect = 1;  // ppAnimateByFirstLevel
    a.animateTextInReverse = build.paragraphs.size() > 1 && build.paragraphs.front() > build.paragraphs.back();
  }
}

// Entrance effects of the timing tree as the old animation settings: the
// shape is animated, with an effect number for the presets the old model
// knows, an order by appearance, on a click or after a time (the effect's
// own delay, in seconds), its text by letter or word (the effect's
// iterate), its sound, what becomes of it afterwards, and how its text is
// built. A shape's first effect gives its settings.
void ReadAnimations(const Node* slide, std::map<std::string, ShapePtr>& byId, const Theme& theme) {
  Node* timing = Child(slide, "timing");
  if (!timing) return;
  ReadPlaySettings(timing, byId);
  const std::map<const Node*, std::string> sounds = SoundsBeside(timing);
  std::map<std::string, TextBuild> builds;
  int32_t order = 0;
  for (Node* ctn : Descendants(timing, "cTn")) {
    if (AttrOr(ctn, "presetClass", "") != "entr") continue;
    auto number = [&](std::string_view attr) {
      const double v = AttrNumber(ctn, attr, 0);
      return v >= 0 && v <= 65535 ? static_cast<int>(v) : -1;  // no preset has such a number
    };
    const int preset = number("presetID"), sub = number("presetSubtype");
    auto target = TargetOf(ctn);
    if (!target) continue;
    auto it = byId.find(target->spid);
    if (it == byId.end()) continue;
    TextBuild& build = builds[target->spid];
    if (target->paragraph) build.paragraphs.push_back(*target->paragraph);
    else build.whole = true;
    AnimationModel& a = it->second->animation;
    if (a.animate) continue;
    a.animate = true;
    a.animationOrder = ++order;
    a.advanceMode = AttrOr(ctn, "nodeType", "clickEffect") == "clickEffect" ? 1 : 2;
    for (Node* cond : Children(Child(ctn, "stCondLst"), "cond")) {
      const double delay = AttrNumber(cond, "delay", -1);  // "indefinite" is no time
      if (delay >= 0 && delay <= 86400000) {
        a.advanceTime = delay / 1000;
        break;
      }
    }
    if (Node* iterate = Child(ctn, "iterate")) {
      const std::string unit = AttrOr(iterate, "type", "el");
      a.textUnitEffect = unit == "lt" ? 2 : unit == "wd" ? 1 : 0;  // ppAnimateByCharacter, ppAnimateByWord
    }
    a.soundName = Gbk(SoundOf(ctn, sounds));
    double lengthMs = 0;  // the longest step of the effect
    for (Node* step : Descendants(ctn, "cTn")) lengthMs = std::max(lengthMs, AttrNumber(step, "dur", 0));
    a.entryEffect = EntranceEffect(preset, sub, lengthMs);
  }
  ReadAfterEffects(timing, byId, theme);
  ReadBuilds(timing, builds, byId);
}

int32_t LayoutNumber(const std::string& type) {
  static const std::map<std::string, int32_t> m = {
      {"title", 1}, {"obj", 2}, {"tx", 2}, {"twoObj", 3}, {"twoColTx", 3}, {"tbl", 4}, {"txAndChart", 5},
      {"chartAndTx", 6}, {"orgChart", 7}, {"chart", 8}, {"txAndClipArt", 9}, {"clipArtAndTx", 10},
      {"titleOnly", 11}, {"blank", 12}, {"txAndObj", 13}, {"objAndTx", 14}, {"objOnly", 16}, {"obj", 16},
      {"txOverObj", 19}, {"fourObj", 24}, {"vertTx", 25}, {"secHead", 33}, {"twoTxTwoObj", 29}, {"cust", 32}};
  auto it = m.find(type);
  return it == m.end() ? 2 : it->second;
}

class Reader {
 public:
  Reader(const Package& package, std::string* error) : package_(package), error_(error) {}

  std::optional<PresentationModel> Read() {
    std::string main = package_.RelatedPart("", "officeDocument");
    if (main.empty()) main = "ppt/presentation.xml";
    auto pres = Parse(main);
    if (!pres) return std::nullopt;
    Node* root = pres->Root();
    auto rels = package_.Relationships(main);
    theme_ = DefaultTheme();
    PageSetupModel& ps = model_.pageSetup;
    if (Node* sz = Child(root, "sldSz")) {
      ps.slideWidth = Points(sz, "cx", 720);
      ps.slideHeight = Points(sz, "cy", 540);
      static const std::map<std::string, int32_t> sizes = {
          {"screen4x3", 1}, {"letter", 2}, {"A4", 3}, {"35mm", 4}, {"overhead", 5}, {"banner", 6},
          {"custom", 7}, {"ledger", 10}, {"A3", 9}, {"B4ISO", 11}, {"B5ISO", 12}, {"screen16x9", 15},
          {"screen16x10", 16}};
      auto it = sizes.find(AttrOr(sz, "type", "custom"));
      ps.slideSize = it == sizes.end() ? 7 : it->second;
      // msoOrientationHorizontal (1) is landscape, msoOrientationVertical (2) portrait.
      ps.slideOrientation = ps.slideWidth >= ps.slideHeight ? 1 : 2;
    }
    if (Node* notes = Child(root, "notesSz")) ps.notesOrientation = Points(notes, "cx") > Points(notes, "cy") ? 1 : 2;
    ps.firstSlideNumber = static_cast<int32_t>(AttrNumber(root, "firstSlideNum", 1));
    for (Node* m : Children(Child(root, "sldMasterIdLst"), "sldMasterId")) {
      auto rel = rels.find(RelId(m));
      if (rel == rels.end() || rel->second.external || !package_.Has(rel->second.target)) continue;
      ReadMaster(rel->second.target);
      break;
    }
    model_.templateName = TemplateName();
    for (Node* s : Children(Child(root, "sldIdLst"), "sldId")) {
      auto rel = rels.find(RelId(s));
      if (rel == rels.end() || rel->second.external) return Fail("the presentation names a slide it does not contain");
      SlideModel slide;
      slide.slideId = static_cast<int32_t>(AttrNumber(s, "id", 256));
      if (!ReadSlide(rel->second.target, slide)) return std::nullopt;
      model_.slides.push_back(std::move(slide));
    }
    SlideShowSettingsModel& show = model_.slideShowSettings;
    show.endingSlide = static_cast<int32_t>(model_.slides.size());
    for (const auto& [id, rel] : rels) {
      if (rel.type != "presProps" || rel.external || !package_.Has(rel.target)) continue;
      auto props = Parse(rel.target);
      if (!props) return std::nullopt;
      if (Node* showPr = Child(props->Root(), "showPr")) {
        show.loopUntilStopped = AttrBool(showPr, "loop", false);
        show.showWithNarration = AttrBool(showPr, "showNarration", false);
        show.showWithAnimation = AttrBool(showPr, "showAnimation", true);
        show.showType = Child(showPr, "browse") ? 2 : Child(showPr, "kiosk") ? 3 : 1;
        if (Node* range = Child(showPr, "sldRg")) {
          show.rangeType = 2;  // ppShowSlideRange
          show.startingSlide = static_cast<int32_t>(AttrNumber(range, "st", 1));
          show.endingSlide = static_cast<int32_t>(AttrNumber(range, "end", show.endingSlide));
        }
        if (Child(showPr, "custShow")) show.rangeType = 3;
      }
    }
    return std::move(model_);
  }

 private:
  std::nullopt_t Fail(const std::string& why) {
    if (error_ && error_->empty()) *error_ = why;
    return std::nullopt;
  }

  std::unique_ptr<XmlDocument> Parse(const std::string& part) { return ParsePart(package_, part, error_); }

  void KeepMedia(const std::map<std::string, Relationship>& rels) {
    for (const auto& [id, rel] : rels) {
      if (rel.external || (rel.type != "image" && rel.type != "media" && rel.type != "audio" && rel.type != "video"))
        continue;
      bool known = false;
      for (const auto& m : model_.media) known = known || m.first == rel.target;
      if (known || !package_.Has(rel.target)) continue;
      if (auto bytes = package_.Read(rel.target, nullptr)) model_.media.emplace_back(rel.target, std::move(*bytes));
    }
  }

  // The design template's name as the application reports it: the stem of
  // the template the file names (docProps/app.xml), else the name of the
  // master's theme; "" when neither says.
  std::string TemplateName() {
    std::string name;
    const std::string app = package_.RelatedPart("", "extended-properties");
    if (!app.empty() && package_.Has(app)) {
      std::string ignored;
      if (auto props = ParsePart(package_, app, &ignored)) name = Text(Child(props->Root(), "Template"));
    }
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    if (name.empty()) name = themeName_;
    return Gbk(name);
  }

  void ReadMaster(const std::string& part) {
    auto doc = Parse(part);
    if (!doc) return;
    Context c{&package_, part, package_.Relationships(part), theme_};
    for (const auto& [id, rel] : c.rels)
      if (rel.type == "theme" && !rel.external && package_.Has(rel.target))
        if (auto theme = Parse(rel.target)) {
          theme_ = c.theme = ReadTheme(theme->Root());
          themeName_ = AttrOr(theme->Root(), "name", "");
        }
    Node* cSld = Child(doc->Root(), "cSld");
    std::map<std::string, ShapePtr> byId;
    model_.master.shapes = ReadShapeTree(Child(cSld, "spTree"), c, byId);
    if (auto fill = ReadFill(Path(cSld, "bg/bgPr"), theme_, &c.rels)) model_.master.background = *fill;
    else model_.master.background.visible = true, model_.master.background.foreColor.rgb = 16777215;
    ReadHeadersFooters(model_.master.shapes, doc->Root(), model_.master.headersFooters);
  }

  // Header and footer placeholders: visible when the slide has them.
  static void ReadHeadersFooters(const std::vector<ShapePtr>& shapes, const Node* root, HeadersFootersModel& hf) {
    for (const ShapePtr& s : shapes) {
      if (s->type != msoPlaceholder) continue;
      HeaderFooterModel* target = s->placeholderType == 16 ? &hf.dateAndTime
                                  : s->placeholderType == 13 ? &hf.slideNumber
                                  : s->placeholderType == 15 ? &hf.footer
                                  : s->placeholderType == 14 ? &hf.header
                                                             : nullptr;
      if (!target) continue;
      target->visible = true;
      if (s->textFrame) target->text = s->textFrame->Text();
    }
    if (Node* flags = Child(root, "hf")) {
      hf.dateAndTime.visible = hf.dateAndTime.visible && AttrBool(flags, "dt", true);
      hf.slideNumber.visible = hf.slideNumber.visible && AttrBool(flags, "sldNum", true);
      hf.footer.visible = hf.footer.visible && AttrBool(flags, "ftr", true);
      hf.header.visible = hf.header.visible && AttrBool(flags, "hdr", true);
    }
  }

  bool ReadSlide(const std::string& part, SlideModel& slide) {
    auto doc = Parse(part);
    if (!doc) return false;
    Node* root = doc->Root();
    Context c{&package_, part, package_.Relationships(part), theme_};
    KeepMedia(c.rels);
    Node* cSld = Child(root, "cSld");
    slide.name = Gbk(AttrOr(cSld, "name", ""));
    // Unnamed slides are named as the application names new ones.
    if (slide.name.empty()) slide.name = "Slide" + std::to_string(model_.slides.size() + 1);
    slide.displayMasterShapes = AttrBool(root, "showMasterSp", true);
    std::map<std::string, ShapePtr> byId;
    slide.shapes = ReadShapeTree(Child(cSld, "spTree"), c, byId);
    if (auto fill = ReadFill(Path(cSld, "bg/bgPr"), theme_, &c.rels)) {
      slide.background = *fill;
      slide.followMasterBackground = false;
    } else {
      slide.background = model_.master.background;
    }
    slide.transition = ReadTransition(root);
    ReadAnimations(root, byId, c.theme);
    for (const auto& [id, rel] : c.rels)
      if (rel.type == "slideLayout" && !rel.external && package_.Has(rel.target))
        if (auto layout = Parse(rel.target)) slide.layout = LayoutNumber(AttrOr(layout->Root(), "type", "obj"));
    slide.headersFooters = model_.master.headersFooters;
    HeadersFootersModel own;
    ReadHeadersFooters(slide.shapes, root, own);
    for (auto [mine, master] : {std::pair{&own.dateAndTime, &slide.headersFooters.dateAndTime},
                                std::pair{&own.slideNumber, &slide.headersFooters.slideNumber},
                                std::pair{&own.footer, &slide.headersFooters.footer},
                                std::pair{&own.header, &slide.headersFooters.header}})
      *master = *mine;
    int32_t steps = 1;
    for (const ShapePtr& s : slide.shapes) steps += s->animation.animate && s->animation.advanceMode == 1 ? 1 : 0;
    slide.printSteps = steps;
    return true;
  }

  const Package& package_;
  std::string* error_;
  PresentationModel model_;
  Theme theme_;
  std::string themeName_;
};

}  // namespace

std::optional<PresentationModel> LoadPptx(std::string_view bytes, std::string* error) {
  return ooxml::LoadPackage<PresentationModel, Reader>(bytes, "cannot read the presentation", error);
}

}  // namespace platform::automation::powerpoint
