// CExamSiteDb: one method per exam-site statement over the main dialog's
// open connection. A caller builds one, attaches the connection, calls what
// it needs and lets it go; the object never opens a connection of its own.
//
// Every method returns true on success; a failure leaves the statement's own
// text in GetLastErrorText (library errors end in ":%s:%d", error text and
// number) and changes nothing in the records passed in. Every method but
// GetServerTime first fails with "数据库未连接!" when nothing is attached.
// Values reach SQL escaped on the GBK connection (FormatSql), never as
// statement text. Texts passed in and out are GBK bytes.
//
// GetStudentInfo keeps copies of the candidate's two blob columns (Mark,
// MarkLog) in the object: FirstBlob / SecondBlob; the record carries their
// lengths. They die with the object.
#pragma once

#include <mysql.h>

#include <functional>
#include <string>

#include "client/db/exam_site_records.h"
#include "client/db/site_db_base.h"

namespace client::db {

class CExamSiteDb : public SiteDbBase {
 public:

  // Readers (exactly one row unless said).
  bool CheckTestEnvSet();
  bool LoadTestEnvSet(EnvRuleInfo* info);
  bool GetSceneByDate(const std::string& testflag, const std::string& testCcid, int year, int month, int day,
                      EnvRuleEntry* entry);
  bool GetSceneByCCID(const std::string& testflag, EnvRuleEntry* entry, int testCcid);
  bool GetActiveScene(const std::string& testflag, EnvRuleEntry* entry);
  bool GetComputerInfo(const std::string& address, ComputerRecord* record);
  bool GetStudentInfo(const std::string& testflag, const std::string& examineeId, StudentInfoRecord* record);
  bool GetIDNumberFromStudentInfoPet(const std::string& testflag, const std::string& examineeId, std::string* id);
  // First row's value, trimmed; any number of rows; empty on failure.
  bool GetServerTime(std::string* time);
  bool GetElectModCode(const std::string& testflag, int moduleCode, ElectModRecord* record);
  // Every name followed by ","; any number of rows.
  bool GetInputControlStr(std::string* names);
  bool GetExamDiscipline(const std::string& examId, std::string* text);
  bool GetExamNotice(const std::string& examId, std::string* text);
  bool GetServerPatchVersion(const std::string& examId, std::string* text);
  bool GetComputerQuesseled(const std::string& address, const std::string& ignored, int* flag);
  // The score text (HMark), the Mark bytes, the score key and TestNum.
  bool GetStudentMarkInfo(const std::string& testflag, const std::string& examineeId, std::string* score,
                          std::string* mark, std::string* code, std::string* testNum);

  // Writers.
  static constexpr int kAnyState = -100;
  bool SetStudentCurrentState(const std::string& testflag, const std::string& examineeId, int state,
                              int expected = kAnyState);
  bool SetStudentScrollPackSize(const std::string& testflag, const std::string& examineeId, long size);
  bool SetStudentAbnormalState(const std::string& testflag, const std::string& examineeId, const std::string& code);
  bool SetStudentReadyInfo(const std::string& testflag, const std::string& examineeId, const std::string& address,
                           const std::string& wsDirect, int testNum);
  bool SetStudentTestCCIDInfo(const std::string& testflag, const std::string& examineeId, const std::string& testCcid,
                              const std::string& startTime, const std::string& endTime, const std::string& examDate);
  bool SetStudentScrollIDInfo(const std::string& testflag, const std::string& examineeId, int testId);
  bool SetStudentProNum(const std::string& testflag, const std::string& examineeId, int proNum);
  bool SetStudentUStartTime(const std::string& testflag, const std::string& examineeId, const std::string& time);
  bool SetStudentUEndTime(const std::string& testflag, const std::string& examineeId, const std::string& time);
  bool SetStudentMarkInfo(const std::string& testflag, const std::string& examineeId, const std::string& score,
                          const std::string& markLog, const std::string& mark, const std::string& typingSpeed,
                          int timeUsed);
  bool ResetStudentInfo(const std::string& testflag, const std::string& examineeId, bool alsoSlot);
  bool InsertStudentInfo(const std::string& testflag, const std::string& examineeId, const std::string& name,
                         const std::string& school);
  bool SetComputerInfo(const std::string& address, const std::string& wsDirect, int state);
  bool SetComputerQuesseled(const std::string& address, const std::string& wsDirect, int flag);

  const std::string& FirstBlob() const { return firstBlob_; }
  const std::string& SecondBlob() const { return secondBlob_; }

  // The statement buffer of SetStudentMarkInfo.
  static constexpr size_t kMarkStatementSize = 102400;

 private:
  struct ReaderTexts {
    const char* query;
    const char* read;
    const char* rows;
    bool rowsWithError;  // the row-count text ends in ":%s:%d"
  };
  using RowCopy = std::function<bool(MYSQL_RES*, MYSQL_ROW)>;

  bool ReadOneRow(const std::string& sql, const ReaderTexts& texts, const RowCopy& copy);
  bool ReadText(const std::string& sql, const ReaderTexts& texts, std::string* text);

  std::string firstBlob_, secondBlob_;
};

}  // namespace client::db
