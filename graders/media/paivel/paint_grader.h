// The Paint grader: the candidate's operation records in the file "2" of
// the answer folder against the expected records of the rule text.
//
// GradePaint(ruleText, answerFolder): the rule text is lower-cased (ASCII
// letters; double-byte characters stay whole) and parsed; no file "2"
// gives 0.0 without a message; a "2" that cannot be read shows
// "打开学生答案文件失败" and gives 0.0; otherwise the sum of the expected
// records' scores (a record of weight 100 fully matched gives 1.0). No
// caller key, no sections, no 0.1 factor.
#pragma once

namespace paivel {

constexpr const char* kPaintAnswerFile = "2";
constexpr const char* kCannotOpenAnswer = "打开学生答案文件失败";

double GradePaint(const char* ruleText, const char* answerFolder);

}  // namespace paivel
