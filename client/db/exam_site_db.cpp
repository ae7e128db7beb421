/*
 * Turns exam-site lookups into SELECT statements over the attached connection and copies the
 * answers into the caller's records or strings. Lookups that need a single row pass their SQL,
 * their failure texts and a copying callback to ReadOneRow, which runs the query, insists on one
 * row and frees the result; ReadText is the same path for one text column. GetServerTime and
 * GetInputControlStr accept other row counts, so they call Query and free the result themselves.
 * GetStudentInfo also keeps state in the object: the two blobs of the candidate read last.
 */
#include "client/db/exam_site_db.h"

#include "client/db/row_fields.h"
#include "platform/text/text.h"

namespace client::db {

// Succeeds only for a single row; 0 rows fail just as 2 do. The result stays owned here: copy may
// use result and row during its call but must not free or keep them. A false from copy becomes the
// return value, so copy has to leave its own text in lastError_, which is why the callers hand
// &lastError_ to CopyRow.
bool CExamSiteDb::ReadOneRow(const std::string& sql, const ReaderTexts& texts, const RowCopy& copy) {
  int rows = 0;
  MYSQL_RES* result = Query(sql, texts.query, texts.read, &rows);
  if (!result) return false;
  if (rows != 1) {
    // The flag must match the placeholders in texts.rows: true needs %d, %s and %d, false just %d.
    // The select itself has succeeded by now, so the library's part is empty and 0, and a count of
    // 0 reads "...为0条 ::0".
    if (texts.rowsWithError)
      lastError_ = PrintfText(texts.rows, rows, mysql_error(connection_),
                              static_cast<int>(mysql_errno(connection_)));
    else
      lastError_ = PrintfText(texts.rows, rows);
    mysql_free_result(result);
    return false;
  }
  bool ok = true;
  if (MYSQL_ROW row = mysql_fetch_row(result)) ok = copy(result, row);
  mysql_free_result(result);
  return ok;
}

// Takes the first column of the row. A NULL there still succeeds and leaves *text as it was. The
// length comes from the library, so zero bytes inside the value survive.
bool CExamSiteDb::ReadText(const std::string& sql, const ReaderTexts& texts, std::string* text) {
  return ReadOneRow(sql, texts, [&](MYSQL_RES* result, MYSQL_ROW row) {
    if (row[0]) *text = std::string(row[0], mysql_fetch_lengths(result)[0]);
    return true;
  });
}

namespace {

// Shared by CheckTestEnvSet and LoadTestEnvSet, so the text alone does not tell which of the two
// failed.
const char* const kTestEnvSetQuery = "数据库TestEnvSet查询失败:%s:%d";
const char* const kTestEnvSetRead = "数据库TestEnvSet数据集读取失败）:%s:%d";
const char* const kTestEnvSetRows = "TestEnvSet数据集返回记录数!=1,为%d条";

}  // namespace

// Runs the same select as LoadTestEnvSet but copies nothing: true means that the query went
// through and testenvset holds one row.
bool CExamSiteDb::CheckTestEnvSet() {
  if (!RequireConnection()) return false;
  return ReadOneRow("select * from testenvset", {kTestEnvSetQuery, kTestEnvSetRead, kTestEnvSetRows, false},
                    [](MYSQL_RES*, MYSQL_ROW) { return true; });
}

bool CExamSiteDb::LoadTestEnvSet(EnvRuleInfo* info) {
  if (!RequireConnection()) return false;
  return ReadOneRow("select * from testenvset", {kTestEnvSetQuery, kTestEnvSetRead, kTestEnvSetRows, false},
                    [&](MYSQL_RES* result, MYSQL_ROW row) {
                      return CopyRow(result, row, EnvRuleInfoFields(), info, sizeof *info, &lastError_);
                    });
}

// The date and slot together must pick one scene; two matching rows fail with their count rather
// than yield the first.
bool CExamSiteDb::GetSceneByDate(const std::string& testflag, const std::string& testCcid, int year, int month,
                                 int day, EnvRuleEntry* entry) {
  if (!RequireConnection()) return false;
  return ReadOneRow(
      Sql("select * from sceneno where Testflag='%s' and TestCCID='%s' and Year='%d' and Month='%d' and Day='%d'",
          {testflag, testCcid, year, month, day}),
      {"SceneNo查询失败:%s:%d", "SceneNo数据集读取失败）:%s:%d", "SceneNo数据集返回记录数不!=1,为%d条 :%s:%d", true},
      [&](MYSQL_RES* result, MYSQL_ROW row) {
        return CopyRow(result, row, EnvRuleEntryFields(), entry, sizeof *entry, &lastError_);
      });
}

// The slot is a number here and a string in GetSceneByDate, but both end up quoted against the
// same column: 4 is sent as '4'. The failure texts are the same as those of GetActiveScene.
bool CExamSiteDb::GetSceneByCCID(const std::string& testflag, EnvRuleEntry* entry, int testCcid) {
  if (!RequireConnection()) return false;
  return ReadOneRow(Sql("select * from sceneno where Testflag='%s' and TestCCID='%d'", {testflag, testCcid}),
                    {"ActiveScene查询失败:%s:%d", "ActiveScene数据集读取失败:%s:%d",
                     "ActiveScene数据集返回记录数不!=1,为%d条 :%s:%d", true},
                    [&](MYSQL_RES* result, MYSQL_ROW row) {
                      return CopyRow(result, row, EnvRuleEntryFields(), entry, sizeof *entry, &lastError_);
                    });
}

// Relies on one scene per testflag having State 1. With two of them it fails with the count 2
// instead of choosing.
bool CExamSiteDb::GetActiveScene(const std::string& testflag, EnvRuleEntry* entry) {
  if (!RequireConnection()) return false;
  return ReadOneRow(Sql("select * from sceneno where Testflag='%s' and State='1'", {testflag}),
                    {"ActiveScene查询失败:%s:%d", "ActiveScene数据集读取失败:%s:%d",
                     "ActiveScene数据集返回记录数不!=1,为%d条 :%s:%d", true},
                    [&](MYSQL_RES* result, MYSQL_ROW row) {
                      return CopyRow(result, row, EnvRuleEntryFields(), entry, sizeof *entry, &lastError_);
                    });
}

bool CExamSiteDb::GetComputerInfo(const std::string& address, ComputerRecord* record) {
  if (!RequireConnection()) return false;
  return ReadOneRow(Sql("select * from ComputerInfo where IpAddr='%s'", {address}),
                    {"PC查询失败:%s:%d", "PC数据集读取失败）:%s:%d", "PC数据集返回记录数不!=1,为%d条 :%s:%d", true},
                    [&](MYSQL_RES* result, MYSQL_ROW row) {
                      return CopyRow(result, row, ComputerFields(), record, sizeof *record, &lastError_);
                    });
}

bool CExamSiteDb::GetStudentInfo(const std::string& testflag, const std::string& examineeId,
                                 StudentInfoRecord* record) {
  if (!RequireConnection()) return false;
  return ReadOneRow(
      Sql("select * from StudentInfo where Testflag='%s' and ExamineeID='%s'", {testflag, examineeId}),
      {"StudentInfo查询失败:%s:%d", "StudentInfo数据集读取失败）:%s:%d", "StudentInfo数据集返回记录数不!=1,为%d条",
       false},
      [&](MYSQL_RES* result, MYSQL_ROW row) {
        // CopyRow and the blob sizes go into a copy, so a failure leaves *record whole. The copy
        // starts from *record, not from zeros, so that fields CopyRow leaves alone, such as those
        // of NULL texts, keep their contents.
        StudentInfoRecord copy = *record;
        if (!CopyRow(result, row, StudentInfoFields(), &copy, sizeof copy, &lastError_)) return false;
        unsigned count = mysql_num_fields(result);
        MYSQL_FIELD* columns = mysql_fetch_fields(result);
        // Mark is binary and may hold zero bytes, so the blobs need the library's lengths.
        unsigned long* lengths = mysql_fetch_lengths(result);
        std::string first, second;
        for (unsigned i = 0; i < count; ++i) {
          // "select *" promises no column order, so the blobs are found by name, in lower case so
          // that "Mark" and "mark" are the same.
          std::string name = platform::text::LowerAscii(columns[i].name);
          if (name == "mark" && row[i]) first.assign(row[i], lengths[i]);
          if (name == "marklog" && row[i]) second.assign(row[i], lengths[i]);
        }
        // Replaced only after CopyRow succeeded: a failed read keeps the blobs of the previous
        // candidate. A NULL column gives an empty blob, not a leftover one.
        firstBlob_ = std::move(first);
        secondBlob_ = std::move(second);
        // Sizes come from the members, since first and second have been moved from.
        copy.firstBlobSize = static_cast<uint32_t>(firstBlob_.size());
        copy.secondBlobSize = static_cast<uint32_t>(secondBlob_.size());
        *record = copy;
        return true;
      });
}

bool CExamSiteDb::GetIDNumberFromStudentInfoPet(const std::string& testflag, const std::string& examineeId,
                                                std::string* id) {
  if (!RequireConnection()) return false;
  return ReadText(Sql("select IDNumber from StudentInfoPet where Testflag='%s' and ExamineeID='%s'",
                      {testflag, examineeId}),
                  {"GetIDNumberFromStudentInfoPet查询失败:%s:%d", "GetIDNumberFromStudentInfoPet数据集读取失败）:%s:%d",
                   "GetIDNumberFromStudentInfoPet数据集返回记录数不!=1,为%d条", false},
                  id);
}

// Clears *time first, so that no older time outlives a failure. Without a connection it returns
// false and leaves lastError_ untouched. No row, or a NULL value, is still a success with an empty
// string, so a caller has to look at the text as well.
bool CExamSiteDb::GetServerTime(std::string* time) {
  time->clear();
  if (!connection_) return false;
  int rows = 0;
  MYSQL_RES* result =
      Query("select value from systemstate where code='002'", "数据库查询失败:%s:%d", "数据集Store失败:%s:%d", &rows);
  if (!result) return false;
  if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0])
    *time = TrimBlanks(std::string_view(row[0], mysql_fetch_lengths(result)[0]));
  mysql_free_result(result);
  return true;
}

bool CExamSiteDb::GetElectModCode(const std::string& testflag, int moduleCode, ElectModRecord* record) {
  if (!RequireConnection()) return false;
  return ReadOneRow(Sql("select * from ElectModCode where Testflag='%s' and ElectiveMkCode='%d'",
                        {testflag, moduleCode}),
                    {"GetElectModCode查询失败:%s:%d", "GetElectModCode数据集读取失败:%s:%d",
                     "GetElectModCode数据集返回记录数不!=1,为%d条 :%s:%d", true},
                    [&](MYSQL_RES* result, MYSQL_ROW row) {
                      return CopyRow(result, row, ElectModFields(), record, sizeof *record, &lastError_);
                    });
}

bool CExamSiteDb::GetInputControlStr(std::string* names) {
  if (!RequireConnection()) return false;
  int rows = 0;
  MYSQL_RES* result =
      Query("select InputMethodName from inputmethod", "GetInputControlStr:%s:%d", "GetInputControlStr:%s:%d", &rows);
  if (!result) return false;
  std::string list;
  // A NULL name adds just its comma, so the commas count the rows: 拼音 and 五笔 give "拼音,五笔,", and an
  // empty table gives "".
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    if (row[0]) list.append(row[0], mysql_fetch_lengths(result)[0]);
    list += ',';
  }
  mysql_free_result(result);
  *names = std::move(list);
  return true;
}

// GetExamNotice and GetServerPatchVersion work the same way on other columns of testenvset. Their
// query and read texts are equal, so the text does not tell which of the two steps failed.
bool CExamSiteDb::GetExamDiscipline(const std::string& examId, std::string* text) {
  if (!RequireConnection()) return false;
  return ReadText(Sql("select examdiscipline from testenvset where ExamID='%s'", {examId}),
                  {"GetExamDiscipline:%s:%d", "GetExamDiscipline:%s:%d",
                   "GetExamDiscipline数据集返回记录数不!=1,为%d条 :%s:%d", true},
                  text);
}

bool CExamSiteDb::GetExamNotice(const std::string& examId, std::string* text) {
  if (!RequireConnection()) return false;
  return ReadText(Sql("select examnotice from testenvset where ExamID='%s'", {examId}),
                  {"GetExamNotice:%s:%d", "GetExamNotice:%s:%d", "GetExamNotice数据集返回记录数不!=1,为%d条 :%s:%d", true},
                  text);
}

bool CExamSiteDb::GetServerPatchVersion(const std::string& examId, std::string* text) {
  if (!RequireConnection()) return false;
  return ReadText(Sql("select patchversion from testenvset where ExamID='%s'", {examId}),
                  {"GetServerPatchVersion:%s:%d", "GetServerPatchVersion:%s:%d",
                   "GetServerPatchVersion数据集返回记录数不!=1,为%d条 :%s:%d", true},
                  text);
}

// The unnamed second argument has no effect: the address alone selects the row.
bool CExamSiteDb::GetComputerQuesseled(const std::string& address, const std::string&, int* flag) {
  if (!RequireConnection()) return false;
  return ReadOneRow(Sql("select IsQuesseled from computerinfo where IpAddr='%s'", {address}),
                    {"GetComputerQuesseled查询失败:%s:%d", "GetComputerQuesseled数据集读取失败:%s:%d",
                     "GetComputerQuesseled数据集返回记录数不!=1,为%d条 :%s:%d", true},
                    [&](MYSQL_RES*, MYSQL_ROW row) {
                      *flag = static_cast<int>(DecimalValue(row[0]));
                      return true;
                    });
}

}  // namespace client::db
