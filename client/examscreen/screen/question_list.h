// The exam screen's question list: the paper turned into one
// ExamQuestionItem per question, in the order and groups in which the
// navigation panel shows them, and the small readings of question texts
// that the display needs (work folder, number of options).
//
// Building reads the paper only; what a question needs from the machine
// (a program for its kind, browser or image-editor preparation) is asked
// through the hooks, and every message goes through Show. Texts longer than
// their record field are cut at a character boundary, never overflowing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/paper/exam_paper.h"
#include "helpers/folkirk/exam_question_item.h"

namespace velmora::examscreen {

struct QuestionListHooks {
  // Start mode of QUIZ_START ('0', '1' or '2'; test settings position 3).
  char startMode = '0';
  std::string paperFolder;
  // Shows a message for seconds (0: no countdown).
  std::function<void(const std::string& text, int seconds)> show;
  // The program that opens a kind; false when there is none.
  std::function<bool(int kind, std::string* program)> programForKind;
  // Web-browsing question (kind 7): favourites and browser settings from
  // its 'P' item; false shows the favourites message and goes on.
  std::function<bool(const ExamQuestionItem& item, const std::string& sectionP)> prepareWeb;
  // Image-editor question (kind 9): preferences; false ends the build.
  std::function<bool(const ExamQuestionItem& item, const std::string& sectionP)> prepareImageEditor;
};

inline constexpr const char kMessageCategoryCount[] = "试卷试题信息有误。请检查试卷完整性。重新启动。GSCountF";
inline constexpr const char kMessageFavorites[] = "无法初始化IE浏览器收藏夹，请重试。";
inline constexpr const char kMessageImageEditor[] =
    "无法初始化Photoshop，可能是系统未正确安装Photoshop软件或无操作权限，请修复后重试。";

// Builds the list; false (with its message shown) when the paper cannot be
// read or a question cannot be prepared.
bool BuildQuestionList(foundation::CExamPaper& paper, const QuestionListHooks& hooks,
                       std::vector<ExamQuestionItem>* list);

// The work folder of a 'Z' item: trimmed, and when it holds "=>" the
// trimmed text after it.
std::string WorkFolderOf(std::string_view zItem);
// Option buttons of an 'H' item: its lines ("\r\n" ends one; a last line
// without it counts; an empty item has none).
int OptionCount(std::string_view hItem);
// Copies a text into a fixed field, cut at a character boundary.
void SetField(char* field, size_t width, std::string_view gbk);

// The entry at (index in group, group): the first, or the last when asked;
// nullptr when none.
const ExamQuestionItem* FindQuestion(const std::vector<ExamQuestionItem>& list, int indexInGroup, int group,
                                     bool last = false);

}  // namespace velmora::examscreen
