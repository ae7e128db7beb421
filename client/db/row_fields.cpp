/*
 * Fills a fixed exam-site record from one row of a MySQL result, driven by tables that tie a
 * column name to a field's offset, size and kind. A reader picks the table of its record type and
 * hands it to CopyRow with the fetched row. CopyRow finds columns by name, so their order in the
 * SELECT is free, but each listed one must be present. Changes go to a scratch copy that replaces
 * the record once the last field has succeeded.
 */
#include "client/db/row_fields.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "client/db/sql_format.h"

namespace client::db {

// Offset and size come from the record type, so resizing an array there also moves the length
// limit in CopyRow. The column is given apart from the field because some differ, as SceneValue11
// and State do.
#define TEXT(T, f, col) FieldSpec{col, offsetof(T, f), sizeof(T::f), FieldKind::kText}
#define INT(T, f, col) FieldSpec{col, offsetof(T, f), sizeof(T::f), FieldKind::kInt}

std::span<const FieldSpec> EnvRuleInfoFields() {
  using T = EnvRuleInfo;
  // Static, because the returned span only points at the table and must stay valid after the
  // return.
  static const FieldSpec fields[] = {
      TEXT(T, ExamID, "ExamID"),         TEXT(T, EnvText1, "EnvText1"),       TEXT(T, EnvText2, "EnvText2"),
      TEXT(T, EnvText3, "EnvText3"),     INT(T, EnvValue4, "EnvValue4"),      INT(T, EnvValue5, "EnvValue5"),
      INT(T, EnvValue6, "EnvValue6"),    TEXT(T, EnvText7, "EnvText7"),       TEXT(T, EnvText8, "EnvText8"),
      INT(T, EnvValue9, "EnvValue9"),    INT(T, EnvValue10, "EnvValue10"),    INT(T, EnvValue11, "EnvValue11"),
      INT(T, EnvValue12, "EnvValue12"),  INT(T, EnvValue13, "EnvValue13"),    TEXT(T, EnvText14, "EnvText14"),
      TEXT(T, PaperFolder, "PaperFolder"), TEXT(T, EnvText16, "EnvText16"),   INT(T, EnvValue17, "EnvValue17"),
      TEXT(T, EnvText18, "EnvText18"),   TEXT(T, EnvText19, "EnvText19"),     TEXT(T, EnvText20, "EnvText20"),
      INT(T, EnvValue21, "EnvValue21"),  TEXT(T, TestSets, "TestSets"),       TEXT(T, EnvText23, "EnvText23"),
      INT(T, EnvValue24, "EnvValue24"),  INT(T, EnvValue25, "EnvValue25"),
  };
  return fields;
}

std::span<const FieldSpec> EnvRuleEntryFields() {
  using T = EnvRuleEntry;
  static const FieldSpec fields[] = {
      TEXT(T, Testflag, "Testflag"),       TEXT(T, TestCCID, "TestCCID"),       INT(T, Year, "Year"),
      INT(T, Month, "Month"),              INT(T, Day, "Day"),                  INT(T, SceneValue5, "SceneValue5"),
      INT(T, SceneValue6, "SceneValue6"),  INT(T, SceneValue7, "SceneValue7"),  INT(T, SceneValue8, "SceneValue8"),
      INT(T, SceneValue9, "SceneValue9"),  INT(T, SceneValue10, "SceneValue10"), INT(T, SceneValue11, "State"),
  };
  return fields;
}

// secondBlobSize and firstBlobSize have no entry, so CopyRow leaves them as the caller's record
// had them. Remark is spelled out because TEXT would make it kText, and a size of eight digits
// would then fail the whole row.
std::span<const FieldSpec> StudentInfoFields() {
  using T = StudentInfoRecord;
  // The blob columns (Mark, MarkLog) are copied by the reader itself.
  static const FieldSpec fields[] = {
      TEXT(T, testflag, "testflag"),         TEXT(T, ExamineeID, "ExamineeID"),
      TEXT(T, ExamCertID, "ExamCertID"),     TEXT(T, ExamineeName, "ExamineeName"),
      TEXT(T, Sex, "Sex"),                   TEXT(T, SchoolName, "SchoolName"),
      TEXT(T, CompanyName, "CompanyName"),   TEXT(T, ExamDate, "ExamDate"),
      TEXT(T, StartTime, "StartTime"),       TEXT(T, EndTime, "EndTime"),
      TEXT(T, ExamRoomID, "ExamRoomID"),     TEXT(T, ClientID, "ClientID"),
      TEXT(T, IpAddr, "IpAddr"),             TEXT(T, WSDirect, "WSDirect"),
      TEXT(T, TestCCID, "TestCCID"),         TEXT(T, StudentText15, "UStartTime"),
      TEXT(T, StudentText16, "UEndTime"),    INT(T, CurrCode, "CurrCode"),
      TEXT(T, StudentText18, "examlevel"),   INT(T, Code, "Code"),
      INT(T, StudentValue20, "ProNum"),      INT(T, TestID, "TestID"),
      TEXT(T, StudentText22, "HMark"),       TEXT(T, StudentText25, "TypewriteSpeed"),
      INT(T, StudentValue26, "LimitUseTime"), INT(T, StudentValue27, "TestNum"),
      FieldSpec{"Remark", offsetof(T, StudentText28), sizeof(T::StudentText28), FieldKind::kWrittenText},
      INT(T, EMkCode, "EMkCode"),
      INT(T, ExtraMinutes, "delay"),         TEXT(T, StudentText31, "SubjectID"),
      TEXT(T, StudentText32, "ExamPlaceID"),
  };
  return fields;
}

std::span<const FieldSpec> ComputerFields() {
  using T = ComputerRecord;
  static const FieldSpec fields[] = {
      TEXT(T, IpAddr, "IpAddr"),
      TEXT(T, ComputerText1, "IpTail"),
      TEXT(T, ComputerText2, "WSDirect"),
      INT(T, ComputerValue3, "State"),
      INT(T, ComputerValue4, "IsQuesseled"),
      FieldSpec{"CheckTime", offsetof(T, ComputerValue5), sizeof(T::ComputerValue5), FieldKind::kLong},
      INT(T, ComputerValue6, "ComputerValue6"),
  };
  return fields;
}

std::span<const FieldSpec> ElectModFields() {
  using T = ElectModRecord;
  static const FieldSpec fields[] = {
      TEXT(T, Testflag, "Testflag"),
      INT(T, ElectiveMkCode, "ElectiveMkCode"),
      TEXT(T, ElectModText2, "ElectModText2"),
      TEXT(T, ElectModText3, "ElectModText3"),
  };
  return fields;
}

#undef TEXT
#undef INT

// A NULL column arrives as a null pointer, which atol cannot take. "12ab" gives 12 and "ab" gives
// 0.
long DecimalValue(const char* text) { return text ? std::atol(text) : 0; }

bool CopyRow(MYSQL_RES* result, MYSQL_ROW row, std::span<const FieldSpec> fields, void* record,
             size_t recordSize, std::string* error) {
  unsigned count = mysql_num_fields(result);
  MYSQL_FIELD* columns = mysql_fetch_fields(result);
  // These lengths belong to the row fetched last, so row must be that one.
  unsigned long* lengths = mysql_fetch_lengths(result);
  // Starting from the record's present bytes is what lets NULL texts and unlisted fields keep
  // their values.
  std::vector<unsigned char> copy(static_cast<unsigned char*>(record),
                                  static_cast<unsigned char*>(record) + recordSize);
  for (const FieldSpec& field : fields) {
    // The first match wins when a join returns two columns of the same name.
    unsigned index = 0;
    while (index < count && strcasecmp(columns[index].name, field.column) != 0) ++index;
    if (index == count) {
      *error = PrintfText("数据集缺少字段%s", field.column);
      return false;
    }
    unsigned char* at = copy.data() + field.offset;
    const char* value = row[index];
    switch (field.kind) {
      case FieldKind::kText:
      case FieldKind::kWrittenText:
        // A record reused for several rows therefore keeps the previous row's text here unless the
        // caller clears it.
        if (!value) break;
        if (lengths[index] >= field.size && field.kind == FieldKind::kWrittenText) {
          std::memset(at, 0, field.size);
          break;
        }
        // Equal length fails too, since the terminator needs a byte: testflag has 21 bytes and
        // takes at most 20.
        if (lengths[index] >= field.size) {
          *error = PrintfText("字段%s的值过长:%lu字节", field.column, lengths[index]);
          return false;
        }
        // Clearing the whole field supplies the terminator and removes the tail of a longer
        // earlier text.
        std::memset(at, 0, field.size);
        std::memcpy(at, value, lengths[index]);
        break;
      case FieldKind::kInt:
      case FieldKind::kLong: {
        int32_t number = static_cast<int32_t>(DecimalValue(value));
        std::memcpy(at, &number, sizeof number);
        break;
      }
    }
  }
  std::memcpy(record, copy.data(), recordSize);
  return true;
}

}  // namespace client::db
