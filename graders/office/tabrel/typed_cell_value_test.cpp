// Typed expected values, the date forms, and OLE dates in parts checked
// against Python's datetime (an independent calendar).
#include "graders/office/tabrel/typed_cell_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "tests/testkit/temp_root.h"

namespace tabrel {
namespace {

TEST(TypedCellValue, PrefixesAndValues) {
  struct Case {
    const char* text;
    int type;
    const char* value;
  } cases[] = {
      {"N:12.5", CTypedCellValue::kNumber, "12.5"},   {"numeric:3", CTypedCellValue::kNumber, "3"},
      {"d:2024-03-15", CTypedCellValue::kDate, "2024-03-15"}, {"T:14:30", CTypedCellValue::kTime, "14:30"},
      {"DT:2024-03-15 14:30", CTypedCellValue::kDateTime, "2024-03-15 14:30"},
      {"String:a:b", CTypedCellValue::kString, "a:b"}, {"B:T", CTypedCellValue::kBool, "T"},
      {"张三", CTypedCellValue::kString, "张三"},      {"X:1", CTypedCellValue::kInvalid, "1"},
  };
  for (const Case& c : cases) {
    CTypedCellValue v;
    // The expected result follows from the row's type, so "X:1" must return false and still leave
    // "1", the text after the colon, in m_Value.
    EXPECT_EQ(v.Parse(c.text), c.type != CTypedCellValue::kInvalid) << c.text;
    EXPECT_EQ(v.m_Type, c.type) << c.text;
    EXPECT_EQ(v.m_Value, c.value) << c.text;
  }
  // An object that has parsed nothing counts as the number 0, not as invalid.
  CTypedCellValue fresh;
  EXPECT_EQ(fresh.m_Type, CTypedCellValue::kNumber);
  EXPECT_EQ(fresh.m_Value, "0");
}

TEST(TypedCellValue, DateForms) {
  struct Case {
    const char* text;
    bool ok;
    int y, m, d;
  } cases[] = {
      {"2024-03-15", true, 2024, 3, 15}, {" 2024/3/5 ", true, 2024, 3, 5}, {"2024.12.31", true, 2024, 12, 31},
      {"2024年3月15日", true, 2024, 3, 15}, {"2024年3月15", true, 2024, 3, 15}, {"2023-02-29", false, 0, 0, 0},
      {"2024-13-01", false, 0, 0, 0},     {"2024-03/15", false, 0, 0, 0},   {"15/03/2024", false, 0, 0, 0},
      {"", false, 0, 0, 0},               {"2024-03-15x", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new object for each row, because a refused text may leave some parts written.
    SDateTime d;
    ASSERT_EQ(ParseDateText(c.text, d), c.ok) << c.text;
    if (c.ok) {
      // The three parts are packed into one number, 2024-03-15 as 20240315, so a single comparison
      // covers them and a failure still shows which part differs.
      EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, c.y * 10000 + c.m * 100 + c.d) << c.text;
    }
  }
  SDateTime t;
  EXPECT_TRUE(ParseTimeText("14:30:05", t));
  EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 143005);
  EXPECT_FALSE(ParseTimeText("24:00", t));
  EXPECT_FALSE(ParseTimeText("14:3x", t));
  EXPECT_TRUE(ParseDateTimeText("2024-03-15  08:05", t));
  EXPECT_EQ(t.hour * 100 + t.minute, 805);
  EXPECT_FALSE(ParseDateTimeText("2024-03-1508:05", t));
}

TEST(TypedCellValue, OleDatesAgreeWithPythonDatetime) {
  // 60 and 61 are 1900-02-28 and 1900-03-01, adjacent days in this calendar. 45366.75001 is
  // 64800.864 seconds into its day and rounds up to 18:00:01; 2958465.99999 is the last second of
  // 9999-12-31; -1.25 lies before the epoch.
  const double serials[] = {1.0, 60.0, 61.0, 45366.0, 45366.5, 45366.75001, 2958465.99999, -1.25, 36526.0416667};
  std::ostringstream list;
  // Seventeen digits carry a double through text unchanged, so Python works on the same value; the
  // default of six would turn 45366.75001 into 45366.8.
  list.precision(17);
  for (double s : serials) list << s << " ";
  const std::string script =
      "import datetime,sys\n"
      "for s in sys.argv[1].split():\n"
      "  x=float(s); w=int(x); f=abs(x-w)\n"
      "  secs=round(f*86400)\n"
      "  d=datetime.datetime(1899,12,30)+datetime.timedelta(days=w)+datetime.timedelta(seconds=secs)\n"
      "  print(d.strftime('%Y %m %d %H %M %S'))\n";
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", script, list.str()}, &output), 0) << output;
  std::istringstream lines(output);
  // The script prints one line per serial in the order given, so walking the same array again
  // pairs each line with its serial.
  for (double s : serials) {
    int y, mo, d, h, mi, se;
    ASSERT_TRUE(lines >> y >> mo >> d >> h >> mi >> se);
    SDateTime got;
    ASSERT_TRUE(OleDateToParts(s, got)) << s;
    EXPECT_EQ(got.year, y) << s;
    EXPECT_EQ(got.month, mo) << s;
    EXPECT_EQ(got.day, d) << s;
    EXPECT_EQ(got.hour * 10000 + got.minute * 100 + got.second, h * 10000 + mi * 100 + se) << s;
  }
  SDateTime out;
  // Thirty million days are some 82,000 years, far beyond year 9999.
  EXPECT_FALSE(OleDateToParts(3e7, out));
}

}  // namespace
}  // namespace tabrel
