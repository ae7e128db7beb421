// Folkirk: a pristine copy of the exam folder, and the reset of one
// question from it; loaded by name ("Folkirk.dll").
//
// BackupScroll(source, target): creates the target's folder chain and copies
//   the source folder into it; false only when the chain cannot be created.
// Folkirk(backup, exam, item): ends the applications of the question's kind
//   (those of this user), empties the question's work folder in the exam
//   folder and refills it from the same folder in the backup. The work
//   folder name (item.folderName) comes with the paper: a name that is
//   empty, absolute, holds a drive or a ".." component, or is not
//   zero-terminated is refused (false) and nothing is touched. Otherwise
//   true: single files that cannot be deleted or copied are passed over.
#pragma once

#include "helpers/folkirk/exam_question_item.h"

extern "C" {
__attribute__((visibility("default"))) bool Folkirk(const char* backupFolder, const char* examFolder,
                                                    ExamQuestionItem item);
__attribute__((visibility("default"))) bool BackupScroll(const char* source, const char* target);
}

using FolkirkFunction = bool (*)(const char* backupFolder, const char* examFolder, ExamQuestionItem item);
using BackupScrollFunction = bool (*)(const char* source, const char* target);
