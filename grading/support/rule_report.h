// The per-rule report file pto.txt in the answer folder.
//
// One line per evaluated rule line: its index in the rule section counted
// from 0, TAB, its score ("%lf"), TAB, its error code, LF. The file is
// appended to, never truncated, so it keeps the runs of every grading of the
// folder.
#pragma once

#include <string>
#include <string_view>

namespace grading {

constexpr int kRuleReportAttempts = 5;
constexpr unsigned kRuleReportPauseMs = 100;

// "%d\t%lf\t%d\n" (the score printed with halves away from zero).
std::string FormatRuleReportLine(int index, double score, int code);

// The path of pto.txt in the folder (a "\" added when the folder lacks one).
std::string RuleReportPath(std::string_view answerFolder);

// Appends text to the folder's pto.txt, creating it when missing. An open
// that fails (the file held without sharing by another process, a missing
// folder) is retried after 100 ms, five attempts in all; after the last one
// the text is dropped after one more pause. False when it was dropped.
bool AppendRuleReport(std::string_view answerFolder, std::string_view text);

}  // namespace grading
