// Fuzz target: the simulation description (SimRule.DAT). The input is the
// rule text; it is parsed, its units are built with their regions, boxes
// and transitions, and it is graded against an empty log.
#include <cstdint>
#include <string>

#include "simulation/picture/simul_description.h"
#include "simulation/picture/simul_unit.h"
#include "simulation/picture/simulation_marking.h"
#include "tests/fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(velmora::fuzz::AsText(data, size));
  pontrax::CSimulDescription description;
  description.logPath = "D:\\rule\\SimRun.DAT";
  if (!description.Parse(text.c_str())) {
    if (description.error().empty()) __builtin_trap();
    return 0;
  }
  std::vector<pontrax::CSimulUnit> units = pontrax::BuildUnits(description);
  pontrax::LiveBoxes boxes;
  for (pontrax::CSimulUnit& unit : units) {
    pontrax::HitTest(unit, pontrax::Gesture::kClick, 5000, 5000, 0, 0, boxes, description);
    pontrax::MatchTransition(unit, boxes, description);
  }
  velmora::fuzz::RemoveFile(velmora::fuzz::Drive('D') / "rule");
  pontrax::MarkSimulationLog(text.c_str(), "D:\\rule\\SimRun.DAT");
  return 0;
}
