// Column copying of the exam-site readers: each record names, field by
// field, the column it takes (found by name in the result, without regard
// to case), where it sits in the record and how it is converted.
//   text: copied whole into the field; NULL keeps the field as it was.
//   int:  decimal text-to-integer (leading digits; NULL or none give 0).
//   long: the same, as a long, stored in the 32-bit field.
//   written text: a column the client writes and never reads back
//     (studentinfo.Remark, the answer archive's size, which may have more
//     digits than the record's field holds): text as above when it fits,
//     else the field is left empty; it never fails the copy.
// A value that does not fit its field (with its terminator), or a column the
// result lacks, fails the copy with a text and leaves the record as it was.
#pragma once

#include <mysql.h>

#include <cstddef>
#include <span>
#include <string>

#include "client/db/exam_site_records.h"

namespace client::db {

enum class FieldKind { kText, kInt, kLong, kWrittenText };

struct FieldSpec {
  const char* column;
  size_t offset;
  size_t size;
  FieldKind kind;
};

std::span<const FieldSpec> EnvRuleInfoFields();
std::span<const FieldSpec> EnvRuleEntryFields();
std::span<const FieldSpec> StudentInfoFields();
std::span<const FieldSpec> ComputerFields();
std::span<const FieldSpec> ElectModFields();

// Copies the row into the record's bytes (of recordSize) through a copy, so
// that a failure changes nothing.
bool CopyRow(MYSQL_RES* result, MYSQL_ROW row, std::span<const FieldSpec> fields, void* record,
             size_t recordSize, std::string* error);

// The decimal text-to-integer rule (atoi: blanks, sign, digits).
long DecimalValue(const char* text);

}  // namespace client::db
