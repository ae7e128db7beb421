// CExamSiteDb: the candidate's stored mark (score text, mark and marking
// log blobs).

#include "client/db/exam_site_db.h"
#include "client/db/score_key.h"

namespace client::db {

// Reads the row twice, first the short columns and then the Mark blob, and hands over the four
// outputs only when both reads succeeded.
bool CExamSiteDb::GetStudentMarkInfo(const std::string& testflag, const std::string& examineeId, std::string* score,
                                     std::string* mark, std::string* code, std::string* testNum) {
  if (!RequireConnection()) return false;
  const ReaderTexts texts{"获取HMark Field失败:%s:%d", "GetStudentMarkInfo:%s:%d",
                          "GetStudentMarkInfo数据集返回记录数不!=1,为%d条 :%s:%d", true};
  // A NULL HMark or TestNum keeps the caller's value because these start from it; newMark starts
  // empty, so a NULL Mark gives an empty string.
  std::string newScore = *score, newCode = *code, newTestNum = *testNum, newMark;
  bool ok = ReadOneRow(
      Sql("select HMark,ExamDate,StartTime,TestCCID,TestNum,testflag,UEndTime from studentinfo where testflag='%s' "
          "AND ExamineeID='%s'",
          {testflag, examineeId}),
      texts, [&](MYSQL_RES* result, MYSQL_ROW row) {
        unsigned long* lengths = mysql_fetch_lengths(result);
        // The indexes follow the select list below HMark at 0, so a column added in the middle
        // shifts them. NULL becomes an empty part of the score key.
        auto text = [&](int i) { return row[i] ? std::string(row[i], lengths[i]) : std::string(); };
        if (row[0]) newScore = text(0);
        if (row[4]) newTestNum = text(4);
        newCode = MakeScoreKey(examineeId, text(3), text(1), text(5), text(6));
        return true;
      });
  if (!ok) return false;
  ok = ReadOneRow(Sql("select Mark from studentinfo where testflag='%s' AND ExamineeID='%s'", {testflag, examineeId}),
                  texts, [&](MYSQL_RES* result, MYSQL_ROW row) {
                    if (row[0]) newMark.assign(row[0], mysql_fetch_lengths(result)[0]);
                    return true;
                  });
  if (!ok) return false;
  *score = std::move(newScore);
  *code = std::move(newCode);
  *testNum = std::move(newTestNum);
  *mark = std::move(newMark);
  return true;
}

// Four updates in a fixed order, stopping at the first failure; those before it have already been
// sent. HMark comes after both blobs, so a new score is not written unless they were stored.
bool CExamSiteDb::SetStudentMarkInfo(const std::string& testflag, const std::string& examineeId,
                                     const std::string& score, const std::string& markLog, const std::string& mark,
                                     const std::string& typingSpeed, int timeUsed) {
  if (!RequireConnection()) return false;
  // The blob statements keep to the fixed statement size; a longer one is
  // refused rather than cut.
  auto blobUpdate = [&](const char* head, const std::string& bytes, const char* failure) {
    std::string sql = head + EscapeSql(connection_, bytes) +
                      Sql("' where testflag='%s' AND ExamineeID='%s'", {testflag, examineeId});
    // Measured after escaping, which can double a blob: 60000 quotes become 120000 bytes and are
    // refused. The longest statement let through has 102399 bytes. The number 0 in the text marks
    // a refusal made here, not by the library.
    if (sql.size() >= kMarkStatementSize) {
      lastError_ = PrintfText(failure, "statement longer than 102400 bytes", 0);
      return false;
    }
    return Run(sql, failure);
  };
  return blobUpdate("update studentinfo set Mark='", mark, "更新Mark BlobField失败:%s:%d") &&
         blobUpdate("update studentinfo set MarkLog='", markLog, "更新MarkLog BlobField失败:%s:%d") &&
         Run(Sql("update studentinfo set HMark='%s' where testflag='%s' AND ExamineeID='%s'",
                 {score, testflag, examineeId}),
             "更新HMark Field失败:%s:%d") &&
         Run(Sql("update studentinfo set TypewriteSpeed='%s',LimitUseTime='%d' where testflag='%s' AND "
                 "ExamineeID='%s'",
                 {typingSpeed, timeUsed, testflag, examineeId}),
             "更新TypewriteSpeed Field失败:%s:%d");
}

}  // namespace client::db
