/*
 * Records how far a candidate has got in one question group as a traceinfo row. UpdateTraceInfo
 * looks for the group's row, works out the answer count, then updates the row or inserts a new
 * one. The paper is opened again on each call for list categories, so the count reflects what is
 * stored in the paper folder at that moment.
 */
#include "client/db/trace_info_db.h"

#include "foundation/paper/exam_paper.h"
#include "platform/time/clock.h"

namespace client::db {

std::string CTraceInfoDb::FormatTimeOfDay() {
  platform::time::LocalTime now = platform::time::Now();
  return PrintfText("%02d:%02d:%02d", now.hour, now.minute, now.second);
}

std::string CTraceInfoDb::FormatDate() {
  platform::time::LocalTime now = platform::time::Now();
  return PrintfText("%04d%02d%02d", now.year, now.month, now.day);
}

bool CTraceInfoDb::UpdateTraceInfo(const ExamQuestionItem& item, int paperKey, const StudentInfoRecord& student,
                                   const std::string& paperFolder) {
  if (!RequireConnection()) return false;
  const std::string testflag = FieldText(student.testflag);
  const std::string examineeId = FieldText(student.ExamineeID);
  int rows = 0;
  MYSQL_RES* result = Query(Sql("select * from traceinfo where testflag='%s' AND ExamineeID='%s' AND TestID='%d' "
                                "AND TestTypeID='%d' AND TestSeq='%d'",
                                {testflag, examineeId, student.TestID, item.categoryType, item.categoryIndex}),
                            "数据库TraceInfo_count查询失败:%s:%d", "数据库TraceInfo_count数据集读取失败）:%s:%d", &rows);
  if (!result) return false;
  mysql_free_result(result);
  // With duplicates the update below would change several rows at once, so nothing is written.
  if (rows > 1) {
    lastError_ = PrintfText("TraceInfo_count数据集返回记录数异常,为%d条", rows);
    return false;
  }
  // Only the insert uses this, so the row keeps the time of its first update. Date and time join
  // without a blank, as in 2026121408:09:10.
  const std::string recordDate = FormatDate() + FormatTimeOfDay();

  int answered = 0;
  if (item.categoryType >= 0 && item.categoryType <= 3) {
    foundation::CExamPaper paper;
    // A paper that does not open counts as 0 and the row is still written.
    answered = paper.Open(paperKey, paperFolder) ? paper.GetObjectiveQuizDoneCount(item.categoryIndex) : 0;
    if (answered == -1) return false;
  } else if (item.categoryType == 4) {
    answered = 1;
  }

  // Run rather than RunOneRow, because an unchanged AnswerNum may affect 0 rows and is still a
  // success.
  if (rows == 1)
    return Run(Sql("update traceinfo set AnswerNum='%d' where testflag='%s' AND ExamineeID='%s' AND TestID='%d' AND "
                   "TestTypeID='%d' AND TestSeq='%d'",
                   {answered, testflag, examineeId, student.TestID, item.categoryType, item.categoryIndex}),
               "数据库TraceInfo_update查询失败:%s:%d");
  return Run(Sql("insert into traceinfo (testflag,ExamineeID,TestID,TestTypeID,TestSeq,TestTypeName,Number,CZTType,"
                 "AnswerNum,RecordDate,Remark) \t\t\tvalues('%s','%s','%d','%d','%d','%s','%d','%d','%d','%s','%s')",
                 {testflag, examineeId, student.TestID, item.categoryType, item.categoryIndex,
                  FieldText(item.categoryName), item.groupSize, item.kind, answered, recordDate, ""}),
             "数据库TraceInfo_insert查询失败:%s:%d");
}

}  // namespace client::db
