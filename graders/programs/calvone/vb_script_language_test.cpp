// The VBScript language through the grader's output check: programs whose
// output is what VBScript's language reference documents (statements,
// operators and their precedence, Variant subtypes, the function library,
// run-time error numbers), each marked by CheckResult with its expected
// output; run-time and syntax errors score 0. Then the bound on a script's
// memory, measured in a child process.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "foundation/rules/rule_script_line.h"
#include "graders/programs/calvone/script_host.h"
#include "graders/programs/calvone/vb_script.h"

namespace calvone {
namespace {

// What a run stopped at its time limit may take past it (ms), and the
// memory a run may hold beyond its budget.
constexpr int kOverrun = 2000;
constexpr size_t kMemoryMargin = size_t{48} << 20;

// One program and the rows it prints ("|" between rows).
struct Case {
  const char* what;
  const char* code;
  const char* rows;
};

double Check(const std::string& code, const std::string& rows) {
  std::string expected = rows;
  for (size_t p = expected.find('|'); p != std::string::npos; p = expected.find('|', p)) expected.replace(p, 1, "[HL]");
  foundation::CRuleScriptLine line;
  const std::string rule = "CheckResult(result=" + expected + ")";
  line.Parse(rule.c_str(), 1);
  return CheckResult(line, *line.GetItem(0), code);
}

template <size_t N>
void ExpectMarked(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    std::string output, error;
    const bool ran = RunScript(c.code, output, error);
    EXPECT_TRUE(ran) << c.what << ": " << error;
    EXPECT_EQ(Check(c.code, c.rows), 1.0) << c.what << "\nprinted:\n" << output;
  }
}

// What VBScript changes against what the interpreter did: Dim declares
// once, Option Explicit refuses undeclared names, a Const cannot be
// assigned, and If converts a text.
TEST(VbScriptLanguage, DeclarationsAndConditions) {
  const Case cases[] = {
      {"Dim inside a loop declares once", "For i = 1 To 3\r\n  Dim s\r\n  s = s & i\r\nNext\r\nMyObject.PRINT s", "123"},
      {"Option Explicit: error 500",
       "Option Explicit\r\nDim a\r\nOn Error Resume Next\r\nb = 1\r\nMyObject.PRINT Err.Number\r\na = 2\r\n"
       "MyObject.PRINT a",
       "500|2"},
      {"If converts a text", "If \"True\" Then MyObject.PRINT 1\r\nIf \"False\" Then MyObject.PRINT 2 Else MyObject.PRINT 3",
       "1|3"},
      {"VB6 declarations are read", "Dim i As Integer, t As String\r\nFor i = 1 To 2\r\n t = t & i\r\nNext i\r\nMyObject.PRINT t",
       "12"},
  };
  ExpectMarked(cases);

  struct Failing {
    const char* code;
    const char* errorLine;
  };
  const Failing failing[] = {
      {"Option Explicit\r\nDim a\r\na = 1\r\nb = 2\r\nMyObject.PRINT a", "b = 2"},
      {"Option Explicit\r\nMyObject.PRINT c", "MyObject.PRINT c"},
      {"Const N = 1\r\nN = 2\r\nMyObject.PRINT N", "N = 2"},
      {"Const N = 1\r\nFor N = 1 To 2\r\nNext", "For N = 1 To 2"},
      {"If \"abc\" Then MyObject.PRINT 1", "If \"abc\" Then MyObject.PRINT 1"},
      {"MyObject.PRINT 1\r\nDim s\r\nDim s", "Dim s"},
      {"MyObject.PRINT 1\r\nOption Explicit", "Option Explicit"},
  };
  for (const Failing& f : failing) {
    std::string output, error;
    EXPECT_FALSE(RunScript(f.code, output, error)) << f.code;
    EXPECT_EQ(error, std::string("Line:") + f.errorLine) << f.code;
    EXPECT_EQ(Check(f.code, "1"), 0.0) << f.code;
    EXPECT_EQ(Check(f.code, "2"), 0.0) << f.code;
  }
}

TEST(VbScriptLanguage, ArraysAndLoops) {
  const Case cases[] = {
      {"fixed array", "Dim a(3)\r\nFor i = 0 To 3\r\n  a(i) = i * i\r\nNext\r\nMyObject.PRINT UBound(a)\r\nMyObject.PRINT a(3)",
       "3|9"},
      {"ReDim Preserve",
       "ReDim a(2)\r\na(2) = 7\r\nReDim Preserve a(5)\r\nMyObject.PRINT a(2)\r\nMyObject.PRINT UBound(a)\r\n"
       "ReDim a(1)\r\nMyObject.PRINT IsEmpty(a(0))",
       "7|5|-1"},
      {"Array, For Each, LBound",
       "a = Array(3, 1, 4, 1, 5)\r\nFor Each x In a\r\n  s = s + x\r\nNext\r\nMyObject.PRINT s\r\n"
       "MyObject.PRINT LBound(a)\r\nMyObject.PRINT UBound(a)",
       "14|0|4"},
      {"two dimensions", "Dim m(2, 3)\r\nm(2, 3) = 5\r\nMyObject.PRINT UBound(m, 1) * 10 + UBound(m, 2)\r\nMyObject.PRINT m(2, 3)",
       "23|5"},
      {"Erase", "Dim f(2)\r\nf(1) = 4\r\nErase f\r\nMyObject.PRINT IsEmpty(f(1))\r\nMyObject.PRINT UBound(f)\r\n"
                "ReDim d(3)\r\nErase d\r\nOn Error Resume Next\r\nx = UBound(d)\r\nMyObject.PRINT Err.Number",
       "-1|2|9"},
      {"assignment copies an array", "a = Array(1, 2)\r\nb = a\r\nb(0) = 9\r\nMyObject.PRINT a(0)\r\nMyObject.PRINT b(0)",
       "1|9"},
      {"a copy of a fixed array is dynamic", "Dim f(2)\r\ng = f\r\nReDim g(5)\r\nMyObject.PRINT UBound(g)\r\n"
                                             "MyObject.PRINT UBound(f)",
       "5|2"},
      {"arrays inside arrays", "a = Array(Array(1, 2), Array(3))\r\nb = a(0)\r\nb(1) = 7\r\nc = a(0)\r\n"
                               "MyObject.PRINT c(1) + UBound(a(1))",
       "2"},
      {"Split, Join, Filter",
       "p = Split(\"a,b,,c\", \",\")\r\nMyObject.PRINT UBound(p)\r\nMyObject.PRINT Len(Join(p, \"--\"))\r\n"
       "f = Filter(Array(\"apple\", \"pear\", \"grape\"), \"ap\")\r\nMyObject.PRINT UBound(f)\r\n"
       "MyObject.PRINT UBound(Split(\"\"))",
       "3|9|1|-1"},
      {"Select Case with lists",
       "For Each n In Array(1, 5, 7, 12)\r\n  Select Case n\r\n    Case 1, 2\r\n      r = 1\r\n    Case 5\r\n"
       "      r = 2\r\n    Case 6, 7, 8\r\n      r = 3\r\n    Case Else\r\n      r = 9\r\n  End Select\r\n"
       "  MyObject.PRINT r\r\nNext",
       "1|2|3|9"},
      {"Select Case True for ranges",
       "For Each n In Array(3, 15)\r\n  Select Case True\r\n    Case n > 10: MyObject.PRINT 2\r\n"
       "    Case Else: MyObject.PRINT 1\r\n  End Select\r\nNext",
       "1|2"},
      {"Select Case on texts", "Select Case \"b\"\r\nCase \"a\": MyObject.PRINT 1\r\nCase \"b\": MyObject.PRINT 2\r\nEnd Select",
       "2"},
      {"Do Until and Loop While",
       "i = 0\r\nDo Until i >= 3\r\n  i = i + 1\r\nLoop\r\nMyObject.PRINT i\r\nDo\r\n  i = i - 1\r\nLoop While i > 0\r\n"
       "MyObject.PRINT i",
       "3|0"},
      {"For counter after the loop", "For i = 1 To 10 Step 4\r\nNext\r\nMyObject.PRINT i", "13"},
  };
  ExpectMarked(cases);

  // Visual Basic's "Case a To b" and "Case Is > x" are not VBScript: the
  // script does not compile, so not even the line before them runs.
  const char* const visualBasicCases[] = {"Case 3 To 10", "Case Is > 3"};
  for (const char* clause : visualBasicCases) {
    const std::string code = std::string("MyObject.PRINT 1\r\nSelect Case 5\r\n") + clause +
                             "\r\n  MyObject.PRINT 2\r\nEnd Select";
    VBScriptObject host;
    std::string errorLine;
    int number = 0;
    EXPECT_FALSE(RunVbScript(code, host, errorLine, kRunTime, &number)) << clause;
    EXPECT_EQ(errorLine, clause);
    EXPECT_EQ(number, kSyntaxErrorNumber) << clause;
    EXPECT_EQ(host.m_Output, "") << clause;
    EXPECT_EQ(Check(code, "1|2"), 0.0) << clause;
  }
}

// Exercises an exam sets, which a real engine finishes in a second or two,
// run to their end: no count of steps stops them. The results are the
// mathematics' own. How long they take against the time limit is the
// benchmark's (bench/vb_script_bench.cpp); the sanitizers here slow the
// interpreter many times over, so the limit is long.
TEST(VbScriptLanguage, ExamExercisesFinish) {
  const Case cases[] = {
      {"perfect numbers below 1000",
       "For n = 2 To 999\r\n  s = 0\r\n  For d = 1 To n - 1\r\n    If n Mod d = 0 Then s = s + d\r\n  Next\r\n"
       "  If s = n Then MyObject.PRINT n\r\nNext",
       "6|28|496"},
      {"primes below 20000 by trial division",
       "c = 0\r\nFor n = 2 To 19999\r\n  p = True\r\n  d = 2\r\n  Do While d * d <= n\r\n"
       "    If n Mod d = 0 Then\r\n      p = False\r\n      Exit Do\r\n    End If\r\n    d = d + 1\r\n  Loop\r\n"
       "  If p Then c = c + 1\r\nNext\r\nMyObject.PRINT c",
       "2262"},
      {"a loop of 600,000 rounds",
       "c = 0\r\ns = 0\r\nFor i = 1 To 600000\r\n  c = c + 1\r\n  s = s + i Mod 7\r\nNext\r\nMyObject.PRINT c\r\n"
       "MyObject.PRINT s",
       "600000|1799997"},
  };
  for (const Case& c : cases) {
    VBScriptObject host;
    std::string errorLine;
    EXPECT_TRUE(RunVbScript(c.code, host, errorLine, std::chrono::minutes(5))) << c.what << ": " << errorLine;
    std::string rows = c.rows;
    for (size_t p; (p = rows.find('|')) != std::string::npos;) rows.replace(p, 1, "\r\n");
    EXPECT_EQ(host.m_Output, rows + "\r\n") << c.what;
  }
}

TEST(VbScriptLanguage, Procedures) {
  const Case cases[] = {
      {"Exit Function",
       "MyObject.PRINT FirstOver(50)\r\nFunction FirstOver(limit)\r\n  Dim k\r\n  For k = 1 To 100\r\n"
       "    If k * k > limit Then\r\n      FirstOver = k\r\n      Exit Function\r\n    End If\r\n  Next\r\n"
       "  FirstOver = -1\r\nEnd Function",
       "8"},
      {"ByRef and ByVal",
       "Sub Twice(ByRef x, ByVal y)\r\n  x = x * 2\r\n  y = y * 2\r\nEnd Sub\r\na = 3: b = 4\r\nTwice a, b\r\n"
       "MyObject.PRINT a\r\nMyObject.PRINT b\r\nTwice (a), b\r\nMyObject.PRINT a\r\nCall Twice(a, b)\r\nMyObject.PRINT a",
       "6|4|6|12"},
      {"ByRef by default", "Sub Inc(n)\r\n  n = n + 1\r\nEnd Sub\r\nc = 1\r\nInc c\r\nMyObject.PRINT c", "2"},
      {"recursion",
       "Function Fact(n)\r\n  If n <= 1 Then\r\n    Fact = 1\r\n  Else\r\n    Fact = n * Fact(n - 1)\r\n  End If\r\n"
       "End Function\r\nMyObject.PRINT Fact(10)",
       "3628800"},
      {"local variables", "Function F()\r\n  Dim v\r\n  v = 5\r\n  F = v\r\nEnd Function\r\nv = 1\r\nx = F()\r\n"
                          "MyObject.PRINT v\r\nMyObject.PRINT x",
       "1|5"},
      {"Exit Sub", "Sub S(n)\r\n  If n > 1 Then Exit Sub\r\n  MyObject.PRINT n\r\nEnd Sub\r\nS 1\r\nS 2\r\nS 0", "1|0"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, OperatorsAndSubtypes) {
  const Case cases[] = {
      {"precedence of arithmetic", "MyObject.PRINT 2 + 3 * 4 ^ 2 / 8\r\nMyObject.PRINT 7 \\ 2 * 3\r\n"
                                   "MyObject.PRINT 10 Mod 4 + 1\r\nMyObject.PRINT 10 Mod 3 * 2\r\nMyObject.PRINT -2 ^ 2",
       "8|1|3|4|-4"},
      {"texts and +, &", "MyObject.PRINT \"1\" + 2\r\nMyObject.PRINT \"1\" + \"2\"\r\nMyObject.PRINT 1 & 2 + 3", "3|12|15"},
      {"Eqv and Imp",
       "MyObject.PRINT True Eqv False\r\nMyObject.PRINT False Imp True\r\nMyObject.PRINT True Imp False\r\n"
       "MyObject.PRINT 5 Eqv 3\r\nMyObject.PRINT 6 Imp 3\r\nMyObject.PRINT True Imp False Or True",
       "0|-1|0|-7|-5|-1"},
      {"overflow promotes Integer to Long to Double",
       "MyObject.PRINT VarType(32767 + 1)\r\nMyObject.PRINT VarType(2147483647 + 1)\r\nMyObject.PRINT VarType(200 * 200)\r\n"
       "MyObject.PRINT VarType(1 / 1)\r\nMyObject.PRINT VarType(7 \\ 2)\r\nMyObject.PRINT True + True\r\n"
       "MyObject.PRINT VarType(True + True)\r\nMyObject.PRINT VarType(1)\r\nMyObject.PRINT VarType(40000)",
       "3|5|3|5|2|-2|2|2|3"},
      {"Null and Empty",
       "x = Null + 1\r\nMyObject.PRINT IsNull(x)\r\nMyObject.PRINT Len(Null & \"ab\")\r\nMyObject.PRINT IsNull(Null = 1)\r\n"
       "MyObject.PRINT VarType(Empty + 1)\r\nMyObject.PRINT Len(e & \"\")\r\nMyObject.PRINT IsEmpty(e)",
       "-1|2|-1|2|0|-1"},
      {"comparisons of numbers and texts",
       "a = 5: b = \"5\"\r\nMyObject.PRINT a = b\r\nMyObject.PRINT a < b\r\nMyObject.PRINT \"abc\" < \"abd\"\r\n"
       "MyObject.PRINT \"a\" < \"B\"\r\nMyObject.PRINT e = 0\r\nMyObject.PRINT e = \"\"",
       "0|-1|-1|0|-1|-1"},
      {"type names", "MyObject.PRINT TypeName(1) = \"Integer\"\r\nMyObject.PRINT TypeName(40000) = \"Long\"\r\n"
                     "MyObject.PRINT TypeName(1.5) = \"Double\"\r\nMyObject.PRINT TypeName(\"a\") = \"String\"\r\n"
                     "MyObject.PRINT TypeName(Empty) = \"Empty\"\r\nMyObject.PRINT TypeName(Null) = \"Null\"\r\n"
                     "MyObject.PRINT TypeName(True) = \"Boolean\"\r\nMyObject.PRINT TypeName(Array()) = \"Variant()\"\r\n"
                     "MyObject.PRINT VarType(\"a\")\r\nMyObject.PRINT VarType(Array(1))",
       "-1|-1|-1|-1|-1|-1|-1|-1|8|8204"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, FunctionLibrary) {
  const Case cases[] = {
      {"Round rounds half to even",
       "MyObject.PRINT Round(2.5)\r\nMyObject.PRINT Round(3.5)\r\nMyObject.PRINT Round(-2.5)\r\n"
       "MyObject.PRINT Round(2.567, 2) * 1000\r\nMyObject.PRINT CInt(2.5)\r\nMyObject.PRINT CInt(3.5)",
       "2|4|-2|2570|2|4"},
      {"InStr and InStrRev",
       "MyObject.PRINT InStr(\"Hello World\", \"o\")\r\nMyObject.PRINT InStr(6, \"Hello World\", \"o\")\r\n"
       "MyObject.PRINT InStr(1, \"ABC\", \"b\", 1)\r\nMyObject.PRINT InStr(\"ABC\", \"b\")\r\n"
       "MyObject.PRINT InStrRev(\"a.b.c\", \".\")\r\nMyObject.PRINT InStr(\"abc\", \"\")",
       "5|8|2|0|4|1"},
      {"Sgn, Abs, Int, Fix, Sqr, Exp, Log, trigonometry",
       "MyObject.PRINT Sgn(-3.2)\r\nMyObject.PRINT Sgn(0)\r\nMyObject.PRINT Sgn(7)\r\nMyObject.PRINT Int(-2.5)\r\n"
       "MyObject.PRINT Fix(-2.5)\r\nMyObject.PRINT Abs(-4)\r\nMyObject.PRINT Sqr(16)\r\nMyObject.PRINT Exp(0)\r\n"
       "MyObject.PRINT Log(1)\r\nMyObject.PRINT Cos(0) + Sin(0) + Tan(0)\r\nMyObject.PRINT Int(Atn(1) * 4 * 1000)",
       "-1|0|1|-3|-2|4|4|1|0|1|3141"},
      {"Replace",
       "MyObject.PRINT Len(Replace(\"aaa\", \"a\", \"bb\"))\r\nMyObject.PRINT Replace(\"abcabc\", \"b\", \"\") = \"acac\"\r\n"
       "MyObject.PRINT Replace(\"XXpXXPXXp\", \"p\", \"Y\") = \"XXYXXPXXY\"\r\n"
       "MyObject.PRINT Replace(\"XXpXXPXXp\", \"p\", \"Y\", 3, -1, 1) = \"YXXYXXY\"",
       "6|-1|-1|-1"},
      {"Space, String, StrReverse, trimming",
       "MyObject.PRINT Len(Space(3))\r\nMyObject.PRINT String(4, \"*\") = \"****\"\r\nMyObject.PRINT String(2, 65) = \"AA\"\r\n"
       "MyObject.PRINT StrReverse(\"abc\") = \"cba\"\r\nMyObject.PRINT Len(LTrim(\"  ab  \"))\r\n"
       "MyObject.PRINT Len(RTrim(\"  ab  \"))\r\nMyObject.PRINT Len(Trim(\"  ab  \"))",
       "3|-1|-1|-1|4|4|2"},
      {"Hex and Oct", "MyObject.PRINT Hex(255) = \"FF\"\r\nMyObject.PRINT Hex(-1) = \"FFFF\"\r\n"
                      "MyObject.PRINT Oct(8) = \"10\"\r\nMyObject.PRINT Hex(65536) = \"10000\"",
       "-1|-1|-1|-1"},
      {"type tests", "MyObject.PRINT IsNumeric(\"12.5\")\r\nMyObject.PRINT IsNumeric(\"abc\")\r\nMyObject.PRINT IsEmpty(x)\r\n"
                     "MyObject.PRINT IsNull(Null)\r\nMyObject.PRINT IsArray(Array())\r\nMyObject.PRINT IsArray(1)",
       "-1|0|-1|-1|-1|0"},
      {"characters and cases",
       "MyObject.PRINT Asc(\"A\")\r\nMyObject.PRINT Chr(66) = \"B\"\r\nMyObject.PRINT AscW(\"A\")\r\n"
       "MyObject.PRINT ChrW(67) = \"C\"\r\nMyObject.PRINT UCase(\"ab\") = \"AB\"\r\nMyObject.PRINT LCase(\"AB\") = \"ab\"\r\n"
       "MyObject.PRINT Mid(\"abcdef\", 2, 3) = \"bcd\"",
       "65|-1|65|-1|-1|-1|-1"},
      {"conversions", "MyObject.PRINT CLng(\"123\")\r\nMyObject.PRINT CDbl(\"1.5\") * 2\r\nMyObject.PRINT CBool(\"False\")\r\n"
                      "MyObject.PRINT CByte(255)\r\nMyObject.PRINT Len(CStr(12.5))\r\nMyObject.PRINT CSng(2) / 4 * 8",
       "123|3|0|255|4|4"},
      {"StrComp", "MyObject.PRINT StrComp(\"a\", \"B\")\r\nMyObject.PRINT StrComp(\"a\", \"B\", 1)\r\n"
                  "MyObject.PRINT StrComp(\"abc\", \"ABC\", vbTextCompare)",
       "1|-1|0"},
      {"Rnd without Randomize", "MyObject.PRINT Int(Rnd * 1000)\r\nMyObject.PRINT Int(Rnd * 1000)", "705|533"},
      {"dates",
       "MyObject.PRINT Year(DateSerial(2024, 2, 29))\r\nMyObject.PRINT Day(DateSerial(2024, 3, 0))\r\n"
       "MyObject.PRINT Month(DateSerial(2023, 13, 1))\r\nMyObject.PRINT Weekday(DateSerial(2024, 1, 1))\r\n"
       "MyObject.PRINT DateDiff(\"d\", #1/1/2024#, #3/1/2024#)\r\nMyObject.PRINT Day(DateAdd(\"m\", 1, #1/31/2024#))\r\n"
       "MyObject.PRINT DateDiff(\"m\", #12/31/2023#, #1/1/2024#)\r\nMyObject.PRINT DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#)\r\n"
       "MyObject.PRINT Hour(#1:45:10 PM#) * 10000 + Minute(#1:45:10 PM#) * 100 + Second(#1:45:10 PM#)\r\n"
       "MyObject.PRINT Year(Now) >= 2024",
       "2024|29|1|2|60|29|1|1|134510|-1"},
      {"formats", "MyObject.PRINT FormatNumber(1234.567, 2) = \"1,234.57\"\r\n"
                  "MyObject.PRINT FormatPercent(0.256) = \"25.60%\"\r\nMyObject.PRINT FormatNumber(-5, 0) = \"-5\"",
       "-1|-1|-1"},
  };
  ExpectMarked(cases);
}

// Month and weekday names as a Chinese system gives them: the wide names
// and the abbreviated weekdays of the zh-Hans-CN locale (CLDR), counted from
// the first day of the week the call names.
// What a call or an element gives is indexed in turn, as VBScript allows:
// Split(...)(2), an array of arrays m(1)(2), a function's array f(x)(0).
TEST(VbScriptLanguage, ChainedIndexes) {
  const Case cases[] = {
      {"a call's array", "MyObject.PRINT Split(\"a,bb,ccc\", \",\")(2) = \"ccc\"\r\n"
                         "x = Split(\"a,bb,ccc\", \",\")(1)\r\nMyObject.PRINT Len(x)",
       "-1|2"},
      {"an array of arrays", "m = Array(Array(1, 2), Array(3, 4, 5))\r\nMyObject.PRINT m(1)(2)\r\n"
                             "MyObject.PRINT UBound(m(1))\r\nMyObject.PRINT Array(Array(Array(7)))(0)(0)(0)",
       "5|2|7"},
      {"a function's array", "Function f(n)\r\n  f = Array(n, n * 2)\r\nEnd Function\r\nMyObject.PRINT f(3)(1) + f(4)(0)",
       "10"},
      {"errors", "On Error Resume Next\r\nx = Split(\"a\", \",\")(3)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
                 "x = Len(\"ab\")(0)\r\nMyObject.PRINT Err.Number",
       "9|13"},
  };
  ExpectMarked(cases);
}

// The byte functions work on a text as VBScript holds it, two bytes a
// character (UTF-16, low byte first): "中" (GBK D6 D0) is U+4E2D.
TEST(VbScriptLanguage, ByteFunctions) {
  const Case cases[] = {
      {"LenB", "MyObject.PRINT LenB(\"abc\")\r\nMyObject.PRINT LenB(\"\")\r\nMyObject.PRINT LenB(\"\xD6\xD0\xCE\xC4\")\r\n"
               "MyObject.PRINT LenB(123)\r\nMyObject.PRINT IsNull(LenB(Null))",
       "6|0|4|6|-1"},
      {"LeftB, RightB, MidB", "MyObject.PRINT LeftB(\"abc\", 2) = \"a\"\r\nMyObject.PRINT RightB(\"abc\", 2) = \"c\"\r\n"
                              "MyObject.PRINT MidB(\"abcd\", 3, 4) = \"bc\"\r\nMyObject.PRINT MidB(\"abc\", 3) = \"bc\"\r\n"
                              "MyObject.PRINT LeftB(\"abc\", 100) = \"abc\"\r\nMyObject.PRINT MidB(\"abc\", 9) = \"\"",
       "-1|-1|-1|-1|-1|-1"},
      {"InStrB", "MyObject.PRINT InStrB(\"abc\", \"b\")\r\nMyObject.PRINT InStrB(4, \"abcb\", \"b\")\r\n"
                 "MyObject.PRINT InStrB(\"abc\", \"z\")\r\nMyObject.PRINT InStrB(\"abc\", \"\")\r\n"
                 "MyObject.PRINT InStrB(1, \"aBc\", \"b\", 1)",
       "3|7|0|1|3"},
      {"AscB and ChrB", "MyObject.PRINT AscB(\"A\")\r\nMyObject.PRINT AscB(\"\xD6\xD0\")\r\nMyObject.PRINT AscB(ChrB(65))",
       "65|45|65"},
      {"errors", "On Error Resume Next\r\nx = MidB(\"abc\", 0)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
                 "x = AscB(\"\")\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = ChrB(256)\r\nMyObject.PRINT Err.Number\r\n"
                 "Err.Clear\r\nx = LeftB(\"a\", -1)\r\nMyObject.PRINT Err.Number",
       "5|5|5|5"},
  };
  ExpectMarked(cases);
}

// Binary comparison orders texts by their UTF-16 code units, which is not
// GBK's byte order: 中 U+4E2D < 国 U+56FD, 张 U+5F20 < 李 U+674E < 王 U+738B
// < 赵 U+8D75, a letter before any hanzi and the full-width Ａ U+FF21 after
// them (GBK: 中 D6D0, 国 B9FA, 张 D5C5, 李 C0EE, 王 CDF5, 赵 D5D4, Ａ A3C1).
TEST(VbScriptLanguage, BinaryComparisonByCodeUnits) {
  const Case cases[] = {
      {"StrComp", "MyObject.PRINT StrComp(\"\xD6\xD0\", \"\xB9\xFA\")\r\n"
                  "MyObject.PRINT StrComp(\"\xD6\xD0\", \"\xB9\xFA\", 0)\r\n"
                  "MyObject.PRINT StrComp(\"\xD6\xD0\", \"\xB9\xFA\", vbBinaryCompare)\r\n"
                  "MyObject.PRINT StrComp(\"\xA3\xC1\", \"\xD6\xD0\")\r\nMyObject.PRINT StrComp(\"z\", \"\xD6\xD0\")\r\n"
                  "MyObject.PRINT StrComp(\"\xD6\xD0\", \"\xD6\xD0" "a\")\r\nMyObject.PRINT StrComp(\"\xD5\xC5\", \"\xD5\xC5\")",
       "-1|-1|-1|1|-1|-1|0"},
      {"operators", "MyObject.PRINT \"\xD5\xC5\" < \"\xC0\xEE\"\r\nMyObject.PRINT \"\xC0\xEE\" > \"\xD5\xC5\"\r\n"
                    "MyObject.PRINT \"\xD5\xC5\" <= \"\xC0\xEE\"\r\nMyObject.PRINT \"\xD5\xC5\" >= \"\xC0\xEE\"\r\n"
                    "MyObject.PRINT \"a\xD6\xD0\" < \"a\xB9\xFA\"\r\nMyObject.PRINT \"\xD6\xD0\" <> \"\xB9\xFA\"",
       "-1|-1|-1|0|-1|-1"},
      {"bubble sort of names",
       "names = Array(\"\xCD\xF5\", \"\xC0\xEE\", \"\xD5\xC5\", \"\xD5\xD4\")\r\n"
       "For i = 0 To 2\r\n  For j = 0 To 2 - i\r\n    If names(j) > names(j + 1) Then\r\n"
       "      t = names(j): names(j) = names(j + 1): names(j + 1) = t\r\n    End If\r\n  Next\r\nNext\r\n"
       "MyObject.PRINT Join(names, \"\") = \"\xD5\xC5\xC0\xEE\xCD\xF5\xD5\xD4\"",
       "-1"},
  };
  ExpectMarked(cases);
}

TEST(VbScriptLanguage, LocaleNames) {
  const Case cases[] = {
      {"MonthName", "MyObject.PRINT MonthName(3) = \"三月\"\r\nMyObject.PRINT MonthName(1) = \"一月\"\r\n"
                    "MyObject.PRINT MonthName(12) = \"十二月\"",
       "-1|-1|-1"},
      {"WeekdayName", "MyObject.PRINT WeekdayName(1) = \"星期日\"\r\nMyObject.PRINT WeekdayName(7) = \"星期六\"\r\n"
                      "MyObject.PRINT WeekdayName(1, True) = \"周日\"\r\n"
                      "MyObject.PRINT WeekdayName(1, False, vbMonday) = \"星期一\"\r\n"
                      "MyObject.PRINT WeekdayName(7, True, vbMonday) = \"周日\"",
       "-1|-1|-1|-1|-1"},
  };
  ExpectMarked(cases);
}

// An argument left out between commas takes the default the function's
// documentation gives it; a script's own Sub and Function have no optional
// parameters, so leaving one of their arguments out is error 449, "Argument
// not optional", as it is for a function's required argument.
TEST(VbScriptLanguage, OmittedArguments) {
  const Case cases[] = {
      {"MsgBox without buttons", "MsgBox \"x\", , \"t\"\r\nMsgBox \"y\", , \r\nMyObject.PRINT MsgBox(\"z\", , \"t\")", "1"},
      {"FormatNumber and FormatCurrency",
       "MyObject.PRINT FormatNumber(1234.56, 1, , , 0) = \"1234.6\"\r\n"
       "MyObject.PRINT FormatNumber(-1234.5, 1, , -1) = \"(1,234.5)\"\r\n"
       "MyObject.PRINT FormatNumber(1234.5, , , , 0) = FormatNumber(1234.5, -1, -2, -2, 0)\r\n"
       "MyObject.PRINT FormatCurrency(1234.5, , , , 0) = FormatCurrency(1234.5, -1, -2, -2, 0)\r\n"
       "MyObject.PRINT FormatPercent(0.5, , , , ) = FormatPercent(0.5)",
       "-1|-1|-1|-1|-1"},
      {"texts", "MyObject.PRINT Mid(\"abcdef\", 3, ) = \"cdef\"\r\nMyObject.PRINT InStr(1, \"aBc\", \"b\", )\r\n"
                "MyObject.PRINT Replace(\"a-b-c\", \"-\", \"+\", , 1) = \"a+b-c\"\r\n"
                "MyObject.PRINT UBound(Split(\"a b c\", , 2))\r\nMyObject.PRINT StrComp(\"a\", \"B\", )",
       "-1|0|-1|1|1"},
      {"dates", "MyObject.PRINT DatePart(\"w\", #1/1/2024#, , )\r\n"
                "MyObject.PRINT DateDiff(\"ww\", #1/1/2024#, #1/15/2024#, , )\r\n"
                "MyObject.PRINT Weekday(#1/1/2024#, )\r\nMyObject.PRINT WeekdayName(1, , vbMonday) = \"星期一\"",
       "2|2|2|-1"},
      {"Err.Raise without a source",
       "On Error Resume Next\r\nErr.Raise 5, , \"custom\"\r\nMyObject.PRINT Err.Number\r\n"
       "MyObject.PRINT Err.Description = \"custom\"",
       "5|-1"},
      {"not optional: error 449",
       "Sub S(a, b)\r\n  MyObject.PRINT 1\r\nEnd Sub\r\nFunction F(a, b)\r\n  F = 1\r\nEnd Function\r\n"
       "On Error Resume Next\r\nS 1, \r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = F(, 2)\r\n"
       "MyObject.PRINT Err.Number\r\nErr.Clear\r\nx = Left(, 2)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
       "x = Mid(\"abc\", , 2)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nMsgBox , 1\r\nMyObject.PRINT Err.Number",
       "449|449|449|449|449"},
  };
  ExpectMarked(cases);
}

// Recursion goes as deep as the run's memory allows: a small function some
// thousands deep; without end it stops with error 28, "Out of stack space",
// well within the time limit (and within the memory bound: MemoryIsBounded).
TEST(VbScriptLanguage, DeepRecursion) {
  const std::string sum =
      "Function Sum(n)\r\n  If n = 0 Then\r\n    Sum = 0\r\n  Else\r\n    Sum = n + Sum(n - 1)\r\n  End If\r\n"
      "End Function\r\n";
  const std::string fact =
      "Function Fact(n)\r\n  If n <= 1 Then\r\n    Fact = 1\r\n  Else\r\n    Fact = n * Fact(n - 1)\r\n  End If\r\n"
      "End Function\r\n";
  // 170! = 7.257415615307999E+306 (Python's math.factorial, as a double).
  const std::string deep = sum + fact +
                           "MyObject.PRINT Sum(200)\r\nMyObject.PRINT Abs(Fact(170) / 7.257415615307999E+306 - 1) < 1E-12\r\n"
                           "MyObject.PRINT Sum(5000)";
  std::string output, error;
  EXPECT_TRUE(RunScript(deep, output, error)) << error;
  EXPECT_EQ(output, "20100\r\n-1\r\n12502500\r\n");

  // Without end: error 28, long before the time is up; how deep it went,
  // read under On Error Resume Next.
  const std::string endless = "On Error Resume Next\r\nDim depth\r\nFunction R(n)\r\n  depth = n\r\n  R = R(n + 1)\r\n"
                              "End Function\r\nx = R(1)\r\nMyObject.PRINT Err.Number\r\nMyObject.PRINT depth";
  VBScriptObject host;
  std::string errorLine;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunVbScript(endless, host, errorLine)) << errorLine;
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, kRunTime / 2);
  const size_t rowBreak = host.m_Output.find("\r\n");
  ASSERT_NE(rowBreak, std::string::npos);
  EXPECT_EQ(host.m_Output.substr(0, rowBreak), "28");
  const long depth = std::atol(host.m_Output.c_str() + rowBreak + 2);
  EXPECT_GT(depth, 5000);
  std::printf("recursion without end stopped at depth %ld after %.2f s\n", depth,
              std::chrono::duration<double>(took).count());
}

// Run-time error numbers, read through Err under On Error Resume Next.
TEST(VbScriptLanguage, ErrorNumbers) {
  const Case cases[] = {
      {"errors",
       "On Error Resume Next\r\nx = 1 / 0\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = 5 Mod 0\r\nMyObject.PRINT Err\r\n"
       "Err.Clear\r\nx = \"abc\" * 2\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = CInt(40000)\r\n"
       "MyObject.PRINT Err.Number\r\nErr.Clear\r\nx = Mid(\"abc\", 0)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
       "Dim a(2)\r\na(3) = 1\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nx = Len(\"a\", \"b\")\r\n"
       "MyObject.PRINT Err.Number\r\nErr.Clear\r\nx = NoSuchFunction(1)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\n"
       "x = Sqr(-1)\r\nMyObject.PRINT Err.Number\r\nErr.Clear\r\nMyObject.PRINT Err.Number",
       "11|11|13|6|5|9|450|13|5|0"},
      {"Err.Raise, Description, On Error GoTo 0",
       "On Error Resume Next\r\nx = 1 / 0\r\nMyObject.PRINT Len(Err.Description)\r\nErr.Raise 1000\r\n"
       "MyObject.PRINT Err.Number\r\nOn Error GoTo 0\r\nMyObject.PRINT Err.Number",
       "16|1000|0"},
      {"an error inside a function returns to the caller's next statement",
       "Function Bad()\r\n  Bad = 1\r\n  x = 1 / 0\r\n  Bad = 2\r\nEnd Function\r\nOn Error Resume Next\r\ny = Bad()\r\n"
       "MyObject.PRINT Err.Number\r\nMyObject.PRINT IsEmpty(y)",
       "11|-1"},
      {"arrays nested without end are out of stack space",
       "a = Array(1)\r\nOn Error Resume Next\r\nFor i = 1 To 200000\r\n  a = Array(a)\r\n"
       "  If Err.Number <> 0 Then Exit For\r\nNext\r\nMyObject.PRINT Err.Number",
       "28"},
      {"Err.Raise keeps its source and description",
       "On Error Resume Next\r\nErr.Raise 5000, \"src\", \"custom\"\r\nMyObject.PRINT Err.Number\r\n"
       "MyObject.PRINT Len(Err.Source)\r\nMyObject.PRINT Err.Source = \"src\"\r\n"
       "MyObject.PRINT Err.Description = \"custom\"",
       "5000|3|-1|-1"},
      {"deep recursion is out of stack space",
       "Function R(n)\r\n  R = R(n + 1)\r\nEnd Function\r\nOn Error Resume Next\r\nx = R(1)\r\nMyObject.PRINT Err.Number",
       "28"},
  };
  ExpectMarked(cases);

  // An error not trapped ends the run: what was printed stays, the check
  // gives 0.
  const std::string code = "MyObject.PRINT 1\r\nx = 1 / 0\r\nMyObject.PRINT 2";
  std::string output, error;
  EXPECT_FALSE(RunScript(code, output, error));
  EXPECT_EQ(output, "1\r\n");
  EXPECT_EQ(error, "Line:x = 1 / 0");
  EXPECT_EQ(Check(code, "1"), 0.0);
  // A syntax error: nothing runs.
  EXPECT_FALSE(RunScript("MyObject.PRINT 1\r\nSelect Case 1\r\nx = 1\r\nEnd Select", output, error));
  EXPECT_EQ(output, "");
}

// Scripts that would run for days stop at their time limit, also when the
// work is inside built-in functions (each statement below can take a second
// or more): with the time-limit error, naming the line being run. The limit
// is one second here; the claim is for any limit.
TEST(VbScriptLanguage, HostileScriptsStopInTime) {
  using Clock = std::chrono::steady_clock;
  const std::chrono::milliseconds limit(1000);
  // What a stopped run may take past its limit: one look at the clock's
  // worth of work, then freeing what it built; generous for a loaded
  // machine under the sanitizers.
  const std::chrono::milliseconds overrun(kOverrun);
  const std::string big = "s = String(4194304, \"x\")\r\n";
  struct HostileCase {
    const char* what;
    std::string code;
    const char* line;  // the line being run; in a loop, its head or body
  };
  const HostileCase cases[] = {
      {"Replace on 4 MiB in a loop", big + "For i = 1 To 1000000\r\n  t = Replace(s, \"x\", \"y\")\r\nNext",
       "  t = Replace(s, \"x\", \"y\")"},
      {"one InStr of 2 MiB in 4 MiB", big + "t = String(2097152, \"x\") & \"y\"\r\nn = InStr(s, t)", "n = InStr(s, t)"},
      {"one InStrRev of 2 MiB in 4 MiB", big + "t = \"y\" & String(2097152, \"x\")\r\nn = InStrRev(s, t)",
       "n = InStrRev(s, t)"},
      {"Split in a loop", "s = String(100000, \",\")\r\nFor i = 1 To 1000000\r\n  a = Split(s, \",\")\r\nNext",
       "  a = Split(s, \",\")"},
      {"copies of 4 MiB in a loop", big + "For i = 1 To 1000000\r\n  t = s & \"\"\r\nNext", "  t = s & \"\""},
      {"Len of 4 MiB in a loop", big + "For i = 1 To 100000000\r\n  n = Len(s)\r\nNext", "  n = Len(s)"},
      {"Join in a loop", "ReDim a(1000000)\r\nFor i = 1 To 1000000\r\n  t = Join(a, \"\")\r\nNext",
       "  t = Join(a, \"\")"},
      {"an endless loop that traps its errors", "On Error Resume Next\r\nDo\r\n  x = 1 / 0\r\nLoop", "  x = 1 / 0"},
  };
  const auto loopHeads = [](const std::string& line) {
    return line == "Do" || line.rfind("For i = 1 To ", 0) == 0;
  };
  for (const HostileCase& c : cases) {
    VBScriptObject host;
    std::string errorLine;
    int number = 0;
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(RunVbScript(c.code, host, errorLine, limit, &number)) << c.what;
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_EQ(number, kTimeLimitNumber) << c.what;
    EXPECT_TRUE(errorLine == c.line || loopHeads(errorLine)) << c.what << ": " << errorLine;
    EXPECT_GE(took, limit) << c.what;
    EXPECT_LT(took, limit + overrun) << c.what;
  }
}

// A script's memory as a whole (its parsed program, variables, texts and
// arrays with what each takes beside its bytes, output) stays within the
// budget and a fixed margin (a built-in function's working copies, the
// stack, the allocator's own): past the budget the script fails with error
// 7, "Out of memory", instead of growing. Each case runs in a child that
// starts this program afresh, runs the case alone and reports the peak
// resident memory the run added. The child runs without the address
// sanitizer's quarantine, which would hold freed memory an exam PC does not.
constexpr const char* kProbeCase = "CALVONE_MEMORY_PROBE_CASE";
constexpr int kProbeFd = 3;

std::string FourMiBText() { return "s = \"x\"\r\nFor i = 1 To 22\r\n  s = s & s\r\nNext\r\n"; }

std::string Repeated(const std::string& item, int times, const char* between = ", ") {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? between : "") + item;
  return out;
}

// lines of "x = 1 + 1 + …" with terms terms each.
std::string LongSums(int lines, int terms) {
  const std::string line = "x = " + Repeated("1", terms, " + ") + "\r\n";
  std::string out;
  for (int i = 0; i < lines; ++i) out += line;
  return out;
}

// A function with locals locals that calls itself depth times.
std::string DeepFrames(int locals, int depth) {
  std::string names;
  for (int i = 0; i < locals; ++i) names += (i ? ", v" : "v") + std::to_string(i);
  return "Function F(n)\r\n  Dim " + names + "\r\n  If n > 0 Then F = F(n - 1)\r\nEnd Function\r\nx = F(" +
         std::to_string(depth) + ")";
}

struct MemoryCase {
  const char* what;
  std::string code;
  int errorNumber;
};

std::vector<MemoryCase> MemoryCases() {
  return {
      {"an unknown name is refused before its arguments are made",
       FourMiBText() + "x = NoSuch(" + Repeated("s & \"\"", 600) + ")", 13},
      {"a wrong argument count is refused before the arguments are made",
       FourMiBText() + "x = Len(" + Repeated("s & \"\"", 600) + ")", 450},
      {"texts held at once are bounded", FourMiBText() + "x = Array(" + Repeated("s & \"\"", 600) + ")", 7},
      {"arrays are bounded", "ReDim a(100000000)", 7},
      {"texts in an array are bounded", FourMiBText() + "ReDim a(600)\r\nFor i = 0 To 600\r\n  a(i) = s & \"\"\r\nNext",
       7},
      {"small texts count what each takes",
       "ReDim a(1000000)\r\nFor i = 0 To 1000000\r\n  a(i) = \"x\" & i\r\nNext", 7},
      {"Split counts each part as it makes it", "s = String(4194303, \",\")\r\na = Split(s, \",\")", 7},
      {"variables of calls count", DeepFrames(8000, 140), 7},
      {"recursion without end counts its stack", "Function R(n)\r\n  R = R(n + 1)\r\nEnd Function\r\nx = R(1)", 28},
      {"code past the longest program is refused", LongSums(20000, 100), 7},
      {"the parsed program counts", LongSums(2500, 100), 7},
  };
}

// The child's side: runs the case named in the environment and reports
// "<error number> <KiB added>" on kProbeFd.
TEST(VbScriptLanguage, DISABLED_MemoryProbe) {
  const char* index = std::getenv(kProbeCase);
  ASSERT_NE(index, nullptr);
  const MemoryCase c = MemoryCases().at(std::stoul(index));
  const auto statusKBytes = [](const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return -1L;
  };
  // Forget the peak so far (the test program's own start), and measure
  // from here.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = statusKBytes("VmRSS:");
  VBScriptObject host;
  std::string errorLine;
  int number = 0;
  if (RunVbScript(c.code, host, errorLine, kRunTime, &number)) number = 0;
  const long peak = statusKBytes("VmHWM:");
  const std::string report = std::to_string(number) + " " + std::to_string(peak - before);
  ASSERT_EQ(write(kProbeFd, report.data(), report.size()), static_cast<ssize_t>(report.size()));
}

struct ProbeResult {
  int errorNumber = -1;
  long addedKBytes = -1;
};

ProbeResult Probe(size_t index) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                                  ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], kProbeFd);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    setenv("ASAN_OPTIONS", asanOptions.c_str() + std::strlen("ASAN_OPTIONS="), 1);
    setenv(kProbeCase, std::to_string(index).c_str(), 1);
    execl(self.c_str(), self.c_str(), "--gtest_filter=VbScriptLanguage.DISABLED_MemoryProbe",
          "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string report;
  char buffer[64];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ProbeResult result;
  if (std::sscanf(report.c_str(), "%d %ld", &result.errorNumber, &result.addedKBytes) != 2) return {};
  return result;
}

TEST(VbScriptLanguage, MemoryIsBounded) {
  const long boundKBytes = static_cast<long>((kMaxScriptBytes + kMemoryMargin) / 1024);
  const std::vector<MemoryCase> cases = MemoryCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const ProbeResult run = Probe(i);
    EXPECT_EQ(run.errorNumber, cases[i].errorNumber) << cases[i].what;
    EXPECT_GT(run.addedKBytes, 0) << cases[i].what;
    EXPECT_LT(run.addedKBytes, boundKBytes) << cases[i].what;
    std::printf("%-60s %6ld KiB\n", cases[i].what, run.addedKBytes);
  }
}

}  // namespace
}  // namespace calvone
