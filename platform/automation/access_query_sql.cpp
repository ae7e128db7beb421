/*
 * Rebuilds a query's SQL text, output columns and table list from its stored definition rows, and
 * works out the data type of a column expression. A row's attribute tells its role: 1 query type,
 * 2 parameter, 3 options, 5 table, 6 column, 7 join, 8 WHERE, 9 GROUP BY, 10 HAVING, 11 ORDER BY.
 * QuerySqlFromRows reads the type, lets Body put the clauses together, then adds the parameters
 * before and the closing parts after. The order of the rows counts, since lists and nested joins
 * are built in it. Expression typing works apart from the rows: it splits the text, recurses into
 * operands and asks the caller's lookup about fields.
 */
#include "platform/automation/access_query_sql.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/text/text.h"

namespace platform::automation::access {

namespace {

// Compared with the flag of the attribute 1 row. A value without a case in Body, such as 0, is
// written as a plain SELECT.
enum QueryType { kSelect = 1, kMakeTable = 2, kAppend = 3, kUpdate = 4, kDelete = 5, kCrosstab = 6, kDefinition = 7,
                 kPassThrough = 8, kUnion = 9 };

// Bits of the options row's flag (attribute 3); they combine, so 48 is TOP with PERCENT. A union
// reads bit 2 its own way, as the next constant shows.
constexpr int kAllColumns = 1, kDistinct = 2, kOwnerAccess = 4, kDistinctRow = 8, kTop = 16, kPercent = 32;
constexpr int kUnionOnce = 2;          // option bit of a union query: UNION, not UNION ALL
constexpr int kPivotColumn = 1;        // crosstab column flags: the column heading,
constexpr int kRowHeading = 2;         // a row heading (neither: the value)
constexpr int kAppendValue = 0x8000;   // an append query's VALUES item

const char* const kNewLine = "\r\n";

// Returns a pointer into rows, valid only while the vector is unchanged. Later rows of the same
// attribute are ignored, so this suits attributes of which one row counts; lists need a loop over
// the rows.
const QueryRow* FirstRow(const std::vector<QueryRow>& rows, int attribute) {
  for (const QueryRow& r : rows)
    if (r.attribute == attribute) return &r;
  return nullptr;
}

// Gives 0 when there is no type row, which the callers treat like a select query.
int TypeOf(const std::vector<QueryRow>& rows) {
  const QueryRow* r = FirstRow(rows, 1);
  return r ? r->flag : 0;
}

// Bytes from 0x80 up count as plain, so GBK names are not bracketed for their lead bytes. "Order
// ID" becomes "[Order ID]", a name already in brackets stays as it is, and an empty name gives
// "[]".
std::string Bracketed(const std::string& name) {
  bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
  });
  return plain || (name.size() >= 2 && name.front() == '[' && name.back() == ']') ? name : "[" + name + "]";
}

// A name of parts joined by sep, bracketed part by part: where needed, or
// every part (a form control's reference, Forms![Form]!Control).
std::string BracketedParts(const std::string& name, char sep, bool everyPart) {
  // With '.' and everyPart false, "T.Unit Price" gives "T.[Unit Price]". With '!' and everyPart
  // true, "Forms!Main!Id" gives "[Forms]![Main]![Id]". The last part has no separator after it, so
  // the loop returns before adding one.
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t end = name.find(sep, start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += everyPart && !(part.size() >= 2 && part.front() == '[') ? "[" + part + "]" : Bracketed(part);
    if (end == std::string::npos) return out;
    out += sep;
    start = end + 1;
  }
}

// A '!' marks a reference to a form's control, which is bracketed part by part; bracketing it
// whole would turn it into a single name.
std::string ParameterName(const std::string& name) {
  return name.find('!') != std::string::npos ? BracketedParts(name, '!', true) : Bracketed(name);
}

// Semicolons are dropped at the end only. A stored SELECT may end in one, and it would cut a union
// short if it stayed before the next UNION.
std::string Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n"), end = text.find_last_not_of(" \t\r\n;");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// The separator goes in only when the list already holds text, so an empty first item leaves no
// mark in the list.
void Append(std::string& list, const std::string& item) {
  if (!list.empty()) list += ", ";
  list += item;
}

std::string Column(const QueryRow& r) { return r.expression + (r.name1.empty() ? "" : " AS " + Bracketed(r.name1)); }

// The names used in the PARAMETERS clause. A code without a case is declared as Value, just like
// 0.
const char* ParameterType(int code) {
  switch (code) {
    case 0: return "Value";
    case 1: return "Bit";
    case 2: return "Byte";
    case 3: return "Short";
    case 4: return "Long";
    case 5: return "Currency";
    case 6: return "IEEESingle";
    case 7: return "IEEEDouble";
    case 8: return "DateTime";
    case 9: return "Binary";
    case 10: return "Text";
    case 11: return "LongBinary";
    case 15: return "Guid";
    default: return "Value";
  }
}

// The FROM list: each table, or several joined into one source. A join
// between two tables already in one source adds its condition there.
std::string FromList(const std::vector<QueryRow>& rows) {
  // Sources are shared pointers so that the join loop can tell by identity whether two tables have
  // already ended up in the same source.
  struct Source {
    std::string text;
    std::vector<std::string> tables;  // the names the joins refer to
    bool joined = false;
  };
  std::vector<std::shared_ptr<Source>> sources;
  for (const QueryRow& r : rows) {
    if (r.attribute != 5) continue;
    auto s = std::make_shared<Source>();
    s->text = Bracketed(r.name1) + (r.name2.empty() ? "" : " AS " + Bracketed(r.name2));
    // Joins name a table by its alias where it has one, so only the alias is recorded. Two uses of
    // one table under different aliases thus stay apart.
    s->tables = {r.name2.empty() ? r.name1 : r.name2};
    sources.push_back(s);
  }
  auto holding = [&](const std::string& table) -> std::shared_ptr<Source> {
    for (auto& s : sources)
      if (std::find(s->tables.begin(), s->tables.end(), table) != s->tables.end()) return s;
    return nullptr;
  };
  // A joined source needs parentheses when it becomes an operand of a further join; a single table
  // is written without them.
  auto operand = [](const Source& s) { return s.joined ? "(" + s.text + ")" : s.text; };
  // Each join row merges two sources into one, so nesting follows row order. For tables A, B, C
  // with joins A-B and B-C, the list goes from [A, B, C] to [A INNER JOIN B ON x, C] and then to
  // [(A INNER JOIN B ON x) INNER JOIN C ON y].
  for (const QueryRow& j : rows) {
    if (j.attribute != 7) continue;
    std::shared_ptr<Source> left = holding(j.name1), right = holding(j.name2);
    // The source's text ends with the ON condition of its latest join, so a further condition can
    // be added with AND. Joining the source to itself would write its tables twice.
    if (left && left == right) {
      left->text += " AND " + j.expression;
      continue;
    }
    auto bare = [](const std::string& name) {
      auto s = std::make_shared<Source>();
      s->text = Bracketed(name);
      s->tables = {name};
      return s;
    };
    // A join may name a table that no table row gave; it then enters the join under its plain
    // name.
    if (!left) left = bare(j.name1);
    if (!right) right = bare(j.name2);
    // Flag 2 keeps the rows of the name1 side and flag 3 those of the name2 side, so left and
    // right must not be swapped when the text is built.
    const char* kind = j.flag == 2 ? " LEFT JOIN " : j.flag == 3 ? " RIGHT JOIN " : " INNER JOIN ";
    auto joined = std::make_shared<Source>();
    joined->text = operand(*left) + kind + operand(*right) + " ON " + j.expression;
    joined->tables = left->tables;
    joined->tables.insert(joined->tables.end(), right->tables.begin(), right->tables.end());
    joined->joined = true;
    // The joined source takes the place of the first of its parts.
    auto at = std::find_if(sources.begin(), sources.end(), [&](auto& s) { return s == left || s == right; });
    // Taken as an index because the erase below invalidates the iterator. When neither part was in
    // the list, this is the list's size and the joined source goes to the end.
    size_t place = static_cast<size_t>(at - sources.begin());
    sources.erase(std::remove_if(sources.begin(), sources.end(), [&](auto& s) { return s == left || s == right; }),
                  sources.end());
    sources.insert(sources.begin() + static_cast<std::ptrdiff_t>(std::min(place, sources.size())), joined);
  }
  std::string list;
  for (auto& s : sources) Append(list, s->text);
  return list;
}

struct Clauses {
  std::string where, groupBy, having, orderBy;
};

// WHERE and HAVING take the last row of their kind, while GROUP BY and ORDER BY collect their rows
// in order.
Clauses ClausesOf(const std::vector<QueryRow>& rows, int type) {
  Clauses c;
  for (const QueryRow& r : rows) {
    switch (r.attribute) {
      case 8: c.where = r.expression; break;
      case 9:
        // In a crosstab only row headings are listed in GROUP BY; the column heading is grouped by
        // the PIVOT clause instead.
        if (type != kCrosstab || (r.flag & kRowHeading)) Append(c.groupBy, r.expression);
        break;
      case 10: c.having = r.expression; break;
      // A name1 of "D" marks a descending key; other values are written without a direction.
      case 11: Append(c.orderBy, r.expression + (r.name1 == "D" ? " DESC" : "")); break;
      default: break;
    }
  }
  return c;
}

// Each word brings its own trailing blank, so the columns can follow directly. The options row's
// name1 holds the TOP count: flag 18 (2 + 16) with name1 "5" gives "SELECT DISTINCT TOP 5 ".
std::string SelectPrefix(const QueryRow* options) {
  const int flags = options ? options->flag : 0;
  std::string s = "SELECT ";
  if (flags & kDistinct) s += "DISTINCT ";
  if (flags & kDistinctRow) s += "DISTINCTROW ";
  if (flags & kTop) s += "TOP " + (options ? options->name1 : std::string()) + ((flags & kPercent) ? " PERCENT " : " ");
  return s;
}

// A SELECT of the given columns with its FROM, WHERE, GROUP BY, HAVING and
// ORDER BY; into names a make-table query's new table.
std::string SelectText(const std::vector<QueryRow>& rows, int type, std::string columns, const std::string& into,
                       bool prefix) {
  const QueryRow* options = FirstRow(rows, 3);
  // The all-columns option is stored as a bit and not as a column row, so the star is added here,
  // after the listed columns.
  if (options && (options->flag & kAllColumns)) Append(columns, "*");
  std::string sql = (prefix ? SelectPrefix(options) : std::string()) + columns;
  if (!into.empty()) sql += " INTO " + Bracketed(into);
  const std::string from = FromList(rows);
  // A query without table rows, such as one that selects a constant, gets no FROM line.
  if (!from.empty()) sql += kNewLine + std::string("FROM ") + from;
  const Clauses c = ClausesOf(rows, type);
  if (!c.where.empty()) sql += kNewLine + std::string("WHERE ") + c.where;
  if (!c.groupBy.empty()) sql += kNewLine + std::string("GROUP BY ") + c.groupBy;
  if (!c.having.empty()) sql += kNewLine + std::string("HAVING ") + c.having;
  if (!c.orderBy.empty()) sql += kNewLine + std::string("ORDER BY ") + c.orderBy;
  return sql;
}

// Leaves out what belongs elsewhere in the statement: a crosstab's value and column heading go to
// TRANSFORM and PIVOT, an append query's VALUES items to the VALUES list.
std::string Columns(const std::vector<QueryRow>& rows, int type) {
  std::string columns;
  for (const QueryRow& r : rows) {
    if (r.attribute != 6) continue;
    if (type == kCrosstab && !(r.flag & kRowHeading)) continue;
    if (type == kAppend && (r.flag & kAppendValue)) continue;
    Append(columns, Column(r));
  }
  return columns;
}

// A union query stores the text of each SELECT whole (the table rows, in
// order) and its ordering apart; Access shows them joined by UNION.
std::string UnionText(const std::vector<QueryRow>& rows) {
  const QueryRow* options = FirstRow(rows, 3);
  std::string sql;
  for (const QueryRow& r : rows) {
    if (r.attribute != 5) continue;
    if (!sql.empty()) sql += (options && (options->flag & kUnionOnce)) ? "\r\nUNION " : "\r\nUNION ALL ";
    sql += Trimmed(r.expression);
  }
  // The ordering applies to the whole union, so it follows the last SELECT.
  const std::string orderBy = ClausesOf(rows, kUnion).orderBy;
  if (!orderBy.empty()) sql += kNewLine + std::string("ORDER BY ") + orderBy;
  return sql;
}

std::string Body(const std::vector<QueryRow>& rows, int type) {
  const QueryRow* typeRow = FirstRow(rows, 1);
  switch (type) {
    case kUnion: return UnionText(rows);
    case kDefinition:
    case kPassThrough: return typeRow ? typeRow->expression : std::string();  // the text as written
    case kMakeTable: return SelectText(rows, type, Columns(rows, type), typeRow ? typeRow->name1 : "", true);
    case kAppend: {
      // A column row's name2 is the target field and its expression the source. Expression S.X
      // with name2 A, table S and target table T gives "INSERT INTO T ( A )", then "SELECT S.X"
      // and "FROM S" on lines of their own.
      std::string targets, values;
      for (const QueryRow& r : rows) {
        if (r.attribute != 6) continue;
        if (r.flag & kAppendValue) Append(values, r.expression);
        else if (!r.name2.empty()) Append(targets, Bracketed(r.name2));
      }
      std::string sql = "INSERT INTO " + Bracketed(typeRow ? typeRow->name1 : "");
      if (!targets.empty()) sql += " ( " + targets + " )";
      sql += kNewLine;
      // A single VALUES item is enough to replace the whole SELECT part.
      return sql + (values.empty() ? SelectText(rows, type, Columns(rows, type), "", true) : "VALUES (" + values + ")");
    }
    case kUpdate: {
      std::string set;
      for (const QueryRow& r : rows)
        if (r.attribute == 6) Append(set, BracketedParts(r.name2, '.', false) + " = " + r.expression);
      // The tables, joins included, stand before SET, so FromList is used directly and not through
      // SelectText, which would write a FROM line.
      std::string sql = "UPDATE " + FromList(rows) + " SET " + set;
      const std::string where = ClausesOf(rows, type).where;
      if (!where.empty()) sql += kNewLine + std::string("WHERE ") + where;
      return sql;
    }
    // Without the prefix, neither SELECT nor the options' DISTINCTROW or TOP is written; only the
    // star option still has effect.
    case kDelete: return "DELETE " + SelectText(rows, type, Columns(rows, type), "", false);
    case kCrosstab: {
      // Sum(Q) with flag 0, Region with flag 2 and Month with flag 1 give TRANSFORM Sum(Q), SELECT
      // Region, the FROM line, GROUP BY Region and PIVOT Month, in that order.
      std::string transform, pivot;
      for (const QueryRow& r : rows) {
        if (r.attribute != 6 || (r.flag & kRowHeading)) continue;
        if (r.flag & kPivotColumn) pivot = r.expression;
        else transform = Column(r);
      }
      return "TRANSFORM " + transform + kNewLine + SelectText(rows, type, Columns(rows, type), "", true) + kNewLine +
             "PIVOT " + pivot;
    }
    default: return SelectText(rows, type, Columns(rows, type), "", true);
  }
}

// The output names of a SELECT text's column list: the alias after AS, else
// the last part of the column's name; brackets and quotes taken off.
std::vector<std::string> SelectNames(const std::string& sql) {
  // Works in two passes: the first cuts the column list at top-level commas up to FROM, the second
  // reduces each item to its name. The upper-case copy serves to find keywords; the names are
  // taken from sql itself, so they keep their case.
  std::vector<std::string> names;
  const std::string upper = text::UpperAscii(sql);
  size_t at = upper.find("SELECT");
  if (at == std::string::npos) return names;
  at += 6;
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  char quote = 0;
  for (size_t i = at; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      // A bracketed name is handled like a quoted text that ends at ']', so commas, parentheses or
      // the word FROM inside it do not split the list.
      quote = ']';
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && c == ',') {
      items.push_back(item);
      item.clear();
      continue;
    } else if (depth == 0 && upper.compare(i, 4, "FROM") == 0 && (i == 0 || std::isspace(static_cast<unsigned char>(sql[i - 1]))) &&
               (i + 4 == sql.size() || std::isspace(static_cast<unsigned char>(sql[i + 4])))) {
      // FROM ends the list only outside parentheses and with blank space around it; a subquery's
      // FROM or a column called FromDate is passed over.
      break;
    }
    item += c;
  }
  items.push_back(item);
  for (std::string& it : items) {
    std::string t = Trimmed(it);
    for (const char* word : {"DISTINCTROW ", "DISTINCT ", "ALL "})
      if (names.empty() && text::UpperAscii(t).rfind(word, 0) == 0) t = Trimmed(t.substr(std::strlen(word)));
    const std::string u = text::UpperAscii(t);
    // The last AS counts, since an earlier one can belong to the expression itself: "T.F AS G"
    // gives G.
    size_t as = u.rfind(" AS ");
    std::string name = as != std::string::npos ? Trimmed(t.substr(as + 4)) : t;
    if (as == std::string::npos) {
      size_t dot = name.rfind('.');
      if (dot != std::string::npos && name.find(']', dot) == std::string::npos) name = name.substr(dot + 1);
    }
    if (name.size() >= 2 && ((name.front() == '[' && name.back() == ']') || (name.front() == '"' && name.back() == '"')))
      name = name.substr(1, name.size() - 2);
    // A star has no name of its own, so it adds nothing to the result.
    if (!name.empty() && name != "*") names.push_back(name);
  }
  return names;
}

// The headings of a pivot expression's "In (…)" list, quotes taken off.
std::vector<std::string> PivotHeadings(const std::string& pivot) {
  std::vector<std::string> headings;
  // The last "In (" is used because the pivot expression may contain one itself. Adding 5 steps
  // past the blank, the word and the parenthesis: [M] In ("Jan","Feb") starts reading at the quote
  // before Jan and gives Jan and Feb.
  const size_t in = text::UpperAscii(pivot).rfind(" IN (");
  if (in == std::string::npos) return headings;
  std::string item;
  char quote = 0;
  for (size_t i = in + 5; i < pivot.size(); ++i) {
    const char c = pivot[i];
    // Inside quotes a comma or closing parenthesis is part of the heading.
    if (quote) {
      if (c == quote) quote = 0;
      else item += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',' || c == ')') {
      headings.push_back(Trimmed(item));
      item.clear();
      if (c == ')') break;
    } else {
      item += c;
    }
  }
  return headings;
}

}  // namespace

// Parameters go first and the owner access line last, before the closing semicolon. A union never
// gets the owner access line.
std::string QuerySqlFromRows(const std::vector<QueryRow>& rows) {
  const int type = TypeOf(rows);
  const std::string body = Body(rows, type);
  // These texts were stored complete, so they are returned without PARAMETERS, semicolon or line
  // end.
  if (type == kDefinition || type == kPassThrough) return body;
  std::string parameters;
  for (const QueryRow& r : rows)
    if (r.attribute == 2) Append(parameters, ParameterName(r.name1) + " " + ParameterType(r.flag));
  std::string sql = parameters.empty() ? body : "PARAMETERS " + parameters + ";" + kNewLine + body;
  const QueryRow* options = FirstRow(rows, 3);
  if (type != kUnion && options && (options->flag & kOwnerAccess)) sql += kNewLine + std::string("WITH OWNERACCESS OPTION");
  return sql + ";" + kNewLine;
}

// Columns read from SELECT texts or pivot headings have an empty expression; those from column
// rows carry theirs.
std::vector<QueryColumn> QueryColumnsFromRows(const std::vector<QueryRow>& rows) {
  std::vector<QueryColumn> columns;
  const int type = TypeOf(rows);
  if (type == kUnion) {
    // The first SELECT names the union's columns.
    const QueryRow* first = FirstRow(rows, 5);
    if (first)
      for (std::string& name : SelectNames(first->expression)) columns.push_back({std::move(name), ""});
    return columns;
  }
  // Action and data definition queries give no rows, so no columns.
  if (type != 0 && type != kSelect && type != kCrosstab) return columns;
  for (const QueryRow& r : rows) {
    if (r.attribute != 6) continue;
    if (type == kCrosstab && !(r.flag & kRowHeading)) continue;
    std::string name = r.name1;
    // Without an alias the name is the part after the last dot, brackets taken off:
    // "[Orders].[Id]" gives "[Id]" and then "Id". "T.*" gives "*", which is left out below.
    if (name.empty()) {
      name = r.expression;
      size_t dot = name.rfind('.');
      if (dot != std::string::npos) name = name.substr(dot + 1);
      if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    }
    if (name != "*") columns.push_back({name, r.expression});
  }
  // These columns follow the row headings. Without an In list the column headings depend on the
  // data, and none are added.
  if (type == kCrosstab) {
    // A fixed list of column headings names the pivot's columns.
    for (const QueryRow& r : rows)
      if (r.attribute == 6 && (r.flag & kPivotColumn) && !(r.flag & kRowHeading))
        for (std::string& heading : PivotHeadings(r.expression)) columns.push_back({std::move(heading), ""});
  }
  return columns;
}

std::vector<std::string> QueryFieldsFromRows(const std::vector<QueryRow>& rows) {
  std::vector<std::string> fields;
  for (QueryColumn& c : QueryColumnsFromRows(rows)) fields.push_back(std::move(c.name));
  return fields;
}

// Gives the table and alias of each table row; tables named only in a join row are not included.
std::vector<QuerySource> QuerySourcesFromRows(const std::vector<QueryRow>& rows) {
  std::vector<QuerySource> sources;
  if (TypeOf(rows) == kUnion) return sources;  // its rows of attribute 5 are SELECT texts
  for (const QueryRow& r : rows)
    if (r.attribute == 5) sources.push_back({r.name1, r.name2});
  return sources;
}

namespace {

// Data access type codes.
enum : int32_t { kBoolean = 1, kByte = 2, kInteger = 3, kLong = 4, kCurrency = 5, kSingle = 6, kDouble = 7,
                 kDate = 8, kText = 10 };

// Pairs a type with its fixed size. Text gets 255 because the real length of a computed text is
// not worked out. A type without a case gives an empty ColumnType.
ColumnType Typed(int32_t type) {
  switch (type) {
    case kBoolean: case kByte: return {type, 1};
    case kInteger: return {type, 2};
    case kLong: case kSingle: return {type, 4};
    case kCurrency: case kDouble: case kDate: return {type, 8};
    case kText: return {type, 255};
    default: return {};
  }
}

// The text without blanks around it and without parentheses that enclose
// all of it.
std::string_view Bare(std::string_view e) {
  // Loops because removing one pair of parentheses can uncover blanks or another pair: "( (a) )"
  // ends as "a".
  for (;;) {
    while (!e.empty() && std::isspace(static_cast<unsigned char>(e.front()))) e.remove_prefix(1);
    while (!e.empty() && std::isspace(static_cast<unsigned char>(e.back()))) e.remove_suffix(1);
    if (e.size() < 2 || e.front() != '(' || e.back() != ')') return e;
    int depth = 0;
    for (size_t i = 0; i < e.size(); ++i) {
      if (e[i] == '(') ++depth;
      // Depth back at zero before the last character means that the first parenthesis closes
      // early, so the outer two are not a pair.
      if (e[i] == ')' && --depth == 0 && i + 1 < e.size()) return e;  // "(a)+(b)"
    }
    e = e.substr(1, e.size() - 2);
  }
}

// The parts of e split at its top-level operators (outside parentheses,
// brackets and quotes): operands at even places, operator characters at
// odd ones. A sign at the start of an operand belongs to it.
std::vector<std::string_view> SplitOperators(std::string_view e) {
  // The parts are views into e, so its text must outlive them. "[A]*-2" gives "[A]", "*" and "-2":
  // the minus comes when no operand has begun and so starts one. The count of parts is always odd.
  std::vector<std::string_view> parts;
  size_t start = 0;
  int depth = 0;
  char quote = 0;
  bool operand = false;  // an operand has begun since the last operator
  for (size_t i = 0; i < e.size(); ++i) {
    const char c = e[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '(') ++depth;
    else if (c == ')') --depth;
    // Blanks do not begin an operand, so a sign after them is still taken as a sign.
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (depth == 0 && operand && std::strchr("+-*/\\^&", c)) {
      parts.push_back(e.substr(start, i - start));
      parts.push_back(e.substr(i, 1));
      start = i + 1;
      operand = false;
      continue;
    }
    operand = true;
  }
  parts.push_back(e.substr(start));
  return parts;
}

// Wider of two numeric operands of + - *.
std::optional<int32_t> Wider(int32_t a, int32_t b) {
  // Rank 0 means not a number for this purpose. Dates and texts have it, so a sum with one of them
  // gets no type.
  const auto rank = [](int32_t t) {
    switch (t) {
      case kBoolean: case kByte: return 1;
      case kInteger: return 2;
      case kLong: return 3;
      case kCurrency: return 4;
      case kSingle: return 5;
      case kDouble: return 6;
      default: return 0;
    }
  };
  if (!rank(a) || !rank(b)) return std::nullopt;
  // Here the result is neither operand's type: currency with single gives double.
  if ((a == kCurrency && b == kSingle) || (b == kCurrency && a == kSingle)) return kDouble;
  return rank(a) >= rank(b) ? a : b;
}

std::string Unbracketed(std::string_view name) {
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  return std::string(name);
}

ColumnType TypeOfExpression(std::string_view expression, const FieldLookup& lookup, int depth) {
  const std::string_view e = Bare(expression);
  // The depth grows with each operand, sign or function argument entered, and the limit keeps a
  // deeply nested text from exhausting the stack.
  if (e.empty() || depth > 64) return {};
  const std::vector<std::string_view> parts = SplitOperators(e);
  if (parts.size() > 1) {
    // Folds the types from left to right: an integer plus a long is a long, and dividing that by a
    // long gives a double. The optional starts filled even when the first type is unknown (0), so
    // a following & can still make it text.
    std::optional<int32_t> type = TypeOfExpression(parts[0], lookup, depth + 1).type;
    for (size_t i = 1; i + 1 < parts.size() && type; i += 2) {
      const char op = parts[i][0];
      const int32_t right = TypeOfExpression(parts[i + 1], lookup, depth + 1).type;
      // Joining with & gives text whatever the operands are; the other operators need both types
      // known.
      if (op == '&') type = kText;
      else if (!right || !*type) type = std::nullopt;
      else if (op == '/' || op == '^') type = Wider(*type, right) ? std::optional<int32_t>(kDouble) : std::nullopt;
      else if (op == '\\') type = Wider(*type, right) ? std::optional<int32_t>(kLong) : std::nullopt;
      else type = Wider(*type, right);
    }
    return type ? Typed(*type) : ColumnType{};
  }
  // A sign before one operand.
  if (e.front() == '-' || e.front() == '+') return TypeOfExpression(e.substr(1), lookup, depth + 1);
  if (e.front() == '"' || e.front() == '\'') return e.size() >= 2 && e.back() == e.front() ? Typed(kText) : ColumnType{};
  if (std::isdigit(static_cast<unsigned char>(e.front())) || e.front() == '.') {
    // Whole numbers up to 32767 are integers and larger ones longs, so 40000 is a long; a decimal
    // point makes a double. Only nine digits are converted, which keeps std::stol in range.
    const std::string number(e);
    if (number.find_first_not_of("0123456789") == std::string::npos)
      return Typed(number.size() <= 4 || std::stol(number.substr(0, 9)) <= 32767 ? kInteger : kLong);
    return number.find_first_not_of("0123456789.") == std::string::npos ? Typed(kDouble) : ColumnType{};
  }
  // A function: Name(arguments).
  const size_t open = e.find('(');
  // A bracket before the parenthesis means that the parenthesis belongs to a bracketed name. With
  // no bracket, find gives npos, which is larger than open, so the test still passes.
  if (open != std::string_view::npos && e.back() == ')' && e.find('[') > open) {
    const std::string name = text::UpperAscii(std::string(Bare(e.substr(0, open))));
    const std::string_view argument = e.substr(open + 1, e.size() - open - 2);
    static const struct {
      const char* name;
      int32_t type;
    } kConversions[] = {{"CCUR", kCurrency}, {"CLNG", kLong},  {"CINT", kInteger}, {"CDBL", kDouble}, {"CSNG", kSingle},
                        {"CSTR", kText},     {"CDATE", kDate}, {"CBOOL", kBoolean}, {"CBYTE", kByte},  {"COUNT", kLong},
                        {"AVG", kDouble},    {"STDEV", kDouble}, {"STDEVP", kDouble}, {"VAR", kDouble}, {"VARP", kDouble}};
    for (const auto& c : kConversions)
      if (name == c.name) return Typed(c.type);
    // These return a value of their argument's type, so the argument is typed in turn; the
    // functions in the table have a fixed type whatever they are given.
    for (const char* same : {"SUM", "MIN", "MAX", "FIRST", "LAST"})
      if (name == same) return TypeOfExpression(argument, lookup, depth + 1);
    return {};
  }
  // A field: [T].[F], T.F, [F] or F; a dot inside brackets is part of a name.
  size_t dot = std::string_view::npos;
  char quote = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    if (quote) {
      if (e[i] == quote) quote = 0;
    } else if (e[i] == '[') {
      quote = ']';
    } else if (e[i] == '.' || e[i] == '!') {
      // The last separator wins: "[A.B].[C]" gives source "A.B" and field "C", as the dot inside
      // the brackets is skipped.
      dot = i;
    } else if (std::isspace(static_cast<unsigned char>(e[i])) || std::strchr("()\"',", e[i])) {
      return {};  // not a plain name
    }
  }
  const std::string source = dot == std::string_view::npos ? std::string() : Unbracketed(e.substr(0, dot));
  const std::string field = Unbracketed(dot == std::string_view::npos ? e : e.substr(dot + 1));
  // The source is empty for an unqualified field, so the lookup must be ready for that. A field it
  // does not know leaves the type empty.
  return lookup(source, field).value_or(ColumnType{});
}

}  // namespace

// Starts the recursion at depth 0. An empty ColumnType means that the type could not be worked
// out.
ColumnType ExpressionType(const std::string& expression, const FieldLookup& lookup) {
  return TypeOfExpression(expression, lookup, 0);
}

}  // namespace platform::automation::access
