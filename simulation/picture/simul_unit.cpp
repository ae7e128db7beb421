/*
 * Turns the parsed rule tree into a flat list of units, then answers gestures and text changes
 * from that list. HitTest and MatchTransition look for the first region or transition that fits,
 * pass its text to LogAction and return the name of the unit to show next, which the caller looks
 * up with FindUnit. LogAction also writes live box texts back into the unit, so a unit carries
 * what was typed from one visit to the next. The description must have its examFolder before
 * BuildUnits runs and its logPath before the first action.
 */
#include "simulation/picture/simul_unit.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text/text.h"
#include "simulation/picture/expression.h"
#include "simulation/picture/qb_log_file.h"
#include "simulation/picture/sim_text.h"

namespace pontrax {

namespace {

using platform::text::EqualsNoCase;

// A missing attribute and an empty one both come back as an empty string. For a region that means
// 0,0,0,0, for a box number 0.
std::string Attr(const CSimulNode* node, const char* name) {
  const std::string* v = node->GetAttribute(name);
  return v ? *v : std::string();
}

CSimulRegion MakeRegion(const CSimulNode* block, const char* regionName, bool withTexts) {
  CSimulRegion r;
  // ParseRegion returns left, top, right, bottom, while CSimulRegion declares top first, so the
  // fields are set by name and not by position.
  const std::array<int, 4> box = ParseRegion(Attr(block, regionName));
  r.left = box[0];
  r.top = box[1];
  r.right = box[2];
  r.bottom = box[3];
  // The end region of a drag is built without texts, because target and log belong to the start
  // region made from the same block.
  if (withTexts) {
    r.target = CutGbk(Attr(block, "目标名称"), 259);
    r.log = CutGbk(Attr(block, "执行记录"), 99);
  }
  return r;
}

void AddBoxes(const CSimulNode* unitNode, const char* kind, std::array<CBoxSlot, 10>& slots, size_t maxText) {
  for (const CSimulNode* block : unitNode->Children(kind)) {
    const int n = std::atoi(Attr(block, "序号").c_str());
    // atoi gives 0 for a missing or non-numeric number, so such a block is dropped along with
    // those above 10. Number 1 goes to index 0. When two blocks share a number, the later one
    // replaces the earlier.
    if (n < 1 || n > 10) continue;
    CBoxSlot& slot = slots[static_cast<size_t>(n - 1)];
    const std::array<int, 4> box = ParseRegion(Attr(block, "区域"));
    slot.left = box[0];
    slot.top = box[1];
    slot.right = box[2];
    slot.bottom = box[3];
    slot.text = CutGbk(Attr(block, "初值"), maxText);
    // Only slots that a block has filled become active. LogAction neither remembers nor logs the
    // others.
    slot.active = true;
  }
}

// Both sides of a comparison must pass through here with the same flags, otherwise equal texts can
// differ.
std::string Comparable(std::string_view text, bool caseInsensitive, bool trim) {
  std::string t(trim ? TrimSpaceTab(text) : text);
  return caseInsensitive ? platform::text::UpperAscii(t) : t;
}

}  // namespace

std::vector<CSimulUnit> BuildUnits(CSimulDescription& description) {
  std::vector<CSimulUnit> units;
  CSimulNode* processing = description.FindNode("试题描述.图像处理");
  // Without the 图像处理 block the list is empty, which is no error here.
  if (!processing) return units;
  for (const CSimulNode* node : processing->Children("图像处理单元")) {
    // The reference holds until the next emplace_back may move the vector, so it must not be kept
    // beyond this pass of the loop.
    CSimulUnit& u = units.emplace_back();
    // Attributes are applied in text order, so the last of several with the same name wins.
    // GetAttribute with its default index takes the first.
    for (const auto& [key, value] : node->attributes) {
      const std::string_view k = TrimWhite(key);
      if (EqualsNoCase(k, "名称")) {
        u.name = CutGbk(value, 259);
      } else if (EqualsNoCase(k, "图像文件")) {
        // The path is fixed here, so a later change of examFolder has no effect on it.
        // "D:\KS\0001\NET" and "desk.png" give "D:\KS\0001\NET\desk.png".
        u.pictureFile = description.examFolder.empty() ? value : description.examFolder + "\\" + value;
      } else if (EqualsNoCase(k, "记录文本框数据")) {
        u.logTextBoxes = IsTrueValue(value);
      } else if (EqualsNoCase(k, "记录IP地址框数据")) {
        u.logIpBoxes = IsTrueValue(value);
      } else if (EqualsNoCase(k, "记忆文本框数据")) {
        u.rememberTextBoxes = IsTrueValue(value);
      } else if (EqualsNoCase(k, "记忆IP地址框数据")) {
        u.rememberIpBoxes = IsTrueValue(value);
      } else if (EqualsNoCase(k, "显示信息框")) {
        u.showInfo = IsTrueValue(value);
      }
    }
    for (const CSimulNode* b : node->Children("鼠标右击")) u.rightClick.push_back(MakeRegion(b, "区域", true));
    for (const CSimulNode* b : node->Children("鼠标单击")) u.click.push_back(MakeRegion(b, "区域", true));
    for (const CSimulNode* b : node->Children("鼠标移动")) u.move.push_back(MakeRegion(b, "区域", true));
    for (const CSimulNode* b : node->Children("鼠标拖动")) {
      // Start and end are pushed together, so entry i of both lists comes from the same block.
      // HitTest pairs them by that index.
      u.dragStart.push_back(MakeRegion(b, "开始区域", true));
      u.dragEnd.push_back(MakeRegion(b, "终止区域", false));
    }
    for (const CSimulNode* b : node->Children("鼠标双击")) u.doubleClick.push_back(MakeRegion(b, "区域", true));
    AddBoxes(node, "文本框", u.textBoxes, 511);
    AddBoxes(node, "IP地址框", u.ipBoxes, 31);
    const std::vector<CSimulNode*> tables = node->Children("条件转移表");
    if (!tables.empty()) {
      // Only the first table is read. Its entries share the block name 文本框 with the unit's boxes
      // but lie one level deeper, and Children sees direct children only, so the two don't mix.
      for (const CSimulNode* entry : tables.front()->Children("文本框")) {
        CSimulTransition& t = u.transitions.emplace_back();
        for (const auto& [key, value] : entry->attributes) {
          // An empty value leaves the optional unset. An empty expected text therefore means "any
          // text", not "the box must be empty", and an empty target disables the entry.
          if (value.empty()) continue;
          const std::string_view k = TrimWhite(key);
          if (EqualsNoCase(k, "目标名称")) {
            t.target = value;
          } else if (EqualsNoCase(k, "执行记录")) {
            t.log = value;
          } else if (EqualsNoCase(k, "大小写无关")) {
            t.caseInsensitive = IsSwitchOn(value);
          } else if (EqualsNoCase(k, "去掉空格")) {
            t.trim = IsSwitchOn(value);
          } else if (k.substr(0, 6) == "文本框") {
            // The prefix is three characters of two GBK bytes each, so the number starts at byte
            // 6: "文本框3" gives n = 3 and index 2. The match needs the literals to be compiled as
            // GBK.
            const int n = std::atoi(std::string(k.substr(6)).c_str());
            if (n >= 1 && n <= 10) t.expected[static_cast<size_t>(n - 1)] = value;
          }
        }
      }
    }
  }
  return units;
}

// The pointer leads into the vector and is valid only while the vector isn't resized. When names
// repeat, the first unit wins.
CSimulUnit* FindUnit(std::vector<CSimulUnit>& units, std::string_view name) {
  for (CSimulUnit& u : units)
    if (EqualsNoCase(u.name, name)) return &u;
  return nullptr;
}

std::optional<std::string> HitTest(CSimulUnit& unit, Gesture gesture, int x, int y, int x2, int y2,
                                   const LiveBoxes& boxes, CSimulDescription& description) {
  if (gesture == Gesture::kDrag) {
    for (size_t i = 0; i < unit.dragStart.size() && i < unit.dragEnd.size(); ++i) {
      // Both points must fall into the same pair. A press in pair 0 with a release in pair 1 is no
      // hit.
      if (unit.dragStart[i].Contains(x, y) && unit.dragEnd[i].Contains(x2, y2)) {
        const CSimulRegion hit = unit.dragStart[i];
        LogAction(unit, hit.log, description, boxes);
        // A region without a target still counts as a hit and returns an empty string, which
        // callers must tell apart from nullopt.
        return hit.target;
      }
    }
    return std::nullopt;
  }
  const std::vector<CSimulRegion>* list = nullptr;
  switch (gesture) {
    case Gesture::kClick: list = &unit.click; break;
    case Gesture::kRightClick: list = &unit.rightClick; break;
    case Gesture::kDoubleClick: list = &unit.doubleClick; break;
    case Gesture::kMove: list = &unit.move; break;
    case Gesture::kDrag: break;
  }
  // The list is set for all gestures that get here, since drags have returned above. A new gesture
  // needs a case in the switch, or this dereferences null.
  for (const CSimulRegion& r : *list) {
    if (r.Contains(x, y)) {
      const CSimulRegion hit = r;
      LogAction(unit, hit.log, description, boxes);
      return hit.target;
    }
  }
  return std::nullopt;
}

std::optional<std::string> MatchTransition(CSimulUnit& unit, const LiveBoxes& boxes, CSimulDescription& description) {
  for (const CSimulTransition& t : unit.transitions) {
    if (!t.target) continue;
    bool match = true;
    for (size_t n = 0; n < 10 && match; ++n) {
      // Boxes without an expected text are passed over, so an entry that has a target and no
      // expected texts matches at once.
      if (!t.expected[n]) continue;
      const std::string live = CutGbk(boxes.text[n], 2047);
      match = Comparable(live, t.caseInsensitive, t.trim) == Comparable(*t.expected[n], t.caseInsensitive, t.trim);
    }
    if (!match) continue;
    const std::string target = *t.target;
    // A transition without a log text still calls LogAction, because the boxes have to be
    // remembered before the caller switches units.
    LogAction(unit, t.log ? *t.log : std::string(), description, boxes);
    return target;
  }
  return std::nullopt;
}

void LogAction(CSimulUnit& unit, std::string_view text, CSimulDescription& description, const LiveBoxes& boxes) {
  const std::string logText(TrimSpaceTab(text));
  const CSimulNode* root = description.GetRoot();
  const std::string* tagValue = root ? root->GetAttribute("试题标记") : nullptr;
  const std::string tag = tagValue ? *tagValue : std::string();
  // Remembering comes before both early returns, so it happens for an empty text and for a log
  // that won't open. The texts are kept with their blanks, only cut to length.
  for (size_t n = 0; n < 10; ++n) {
    if (unit.rememberTextBoxes && unit.textBoxes[n].active) unit.textBoxes[n].text = CutGbk(boxes.text[n], 511);
    if (unit.rememberIpBoxes && unit.ipBoxes[n].active) unit.ipBoxes[n].text = CutGbk(boxes.ip[n], 31);
  }
  if (logText.empty()) return;
  CQbLogFile log;
  if (!log.Open(description.logPath.c_str(), false)) return;
  // The action's own record goes first, then the text boxes, then the IP boxes, each group in
  // number order.
  log.AppendText(tag.c_str(), logText.c_str());
  char number[8];
  for (size_t n = 0; n < 10; ++n) {
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(n + 1));
    // Box 1 holding "  HOST-a" under the action 输入主机名 gives "输入主机名_文本框01_HOST-a". Blanks are
    // trimmed for the record only.
    if (unit.logTextBoxes && unit.textBoxes[n].active)
      log.AppendText(tag.c_str(), (logText + "_文本框" + number + "_" + std::string(TrimWhite(boxes.text[n]))).c_str());
  }
  for (size_t n = 0; n < 10; ++n) {
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(n + 1));
    if (unit.logIpBoxes && unit.ipBoxes[n].active)
      log.AppendText(tag.c_str(), (logText + "_IP地址框" + number + "_" + std::string(TrimWhite(boxes.ip[n]))).c_str());
  }
  log.Close();
}

}  // namespace pontrax
