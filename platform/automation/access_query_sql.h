// The SQL text of a stored Access query, rebuilt in Access's own layout
// from its definition rows in MSysQueries (attribute, flag, name1, name2,
// expression; in stored order), and its output column names.
//
// Attributes: 1 the query type (its flag: 1 select, 2 make-table, 3
// append, 4 update, 5 delete, 6 crosstab, 7 data definition, 8
// pass-through, 9 union), 2 a parameter, 3 the select options (flag bits
// 1 "*", 2 DISTINCT, 4 owner access, 8 DISTINCTROW, 16 TOP with the
// count in name1, 32 PERCENT), 5 a table (name1, alias name2), 6 a column
// (expression, alias name1; name2 the target field of an append or
// update), 7 a join (name1 to name2 on the expression; flag 1 inner, 2
// left, 3 right), 8 WHERE, 9 GROUP BY, 10 HAVING, 11 ORDER BY (name1 "D"
// descending). A union query stores each SELECT's text whole; data
// definition and pass-through queries store their text in the type row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::automation::access {

struct QueryRow {
  int attribute = 0;
  int flag = 0;
  bool hasFlag = false;
  std::string name1, name2, expression;
};

// Lines end in CR LF and the text in ";" CR LF, as Access gives it.
std::string QuerySqlFromRows(const std::vector<QueryRow>& rows);
// The output column names of a select, crosstab (its row headings) or
// union query ("*" columns excluded); none for the other kinds.
std::vector<std::string> QueryFieldsFromRows(const std::vector<QueryRow>& rows);

// The same columns with the expression each is made of ("" for a union's).
struct QueryColumn {
  std::string name;
  std::string expression;
};
std::vector<QueryColumn> QueryColumnsFromRows(const std::vector<QueryRow>& rows);

// The tables and queries a query reads from, with their aliases ("" when
// none).
struct QuerySource {
  std::string name;
  std::string alias;
};
std::vector<QuerySource> QuerySourcesFromRows(const std::vector<QueryRow>& rows);

// A column's data access type code and size; type 0 when it cannot be
// known.
struct ColumnType {
  int32_t type = 0;
  int32_t size = 0;
};
// The type of a column expression as Access derives it: a field reference
// ("T.F", "[T].[F]", "F") takes its field's type and size through lookup
// (source "" for an unqualified name; nullopt when there is no such
// field); the conversion functions (CCur, CLng, CInt, CDbl, CSng, CStr,
// CDate, CBool, CByte) give theirs; Sum, Min, Max, First and Last their
// argument's; Count a long integer; Avg, StDev and Var a double; numbers
// and texts their own; + - * of numbers the wider operand's (a currency
// stays currency with whole numbers, becomes double with fractional ones),
// / and ^ a double, & a text. Anything else is unknown.
using FieldLookup = std::function<std::optional<ColumnType>(const std::string& source, const std::string& field)>;
ColumnType ExpressionType(const std::string& expression, const FieldLookup& lookup);

}  // namespace platform::automation::access
