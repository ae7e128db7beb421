// "MarkIcon": a table of property rows tested in order per argument.
#include <cstring>

#include "foundation/text/number_format.h"
#include "graders/media/nuvrek/aw_checks.h"
#include "graders/media/nuvrek/aw_item_values.h"
#include "platform/text/text.h"

namespace nuvrek {
namespace {

// Scores one icon of the exported piece against the arguments of a rule word. MarkIconProperties
// looks up an argument's row in kRows by name, reads the icon attribute the row names and lets the
// row's Kind decide the comparison. IconCheck carries results on to later arguments, so the rule
// must give positioning before its coordinates, timing before the timed limit and motion type
// before direction. The direction row names no attribute; ComputeMotionDirection works it out from
// the geometry.
enum class Kind { kText, kYesNo, kNumber, kCategory, kTransition, kPosition, kCoordinate, kObject, kTiming,
                  kTimedLimit, kMotionType, kDirection };

// Positioning flags that let a coordinate row be compared.
constexpr unsigned kOnScreen = 1, kOnPath = 2, kInArea = 4;

// Ties a rule argument's name to the icon attribute it tests. With stripHash the attribute is
// compared without its '#', so the rule gives the bare word.
struct Row {
  const char* name;
  const char* attribute;
  bool stripHash;
  Kind kind;
  unsigned positions = 0;  // kCoordinate: the flags that allow it
};

// Rows may share an attribute: AWTimeLimit serves 时限, compared at once, and 定时时限, compared only
// after a timing match. The flags of a coordinate row list the positionings under which it can
// score: with onPath matched, 基点X can and 基点Y cannot.
const Row kRows[] = {
    {"快捷键", "AWHotKey", false, Kind::kText},
    {"激活条件", "AWActiveIf", false, Kind::kText},
    {"响应范围永久", "AWPerpetual", false, Kind::kYesNo},
    {"擦除", "AWEraseWhen", true, Kind::kText},
    {"分支", "AWIntBranching", true, Kind::kText},
    {"按钮图案", "ButtonModel", false, Kind::kText},
    {"特效分类", "AWIconTransition", false, Kind::kCategory},
    {"擦除特效分类", "AWEraseTransition", false, Kind::kCategory},
    {"特效", "AWIconTransition", false, Kind::kTransition},
    {"擦除特效", "AWEraseTransition", false, Kind::kTransition},
    {"特效周期", "AWDisplayDuration", false, Kind::kText},
    {"特效平滑", "AWDisplaySmoothness", false, Kind::kText},
    {"特效影响", "AWAffectedArea", true, Kind::kText},
    {"位置", "AWPositioning", true, Kind::kPosition},
    {"活动", "AWMovable", true, Kind::kText},
    {"基点X", "AWBaseX", false, Kind::kCoordinate, kOnPath | kInArea},
    {"基点Y", "AWBaseY", false, Kind::kCoordinate, kInArea},
    {"初点X", "AWInitialX", false, Kind::kCoordinate, kOnScreen | kOnPath | kInArea},
    {"初点Y", "AWInitialY", false, Kind::kCoordinate, kOnScreen | kInArea},
    {"终点X", "AWEndX", false, Kind::kCoordinate, kOnPath | kInArea},
    {"终点Y", "AWEndY", false, Kind::kCoordinate, kInArea},
    {"擦除以前的内容", "AWErasePrevious", false, Kind::kYesNo},
    {"防止自动擦除", "AWPreventErase", false, Kind::kYesNo},
    {"更新显示变量", "AWUpdateVars", false, Kind::kYesNo},
    {"鼠标指针", "AWCursorIndex", false, Kind::kText},
    {"非激活状态下隐藏", "AWButtonHide", false, Kind::kYesNo},
    {"匹配", "AWMatch", true, Kind::kText},
    {"匹配时加亮", "AWHighlightOnMatch", false, Kind::kYesNo},
    {"匹配标记", "AWMarkOnMatch", false, Kind::kYesNo},
    {"目标对象", "AWTargetObject", false, Kind::kObject},
    {"允许任何对象", "AWTargetAnyObject", false, Kind::kYesNo},
    {"放下", "AWTargetDrop", true, Kind::kText},
    {"条件", "AWCondition", false, Kind::kText},
    {"自动", "AWAutoMatch", true, Kind::kText},
    {"最大限制", "AWMaxTries", false, Kind::kText},
    {"时限", "AWTimeLimit", false, Kind::kNumber},
    {"定时时限", "AWTimeLimit", false, Kind::kTimedLimit},
    {"中断", "AWInterruption", true, Kind::kText},
    {"显示剩余时间", "AWShowTimeRemaining", false, Kind::kYesNo},
    {"显示倒计时", "AWShowCountdown", false, Kind::kYesNo},
    {"每次输入重新计时", "AWTimeansRestart", false, Kind::kYesNo},
    {"在退出前中止", "AWPauseBeforeExit", false, Kind::kYesNo},
    {"单击鼠标", "AWWaitClick", false, Kind::kYesNo},
    {"按任意键", "AWWaitKeypress", false, Kind::kYesNo},
    {"显示按钮", "AWShowWaitButton", false, Kind::kYesNo},
    {"定时", "AWMotionTiming", true, Kind::kTiming},
    {"执行方式", "AWTiming", true, Kind::kText},
    {"远端范围", "AWMotionBeyondRange", true, Kind::kText},
    {"移动类型", "AWMotionType", true, Kind::kMotionType},
    {"拖动对象", "AWMotionObject", false, Kind::kObject},
    {"方向", "", false, Kind::kDirection},
};

// The state one check keeps across its arguments.
struct IconCheck {
  int satisfied = 0;
  // Starts at the argument count and shrinks for arguments that only set a condition or share a
  // point with another.
  int denominator = 0;
  // A category and a transition earn one point between them, given when the second of the two
  // matches, in either order.
  bool categoryMatched = false, transitionMatched = false;
  bool categoryPresent = false, transitionPresent = false;
  bool timingMatched = false;
  // Set only by a position argument that matched; while it is 0, coordinate rows fail.
  unsigned positions = 0;
  // The value the rule gives, kept whether or not the icon's attribute matches it.
  std::string motionType;
};

// Whether value occurs in text after its first character.
bool OccursAfterStart(const std::string& text, const std::string& value) {
  return !text.empty() && text.find(value, 1) != std::string::npos;
}

double Number(const std::string& s) { return foundation::ParseDouble(s); }

// Drops the five-character head and the one-character end.
std::string Body(const std::string& s) { return s.size() > 6 ? s.substr(5, s.size() - 6) : std::string(); }

}  // namespace

void SplitFields(const std::string& text, std::string fields[4]) {
  for (int i = 0; i < 4; ++i) fields[i].clear();
  if (text.empty()) return;
  std::string rest = text;
  for (int i = 0; i < 4; ++i) {
    // Without a ",", the field is empty and the rest stays whole for the
    // next one ("abc" gives "", "abc").
    const size_t comma = rest.find(',');
    fields[i] = comma == std::string::npos ? std::string() : rest.substr(0, comma);
    if (comma != std::string::npos) rest = rest.substr(comma + 1);
    // With no comma left, the remainder is the next field: "1,2" fills the first two and leaves
    // the others empty. A fifth part is dropped.
    if (rest.find(',') == std::string::npos) {
      if (i + 1 < 4) fields[i + 1] = rest;
      return;
    }
  }
}

// Tells on which side of the moved object's centre the motion's target lies: 左 or 右, then 下 or 上,
// with an axis left out when it is level. The result is "" when the grid points, the object or its
// subicon cannot be found.
std::string ComputeMotionDirection(const CXmlNode& root, const CXmlNode& icon) {
  const std::string grid = GetAttributeByName(icon, "AWPositionGridPoints");
  if (grid.empty()) return "";
  const std::string destX = GetAttributeByName(icon, "AWDestX");
  const std::string endX = GetAttributeByName(icon, "AWEndX");
  const std::string objectId = GetAttributeByName(icon, "AWMotionObject");
  CXmlNode object;
  if (!FindIconById(CXmlNode(root.SelectSingleNode("icons")), objectId, &object)) return "";
  CXmlNode sub;
  // Only the first subicon's rect stands for the object's place.
  for (media::XmlNodeRef c : object.GetChildren()) {
    if (CXmlNode(c).GetName() == "subicon") {
      sub.Attach(c);
      break;
    }
  }
  if (!sub.IsValid()) return "";
  const std::string rect = Body(GetAttributeByName(sub, "rect"));
  const std::string points = Body(grid);
  const double d = Number(destX), e = Number(endX);
  // How far along the line between the two grid points the target lies: AWDestX 50 with AWEndX 100
  // gives 0.5. A destination at or past the end, or an end of "0", takes the whole way.
  const double ratio = (d < e && endX != "0") ? d / e : 1.0;
  std::string b[4], a[4];
  SplitFields(rect, b);
  SplitFields(points, a);
  // Points 0,0,200,100 at ratio 0.5 give (100, 50). A rect of 10,10,50,30 has its centre at (30,
  // 20), so the answer is 右下.
  const double x = Number(a[0]) + (Number(a[2]) - Number(a[0])) * ratio;
  const double y = Number(a[1]) + (Number(a[3]) - Number(a[1])) * ratio;
  const double cx = (Number(b[0]) + Number(b[2])) * 0.5, cy = (Number(b[1]) + Number(b[3])) * 0.5;
  const bool left = x < cx, right = x > cx, down = y > cy, up = y < cy;
  const char* vertical = down ? "下" : up ? "上" : "";
  if (left) return std::string("左") + vertical;
  if (right) return std::string("右") + vertical;
  return vertical;
}

// Returns the satisfied share of the arguments that count, or 1.0 for a rule word without
// arguments. An argument with an unknown name scores nothing but stays in the denominator, so it
// lowers the result.
double MarkIconProperties(const CheckContext& c, const CXmlNode& icon) {
  const int n = c.line.GetArgumentCount(c.word);
  if (n < 1) return 1.0;
  IconCheck s;
  s.denominator = n;
  const CXmlNode icons(c.root.SelectSingleNode("icons"));
  for (int i = 1; i <= n; ++i) {
    // The try is inside the loop so that an argument that throws fails alone and the ones after it
    // are still marked.
    try {
      const foundation::CRuleScriptToken* arg = c.line.GetArgument(c.word, i);
      if (!arg) continue;
      CQbxMarkRuleItemValue plain;
      CYesNoItemValue yesNo;
      plain.SetItem(arg->GetRawText().c_str());
      yesNo.SetItem(arg->GetRawText().c_str());
      const Row* row = nullptr;
      for (const Row& r : kRows)
        if (arg->IsNameOneOf(r.name)) {
          row = &r;
          break;
        }
      if (!row) continue;
      const std::string value = arg->GetValue();
      auto read = [&] {
        const std::string v = GetAttributeByName(icon, row->attribute);
        return row->stripHash ? Without(v, '#') : v;
      };
      // An empty attribute fails before the rule's comparison is asked, here and in number.
      auto text = [&](const std::string& v) { return !v.empty() && plain.Compare(v.c_str()); };
      auto number = [&](CQbxMarkRuleItemValue& item, const std::string& v) {
        return !v.empty() && item.Compare(static_cast<int32_t>(foundation::ParseLong(v)));
      };
      bool ok = false;
      switch (row->kind) {
        case Kind::kText: ok = text(read()); break;
        case Kind::kYesNo: ok = number(yesNo, read()); break;
        case Kind::kNumber: ok = number(plain, read()); break;
        case Kind::kTimedLimit: ok = s.timingMatched && number(plain, read()); break;
        case Kind::kCategory: {
          s.categoryPresent = true;
          if (OccursAfterStart(read(), value)) {
            s.categoryMatched = true;
            ok = s.transitionMatched;
          }
          break;
        }
        case Kind::kTransition: {
          s.transitionPresent = true;
          if (OccursAfterStart(read(), value)) {
            s.transitionMatched = true;
            ok = s.categoryMatched;
          }
          break;
        }
        case Kind::kPosition: {
          const std::string v = read();
          ok = text(v);
          if (ok) {
            if (platform::text::EqualsNoCase(v, "onScreen")) s.positions |= kOnScreen;
            if (platform::text::EqualsNoCase(v, "onPath")) s.positions |= kOnPath;
            if (platform::text::EqualsNoCase(v, "inArea")) s.positions |= kInArea;
          }
          break;
        }
        // Without an earlier matching position argument the coordinate fails, yet it still counts
        // in the denominator.
        case Kind::kCoordinate: ok = (s.positions & row->positions) != 0 && text(read()); break;
        case Kind::kObject: {
          const std::string id = read();
          ok = !id.empty() && CheckObjectTitle(icons, id, value);
          break;
        }
        case Kind::kTiming:
          // Timing is a condition and not a point: it leaves the denominator whether it matches or
          // not.
          --s.denominator;
          if (text(read())) s.timingMatched = true;
          break;
        case Kind::kMotionType:
          s.motionType = value;
          ok = text(read());
          break;
        case Kind::kDirection:
          // The rule itself must have named this motion type in an earlier argument. Part of the
          // direction is enough: 右 is found in 右下.
          ok = s.motionType == "directToLine" &&
               ComputeMotionDirection(c.root, icon).find(value) != std::string::npos;
          break;
      }
      if (ok) ++s.satisfied;
    } catch (...) {
      // the argument is passed over
    }
  }
  // A matching category and transition plus a failing text give 1 of 2, so 0.5. A category without
  // a transition keeps its place in the denominator and cannot score.
  if (s.categoryPresent && s.transitionPresent) --s.denominator;
  // The denominator reaches 0 when the rule holds only timing arguments.
  return s.denominator > 0 ? static_cast<double>(s.satisfied) / s.denominator : 0.0;
}

}  // namespace nuvrek
