// The units of a picture simulation and what happens on them, as logic
// without windows: building the units from the description, the hit tests
// of the five gestures, the text-box transitions and the logging of an
// action into the simulation log.
//
// Coordinates are in 1/10000 of the client area's width (x) and height (y);
// region bounds are inclusive and the first region of a list that contains
// the point wins. The dialog hands in the live texts of its twenty boxes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulation/picture/simul_description.h"

namespace pontrax {

struct CSimulRegion {
  int top = 0, left = 0, right = 0, bottom = 0;
  std::string target;  // at most 259 bytes
  std::string log;     // at most 99 bytes
  bool Contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

struct CBoxSlot {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  bool active = false;
};

struct CSimulTransition {
  std::array<std::optional<std::string>, 10> expected;
  std::optional<std::string> target;
  bool caseInsensitive = false;
  bool trim = true;
  std::optional<std::string> log;
};

struct CSimulUnit {
  std::string name;
  std::string pictureFile;
  std::array<CBoxSlot, 10> textBoxes;
  std::array<CBoxSlot, 10> ipBoxes;
  std::vector<CSimulRegion> click, rightClick, move, dragStart, dragEnd, doubleClick;
  std::vector<CSimulTransition> transitions;
  bool logTextBoxes = false, logIpBoxes = false;
  bool rememberTextBoxes = false, rememberIpBoxes = false;
  bool showInfo = false;
};

// What the twenty boxes show now (box n at index n - 1).
struct LiveBoxes {
  std::array<std::string, 10> text;
  std::array<std::string, 10> ip;
};

enum class Gesture { kClick, kRightClick, kDoubleClick, kMove, kDrag };

std::vector<CSimulUnit> BuildUnits(CSimulDescription& description);
CSimulUnit* FindUnit(std::vector<CSimulUnit>& units, std::string_view name);

// The region hit by the gesture (a drag: press point in start entry i and
// release point in end entry i), after logging its text; nullopt when none.
std::optional<std::string> HitTest(CSimulUnit& unit, Gesture gesture, int x, int y, int x2, int y2,
                                   const LiveBoxes& boxes, CSimulDescription& description);
// The target of the first matching transition that has one, after logging.
std::optional<std::string> MatchTransition(CSimulUnit& unit, const LiveBoxes& boxes, CSimulDescription& description);
// Remembers the boxes when the unit asks for it, then (for a non-empty
// text) appends the action and the box records to the log, under the
// question tag. A log that cannot be opened loses the action.
void LogAction(CSimulUnit& unit, std::string_view text, CSimulDescription& description, const LiveBoxes& boxes);

}  // namespace pontrax
