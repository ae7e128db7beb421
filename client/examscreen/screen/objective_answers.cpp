/*
 * Turns the state of the six option buttons into answer text, and builds the text that lists
 * unanswered questions outside the operation category. The two functions share no state.
 */
#include "client/examscreen/screen/objective_answers.h"

#include <cstdio>
#include <cstring>

#include "foundation/paper/paper_records.h"

namespace velmora::examscreen {

std::optional<std::string> OptionAnswerText(int categoryType, const std::array<bool, 6>& on) {
  switch (categoryType) {
    case 0:
      for (int i = 0; i < 6; ++i)
        if (on[i]) return std::string(1, static_cast<char>('A' + i));
      return std::string(" ");
    case 1: {
      std::string answer;
      // Blanks keep each letter at its own position: A and C on gives "Y Y" followed by three
      // blanks.
      for (bool b : on) answer += b ? 'Y' : ' ';
      return answer;
    }
    case 3:
      return std::string(on[0] ? "Y" : on[1] ? "N" : " ");
    default:
      return std::nullopt;
  }
}

bool ListUnansweredQuestions(const std::vector<ExamQuestionItem>& list, std::string* text) {
  text->clear();
  if (list.empty()) return true;
  // The first entry alone supplies the group count, so an item whose groupIndex is not below it is
  // never listed.
  const int groups = list.front().groupCount;
  for (int group = 0; group < groups; ++group) {
    for (const ExamQuestionItem& item : list) {
      if (item.groupIndex != group || item.answered != 0 || item.categoryType == foundation::kCategoryOperation)
        continue;
      char line[200];
      // strnlen stops at the field size, so a name that fills its array without a terminating zero
      // is still read within bounds.
      std::snprintf(line, sizeof line, "%-20s\t%s\r\n",
                    std::string(item.categoryName, strnlen(item.categoryName, sizeof item.categoryName)).c_str(),
                    std::string(item.displayText, strnlen(item.displayText, sizeof item.displayText)).c_str());
      *text += line;
    }
  }
  return true;
}

}  // namespace velmora::examscreen
