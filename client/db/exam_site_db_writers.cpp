// CExamSiteDb: the writers of studentinfo and computerinfo.
#include <strings.h>

#include "client/db/exam_site_db.h"

namespace client::db {

namespace {

// Writes exam progress for students and the state of exam computers to MySQL, building one SQL
// string per statement and handing it to shared run helpers. The public writers first call
// RequireConnection and return false without touching the database if it fails. The student
// setters update a row picked by testflag and ExamineeID together, while the computer writers look
// a row up by ipaddr before deciding whether to insert. Failure is reported through the bool
// result, and the row-count checks here also leave text in lastError_. InsertStudentInfo has to
// succeed before the setters have a row to change.
const char* const kQueryFailed = "数据库查询失败:%s:%d";

std::string IpTail(const std::string& address) {
  size_t dot = address.rfind('.');
  return dot == std::string::npos ? address : address.substr(dot + 1);
}

}  // namespace

// With kAnyState the update is unconditional. With another expected value, CurrCode joins the
// where clause, so the check and the change happen in a single statement: state 3 with expected 2
// alters the row only while it still holds 2. Testing the state in a separate query first would
// let another client change it in between.
bool CExamSiteDb::SetStudentCurrentState(const std::string& testflag, const std::string& examineeId, int state,
                                         int expected) {
  if (!RequireConnection()) return false;
  std::string sql =
      expected == kAnyState
          ? Sql("update studentinfo set CurrCode='%d' where testflag='%s' AND ExamineeID='%s'",
                {state, testflag, examineeId})
          : Sql("update studentinfo set CurrCode='%d' where testflag='%s' AND ExamineeID='%s' AND CurrCode='%d'",
                {state, testflag, examineeId, expected});
  return RunOneRow(sql, kQueryFailed, "数据库StudentCurrentState_update影响记录数异常，影响记录数为%d");
}

// The size is kept in the Remark column, which InsertStudentInfo and ResetStudentInfo both set to
// '0'. Since the parameter is a long, its placeholder is %ld and must change along with the type.
bool CExamSiteDb::SetStudentScrollPackSize(const std::string& testflag, const std::string& examineeId, long size) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set Remark='%ld' where testflag='%s' AND ExamineeID='%s'",
                       {size, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentScrollPackSize_update影响记录数异常，影响记录数为%d");
}

// Writes Code, a separate column from the CurrCode that SetStudentCurrentState moves.
// ResetStudentInfo leaves Code as it is, so an abnormal mark outlives a reset.
bool CExamSiteDb::SetStudentAbnormalState(const std::string& testflag, const std::string& examineeId,
                                          const std::string& code) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set Code='%s' where testflag='%s' AND ExamineeID='%s'",
                       {code, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentAbnormalState_update影响记录数异常，影响记录数为%d");
}

// Stores address, WSDirect and test number in one statement, so a reader never sees a new address
// beside an old test number. Both forms of ResetStudentInfo clear these three columns.
bool CExamSiteDb::SetStudentReadyInfo(const std::string& testflag, const std::string& examineeId,
                                      const std::string& address, const std::string& wsDirect, int testNum) {
  if (!RequireConnection()) return false;
  return RunOneRow(
      Sql("update studentinfo set IpAddr='%s',WSDirect='%s',TestNum='%d' where testflag='%s' AND ExamineeID='%s'",
          {address, wsDirect, testNum, testflag, examineeId}),
      kQueryFailed, "数据库SetStudentReadyInfo_update影响记录数异常，影响记录数为%d");
}

// These four columns are the ones ResetStudentInfo clears only when alsoSlot is true. A column
// added here probably belongs in that longer reset statement too.
bool CExamSiteDb::SetStudentTestCCIDInfo(const std::string& testflag, const std::string& examineeId,
                                         const std::string& testCcid, const std::string& startTime,
                                         const std::string& endTime, const std::string& examDate) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set TestCCID='%s',StartTime='%s',EndTime='%s',ExamDate='%s' where "
                       "testflag='%s' AND ExamineeID='%s'",
                       {testCcid, startTime, endTime, examDate, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentTestCCIDInfo_update影响记录数异常，影响记录数为%d。");
}

// The value goes into TestID, which is distinct from the TestCCID written by
// SetStudentTestCCIDInfo. A reset puts it back to '0'.
bool CExamSiteDb::SetStudentScrollIDInfo(const std::string& testflag, const std::string& examineeId, int testId) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set TestID='%d' where testflag='%s' AND ExamineeID='%s'",
                       {testId, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentScrollIDInfo_update影响记录数异常，影响记录数为%d");
}

// ProNum starts at '0' on insert and is not among the columns ResetStudentInfo touches, so it
// survives a reset.
bool CExamSiteDb::SetStudentProNum(const std::string& testflag, const std::string& examineeId, int proNum) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set ProNum='%d' where testflag='%s' AND ExamineeID='%s'",
                       {proNum, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentProNum影响记录数异常，影响记录数为%d");
}

// UStartTime is separate from the StartTime set by SetStudentTestCCIDInfo: a reset without
// alsoSlot empties this one but keeps StartTime. The text is stored as the caller formatted it.
bool CExamSiteDb::SetStudentUStartTime(const std::string& testflag, const std::string& examineeId,
                                       const std::string& time) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set UStartTime='%s' where testflag='%s' AND ExamineeID='%s'",
                       {time, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentUStartTime_update影响记录数异常，影响记录数为%d");
}

bool CExamSiteDb::SetStudentUEndTime(const std::string& testflag, const std::string& examineeId,
                                     const std::string& time) {
  if (!RequireConnection()) return false;
  return RunOneRow(Sql("update studentinfo set UEndTime='%s' where testflag='%s' AND ExamineeID='%s'",
                       {time, testflag, examineeId}),
                   kQueryFailed, "数据库SetStudentUEndTime_update影响记录数异常，影响记录数为%d");
}

// Returns a student to the state before the exam while keeping identity columns such as name and
// school. With alsoSlot true it also drops the date, start and end times and TestCCID; otherwise
// the student keeps that slot and can start again in it. Both formats take the same two arguments
// in the same order, which lets one call serve either.
bool CExamSiteDb::ResetStudentInfo(const std::string& testflag, const std::string& examineeId, bool alsoSlot) {
  if (!RequireConnection()) return false;
  const char* format =
      alsoSlot ? "update studentinfo set ExamDate='',StartTime='',EndTime='',TestCCID='0',IpAddr='' , WSDirect='' "
                 ", UStartTime='', UEndTime=''  , CurrCode='0' , TestNum='0' , TestID='0' , Hmark='' , MarkLog='' , "
                 "Mark='' ,  Remark='0' , TypewriteSpeed=''   where testflag='%s' AND ExamineeID='%s'"
               : "update studentinfo set IpAddr='' , WSDirect='' , UStartTime='', UEndTime=''  , CurrCode='0' , "
                 "TestNum='0' , TestID='0' , Hmark='' , MarkLog='' , Mark='' ,  Remark='0' , TypewriteSpeed=''   "
                 "where testflag='%s' AND ExamineeID='%s'";
  // Goes through Run, not RunOneRow, so no row-count message is supplied for this update.
  return Run(Sql(format, {testflag, examineeId}), kQueryFailed);
}

// Adds a student, or confirms that the one already stored is the same person. No match leads to
// inserts into StudentInfo and then StudentInfoPet; one match is compared by name and school and
// nothing is written; several matches are an error. Repeating a call with the same details
// therefore succeeds without a duplicate row.
bool CExamSiteDb::InsertStudentInfo(const std::string& testflag, const std::string& examineeId,
                                    const std::string& name, const std::string& school) {
  if (!RequireConnection()) return false;
  std::string sql = Sql("select * from StudentInfo where Testflag='%s' and ExamineeID='%s'", {testflag, examineeId});
  int rows = 0;
  MYSQL_RES* result = Query(sql, kQueryFailed, "数据库StudentInfo数据集读取失败）:%s:%d", &rows);
  if (!result) return false;
  if (rows > 1) {
    // The result set belongs to this method once Query returns it, so each path out has to free
    // it, including this early one.
    mysql_free_result(result);
    lastError_ = PrintfText("StudentInfo数据集返回记录数!=1,为%d条", rows);
    return false;
  }
  if (rows == 1) {
    std::string storedName, storedSchool;
    unsigned count = mysql_num_fields(result);
    MYSQL_FIELD* columns = mysql_fetch_fields(result);
    MYSQL_ROW row = mysql_fetch_row(result);
    unsigned long* lengths = mysql_fetch_lengths(result);
    // Columns are found by name because "select *" leaves their order to the table. The row test
    // covers a failed fetch, in which case lengths must not be read either. SQL NULL arrives as a
    // null pointer and is skipped, leaving an empty string to compare.
    for (unsigned i = 0; row && i < count; ++i) {
      if (!row[i]) continue;
      if (strcasecmp(columns[i].name, "ExamineeName") == 0) storedName.assign(row[i], lengths[i]);
      if (strcasecmp(columns[i].name, "SchoolName") == 0) storedSchool.assign(row[i], lengths[i]);
    }
    // Freed only after the loop, because row and columns point into the result; the two strings
    // hold their own copies.
    mysql_free_result(result);
    // Blanks are trimmed and letter case ignored, so "Li Ming " matches "li ming". Both name and
    // school must agree.
    return strcasecmp(TrimBlanks(storedName).c_str(), TrimBlanks(name).c_str()) == 0 &&
           strcasecmp(TrimBlanks(storedSchool).c_str(), TrimBlanks(school).c_str()) == 0;
  }
  mysql_free_result(result);
  // The examinee id fills ExamCertID as well, hence its second appearance in the arguments. A new
  // row starts with CurrCode '0' and TestCCID '1', whereas a full reset writes TestCCID '0'.
  if (!RunOneRow(Sql("insert into StudentInfo (testflag,ExamineeID,ExamCertID,ExamineeName,Sex,SchoolName,"
                     "CompanyName,ExamDate,StartTime,EndTime,ExamRoomID,ClientID,IpAddr,WSDirect,TestCCID,CurrCode,"
                     "Code,ProNum,ExamPlaceID,examlevel,SubjectID,EMkCode,delay,Remark) values('%s','%s','%s','%s',"
                     "'','%s','','','','','','','','','1','0','000','0','1','1','0','8','0','0')",
                     {testflag, examineeId, examineeId, name, school}),
                 kQueryFailed, "数据库InsertStudentInfo_insert影响记录数异常，影响记录数为%d"))
    return false;
  // Runs only after the first insert succeeded. Apart from the keys and IDNumber, which again
  // takes the examinee id, the values are fixed placeholders.
  return RunOneRow(
      Sql("insert into StudentInfoPet (testflag,ExamineeID,IDNumber,CityId,CityName,CountyId,CountyName,TestCenterId,"
          "TestCenterName,SchoolId,SchoolName,SceneId,SceneName,stgrade,stclass,Dactylogram,Photo) values('%s','%s',"
          "'%s','1','TestCity','1','TestCounty','1010001001','TestCenterName','1','TestSchool','1','TestScene','1',"
          "'1','','')",
          {testflag, examineeId, examineeId}),
      kQueryFailed, "数据库InsertStudentInfoPet_insert影响记录数异常，影响记录数为%d");
}

// Updates the computer's row if one exists and inserts it otherwise. Only the row count of the
// lookup matters, so the result is freed before it is examined.
bool CExamSiteDb::SetComputerInfo(const std::string& address, const std::string& wsDirect, int state) {
  if (!RequireConnection()) return false;
  std::string sql = Sql("select * from computerinfo where ipaddr='%s'", {address});
  int rows = 0;
  MYSQL_RES* result = Query(sql, "数据库SetComputerInfo查询失败:%s:%d", "数据库SetComputerInfo数据集读取失败）:%s:%d", &rows);
  if (!result) return false;
  mysql_free_result(result);
  if (rows > 1) {
    lastError_ = PrintfText("SetComputerInfo数据集返回记录数异常,为%d条", rows);
    return false;
  }
  if (rows == 1)
    return Run(Sql("update computerinfo set WSDirect='%s',state='%d' where ipaddr='%s'", {wsDirect, state, address}),
               "数据库SetComputerInfo查询失败:%s:%d");
  return RunOneRow(Sql("insert into computerinfo (ipaddr,wsdirect,State,IpTail) \t\t\tvalues('%s','%s','%d','%s')",
                       {address, wsDirect, state, IpTail(address)}),
                   "数据库SetComputerInfo查询失败:%s:%d", "数据库SetComputerInfo影响记录数异常，影响记录数为%d");
}

// Sets the IsQuesseled flag, creating the computer's row first when the address is unknown.
// wsDirect is used only for that new row, which starts with State 0; an existing row keeps its
// stored WSDirect and state.
bool CExamSiteDb::SetComputerQuesseled(const std::string& address, const std::string& wsDirect, int flag) {
  if (!RequireConnection()) return false;
  std::string sql = Sql("select * from computerinfo where ipaddr='%s'", {address});
  int rows = 0;
  MYSQL_RES* result = Query(sql, "数据库SetComputerQuesseled查询失败:%s:%d", "数据库SetComputerQuesseled数据集读取失败）:%s:%d", &rows);
  if (!result) return false;
  mysql_free_result(result);
  if (rows != 1 &&
      !Run(Sql("insert into computerinfo (ipaddr,wsdirect,State,IpTail) values('%s','%s','%d','%s')",
               {address, wsDirect, 0, IpTail(address)}),
           "数据库SetComputerQuesseled查询失败(Insert):%s:%d"))
    return false;
  // Reached both for a row that was found and for one just inserted, since the insert does not set
  // IsQuesseled itself.
  return Run(Sql("update computerinfo set IsQuesseled='%d' where ipaddr='%s'", {flag, address}),
             "数据库SetComputerQuesseled查询失败:%s:%d");
}

}  // namespace client::db
