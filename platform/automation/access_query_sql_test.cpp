// The SQL text rebuilt from stored query rows, one query kind a case: the
// expected texts are Access's own SQL-view grammar for each kind (TRANSFORM
// … PIVOT, SELECT … INTO, INSERT INTO … ( fields ), UPDATE … SET, DELETE
// … FROM, PARAMETERS …;), with joins nested so that every ON names tables
// already joined.
#include "platform/automation/access_query_sql.h"

#include <gtest/gtest.h>

namespace platform::automation::access {
namespace {

// Sets hasFlag even when the flag is 0, so a test that needs a row without a stored flag has to
// brace-initialise QueryRow itself, as the union test does. A row with only an expression must
// pass two empty strings first, for name1 and name2.
QueryRow Row(int attribute, int flag, std::string name1 = "", std::string name2 = "", std::string expression = "") {
  return {attribute, flag, true, std::move(name1), std::move(name2), std::move(expression)};
}

// One stored query and what both functions under test must give for it; what only labels the case
// in failure output.
struct Case {
  const char* what;
  std::vector<QueryRow> rows;
  // The whole text, line ends included. The data definition case has no CR LF after its semicolon,
  // since that text is kept as written.
  const char* sql;
  // Empty for make-table, append, update, delete and data definition, and also for a select of "*"
  // alone.
  std::vector<std::string> fields;
};

// The join cases pin down the nesting. With A-B and C-D joined first, the B-D join merges two
// finished groups, so each goes in parentheses around the one ON for B.k = D.k. In the RIGHT JOIN
// case Order Details already sits in a group while Products is new, so the whole group becomes the
// right operand; swapping the sides would change which rows the outer join keeps.
TEST(AccessQuerySql, EachQueryKindInAccessLayout) {
  // Option flags combine as bits: 8 | 16 | 32 gives DISTINCTROW TOP 25 PERCENT, with the 25 from
  // name1. In a crosstab the column's flag tells its part: 2 a row heading, 1 the column heading,
  // 0 the value. The grouping row flagged 1 stays out of GROUP BY, and the In list supplies the
  // headings; the comma inside "Qtr, 2" does not split it.
  const Case cases[] = {
      {"top with distinctrow and percent",
       {Row(1, 1), Row(3, 8 | 16 | 32, "25"), Row(5, 0, "Products"), Row(6, 0, "", "", "Products.ProductName"),
        Row(11, 0, "D", "", "Products.UnitPrice")},
       "SELECT DISTINCTROW TOP 25 PERCENT Products.ProductName\r\nFROM Products\r\nORDER BY Products.UnitPrice DESC;\r\n",
       {"ProductName"}},
      {"a join whose tables are joined apart first",
       {Row(1, 1), Row(3, 0), Row(5, 0, "A"), Row(5, 0, "B"), Row(5, 0, "C"), Row(5, 0, "D"), Row(6, 0, "", "", "A.x"),
        Row(7, 1, "A", "B", "A.id = B.id"), Row(7, 1, "C", "D", "C.id = D.id"), Row(7, 1, "B", "D", "B.k = D.k")},
       "SELECT A.x\r\nFROM (A INNER JOIN B ON A.id = B.id) INNER JOIN (C INNER JOIN D ON C.id = D.id) ON B.k = D.k;\r\n",
       {"x"}},
      {"an outer join keeps its sides; a second condition joins the first; a table outside the joins",
       {Row(1, 1), Row(3, 0), Row(5, 0, "Orders"), Row(5, 0, "Customers", "C"), Row(5, 0, "Notes"),
        Row(6, 0, "Name", "", "C.CompanyName"), Row(7, 2, "C", "Orders", "C.CustomerID = Orders.CustomerID"),
        Row(7, 2, "C", "Orders", "C.Region = Orders.ShipRegion")},
       "SELECT C.CompanyName AS Name\r\nFROM Customers AS C LEFT JOIN Orders ON C.CustomerID = Orders.CustomerID AND "
       "C.Region = Orders.ShipRegion, Notes;\r\n",
       {"Name"}},
      {"a later join on the right of one already made",
       {Row(1, 1), Row(3, 0), Row(5, 0, "Orders"), Row(5, 0, "Order Details"), Row(5, 0, "Products"),
        Row(6, 0, "", "", "Products.ProductName"), Row(7, 1, "Orders", "Order Details", "Orders.OrderID = [Order Details].OrderID"),
        Row(7, 3, "Products", "Order Details", "Products.ProductID = [Order Details].ProductID")},
       "SELECT Products.ProductName\r\nFROM Products RIGHT JOIN (Orders INNER JOIN [Order Details] ON Orders.OrderID = "
       "[Order Details].OrderID) ON Products.ProductID = [Order Details].ProductID;\r\n",
       {"ProductName"}},
      {"crosstab: value, row headings, column heading",
       {Row(1, 6), Row(3, 0), Row(5, 0, "Orders"), Row(6, 2, "", "", "Orders.CustomerID"),
        Row(6, 1, "", "", "Year([OrderDate]) In (1995,1996)"), Row(6, 0, "Amount", "", "Sum(Orders.Freight)"),
        Row(9, 2, "", "", "Orders.CustomerID"), Row(9, 1, "", "", "Year([OrderDate])")},
       "TRANSFORM Sum(Orders.Freight) AS Amount\r\nSELECT Orders.CustomerID\r\nFROM Orders\r\nGROUP BY Orders.CustomerID\r\n"
       "PIVOT Year([OrderDate]) In (1995,1996);\r\n",
       {"CustomerID", "1995", "1996"}},
      {"crosstab with quoted headings",
       {Row(1, 6), Row(5, 0, "Orders"), Row(6, 2, "Who", "", "Orders.CustomerID"),
        Row(6, 1, "", "", "\"Qtr \" & DatePart(\"q\",[OrderDate]) In (\"Qtr 1\", \"Qtr, 2\")"),
        Row(6, 0, "", "", "Count(*)")},
       "TRANSFORM Count(*)\r\nSELECT Orders.CustomerID AS Who\r\nFROM Orders\r\n"
       "PIVOT \"Qtr \" & DatePart(\"q\",[OrderDate]) In (\"Qtr 1\", \"Qtr, 2\");\r\n",
       {"Who", "Qtr 1", "Qtr, 2"}},
      {"make-table",
       {Row(1, 2, "Old Orders"), Row(3, 1), Row(5, 0, "Orders"), Row(8, 0, "", "", "Orders.OrderDate<#1/1/95#")},
       "SELECT * INTO [Old Orders]\r\nFROM Orders\r\nWHERE Orders.OrderDate<#1/1/95#;\r\n", {}},
      {"append from a select",
       {Row(1, 3, "Archive"), Row(3, 0), Row(5, 0, "Orders"), Row(6, 0, "", "OrderID", "Orders.OrderID"),
        Row(6, 0, "", "Order Date", "Orders.OrderDate")},
       "INSERT INTO Archive ( OrderID, [Order Date] )\r\nSELECT Orders.OrderID, Orders.OrderDate\r\nFROM Orders;\r\n",
       {}},
      {"append of values",
       {Row(1, 3, "Log"), Row(3, 0), Row(6, 0x8000, "", "", "\"start\""), Row(6, 0x8000, "", "", "Now()")},
       "INSERT INTO Log\r\nVALUES (\"start\", Now());\r\n", {}},
      {"update",
       {Row(1, 4), Row(3, 0), Row(5, 0, "Products"), Row(6, 0, "", "Products.Unit Price", "[Unit Price]*1.1"),
        Row(8, 0, "", "", "(((Products.CategoryID)=1))")},
       "UPDATE Products SET Products.[Unit Price] = [Unit Price]*1.1\r\nWHERE (((Products.CategoryID)=1));\r\n",
       {}},
      {"delete",
       {Row(1, 5), Row(3, 0), Row(5, 0, "Orders"), Row(6, 0, "", "", "Orders.*"), Row(8, 0, "", "", "Orders.Freight=0")},
       "DELETE Orders.*\r\nFROM Orders\r\nWHERE Orders.Freight=0;\r\n", {}},
      {"parameters and owner access",
       {Row(1, 1), Row(2, 8, "Beginning Date"), Row(2, 10, "Forms!Sales Dialog!Who"), Row(3, 4), Row(5, 0, "Orders"),
        Row(6, 0, "", "", "Orders.OrderID"), Row(8, 0, "", "", "Orders.OrderDate>[Beginning Date]")},
       "PARAMETERS [Beginning Date] DateTime, [Forms]![Sales Dialog]![Who] Text;\r\nSELECT Orders.OrderID\r\nFROM Orders\r\n"
       "WHERE Orders.OrderDate>[Beginning Date]\r\nWITH OWNERACCESS OPTION;\r\n",
       {"OrderID"}},
      {"data definition: the text as written",
       {Row(1, 7, "", "", "CREATE TABLE T (A TEXT(10));")}, "CREATE TABLE T (A TEXT(10));", {}},
      {"rows of no known kind read as a select", {Row(3, 1), Row(5, 0, "T")}, "SELECT *\r\nFROM T;\r\n", {}},
  };
  for (const Case& c : cases) {
    // All cases share the same two checks, so this trace is what tells which one failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QuerySqlFromRows(c.rows), c.sql);
    EXPECT_EQ(QueryFieldsFromRows(c.rows), c.fields);
  }
}

TEST(AccessQuerySql, UnionQueriesJoinTheirStoredSelects) {
  // Attribute 1 flag 9: a union query; attribute 3 without the "once" bit:
  // UNION ALL; a third SELECT, a descending order and a bracketed alias.
  const std::vector<QueryRow> rows = {
      {1, 9, true, "", "", ""},
      {3, 1, true, "", "", ""},
      {5, 0, false, "", "X7YZ_____1", "SELECT DISTINCT [Unit Price], t.Name AS [Full Name], Count(*) FROM a \r\n"},
      {5, 0, false, "", "X7YZ_____2", "SELECT Price, Name, 1 FROM b;"},
      {5, 0, false, "", "X7YZ_____3", "  SELECT Price, Name, 2 FROM c"},
      {11, 0, false, "D", "", "Price"},
  };
  // Each stored SELECT is trimmed before joining: the first loses its trailing space and CR LF,
  // the second its own semicolon, the third its leading spaces. Left in, the second's semicolon
  // would end the statement too early.
  EXPECT_EQ(QuerySqlFromRows(rows),
            "SELECT DISTINCT [Unit Price], t.Name AS [Full Name], Count(*) FROM a\r\n"
            "UNION ALL SELECT Price, Name, 1 FROM b\r\n"
            "UNION ALL SELECT Price, Name, 2 FROM c\r\n"
            "ORDER BY Price DESC;\r\n");
  // The first SELECT alone names the output: [Unit Price] loses its brackets, t.Name takes its
  // alias, and Count(*) without an alias keeps its expression. The extra parentheses stop the
  // macro from splitting its arguments at the list's commas.
  EXPECT_EQ(QueryFieldsFromRows(rows), (std::vector<std::string>{"Unit Price", "Full Name", "Count(*)"}));
}

TEST(AccessQuerySql, NoRowsGiveAnEmptySelect) {
  // Without a type row the query is taken as a select, and with no table row no FROM line is
  // written; the space after the keyword remains.
  EXPECT_EQ(QuerySqlFromRows({}), "SELECT ;\r\n");
  EXPECT_TRUE(QueryFieldsFromRows({}).empty());
}

}  // namespace
}  // namespace platform::automation::access
