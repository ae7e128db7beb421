// The kinds of practical question the dispatcher knows, and how a grader's
// result r becomes the question's score.
//
// scaled: r x full, at most full. checked (presentation, web page, image
// editor): a result of 2.0 or more, of -0.05 or less, or not a number
// cannot be graded and resets the question to 0; a result not within 0.001
// of 1.0 is graded once more and the better one kept. range (Flash): the
// same failure test without the second grading. picture: r x full, 0 below
// a tenth of the marks, full above eight tenths. answer area: r is already
// marks, at most full. typing: by the Chinese-input mode.
#pragma once

#include <cstdint>
#include <string>

namespace quillon {

enum class ResultRule { kScaled, kTyping, kChecked, kRange, kPicture, kAnswerArea };

struct KindRow {
  int32_t kind;
  const char* label;     // the word inside 【】
  ResultRule rule;
  const char* word;      // the checked kinds' word in the reset lines
};

// The row of a kind code; nullptr for an unknown kind.
const KindRow* FindKind(int32_t kind);

// A result that cannot be graded: not a number, 2.0 or more, -0.05 or less.
bool IsFailedGrading(double r);
// Within 0.001 of 1.0: no second grading.
bool IsFullResult(double r);

double ScaledScore(double r, double full);
double PictureScore(double r, double full);
double AnswerAreaScore(double r, double full);

// The typing rule for one mode text ("0", "1", "2"); speedText receives
// the speed text of mode "1" and "0" in mode "2" (left alone otherwise);
// any other mode scores 0.
double TypingScore(const std::string& mode, double r, double full, int requiredSpeed, std::string* speedText);

}  // namespace quillon
