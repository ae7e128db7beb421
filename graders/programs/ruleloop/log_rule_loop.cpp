/*
 * Supplies the fixed frame settings that CLogRuleGrader hands to its base on construction.
 */
#include "graders/programs/ruleloop/log_rule_loop.h"

namespace ruleloop {

grading::GraderFrameOptions LogGraderOptions() {
  grading::GraderFrameOptions options;
  options.groups.groups = grading::kAllGroups;
  options.groups.restartingGroups = grading::kGroupOr | grading::kGroupNot;
  options.groups.knowledgePoints = false;
  options.groups.capKeywords = true;
  options.groups.groupErrorMessages = true;
  // Totals may pass 1.0: 25 marks give 2.5.
  options.groups.capAtOne = false;
  options.groups.pairingErrors = true;
  options.writeRuleReport = false;
  options.scriptMode = 1;
  return options;
}

}  // namespace ruleloop
