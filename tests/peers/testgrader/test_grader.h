// TestGrader: a plug-in grader built on the grader frame whose line results
// are written in the rule text itself, so that tests of the frame and of
// the dispatcher can stand it in for any plug-in grader.
//
// Library: libTestGrader.so in the program folder ("TestGrader.dll").
// Exports (plain C, the frame's behaviour: caller key, section D, rule
// groups, knowledge points, pto.txt in the answer folder):
//   double TestGrader(const char* ruleText, const char* answerFolder,
//                     const char* callerKey, char* report);  // report: 1024 bytes or null
//   double Lumbrel(...same four arguments...);
//   double AuthwareScore, WaveScore, PremScore, Calvone, OEScore,
//          checkdescription, Nolvex, Brindlex, AccessScore
//          (const char* ruleText, const char* answerFolder, const char* callerKey);
// Every call grades on fresh state.
//
// Rule lines (after an optional weight "&w"; the first word in any case):
//   SCORE x      the line scores x × w (x a decimal number, may be negative)
//   EXISTS name  the line scores w when the answer folder holds the file
//                name (case-insensitive), else 0
//   ERROR n      the line scores 0 and reports the line error code n
//   STOP n       stop code n: the run ends with 0.0
//   FATAL n      fatal code n: the run ends with 10000.0 (cannot grade)
//   anything else, group keywords and BEGINCOMMENT[..][..]/ENDCOMMENT
//                included, scores 0.
// A missing code (STOP, FATAL, ERROR without an argument) counts as 1; a
// code that reads as 0 sets nothing.
//
// Example: "&&D&&\r\n&6 SCORE 1\r\n&4 SCORE 0.5" with the caller key
// returns 0.8.
#pragma once
