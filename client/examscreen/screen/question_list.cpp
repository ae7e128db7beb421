#include "client/examscreen/screen/question_list.h"

#include <cstdio>
#include <cstring>

#include "platform/text/blank_text.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

namespace {

std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

void Show(const QuestionListHooks& hooks, std::string_view gbk, int seconds) {
  if (!hooks.show) return;
  hooks.show(std::string(gbk), seconds);
}

// "%-15s %5s分" and "   第 %2d 题    %5s分", formatted in GBK.
std::string OperationLine(const std::string& name, const std::string& score) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%-15s %5s", name.c_str(), score.c_str());
  return buffer + std::string("分");
}

std::string ListLine(int number, const std::string& score) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%2d", number);
  std::string digits = buffer;
  std::snprintf(buffer, sizeof buffer, "%5s", score.c_str());
  return "   第 " + digits + " 题    " + buffer + "分";
}

// A question whose score cannot be read shows none.
std::string ScoreText(foundation::CExamPaper& paper, int category, int question, int type) {
  std::string score;
  // A fill-in question's record holds the score of one blank; its row
  // shows the whole question's.
  bool read = foundation::IsFillInCategory(type) ? paper.GetFillInQuizRMark(category, question, &score)
                                                 : paper.GetChoiceQuizRMark(category, question, &score);
  return read ? score : std::string();
}

std::string Section(foundation::CExamPaper& paper, int category, int question, char key) {
  std::string text;
  paper.GetQuestion_Info(category, question, key, &text);
  return text;
}

}  // namespace

void SetField(char* field, size_t width, std::string_view gbk) {
  size_t end = 0;
  while (end < gbk.size() && gbk[end] != '\0') {
    size_t step = platform::text::CharBytes(gbk, end);
    if (end + step > width - 1) break;
    end += step;
  }
  std::memset(field, 0, width);
  std::memcpy(field, gbk.data(), end);
}

std::string WorkFolderOf(std::string_view zItem) {
  std::string folder = Trimmed(zItem);
  size_t arrow = folder.find("=>");
  if (arrow != std::string::npos) folder = Trimmed(std::string_view(folder).substr(arrow + 2));
  return folder;
}

int OptionCount(std::string_view hItem) {
  if (hItem.empty()) return 0;
  int lines = 0;
  size_t start = 0;
  while (start < hItem.size()) {
    size_t end = hItem.find("\r\n", start);
    ++lines;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return lines;
}

const ExamQuestionItem* FindQuestion(const std::vector<ExamQuestionItem>& list, int indexInGroup, int group,
                                     bool last) {
  const ExamQuestionItem* found = nullptr;
  for (const ExamQuestionItem& item : list) {
    if (item.indexInGroup == indexInGroup && item.groupIndex == group) {
      found = &item;
      if (!last) break;
    }
  }
  return found;
}

bool BuildQuestionList(foundation::CExamPaper& paper, const QuestionListHooks& hooks,
                       std::vector<ExamQuestionItem>* list) {
  list->clear();
  int total = 0;
  if (!paper.GetQuizTotalCount(&total)) {
    Show(hooks, paper.GetLastErrorText(), 10);
    return false;
  }
  int categories = 0;
  if (!paper.GetSysmenuCount(&categories)) {
    Show(hooks, kMessageCategoryCount, 10);
    return false;
  }
  const int operations = paper.GetCZTCount();
  // All operation questions share one group, after every list's group, so
  // that an operation category between two lists neither shares a list's
  // group nor splits the navigation. A list without questions has no group.
  int listGroups = 0;
  for (int c = 0; c < categories; ++c) {
    foundation::SysMenuRecord record{};
    int count = 0;
    if (paper.GetSysmenu(c, &record) && foundation::IsListCategory(record.type) && paper.GetQuestionCount(c, &count) &&
        count > 0)
      ++listGroups;
  }
  const int groupCount = listGroups + (operations != 0 ? 1 : 0);
  const int operationGroup = listGroups;
  int group = 0, operation = 0;
  const std::string operationName = "操作题";

  for (int c = 0; c < categories; ++c) {
    foundation::SysMenuRecord record{};
    if (!paper.GetSysmenu(c, &record)) {
      Show(hooks, paper.GetLastErrorText(), 10);
      return false;
    }
    const std::string name = foundation::FieldText(reinterpret_cast<const uint8_t*>(record.name), sizeof record.name);
    if (foundation::IsListCategory(record.type)) {
      int count = 0;
      if (!paper.GetQuestionCount(c, &count)) return false;
      for (int j = 0; j < count; ++j) {
        int done = 0;
        if (!paper.CheckQuestionHaveDone(c, j, &done)) return false;
        ExamQuestionItem item{};
        item.categoryIndex = c;
        item.questionIndex = j;
        SetField(item.categoryName, sizeof item.categoryName, name);
        SetField(item.displayText, sizeof item.displayText, ListLine(j + 1, ScoreText(paper, c, j, record.type)));
        item.groupCount = groupCount;
        item.groupSize = count;
        item.groupIndex = group;
        item.indexInGroup = j;
        item.categoryType = record.type;
        SetField(item.folderName, sizeof item.folderName, WorkFolderOf(Section(paper, c, j, 'Z')));
        item.answered = done == 1 ? 1 : 0;
        std::string tag;
        paper.GetQuestion_Info(c, j, &tag);
        SetField(item.QuizID, sizeof item.QuizID, tag);
        list->push_back(item);
      }
      if (count > 0) ++group;
      continue;
    }
    ExamQuestionItem item{};
    item.categoryIndex = c;
    SetField(item.categoryName, sizeof item.categoryName, operationName);
    SetField(item.displayText, sizeof item.displayText, OperationLine(name, ScoreText(paper, c, 0, record.type)));
    item.groupCount = groupCount;
    item.groupSize = operations;
    item.groupIndex = operationGroup;
    item.indexInGroup = operation++;
    item.categoryType = record.type;
    item.kind = record.subKind;
    std::string tag;
    paper.GetQuestion_Info(c, 0, &tag);
    SetField(item.QuizID, sizeof item.QuizID, tag);
    const std::string folder = WorkFolderOf(Section(paper, c, 0, 'Z'));
    SetField(item.folderName, sizeof item.folderName, folder);
    if (hooks.startMode == '2') {
      const std::string document = Section(paper, c, 0, 'Y');
      if (!document.empty()) {
        SetField(item.documentPath, sizeof item.documentPath, hooks.paperFolder + "\\" + folder + "\\" + document);
      }
      // Web-mail questions open the screen's own login page, no program.
      if (item.kind == 31 || item.kind == 151) {
        item.launchable = 1;
      } else if (item.kind != foundation::kKindChineseInput && hooks.programForKind) {
        std::string program;
        if (hooks.programForKind(item.kind, &program) && !program.empty()) {
          SetField(item.programPath, sizeof item.programPath, program);
          item.launchable = 1;
        }
      }
    }
    if (item.kind == 7) {
      const std::string p = Section(paper, c, 0, 'P');
      if (hooks.prepareWeb && !hooks.prepareWeb(item, p)) Show(hooks, kMessageFavorites, 10);
    } else if (item.kind == 9) {
      const std::string p = Section(paper, c, 0, 'P');
      if (hooks.prepareImageEditor && !hooks.prepareImageEditor(item, p)) {
        Show(hooks, kMessageImageEditor, 0);
        return false;
      }
    }
    list->push_back(item);
  }
  (void)total;
  return true;
}

}  // namespace velmora::examscreen
