// Grading a simulation log against the description's grading block
// (试题描述.阅卷描述.文本): each text line "weight=expected action" adds its
// weight to the total, and to the score when some record of the log
// carries the question tag (试题标记) and, trimmed of spaces and tabs, the
// expected text (both compared without regard to case). Each line counts
// once; the order of the logged actions does not matter.
//
// Results: 0.0 for a rule text that is no description (no "##<试题描述"
// line), for a log that cannot be opened, for an empty grading block or a
// total of 0; 1.0 for a description without a grading block; otherwise
// score / total.
#pragma once

#include <string>

namespace pontrax {

// rule: the description text (not null). logPath: expanded already.
double MarkSimulationLog(const char* rule, const char* logPath);

// The rule text of a call: the text given, or rule.TXT of the current
// folder (message box "Open <Rule.TXT> Error !" and false when missing).
bool RuleTextOf(const char* rule, std::string* text);

}  // namespace pontrax
