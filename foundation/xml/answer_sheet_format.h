// The answer sheet "<candidate>.HLA": one definition of its layout for
// every component that reads or writes it (the exam screen, the answer-area
// control, the dispatcher's answer-area marking, the play-count file).
//
// The file is a masked XML document (CMarkup with kXmlFileMask) declared
// GB2312:
//   ALLXML (StudentID, TestFlag, QusID)
//     控件驱动 (TopicIndex, TopicSubIndex, QuizID, 试题标记, 小题数, 类型, ...)
//         one per question with an answer area, in paper order; its own
//         text holds a free-text answer (CDATA), its child 题目显示 the
//         picture strip's file name
//       控件行驱动 (序号, 内容, 前, 后, 分数, 标准答案, ...)  one per row
//         行显示 (label text), 成绩分析 (marking data), 选项驱动 (options)
//     播放控制
//       播放信息 (TopicIndex, TopicSubIndex, QuizID, 播放次数) per question
// Readers search forward only, so writers keep this child order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation::answersheet {

// Elements.
inline constexpr const char kRoot[] = "ALLXML";
inline constexpr const char kArea[] = "控件驱动";
inline constexpr const char kRow[] = "控件行驱动";
inline constexpr const char kStrip[] = "题目显示";
inline constexpr const char kRowLabel[] = "行显示";
inline constexpr const char kAnalysis[] = "成绩分析";
inline constexpr const char kOption[] = "选项驱动";
inline constexpr const char kPlayBlock[] = "播放控制";
inline constexpr const char kPlayInfo[] = "播放信息";

// Attributes of a question (area).
inline constexpr const char kTopicIndex[] = "TopicIndex";
inline constexpr const char kTopicSubIndex[] = "TopicSubIndex";
inline constexpr const char kQuizId[] = "QuizID";
inline constexpr const char kLayoutMode[] = "试题标记";
inline constexpr const char kRowCount[] = "小题数";
inline constexpr const char kType[] = "类型";
inline constexpr const char kOptionCount[] = "选项数";
inline constexpr const char kRowHeight[] = "行高度";
inline constexpr const char kSingle[] = "单多选区分标志";
inline constexpr const char kScoreMode[] = "分数标记";
inline constexpr const char kManualMarking[] = "阅卷标记";
// Attributes of a row.
inline constexpr const char kNumber[] = "序号";
inline constexpr const char kContent[] = "内容";
inline constexpr const char kBefore[] = "前";
inline constexpr const char kAfter[] = "后";
inline constexpr const char kWeight[] = "分数";
inline constexpr const char kStandardAnswer[] = "标准答案";
// Attributes of an option and of the marking data.
inline constexpr const char kOptionText[] = "选项显示";
inline constexpr const char kAnalysisState[] = "状态";
inline constexpr const char kAnalysisRatio[] = "分数比例";
inline constexpr const char kAnalysisDeduction[] = "倒扣分数";
inline constexpr const char kPlayCount[] = "播放次数";

// Question types.
inline constexpr const char kTypeSelect[] = "HLSelect";
inline constexpr const char kTypeFill[] = "HLFill";
inline constexpr const char kTypeEdit[] = "HLEdit";
// Alternatives of a fill-in row's standard answer.
inline constexpr const char kAnswerSeparator[] = "$HL$";

// The token of a chosen option in 内容: ",<option>,".
std::string ChoiceToken(int option);

// "<folder>\<candidate>.HLA" (a "\" added when the folder lacks one).
std::string SheetPath(std::string folder, std::string_view candidateId);

// What the exam screen puts into a new sheet.
struct SheetHead {
  std::string studentId, testFlag, questionSetId;
};
struct SheetQuestion {
  int topicIndex = 0;
  int topicSubIndex = 0;
  std::string quizId;
  std::string sectionD;  // the question's lettered section D, as stored
};

// The sheet's text as the exam screen builds it: the head, the section D of
// every question that has one (trimmed; taken only when it holds
// "<控件驱动", with the question's identification inserted after its
// first five characters), then the play-count block for every question.
std::string BuildSheetText(const SheetHead& head, const std::vector<SheetQuestion>& questions);

enum class CreateResult { kCreated, kKept, kFailed };
// Writes a new sheet (masked, atomically). An existing file is kept as it
// is, so a restarted exam keeps its answers.
CreateResult CreateSheet(std::string_view path, std::string_view text);

}  // namespace foundation::answersheet
