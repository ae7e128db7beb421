// CTraceInfoDb: the question-progress trace of the exam screen. One
// traceinfo row per candidate, paper and question group (category); the
// first update of a group inserts it, later ones set its AnswerNum. Uses the
// main dialog's connection as CExamSiteDb does; values reach SQL escaped.
//
// The answer count: list categories (types 0 to 3) count the answered
// questions through the paper reader (a count of -1 ends the update with
// false and no text); operation questions (type 4) count 1; others 0.
#pragma once

#include <string>

#include "client/db/exam_site_records.h"
#include "client/db/site_db_base.h"
#include "helpers/folkirk/exam_question_item.h"

namespace client::db {

class CTraceInfoDb : public SiteDbBase {
 public:
  bool UpdateTraceInfo(const ExamQuestionItem& item, int paperKey, const StudentInfoRecord& student,
                       const std::string& paperFolder);

  // "%02d:%02d:%02d" and "%04d%02d%02d" of the current local time (the
  // process clock).
  static std::string FormatTimeOfDay();
  static std::string FormatDate();
};

}  // namespace client::db
