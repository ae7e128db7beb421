// What the exam screen writes and lists for the objective questions: the
// answer text of the option buttons by category type, and the list of the
// objective questions still unanswered.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "helpers/folkirk/exam_question_item.h"

namespace velmora::examscreen {

// The answer of the buttons A to F (on[0] is A): single choice (0) the
// first letter on, else one blank; multiple choice (1) six characters,
// "Y" on and a blank off; true/false (3) "Y" for A, else "N" for B, else
// one blank. nullopt for any other type: nothing is written.
std::optional<std::string> OptionAnswerText(int categoryType, const std::array<bool, 6>& on);

// One "%-20s\t%s\r\n" line (category name, display text) for every
// unanswered question that is not an operation question, in list order.
// The list is walked group by group as the navigation shows it, each group
// over its own entries, never past the list's end. True.
bool ListUnansweredQuestions(const std::vector<ExamQuestionItem>& list, std::string* text);

}  // namespace velmora::examscreen
