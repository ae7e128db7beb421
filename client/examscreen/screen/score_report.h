// The score report built from the dispatcher's marking log, and the
// client's run-time log RunTimeLog.log.
//
// The report is a run of pieces, each ended by "halden\r\n"; a piece ending
// in "rtf" is an RTF fragment (a question's explanation), any other piece
// plain text. A summary of the scores per question type replaces every
// "mxhaldenvv" marker that the formatter places before the first block.
// Texts are GBK.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora::examscreen {

// The RTF text of a question (block, question within it), counted from 0.
using QuestionRtf = std::function<std::string(int block, int question)>;

// Appends the report of marking log text log to report.
void FormatScoreReport(std::string log, std::string& report, const QuestionRtf& rtfOf);

// Halves of every byte swapped, then XOR key (scramble = true), or the
// reverse.
void ScrambleBuffer(std::string& data, unsigned char key, bool scramble);

// What the score display says when the marking log cannot be read.
inline constexpr const char kMessageNoScoreReport[] = "无法读取阅卷日志文件，不能显示详细成绩。";

// "<folder>\<candidate>.log" read, unscrambled with the paper key and
// formatted into report; false (report untouched) when it is missing or
// cannot be read.
bool BuildScoreReport(std::string_view paperFolder, std::string_view candidateId, unsigned char key,
                      std::string& report, const QuestionRtf& rtfOf);

// Appends "YYYY.MM.DD hh:mm ExamID=<candidate>  <note>\r\n" (local time of
// the current clock) to "<folder>\RunTimeLog.log"; false when it cannot
// be written.
bool WriteRunTimeLog(std::string_view paperFolder, std::string_view candidateId, std::string_view note);

// The folder text with a "\" at its end.
std::string WithBackslash(std::string_view folder);

}  // namespace velmora::examscreen
