// ExamQuestionItem: one question of the exam screen's list, 932 bytes, the
// layout in which the exam screen hands the current question to the
// question-reset library by value. Texts are zero-terminated GBK in fixed
// arrays; integers are 32-bit. The fields fall on their natural alignment,
// so the record has no padding.
#pragma once

#include <cstddef>
#include <cstdint>

struct ExamQuestionItem {
  int32_t categoryIndex;   // category record in SysMenu.tts
  int32_t questionIndex;   // within the category; 0 for an operation question
  char categoryName[41];
  char displayText[43];
  int32_t groupCount;      // navigation groups
  int32_t groupSize;       // questions of the group
  int32_t groupIndex;
  int32_t indexInGroup;
  int32_t categoryType;    // 0 single, 1 multiple, 3 true/false, 4 operation, ...
  int32_t kind;            // operation kind; 0 for a list question
  char folderName[260];    // work folder inside the paper folder
  uint8_t launchable;
  char programPath[260];
  char documentPath[260];
  uint8_t answered;
  char QuizID[34];
};

static_assert(sizeof(ExamQuestionItem) == 932);
static_assert(offsetof(ExamQuestionItem, groupCount) == 92);
static_assert(offsetof(ExamQuestionItem, kind) == 112);
static_assert(offsetof(ExamQuestionItem, folderName) == 116);
static_assert(offsetof(ExamQuestionItem, launchable) == 376);
static_assert(offsetof(ExamQuestionItem, documentPath) == 637);
static_assert(offsetof(ExamQuestionItem, answered) == 897);
static_assert(offsetof(ExamQuestionItem, QuizID) == 898);
